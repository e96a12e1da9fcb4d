// The skin installer on archives from strangers, in a scratch skins folder beside a folder it
// must never touch. An input that starts like a zip file is the archive itself; any other input
// describes one that libzip builds: fields ended by NUL bytes, the archive's name first, then
// one field per entry, its name, a 0x01 byte and its data. An entry name that starts with 0x02
// makes a symbolic link, one that starts with 0x03 a folder.
// A skin of the archive's name is there already.
// Checked: nothing lands outside the skin's folder, the skin that was there keeps its files,
// no link and no partly written file stays, the archive is renamed, and an archive of plain,
// distinct, shallow names within the limits unpacks whole (from inside its one folder when
// that folder holds the face).
#include "fuzz_support.h"

#include "skins/skin_installer.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sorvane::fuzz::check;
using sorvane::fuzz::fail;

constexpr sorvane::SkinArchiveLimits kLimits{1u << 20, 64};

struct Entry {
    std::string name;
    std::string data;
    bool link = false;
    bool folder = false;
};

std::string_view takeField(std::string_view& input) {
    const std::size_t end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

// File names of a folder cannot hold '/' or NUL; an empty name still needs its ".zip".
std::string archiveName(std::string_view field) {
    std::string name(field.substr(0, 40));
    for (char& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    // A name the installer passes over would test nothing.
    if (name.ends_with("Installed")) {
        name += '_';
    }
    return name + ".zip";
}

std::vector<Entry> entries(std::string_view input) {
    std::vector<Entry> result;
    while (!input.empty()) {
        std::string_view field = takeField(input);
        Entry entry;
        if (!field.empty() && (field.front() == '\x02' || field.front() == '\x03')) {
            entry.link = field.front() == '\x02';
            entry.folder = field.front() == '\x03';
            field.remove_prefix(1);
        }
        const std::size_t split = field.find('\x01');
        entry.name = std::string(field.substr(0, split));
        if (split != std::string_view::npos) {
            entry.data = std::string(field.substr(split + 1));
        }
        result.push_back(std::move(entry));
    }
    return result;
}

void buildArchive(const fs::path& file, const std::vector<Entry>& list) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    check(archive != nullptr, "libzip cannot create an archive");
    for (const Entry& entry : list) {
        if (entry.folder) {
            zip_dir_add(archive, entry.name.c_str(), 0);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, 0);
        if (index < 0) {
            zip_source_free(source); // an empty or repeated name
            continue;
        }
        if (entry.link) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    }
}

bool plainName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/' ||
        name.find("//") != std::string::npos) {
        return false;
    }
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '/';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// The one folder all names lie in, when it holds the face image.
std::string wrapper(const std::map<std::string, std::string>& files) {
    const std::string first = files.begin()->first;
    const std::string top = first.substr(0, first.find('/') + 1);
    if (top.size() <= 1 || !files.count(top + "Gauge.png")) {
        return "";
    }
    for (const auto& [name, data] : files) {
        if (!name.starts_with(top)) {
            return "";
        }
    }
    return top;
}

// The entries a well-behaved installer must unpack whole, where it puts them, when every entry
// is a plain file and no name is another's folder.
std::map<std::string, std::string> expectedFiles(const std::vector<Entry>& list) {
    std::map<std::string, std::string> files;
    std::size_t bytes = 0;
    for (const Entry& entry : list) {
        if (entry.link || entry.folder || !plainName(entry.name) || files.count(entry.name)) {
            return {};
        }
        files[entry.name] = entry.data;
        bytes += entry.data.size();
    }
    for (const auto& [name, data] : files) {
        const auto next = files.lower_bound(name + "/");
        if (next != files.end() && next->first.starts_with(name + "/")) {
            return {};
        }
    }
    if (files.empty()) {
        return {};
    }
    const std::string top = wrapper(files);
    std::map<std::string, std::string> placed;
    std::set<std::string> folders;
    for (const auto& [name, data] : files) {
        const std::string path = name.substr(top.size());
        for (std::size_t at = path.find('/'); at != std::string::npos;
             at = path.find('/', at + 1)) {
            folders.insert(path.substr(0, at));
        }
        if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) >
            sorvane::kDeepestSkinFolder) {
            return {};
        }
        placed[path] = data;
    }
    // Each folder counts as an entry and as a block of the disk.
    if (files.size() + folders.size() > kLimits.maxEntries ||
        bytes + 4096 * folders.size() > kLimits.maxTotalBytes) {
        return {};
    }
    return placed;
}

void checkTree(const fs::path& root, const fs::path& skins, const std::string& archive) {
    std::vector<std::string> top;
    for (const auto& item : fs::directory_iterator(root)) {
        top.push_back(item.path().filename().string());
    }
    check(top.size() == 2 && fs::is_empty(root / "outside"), "a file landed outside skins");

    int folders = 0;
    bool renamed = false;
    for (const auto& item : fs::directory_iterator(skins)) {
        const std::string name = item.path().filename().string();
        if (item.is_symlink()) {
            fail("a link in the skins folder: " + name);
        }
        if (item.is_directory()) {
            ++folders;
        } else {
            renamed = renamed || name.ends_with("_Installed.zip");
            check(name.ends_with("_Installed.zip"), "a stray file in the skins folder: " + name);
        }
    }
    check(renamed && folders <= 2, "the archive " + archive + " was not renamed alone");
    for (const auto& item : fs::recursive_directory_iterator(skins)) {
        const std::string name = item.path().filename().string();
        check(!item.is_symlink(), "a link was unpacked: " + item.path().string());
        // The installer's own temporary names; an archive may well hold other dot files.
        check(!(name.starts_with(".sorvane-" + std::to_string(::getpid()) + "-") &&
                name.ends_with(".part")),
              "a partly written file stayed: " + name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path root = sorvane::fuzz::scratchFolder() / "install";
    const fs::path skins = root / "skins";
    fs::remove_all(root);
    fs::create_directories(skins);
    fs::create_directories(root / "outside");

    std::string name = "Skin.zip";
    std::map<std::string, std::string> expected;
    if (input.starts_with("PK\x03\x04") || input.starts_with("PK\x05\x06")) {
        sorvane::fuzz::writeFile(skins / name, input);
    } else {
        std::string_view rest = input;
        name = archiveName(takeField(rest));
        const std::vector<Entry> list = entries(rest);
        buildArchive(skins / name, list);
        expected = expectedFiles(list);
    }
    if (!fs::exists(skins / name)) {
        return 0; // nothing libzip would write
    }
    const std::string base = sorvane::archiveSkinName(name);
    const bool namesFolder = !base.empty() && base != "." && base != "..";
    if (namesFolder) {
        fs::create_directory(skins / base);
        sorvane::fuzz::writeFile(skins / base / "user.ini", "the user's settings");
    }
    const std::vector<sorvane::InstalledArchive> installed =
        sorvane::installSkinArchives(skins, kLimits);
    check(installed.size() == 1, "not one archive tried");
    checkTree(root, skins, name);
    if (!namesFolder) {
        return 0;
    }
    check(fs::directory_iterator(skins / base)->path().filename() == "user.ini" &&
              std::distance(fs::directory_iterator(skins / base), fs::directory_iterator()) == 1 &&
              sorvane::fuzz::readFile(skins / base / "user.ini") == "the user's settings",
          "the skin that was there changed");
    const std::string skin = installed.front().skin;
    check(skin != base, "unpacked into the skin that was there");
    for (const auto& [file, content] : expected) {
        check(!skin.empty() && sorvane::fuzz::readFile(skins / skin / file) == content &&
                  fs::is_regular_file(skins / skin / file),
              "an entry was not unpacked whole: " + file);
    }
    return 0;
}
