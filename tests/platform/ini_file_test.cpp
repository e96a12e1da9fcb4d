/*
 * Checks how single keys are read from and written to settings files, byte for byte, on real files
 * in a throwaway folder. The fixture names one file in a fresh folder but does not create it, so
 * each test first decides what stands there: text, nothing, a directory, a FIFO or the target of a
 * link. Tables of cases drive the ordinary reads and writes. The other tests mostly provoke
 * refused or failed saves, then look at the warning on stderr, the bytes of the file and the
 * entries of the folder, where a leftover temporary file would show.
 */
#include "platform/ini_file.h"
#include "support/file_size_limit.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// gtest builds a new object for each test, so neither path carries over and the tests can run in
// any order.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's inside this buffer, so the string must be writable and
        // holds the real folder name after the call.
        std::string pattern = (fs::temp_directory_path() / "ini_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "vu.ini";
    }
    // This runs after a failed ASSERT as well, so a test may return early without leaving its
    // folder behind.
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the whole file. Binary mode keeps CRLF and junk bytes as given, and the stream
    // closes on return, so the bytes are in the file before the code under test opens it.
    void put(const std::string& content) {
        std::ofstream out(file_, std::ios::binary);
        out << content;
    }
    // Returns the raw bytes, NULs and line breaks included. A file that cannot be opened also
    // gives "", so an empty result does not prove that the file exists.
    std::string contents() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists names in whatever order the system gives them. Callers compare with a single name, so
    // no sorting is needed; a test expecting several entries would have to sort first.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir_;
    fs::path file_;
};

// One file text and one lookup in it. A file of "" is an existing file of no bytes, which is a
// different case from nullopt.
struct ReadCase {
    const char* name;
    std::optional<std::string> file; // nullopt: no file at all
    const char* section;
    const char* key;
    std::string expected;
};

TEST_F(IniFileTest, ReadsLikeTheClassicProfileService) {
    // The explicit length is needed because the text starts with a NUL, which would otherwise end
    // it at once. The escapes and characters make 8 bytes, and the ninth is the literal's own
    // terminator, so a NUL also precedes the 10000 x's.
    const std::string junk =
        std::string("\x00\xff\xfe[\x01=\x02\n", 9) + std::string(10000, 'x') + "\n\x80\x81=\x82\n";
    const std::vector<ReadCase> cases = {
        {"missing file", std::nullopt, "Startup", "Skin", ""},
        {"empty file", "", "Startup", "Skin", ""},
        {"missing section", "[Position]\nTop=1\n", "Startup", "Top", ""},
        {"missing key", "[Startup]\nOnTop=1\n", "Startup", "Skin", ""},
        {"empty value", "[Startup]\nSkin=\n", "Startup", "Skin", ""},
        {"case of section and key", "[StartUP]\nONTOP=1\n", "startup", "OnTop", "1"},
        {"whitespace around names and value", "  [ Startup ]  \n\t Skin  =  Brivex\\Red\\  \n",
         "Startup", "Skin", "Brivex\\Red\\"},
        {"inner spaces kept", "[A]\nk=a  b\n", "A", "k", "a  b"},
        {"double quotes removed", "[A]\nk=\"  a b \"\n", "A", "k", "  a b "},
        {"single quotes removed", "[A]\nk='x'\n", "A", "k", "x"},
        {"unbalanced quote kept", "[A]\nk=\"x\n", "A", "k", "\"x"},
        {"key of another section", "[A]\nk=1\n[B]\nx=2\n", "B", "k", ""},
        {"key before any section", "k=1\n[A]\nx=2\n", "A", "k", ""},
        {"first occurrence wins", "[A]\nk=1\nk=2\n", "A", "k", "1"},
        {"repeated section searched", "[A]\nx=1\n[B]\ny=2\n[a]\nk=3\n", "A", "k", "3"},
        {"equals sign inside value", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"comment is not a key", "[A]\n;k=1\n", "A", ";k", ""},
        {"line without equals ignored", "[A]\nk\nk=2\n", "A", "k", "2"},
        {"CRLF", "[A]\r\nk=1\r\n", "A", "k", "1"},
        {"no final line break", "[A]\nk=1", "A", "k", "1"},
        {"byte order mark", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "1"},
        {"binary junk and a long line", junk + "[A]\nk=v\n", "A", "k", "v"},
        {"254-character cut", "[A]\nk=" + std::string(300, 'v') + "\n", "A", "k",
         std::string(254, 'v')},
        {"254 characters whole", "[A]\nk=" + std::string(254, 'v') + "\n", "A", "k",
         std::string(254, 'v')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before must go, or the case without a file would read that one
        // instead.
        fs::remove(file_);
        if (c.file) {
            put(*c.file);
        }
        EXPECT_EQ(ReadINI(c.section, c.key, file_), c.expected);
    }
}

TEST_F(IniFileTest, ReadOfAFolderOrFifoIsEmpty) {
    fs::create_directory(file_);
    EXPECT_EQ(ReadINI("A", "k", file_), "");
    // Removes the empty directory, since mkfifo fails when the name is already taken.
    fs::remove(file_);
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    EXPECT_EQ(ReadINI("A", "k", file_), ""); // must not block waiting for a writer
}

// One call of writeini, in the order of its arguments.
struct Write {
    const char* section;
    const char* key;
    std::string value;
};

// The writes run in order on the same file, each on what the one before it left, and the result is
// compared once, after the last.
struct WriteCase {
    const char* name;
    std::optional<std::string> before;
    std::vector<Write> writes;
    std::string after;
};

// The expected texts fix the layout rules. In the CRLF case x becomes 5 on its own line, z goes
// below it but above the blank line, and section C is added at the end, all with CRLF. Rewriting
// "x = 1  " with 22 gives "x = 22": the blanks before the value stay and those after it go. The
// case with leading blanks writes each value twice, because a writer that kept the old spacing and
// added the value's own would make the line grow.
TEST_F(IniFileTest, WritesInPlaceAndAppends) {
    const std::vector<WriteCase> cases = {
        {"creates the file",
         std::nullopt,
         {{"Startup", "Skin", "Brivex\\"}},
         "[Startup]\nSkin=Brivex\\\n"},
        {"rewrites in place, keeping order, spelling and comments",
         "; skin\n[Bars]\nVisibleInside=1\nVisibleOutside=1\n; width\nWidth=29\n",
         {{"bars", "visibleoutside", "0"}},
         "; skin\n[Bars]\nVisibleInside=1\nVisibleOutside=0\n; width\nWidth=29\n"},
        {"keeps spacing before the value",
         "[A]\nx = 1  \ny=2\n",
         {{"A", "x", "22"}},
         "[A]\nx = 22\ny=2\n"},
        {"CRLF kept for rewritten, appended keys and new sections",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n",
         {{"A", "x", "5"}, {"A", "z", "3"}, {"C", "k", "v"}},
         "[A]\r\nx=5\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nk=v\r\n"},
        {"new key after the last key, before blank lines",
         "[A]\nx=1\n\n\n[B]\ny=2\n",
         {{"A", "z", "3"}},
         "[A]\nx=1\nz=3\n\n\n[B]\ny=2\n"},
        {"new key in a section without keys",
         "[A]\n\n[B]\ny=2\n",
         {{"A", "k", "1"}},
         "[A]\nk=1\n\n[B]\ny=2\n"},
        {"new keys keep their order",
         "[A]\n",
         {{"A", "k1", "1"}, {"A", "k2", "2"}},
         "[A]\nk1=1\nk2=2\n"},
        {"no final line break",
         "[A]\nx=1",
         {{"A", "y", "2"}, {"B", "k", "1"}},
         "[A]\nx=1\ny=2\n[B]\nk=1\n"},
        {"no final line break after a header", "[A]", {{"A", "y", "2"}}, "[A]\ny=2\n"},
        {"lines without equals kept",
         "[A]\njunk line\nx=1\n",
         {{"A", "x", "5"}},
         "[A]\njunk line\nx=5\n"},
        {"rewrite of the last line without a break", "[A]\nx=1", {{"A", "x", "2"}}, "[A]\nx=2"},
        {"empty value", "[A]\nx=1\n", {{"A", "x", ""}}, "[A]\nx=\n"},
        {"a value with leading blanks written back stays as it is",
         "[A]\nx=  v\ny = \t w\n",
         {{"A", "x", "  v"}, {"A", "x", "  v"}, {"A", "y", " \t w"}, {"A", "y", " \t w"}},
         "[A]\nx=  v\ny = \t w\n"},
        {"repeated section: the copy holding the key",
         "[A]\nx=1\n[B]\n[A]\nk=1\n",
         {{"A", "k", "2"}},
         "[A]\nx=1\n[B]\n[A]\nk=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file_);
        if (c.before) {
            put(*c.before);
        }
        for (const auto& w : c.writes) {
            writeini(w.section, w.key, w.value, file_);
        }
        EXPECT_EQ(contents(), c.after);
    }
}

TEST_F(IniFileTest, JunkSurvivesAWriteAndLongValuesRoundTrip) {
    // Here the length is 8, the exact count of bytes before the terminator.
    const std::string junk = std::string("\x00\xff[[\n=\x01\n", 8) + std::string(10000, 'q') + "\n";
    put(junk + "[A]\nk=1\n");
    const std::string longValue(10000, 'v');
    writeini("A", "k", longValue, file_);
    // The second write has to carry the long value along in full: cutting it to what ReadINI
    // returns would lose all but 254 of its 10000 characters.
    writeini("A", "j", "2", file_);
    EXPECT_EQ(contents(), junk + "[A]\nk=" + longValue + "\nj=2\n");
    EXPECT_EQ(ReadINI("A", "k", file_), longValue.substr(0, 254));
}

// Each of these would read back as something else. The value "1\n[B]" would open a new section,
// the key "a=b" would be read as key a with the value "b=1", and ";k" would become a comment. The
// writer must refuse them whole, with a warning, instead of changing the text to fit.
TEST_F(IniFileTest, RefusedWritesChangeNothing) {
    put("[A]\nk=1\n");
    for (auto [section, key, value] : std::vector<Write>{{"A", "k", "1\n[B]"},
                                                         {"A", "k\r", "1"},
                                                         {"A]", "k", "1"},
                                                         {"A", "", "1"},
                                                         {"A", "a=b", "1"},
                                                         {"A", ";k", "1"}}) {
        SCOPED_TRACE(key);
        ::testing::internal::CaptureStderr();
        writeini(section, key, value, file_);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("warning"), std::string::npos);
        EXPECT_EQ(contents(), "[A]\nk=1\n");
    }
}

TEST_F(IniFileTest, FolderInThePlaceOfTheFileIsLeftAlone) {
    fs::create_directory(file_);
    // With a file inside, the test also notices if the directory were emptied or replaced on the
    // way to the save.
    fs::path inside = file_ / "keep";
    std::ofstream(inside) << "x";
    ::testing::internal::CaptureStderr();
    writeini("A", "k", "1", file_);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("warning"), std::string::npos);
    // One line break means one warning line, not one for each step that failed.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_TRUE(fs::exists(inside));
    // The directory is still the sole entry, so no temporary file was left beside it.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"vu.ini"});
}

// A save does not make the folder it is aimed at: the write ends in a warning, and the path stays
// absent.
TEST_F(IniFileTest, MissingFolderIsNotCreated) {
    fs::path nested = dir_ / "absent" / "vu.ini";
    ::testing::internal::CaptureStderr();
    writeini("A", "k", "1", nested);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("warning"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "absent"));
}

// A write cut short (here by the file size limit, which also binds root) must leave the
// old file whole and no temporary file behind.
TEST_F(IniFileTest, FailedWriteLeavesOldFileWhole) {
    const std::string before = "[A]\nk=1\n; comment\n";
    put(before);
    std::string err;
    {
        // The 20000 characters cannot fit in 4096 bytes, so the save breaks off part-way. The
        // captured stderr goes to a file as well, and the short warning has room below the limit.
        // The block ends the life of the limit before the checks, which is why err is declared
        // outside it.
        const testing::FileSizeLimit full(4096);
        ASSERT_TRUE(full.applied());
        ::testing::internal::CaptureStderr();
        writeini("A", "k", std::string(20000, 'z'), file_);
        err = ::testing::internal::GetCapturedStderr();
    }

    EXPECT_NE(err.find("warning"), std::string::npos);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"vu.ini"});
}

TEST_F(IniFileTest, RewriteKeepsPermissionsAndLinks) {
    put("[A]\nk=1\n");
    // Owner read and write alone, 0600, differs from the 0644 a new file commonly gets, so a
    // replacement that forgot to copy the mode would show.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    fs::path link = dir_ / "link.ini";
    fs::create_symlink(file_, link);
    // The write goes through the link. Replacing the link itself with a new file would leave the
    // target at k=1 and fail both checks that follow.
    writeini("A", "k", "2", link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(), "[A]\nk=2\n");
    EXPECT_EQ(fs::status(file_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileTest, AReadOnlyFileIsLeftAsItIsWithOneWarningForTheRun) {
    const std::string before = "[Position]\nTop=1\n";
    // The modes are 0444 and 0470. In the second the group may write but the owner may not, so a
    // check that accepts any write bit would take it for writable.
    for (const fs::perms mode :
         {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
          fs::perms::owner_read | fs::perms::group_all}) {
        // The mode is printed in decimal, giving mode292.ini and mode312.ini. Each round needs its
        // own file, because it expects a warning of its own even though the process is the same.
        const fs::path file = dir_ / ("mode" + std::to_string(static_cast<int>(mode)) + ".ini");
        std::ofstream(file) << before;
        fs::permissions(file, mode);
        ::testing::internal::CaptureStderr();
        writeini("Position", "Top", "2", file);
        // The second save takes the other route, through a document. Both routes together may
        // print one line, and save() must still report the failure by its result.
        IniDocument document(file);
        document.write("Position", "Left", "3");
        EXPECT_FALSE(document.save());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("read-only"), std::string::npos) << err;
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        EXPECT_EQ(fs::status(file).permissions(), mode);
    }
}

// Another user's file can only be given back to that user by root; anyone else leaves it.
TEST_F(IniFileTest, AFileOfAnotherUserKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user takes root";
    }
    // Plain numbers serve here: chown does not need an account to exist for them.
    constexpr uid_t kOther = 4321;
    constexpr gid_t kOtherGroup = 4322;
    put("[A]\nk=1\n");
    // Mode 0666, and below it a folder open to all, let the third user write both. What stops that
    // user's save is then the ownership of the file, not a missing permission.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read |
                               fs::perms::others_write);
    ASSERT_EQ(::chown(file_.c_str(), kOther, kOtherGroup), 0);
    fs::permissions(dir_, fs::perms::all);

    // Root writes it and hands it back.
    writeini("A", "k", "2", file_);
    EXPECT_EQ(contents(), "[A]\nk=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOther);
    EXPECT_EQ(info.st_gid, kOtherGroup);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0666u);

    // A third user who may write the file and its folder still leaves it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, since a process that has given up root may no longer
        // choose its group.
        const bool dropped = ::setgid(kOtherGroup + 10) == 0 && ::setuid(kOther + 10) == 0;
        ::freopen("/dev/null", "w", stderr);
        // The child reports through its exit status: 0 when it really changed user and the save
        // was refused, 1 otherwise. It leaves with _exit, so neither the fixture's TearDown nor
        // the remaining tests run a second time in it.
        IniDocument document(file_);
        document.write("A", "k", "3");
        ::_exit(dropped && !document.save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contents(), "[A]\nk=2\n");
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOther);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"vu.ini"});
}

} // namespace
} // namespace sorvane
