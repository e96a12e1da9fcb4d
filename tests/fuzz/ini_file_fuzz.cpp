// The settings file reader and writer on a hostile file. The input is section, key and value of
// one write, each ended by a NUL byte, then the file as it stands before the write. Checked:
// an accepted write reads back; writing it again changes no byte; every other key keeps the
// value it had; a refused write leaves the file as it was.
#include "fuzz_support.h"

#include "platform/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using sorvane::fuzz::check;

std::string_view takeField(std::string_view& input) {
    const std::size_t end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    return first == std::string_view::npos
               ? std::string_view{}
               : s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// What the writer promises to refuse: text that would break the file's line structure.
bool refused(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    const std::string_view k = trim(key);
    return hasBreak(section) || hasBreak(key) || hasBreak(value) ||
           section.find(']') != section.npos || k.empty() || k.find('=') != k.npos ||
           k.front() == '[' || k.front() == ';';
}

// What ReadINI gives back for a value just written.
std::string readBack(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, sorvane::kIniValueMax));
}

// Section and key names the file seems to hold; the real reader decides what they hold.
std::vector<std::pair<std::string, std::string>> namesIn(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    while (!text.empty() && names.size() < 16) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.front() == '[' && line.find(']') != line.npos) {
            section = std::string(trim(line.substr(1, line.find(']') - 1)));
        } else if (line.find('=') != line.npos) {
            names.emplace_back(section, std::string(trim(line.substr(0, line.find('=')))));
        }
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view section = takeField(input);
    const std::string_view key = takeField(input);
    const std::string_view value = takeField(input);
    const std::string_view before = input;

    const std::filesystem::path file = sorvane::fuzz::scratchFolder() / "settings.ini";
    sorvane::fuzz::writeFile(file, before);

    struct Known {
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Known> known;
    for (auto& [s, k] : namesIn(before)) {
        std::string v = sorvane::ReadINI(s, k, file);
        check(v.size() <= sorvane::kIniValueMax, "a value longer than the reader's limit");
        known.push_back({std::move(s), std::move(k), std::move(v)});
    }

    sorvane::writeini(section, key, value, file);
    const std::string after = sorvane::fuzz::readFile(file);
    if (refused(section, key, value)) {
        check(after == before, "a refused write changed the file");
        return 0;
    }
    check(sorvane::ReadINI(section, key, file) == readBack(value),
          "a written value does not read back");
    sorvane::writeini(section, key, value, file);
    check(sorvane::fuzz::readFile(file) == after, "writing the same value again changed the file");

    const std::string writtenSection = lower(trim(section));
    const std::string writtenKey = lower(trim(key));
    for (const Known& k : known) {
        if (lower(k.section) == writtenSection && lower(k.key) == writtenKey) {
            continue;
        }
        check(sorvane::ReadINI(k.section, k.key, file) == k.value,
              "writing one key changed another: [" + k.section + "] " + k.key);
    }
    return 0;
}
