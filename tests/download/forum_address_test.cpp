// What a link must look like before anything is fetched, and where its file may land.

#include "skins/forum_address.h"

#include "platform/ini_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::testing {
namespace {

// Checks the text rules a forum link goes through before a download: which host is the forum,
// whether an address is an attachment, what file name it carries, whether it may be fetched and
// what name it may be saved under. Most tests walk a table of inputs and expected results. Where a
// function returns a problem, an empty text means accepted, and a refusal is matched by a fragment
// of its wording. Recognising an attachment is looser than allowing it: an address can count as
// one and still be refused for its host or scheme.
constexpr const char* kAttachment = "/forums/viewthread.php?action=attachment";

TEST(ForumAddress, TheForumHostIsTheSettingsFilesOrOurOwn) {
    TempFolder folder;
    const auto ini = folder.path() / "vu.ini";
    // Nothing has written vu.ini yet, so the checks before the writeini call cover a missing Forum
    // entry.
    EXPECT_EQ(forumHost(ini), kDefaultForumHost);
    EXPECT_EQ(forumSkinPage(forumHost(ini)),
              std::string("https://") + kDefaultForumHost + "/forums/forumdisplay.php?fid=23");
    writeini("Download", "Forum", "127.0.0.1:8080", ini);
    EXPECT_EQ(forumHost(ini), "127.0.0.1:8080");
    // The scheme follows from the host: this loopback host gets http, the default host above gets
    // https. The port is part of the host text and passes into the address unchanged.
    EXPECT_EQ(forumSkinPage(forumHost(ini)),
              "http://127.0.0.1:8080/forums/forumdisplay.php?fid=23");
}

TEST(ForumAddress, OnlyThisMachineIsALoopbackHost) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},    {"127.0.0.1:8080", true},
        {"127.5.6.7:1", true},  {"localhost:99", true},
        {"LocalHost", true},    {"[::1]:8080", true},
        {"::1", true},          {"forum.sorvane.org", false},
        {"128.0.0.1", false},   {"127.0.0.1.example", false},
        {"10.0.0.1:80", false}, {"", false},
    };
    for (const auto& [host, loopback] : cases) {
        EXPECT_EQ(isLoopbackHost(host), loopback) << host;
    }
}

TEST(ForumAddress, AnAttachmentIsTheForumHostFollowedByTheAttachmentPath) {
    const std::string host = "forum.sorvane.org";
    // A match needs the host directly followed by the attachment path, so the right host with
    // action=view is not one.
    const std::pair<std::string, bool> cases[] = {
        {"https://forum.sorvane.org" + std::string(kAttachment) + "&aid=7&fname=Neon.zip", true},
        {"https://forum.sorvane.org" + std::string(kAttachment), true},
        // Anywhere in the address, case included.
        {"x forum.sorvane.org" + std::string(kAttachment), true},
        {"https://FORUM.sorvane.org" + std::string(kAttachment), false},
        {"https://forum.sorvane.org/forums/viewthread.php?action=view&fname=a.zip", false},
        {"https://forum.sorvane.org/forums/forumdisplay.php?fid=23", false},
        {"file:///home/someone/Neon.zip", false},
        {"", false},
    };
    for (const auto& [url, attachment] : cases) {
        EXPECT_EQ(isAttachmentAddress(url, host), attachment) << url;
    }
}

TEST(ForumAddress, TheFileNameIsEverythingAfterTheFirstFnameUndecoded) {
    // Only the first "fname=" counts and a later "&" does not end the name, which is why the
    // second case keeps "&fname=b.zip". Without the marker the five characters of "https" are
    // skipped; "abc" is shorter than that and must give an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/forums/viewthread.php?action=attachment&fname=Neon.zip", "Neon.zip"},
        {"https://h/x?fname=a.zip&fname=b.zip", "a.zip&fname=b.zip"},
        {"https://h/x?fname=My%20Skin.zip", "My%20Skin.zip"},
        {"https://h/x?fname=", ""},
        // Without one: the address from its sixth character.
        {"https://h/x?action=attachment", "://h/x?action=attachment"},
        {"abc", ""},
    };
    for (const auto& [url, name] : cases) {
        EXPECT_EQ(attachmentFileName(url), name) << url;
    }
}

TEST(ForumAddress, AnAttachmentIsFetchedOnlyFromTheForumHostItselfOverHttps) {
    const std::string forum = "forum.sorvane.org";
    const std::string path = std::string(kAttachment) + "&fname=a.zip";
    struct Case {
        std::string url;
        std::string host;
        const char* problem; // "" when it may be fetched
    };
    // Here the host is compared without regard to case, but as a whole, port included: 8443 or
    // 8081 makes it another host. In the "@evil.example" case the forum's name is only the user
    // part, and the real host comes after the "@".
    const Case cases[] = {
        {"https://forum.sorvane.org" + path, forum, ""},
        {"HTTPS://Forum.Sorvane.org" + path, forum, ""},
        {"http://forum.sorvane.org" + path, forum, "not an https address"},
        {"ftp://forum.sorvane.org" + path, forum, "not an https address"},
        // Mentioning the forum is not being on it.
        {"https://evil.example/?forum.sorvane.org" + path, forum, "not on the forum's host"},
        {"https://forum.sorvane.org@evil.example/forum.sorvane.org" + path, forum,
         "not on the forum's host"},
        {"https://forum.sorvane.org.evil.example" + path, forum, "not on the forum's host"},
        {"https://forum.sorvane.org:8443" + path, forum, "not on the forum's host"},
        {"https://user@forum.sorvane.org" + path, forum, "not on the forum's host"},
        {"forum.sorvane.org" + path, forum, "cannot be read"},
        // A forum on this machine may be reached over plain http, on its own port only.
        {"http://127.0.0.1:8080" + path, "127.0.0.1:8080", ""},
        {"http://127.0.0.1:8081" + path, "127.0.0.1:8080", "not on the forum's host"},
        {"http://[::1]:8080" + path, "[::1]:8080", ""},
    };
    for (const Case& c : cases) {
        const std::string problem = attachmentAddressProblem(c.url, c.host);
        // The empty case needs its own branch: searching for an empty fragment succeeds in any
        // text, so a wrongly refused address would pass unnoticed.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.url;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.url << ": " << problem;
        }
    }
}

TEST(ForumAddress, OnlyAPlainZipNameBecomesASkinArchive) {
    struct Case {
        std::string name;
        const char* problem; // "" when it may be saved
        const char* saved;   // the name it is saved under, the skin path it makes
        const char* skinPath;
    };
    // "_Installed.zip" has 14 bytes, so a stem of 241 gives exactly 255 and one of 242 gives 256,
    // one too many. A stem of 251 makes a 255-byte download name that fits by itself but not once
    // installed. The name with a zero byte is built with an explicit length of 9, since otherwise
    // it would end at "Ne".
    const Case cases[] = {
        {"Neon.zip", "", "Neon.zip", "Neon\\"},
        {"Neon.ZIP", "", "Neon.zip", "Neon\\"},
        {"My Skin (v2).Zip", "", "My Skin (v2).zip", "My Skin (v2)\\"},
        // Only the final ".zip" goes: a name that holds one keeps it.
        {"a.zip.zip", "", "a.zip.zip", "a.zip\\"},
        {"Bri.zipvex.zip", "", "Bri.zipvex.zip", "Bri.zipvex\\"},
        {"Ünïcode.zip", "", "Ünïcode.zip", "Ünïcode\\"},
        // The installed archive's name must fit too: the skin folder's name + "_Installed.zip".
        {std::string(241, 'n') + ".zip", "", "", ""},
        {std::string(242, 'n') + ".zip", "too long for the installed archive", "", ""},
        {std::string(251, 'n') + ".zip", "too long for the installed archive", "", ""},
        {std::string(252, 'n') + ".zip", "longer than 255 bytes", "", ""},
        {"../Neon.zip", "folder separator", "", ""},
        {"..\\Neon.zip", "folder separator", "", ""},
        {"skins/Neon.zip", "folder separator", "", ""},
        {"/etc/Neon.zip", "folder separator", "", ""},
        {"..zip", "\"..\"", "", ""},
        {"Neon..zip", "\"..\"", "", ""},
        {"Ne\x1b[2Jon.zip", "control characters", "", ""},
        {"Neon.zip\n", "control characters", "", ""},
        {std::string("Ne\0on.zip", 9), "control characters", "", ""},
        {"Ne\xff.zip", "not text", "", ""},
        {"Neon.txt", "not a ZIP archive", "", ""},
        {"Neon.zip.exe", "not a ZIP archive", "", ""},
        {"Neon.zip&aid=3", "not a ZIP archive", "", ""},
        {"", "not a ZIP archive", "", ""},
        {".zip", "names no skin", "", ""},
        {".zip.zip", "", ".zip.zip", ".zip\\"},
        {"Neon_Installed.zip", "installed archive", "", ""},
        {"MyInstalled.ZIP", "installed archive", "", ""},
    };
    for (const Case& c : cases) {
        const std::string problem = skinArchiveNameProblem(c.name);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
        // An empty saved column skips these checks: refused names have none, and neither has the
        // accepted 241-byte stem. The skin path is made from the normalised name, so "Neon.ZIP"
        // first becomes "Neon.zip" and then "Neon\".
        if (*c.saved != '\0') {
            EXPECT_EQ(skinArchiveFileName(c.name), c.saved);
            EXPECT_EQ(skinPathOfArchive(skinArchiveFileName(c.name)), c.skinPath);
        }
    }
}

} // namespace
} // namespace sorvane::testing
