#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvane {

// What a skin download needs of the program around it: where skins and settings live, the
// skin lists, and a place to show how the download goes.
class SkinDownloadHost {
public:
    virtual ~SkinDownloadHost() = default;

    virtual std::filesystem::path settingsFile() const = 0;
    virtual std::filesystem::path skinsFolder() const = 0;
    // Fills the skin lists again and selects the saved skin; for a newly installed skin,
    // with its "Default" entry rather than the sub-skin saved before.
    virtual void loadskins(bool newSkin) = 0;
    // A download runs: bytes received so far and the size, when the server announced it.
    virtual void showProgress(const std::string& fileName, std::uint64_t received,
                              std::optional<std::uint64_t> total) = 0;
    virtual void hideProgress() = 0;
    // Tells the user that a skin did not arrive, and why.
    virtual void reportFailure(const std::string& fileName, const std::string& problem) = 0;
};

} // namespace sorvane
