#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace sorvane {

// The settings and skin files are plain INI text read and written with the rules of the
// classic private-profile services, so files made by older releases and by hand keep working:
// sections and keys match without regard to ASCII case, whitespace around keys and values does
// not count, and lines the reader does not understand are left alone by the writer.

// Longest value ReadINI hands back; longer values are cut, as the classic 255-byte buffer did.
inline constexpr std::size_t kIniValueMax = 254;

// The value of key in section, or "" when the file, section or key is missing or the value is
// empty. A value wrapped in a matching pair of double (or single) quotes comes back without them.
// Never throws.
std::string ReadINI(std::string_view section, std::string_view key,
                    const std::filesystem::path& file);

// Sets key in section to value. An existing key is rewritten on its own line; a new key goes
// after the last key of its section; a new section goes at the end of the file; a missing file
// is created (its folder is not). The file is replaced atomically, so a failed write leaves the
// old file whole; the failure is reported as one warning line on stderr and nothing else.
// Never throws.
void writeini(std::string_view section, std::string_view key, std::string_view value,
              const std::filesystem::path& file);

// A whole settings file held in memory, for a save of many keys: each write follows writeini's
// rules, and save() replaces the file once, atomically, so a kill at any moment leaves the old
// file or the new one and never a part of the keys. Lines the writes do not touch (comments,
// keys of other releases, the user's order) stay as they were.
class IniDocument {
public:
    // Reads the file; a missing file is an empty document. A file that cannot be read is not
    // replaced by save(), which reports it.
    explicit IniDocument(std::filesystem::path file);

    const std::filesystem::path& path() const { return file_; }

    // As ReadINI, from the document as it stands.
    std::string read(std::string_view section, std::string_view key) const;
    // As writeini, in memory; a refused value is reported at once and leaves the document.
    void write(std::string_view section, std::string_view key, std::string_view value);
    // Writes the document over the file when it changed, keeping the file's permissions, its
    // owner and a link's target. A file its permissions make read-only for this user (root
    // included), or one of another user that only root could give back, is left as it is, as
    // the classic profile writer leaves it. False, with one warning line, when the file was
    // left as it was.
    bool save();

private:
    std::filesystem::path file_;
    std::filesystem::path target_;
    std::string text_;
    std::string saved_;
    std::string readError_;
    bool exists_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

} // namespace sorvane
