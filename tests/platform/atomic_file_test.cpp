/*
 * Checks that a file is replaced by way of a temporary in the same folder: the old content stays
 * readable until the commit, and a dropped or failed write leaves nothing behind. Each test sets
 * up a condition in fresh folders (a planted link, a read-only folder, a size limit, a killed
 * writer), then judges by listings, contents, modes and error codes. Forked children play the
 * writers that die or lack rights; they end by _exit or a kill, so they do not run on into the
 * rest of a test. The record of flushed folders is shared by the whole process, so the test that
 * counts in it clears it first.
 */
#include "platform/atomic_file.h"

#include "platform/resource_writer.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Every folder this process flushes, by inode: the helper is linked into this test, so its
// fsync calls come here before they go on to the system's.
std::vector<ino_t> flushedFolders;

extern "C" int fsync(int fd) {
    struct stat info {};
    // Flushes of ordinary files pass through unrecorded, so the counts below concern folders
    // alone.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        flushedFolders.push_back(info.st_ino);
    }
    // RTLD_NEXT looks past this definition to the system's; a plain lookup could find this
    // function again and recurse without end. The static keeps the result after the first call.
    static const auto systemFsync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return systemFsync(fd);
}

namespace sorvane {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
    // A file that cannot be opened reads as an empty string, so a check against non-empty text
    // also proves that the file exists.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order; sorting lets callers compare the whole listing with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Builds a name that temporaryFileOwner() accepts: owner 4242 and n 0 give ".sorvane-4242-0.part",
// the first case of the table below.
std::string temporaryName(pid_t owner, int n) {
    return ".sorvane-" + std::to_string(owner) + "-" + std::to_string(n) + ".part";
}

// A child that started a temporary in folder and waits there, mid-write, until it is killed.
class StalledWriter {
public:
    // Returns only after the child has reported over the pipe, so the temporary is already in the
    // folder when the test goes on.
    explicit StalledWriter(const fs::path& folder) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child loops below without leaving this scope, so the destructor does not run and
            // a kill leaves the temporary behind.
            PendingFile file = PendingFile::create(folder);
            // write() returns an error code that is true on failure, hence the negation for
            // success.
            const bool wrote = file && !file.write("half of it");
            [[maybe_unused]] ssize_t told = ::write(ready[1], wrote ? "1" : "0", 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        // Starts as a failure: if the child dies before it reports, its end of the pipe closes,
        // read() returns 0 and this value stays.
        char told = '0';
        EXPECT_EQ(::read(ready[0], &told, 1), 1);
        EXPECT_EQ(told, '1') << "the writer could not start its file";
        ::close(ready[0]);
    }
    ~StalledWriter() { kill(); }

    pid_t pid() const { return pid_; }
    // May be called early and again from the destructor. Waiting reaps the child, so its PID stops
    // naming a process; the flag then keeps a second call from signalling a PID the system may
    // have given to another.
    void kill() {
        if (alive_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            alive_ = false;
        }
    }

private:
    pid_t pid_ = 0;
    bool alive_ = true;
};

TEST(AtomicFileTest, TemporaryNamesNameTheirWriterAndNoFileTypeTheProgramReads) {
    struct Case {
        const char* name;
        // Empty when the name must not be taken for a temporary at all.
        std::optional<pid_t> owner;
    };
    // The refused names each break one part of the form: the leading dot, the ending, the count of
    // numbers, or the purpose in lower-case letters. PID 0 is refused too, and 99999999999999 does
    // not fit a 32-bit pid_t.
    const Case cases[] = {
        {".sorvane-4242-0.part", 4242},
        {".sorvane-1-18.part", 1},
        {".sorvane-download-4242-7.part", 4242},
        {"vu.ini", std::nullopt},
        {".sorvane-4242-0.part.zip", std::nullopt},
        {"sorvane-4242-0.part", std::nullopt},
        {".sorvane-4242.part", std::nullopt},
        {".sorvane--0.part", std::nullopt},
        {".sorvane-0-0.part", std::nullopt},
        {".sorvane-42x-0.part", std::nullopt},
        {".sorvane-42-0-1.part", std::nullopt},
        {".sorvane-99999999999999-0.part", std::nullopt},
        {".sorvane-download-Ab12Cd", std::nullopt},
        {".sorvane-Download-4242-7.part", std::nullopt},
        {".sorvane-x-y-4242-7.part", std::nullopt},
        {".sorvane--4242-7.part", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(temporaryFileOwner(c.name), c.owner) << c.name;
    }

    // With and without a purpose, a name made by create() must lead temporaryFileOwner() back to
    // this process.
    for (const char* purpose : {"", "download"}) {
        testing::TempFolder folder;
        PendingFile file = PendingFile::create(folder.path(), purpose);
        ASSERT_TRUE(file) << file.error().message();
        const std::vector<std::string> names = namesIn(folder.path());
        ASSERT_EQ(names.size(), 1u);
        const std::string& name = names[0];
        EXPECT_EQ(temporaryFileOwner(name), ::getpid()) << name;
        EXPECT_TRUE(name.starts_with(".sorvane-" + std::string(purpose))) << name;
        for (const char* extension : {".zip", ".ini", ".png", ".ttf"}) {
            EXPECT_FALSE(name.ends_with(extension)) << name;
        }
    }
}

TEST(AtomicFileTest, OnlyACommittedFileTakesTheFinalName) {
    testing::TempFolder folder;
    const fs::path target = folder.path() / "vu.ini";
    put(target, "old");
    {
        // The inner block makes the destructor run after commit(), so the checks below also show
        // that it leaves a committed file alone.
        PendingFile file = PendingFile::create(folder.path());
        ASSERT_TRUE(file);
        ASSERT_FALSE(file.write("new "));
        ASSERT_FALSE(file.write("text"));
        // Two writes have succeeded by now, yet the final name still shows the old text.
        EXPECT_EQ(contentOf(target), "old");
        EXPECT_EQ(contentOf(file.path()), "new text") << "path() names the temporary";
        ASSERT_FALSE(file.finish({.mode = 0640}));
        ASSERT_FALSE(file.commit("vu.ini"));
    }
    EXPECT_EQ(contentOf(target), "new text");
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"vu.ini"});

    // Dropped, by discard() or by going out of scope: the old file stays and nothing is left.
    for (bool explicitly : {true, false}) {
        PendingFile file = PendingFile::create(folder.path());
        ASSERT_FALSE(file.write("never"));
        if (explicitly) {
            file.discard();
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"vu.ini"});
        }
    }
    EXPECT_EQ(contentOf(target), "new text");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"vu.ini"});

    // In a folder given as an open descriptor, which the caller may close at once.
    const int folderFd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    // The descriptor is closed before the first write, so the pending file has to reach its folder
    // without the caller's descriptor.
    PendingFile file = PendingFile::createAt(folderFd);
    ::close(folderFd);
    ASSERT_TRUE(file);
    ASSERT_FALSE(file.write("by descriptor"));
    ASSERT_FALSE(file.commit("other.png"));
    EXPECT_EQ(contentOf(folder.path() / "other.png"), "by descriptor");

    // A new file gets the usual mode: what the umask leaves of 0666.
    const mode_t mask = ::umask(027);
    ASSERT_FALSE(replaceFile(folder.path() / "new.ttf", "font"));
    ::umask(mask);
    // 0666 without the bits of 027 is 0640: the group loses write, others lose everything.
    EXPECT_EQ(fs::status(folder.path() / "new.ttf").permissions(), static_cast<fs::perms>(0640));
}

TEST(AtomicFileTest, ALinkPlantedUnderTheFinalNameIsReplacedNotWrittenThrough) {
    testing::TempFolder folder;
    testing::TempFolder elsewhere;
    const fs::path precious = elsewhere.path() / "precious";
    put(precious, "keep me");
    fs::create_symlink(precious, folder.path() / "Gauge.png");

    ASSERT_FALSE(replaceFile(folder.path() / "Gauge.png", "gauge"));
    // Needed beside the content check, which follows links and would also pass if the text had
    // gone through to the target.
    EXPECT_FALSE(fs::is_symlink(folder.path() / "Gauge.png"));
    EXPECT_EQ(contentOf(folder.path() / "Gauge.png"), "gauge");
    EXPECT_EQ(contentOf(precious), "keep me");
}

// Root ignores folder permissions, so the write runs in a child that gave them up.
TEST(AtomicFileTest, AReadOnlyFolderFailsWithoutTouchingTheOldFile) {
    testing::TempFolder folder;
    const fs::path target = folder.path() / "vu.ini";
    put(target, "old");
    // 0555 forbids new entries in the folder but still lets another user enter it, which the child
    // needs after changing its user.
    fs::permissions(folder.path(), static_cast<fs::perms>(0555));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group. Exit code 100 reports that the rights could not be dropped.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(100);
        }
        ::_exit(replaceFile(target, "new").value());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Restored before the skip and the assertions, each of which can leave the test; entries
    // cannot be deleted from a folder without write permission.
    fs::permissions(folder.path(), static_cast<fs::perms>(0755));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "root here cannot give up its rights";
    }
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with the error's value, so a write that wrongly succeeded would show up here
    // as 0.
    EXPECT_EQ(WEXITSTATUS(status), EACCES);
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"vu.ini"});
}

// A full disk, played by the file size limit (which binds root too): the write fails part-way.
TEST(AtomicFileTest, AFullDiskKeepsTheOldFileAndTheCallerWarnsOnce) {
    testing::TempFolder folder;
    const fs::path target = folder.path() / "help.html";
    put(target, "old");
    // 20000 bytes against a limit of 4096, so the write cannot complete.
    const std::string big(20000, 'x');

    // Results are collected in variables outside the block and checked once the limit object is
    // gone.
    std::error_code direct;
    std::error_code streamError;
    // Starts true so that only a false from writeResource() can satisfy the check.
    bool written = true;
    std::string warnings;
    {
        const testing::FileSizeLimit full(4096);
        ASSERT_TRUE(full.applied());
        direct = replaceFile(target, big);
        PendingFile streamed = PendingFile::create(folder.path());
        streamError = streamed.write(big);
        streamed.discard();
        ::testing::internal::CaptureStderr();
        written = writeResource(target, "BRIVEX.ZIP");
        warnings = ::testing::internal::GetCapturedStderr();
    }

    EXPECT_EQ(direct, std::errc::file_too_large);
    EXPECT_EQ(streamError, std::errc::file_too_large);
    EXPECT_FALSE(written);
    // Each warning ends in a newline, so one newline means one warning.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find("sorvane: warning: cannot write " + target.string()), std::string::npos)
        << warnings;
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"help.html"});
}

TEST(AtomicFileTest, TheNextWriteClearsTemporariesOfKilledWritersOnly) {
    testing::TempFolder folder;
    testing::TempFolder elsewhere;
    const fs::path dir = folder.path();
    StalledWriter killed(dir);
    StalledWriter running(dir);
    ASSERT_EQ(namesIn(dir).size(), 2u);
    killed.kill();
    const pid_t dead = killed.pid();

    // What a sweep must leave: a live writer's file, links, other folders, other names, and a
    // dead PID's file that is still held (its writer lives in a PID namespace we cannot see).
    put(elsewhere.path() / "target", "keep me");
    fs::create_symlink(elsewhere.path() / "target", dir / temporaryName(dead, 90));
    fs::create_directory(dir / "sub");
    put(dir / "sub" / temporaryName(dead, 91), "");
    put(dir / "notes.part", "");
    put(dir / (temporaryName(dead, 92) + ".txt"), "");
    put(dir / temporaryName(dead, 93), "");
    // A flock belongs to the open file, not to the process, so it also stands in the way of a
    // sweep run by this same process through its own descriptor.
    const int held = ::open((dir / temporaryName(dead, 93)).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::vector<std::string> before = namesIn(dir);

    ASSERT_FALSE(replaceFile(dir / "vu.ini", "saved"));
    int removed = 0;
    for (const std::string& name : before) {
        // Three names in the listing give the dead PID as owner: the killed writer's own, 90 (the
        // link) and 93 (the held file). Number 92 ends in ".txt" and has no owner. Only the first
        // of the three should go.
        const bool killedWriters = temporaryFileOwner(name) == dead &&
                                   name != temporaryName(dead, 90) &&
                                   name != temporaryName(dead, 93);
        removed += killedWriters;
        // symlink_status() looks at the link itself, so number 90 counts as present whatever its
        // target does.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / name)), !killedWriters) << name;
    }
    // Guards the loop above: had no name matched, its checks would pass without showing any
    // removal.
    EXPECT_EQ(removed, 1) << "the killed writer left one temporary";
    EXPECT_EQ(contentOf(elsewhere.path() / "target"), "keep me");
    EXPECT_TRUE(fs::exists(dir / "sub" / temporaryName(dead, 91)));

    // Once nothing holds it, the dead PID's file goes at the next write.
    ::close(held);
    ASSERT_FALSE(replaceFile(dir / "vu.ini", "saved again"));
    EXPECT_FALSE(fs::exists(dir / temporaryName(dead, 93)));

    // The live writer's file goes once that writer is killed too.
    running.kill();
    ASSERT_FALSE(replaceFile(dir / "vu.ini", "saved again"));
    for (const std::string& name : namesIn(dir)) {
        const auto owner = temporaryFileOwner(name);
        // What may remain is the saved file, the names without an owner, and the planted link.
        EXPECT_TRUE(!owner || name == temporaryName(dead, 90)) << name << " stayed";
    }
}

TEST(AtomicFileTest, AFlushedFileIsCommittedWithItsFolderFlushed) {
    testing::TempFolder folder;
    struct stat info {};
    ASSERT_EQ(::stat(folder.path().c_str(), &info), 0);
    // An earlier test's folder may have had the same inode.
    flushedFolders.clear();
    // Counts by this folder's inode, so flushes of other folders do not matter. Each call counts
    // afresh.
    const auto flushes = [&] {
        return std::count(flushedFolders.begin(), flushedFolders.end(), info.st_ino);
    };
    ASSERT_FALSE(replaceFile(folder.path() / "vu.ini", "saved"));
    EXPECT_EQ(flushes(), 1);
    // A file that asked for no flush (the skin installer's entries) costs no folder flush either.
    PendingFile entry = PendingFile::create(folder.path());
    ASSERT_TRUE(entry);
    ASSERT_FALSE(entry.finish({.mode = {}, .flushToDisk = false}));
    ASSERT_FALSE(entry.commit("Gauge.png"));
    // Still the one flush from the replacement above.
    EXPECT_EQ(flushes(), 1);
    EXPECT_EQ(contentOf(folder.path() / "vu.ini"), "saved");
}

TEST(AtomicFileTest, TemporariesOfEarlierReleasesGoUnderTheSameRules) {
    testing::TempFolder folder;
    const fs::path dir = folder.path();
    // Exits at once and is waited for, which yields a PID that no longer names a process.
    const pid_t dead = ::fork();
    if (dead == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    // The time is set after the content, since writing would make the file new again.
    const auto aged = [&](const std::string& name) {
        put(dir / name, "left over");
        fs::last_write_time(dir / name, old);
    };
    const std::string deadPid = std::to_string(dead);
    put(dir / (".sorvane-ini-" + deadPid + "-3.tmp"), "");
    put(dir / ".sorvane-ini-1-4.tmp", ""); // a writer that still runs
    // Not a number where the counter belongs, so the name is not recognised and the file stays
    // even though its PID is dead.
    put(dir / (".sorvane-ini-" + deadPid + "-x.tmp"), "");
    aged(".sorvane-download-Ab12Cd");
    put(dir / ".sorvane-download-Xy34Zw", ""); // maybe still arriving
    // One character short of the six after the prefix; like the ".zip" name below, it stays in
    // spite of its age.
    aged(".sorvane-download-Ab12C");
    aged(".sorvane-download-Ab12Cd.zip");
    // Right form and old enough, but the lock taken next must keep it.
    aged(".sorvane-download-Ef56Gh");
    const int held = ::open((dir / ".sorvane-download-Ef56Gh").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const int folderFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The two are the dead PID's "-3.tmp" file and the aged "Ab12Cd" download.
    EXPECT_EQ(removeStaleTemporaries(folderFd), 2u);
    ::close(folderFd);
    // Follows the sorting of namesIn(): '-' comes before the digits, so "ini-1-4" precedes the
    // dead PID's name even when that PID also starts with 1.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{
                                ".sorvane-download-Ab12C", ".sorvane-download-Ab12Cd.zip",
                                ".sorvane-download-Ef56Gh", ".sorvane-download-Xy34Zw",
                                ".sorvane-ini-1-4.tmp", ".sorvane-ini-" + deadPid + "-x.tmp"}));
    ::close(held);
}

} // namespace
} // namespace sorvane
