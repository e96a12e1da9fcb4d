#include "platform/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

bool isSpace(char c) {
    return kWhiteSpace.find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    return trimmed(s, kWhiteSpace);
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string errnoText(int err) {
    return std::generic_category().message(err);
}

void warn(const fs::path& file, const std::string& why) {
    std::fprintf(stderr, "sorvane: warning: cannot write %s: %s; the file is unchanged\n",
                 file.c_str(), why.c_str());
}

// A file kept from writing on purpose stays so for the whole run: its every save would say the
// same again.
void warnOnce(const fs::path& file, const std::string& why) {
    static std::mutex mutex;
    static std::set<fs::path> warned;
    const std::lock_guard lock(mutex);
    if (warned.insert(file).second) {
        warn(file, why);
    }
}

// One line of the file: its text [begin, end) without the line break, and where the next
// line starts. A file without a final line break still has its last line.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

enum class Kind { Blank, Comment, Section, Key, Other };

struct Entry {
    Kind kind = Kind::Blank;
    std::string_view name;      // section name or key, trimmed
    std::size_t valueBegin = 0; // key lines: offset of the value's first non-space character
};

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool next(Line& line) {
        if (pos_ >= text_.size()) {
            return false;
        }
        line.begin = pos_;
        std::size_t nl = text_.find('\n', pos_);
        std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
        line.next = nl == std::string_view::npos ? text_.size() : nl + 1;
        if (end > pos_ && text_[end - 1] == '\r') {
            --end;
        }
        line.end = end;
        pos_ = line.next;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

Entry classify(std::string_view text, const Line& line) {
    Entry entry;
    std::size_t begin = line.begin;
    // Files saved by some editors start with a UTF-8 byte order mark; it must not hide the
    // first section header.
    if (begin == 0 && text.substr(0, 3) == "\xEF\xBB\xBF" && line.end >= 3) {
        begin = 3;
    }
    std::string_view raw = text.substr(begin, line.end - begin);
    std::string_view body = trim(raw);
    if (body.empty()) {
        return entry;
    }
    if (body.front() == '[') {
        std::size_t close = body.find(']');
        if (close == std::string_view::npos) {
            entry.kind = Kind::Other;
            return entry;
        }
        entry.kind = Kind::Section;
        entry.name = trim(body.substr(1, close - 1));
        return entry;
    }
    if (body.front() == ';') {
        entry.kind = Kind::Comment;
        return entry;
    }
    std::size_t eq = raw.find('=');
    if (eq == std::string_view::npos) {
        entry.kind = Kind::Other;
        return entry;
    }
    entry.kind = Kind::Key;
    entry.name = trim(raw.substr(0, eq));
    std::size_t v = begin + eq + 1;
    while (v < line.end && isSpace(text[v])) {
        ++v;
    }
    entry.valueBegin = v;
    return entry;
}

// Where a key lives in the file, and where a new key of the section would go.
struct Lookup {
    bool sectionFound = false;
    std::optional<Line> keyLine;
    std::size_t keyValueBegin = 0;
    Line insertAfter; // last key (or other content) line of the first matching section
};

// A section may appear more than once in a hand-edited file; the first occurrence of the key in
// any of its copies wins, for reading and for rewriting alike.
Lookup lookup(std::string_view text, std::string_view section, std::string_view key) {
    Lookup result;
    LineReader reader(text);
    Line line;
    bool inSection = false;
    bool inFirstSection = false;
    while (reader.next(line)) {
        Entry entry = classify(text, line);
        switch (entry.kind) {
        case Kind::Section:
            inFirstSection = false;
            inSection = equalsNoCase(entry.name, section);
            if (inSection && !result.sectionFound) {
                result.sectionFound = true;
                inFirstSection = true;
                result.insertAfter = line;
            }
            break;
        case Kind::Key:
            if (inSection && equalsNoCase(entry.name, key)) {
                result.keyLine = line;
                result.keyValueBegin = entry.valueBegin;
                return result;
            }
            [[fallthrough]];
        case Kind::Other:
            if (inFirstSection) {
                result.insertAfter = line;
            }
            break;
        case Kind::Blank:
        case Kind::Comment:
            break;
        }
    }
    return result;
}

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus readWholeFile(const fs::path& file, std::string& out, std::string& why,
                         struct stat* info = nullptr) {
    // Non-blocking, so a FIFO put where the file should be cannot hang the program.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return ReadStatus::Missing;
        }
        why = errnoText(errno);
        return ReadStatus::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return ReadStatus::Failed;
    }
    if (info != nullptr) {
        *info = st;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            why = errnoText(errno);
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

// Text that would break the line structure of the file or could never be read back.
std::string refusal(std::string_view section, std::string_view key, std::string_view value) {
    auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value)) {
        return "line break in section, key or value";
    }
    if (section.find(']') != section.npos) {
        return "']' in section name";
    }
    std::string_view k = trim(key);
    if (k.empty() || k.find('=') != k.npos || k.front() == '[' || k.front() == ';') {
        return "invalid key name";
    }
    return {};
}

// The text with key set to value in section.
std::string withValue(const std::string& content, std::string_view section, std::string_view key,
                      std::string_view value) {
    std::size_t firstBreak = content.find('\n');
    std::string_view eol =
        (firstBreak != content.npos && firstBreak > 0 && content[firstBreak - 1] == '\r') ? "\r\n"
                                                                                          : "\n";

    std::string updated;
    Lookup found = lookup(content, trim(section), trim(key));
    if (found.keyLine) {
        // The blanks after "=" are kept for a plain value; a value that brings blanks of its
        // own replaces them, or every save would add them once more.
        std::size_t valueBegin = found.keyValueBegin;
        if (!value.empty() && isSpace(value.front())) {
            while (isSpace(content[valueBegin - 1])) {
                --valueBegin;
            }
        }
        updated.reserve(content.size() + value.size());
        updated.append(content, 0, valueBegin);
        updated.append(value);
        updated.append(content, found.keyLine->end);
    } else if (found.sectionFound) {
        const Line& after = found.insertAfter;
        updated.append(content, 0, after.next);
        if (after.next == content.size() && content.back() != '\n') {
            updated.append(eol); // the last line of the file had no line break
        }
        updated.append(trim(key)).append("=").append(value).append(eol);
        updated.append(content, after.next);
    } else {
        updated = content;
        if (!updated.empty() && updated.back() != '\n') {
            updated.append(eol);
        }
        updated.append("[").append(trim(section)).append("]").append(eol);
        updated.append(trim(key)).append("=").append(value).append(eol);
    }
    return updated;
}

bool inGroup(gid_t group) {
    if (group == ::getegid()) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int listed = groups.empty() ? 0 : ::getgroups(count, groups.data());
    groups.resize(static_cast<std::size_t>(std::max(listed, 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Read-only by the write bit of the class the user falls in. Root may write anything, but a
// file the user took the write bits from was made read-only on purpose, so root goes by the
// owner's bit.
bool readOnlyFor(uid_t user, mode_t mode, uid_t owner, gid_t group) {
    if (user == 0 || user == owner) {
        return (mode & S_IWUSR) == 0;
    }
    return (mode & (inGroup(group) ? S_IWGRP : S_IWOTH)) == 0;
}

std::string valueIn(std::string_view content, std::string_view section, std::string_view key) {
    Lookup found = lookup(content, trim(section), trim(key));
    if (!found.keyLine) {
        return {};
    }
    std::string_view value =
        trim(content.substr(found.keyValueBegin, found.keyLine->end - found.keyValueBegin));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, kIniValueMax));
}

} // namespace

std::string ReadINI(std::string_view section, std::string_view key, const fs::path& file) {
    try {
        std::string content;
        std::string why;
        if (readWholeFile(file, content, why) != ReadStatus::Ok) {
            return {};
        }
        return valueIn(content, section, key);
    } catch (...) {
        return {};
    }
}

IniDocument::IniDocument(fs::path file) : file_(std::move(file)), target_(file_) {
    // A settings file kept as a link to elsewhere (dotfile managers do this) stays a link.
    std::error_code ec;
    if (fs::is_symlink(file_, ec)) {
        fs::path resolved = fs::weakly_canonical(file_, ec);
        if (!ec) {
            target_ = resolved;
        }
    }
    struct stat info {};
    const ReadStatus status = readWholeFile(target_, text_, readError_, &info);
    exists_ = status == ReadStatus::Ok;
    if (status != ReadStatus::Ok) {
        text_.clear();
    }
    if (exists_) {
        mode_ = info.st_mode & 07777;
        owner_ = info.st_uid;
        group_ = info.st_gid;
    }
    saved_ = text_;
}

std::string IniDocument::read(std::string_view section, std::string_view key) const {
    return valueIn(text_, section, key);
}

void IniDocument::write(std::string_view section, std::string_view key, std::string_view value) {
    if (std::string why = refusal(section, key, value); !why.empty()) {
        warn(file_, why);
        return;
    }
    text_ = withValue(text_, section, key, value);
}

bool IniDocument::save() {
    if (!readError_.empty()) {
        warn(file_, readError_);
        return false;
    }
    // A missing file that nothing was written to stays missing.
    if (text_ == saved_ && (exists_ || text_.empty())) {
        return true;
    }
    FinishOptions keep;
    std::optional<FileOwner> owner;
    if (exists_) {
        const uid_t user = ::geteuid();
        if (readOnlyFor(user, mode_, owner_, group_)) {
            warnOnce(file_, "it is read-only");
            return false;
        }
        // A replacement belongs to whoever writes it; only root can hand it back.
        if (owner_ != user) {
            if (user != 0) {
                warnOnce(file_, "it belongs to another user");
                return false;
            }
            owner = FileOwner{owner_, group_};
        }
        keep.mode = mode_;
    }
    if (std::error_code error = replaceFile(target_, text_, keep, owner)) {
        warn(file_, error.message());
        return false;
    }
    saved_ = text_;
    exists_ = true;
    return true;
}

void writeini(std::string_view section, std::string_view key, std::string_view value,
              const fs::path& file) {
    try {
        IniDocument document(file);
        document.write(section, key, value);
        document.save();
    } catch (const std::exception& e) {
        warn(file, e.what());
    } catch (...) {
        warn(file, "unexpected error");
    }
}

} // namespace sorvane
