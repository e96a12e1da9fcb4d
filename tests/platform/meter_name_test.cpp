// Names of meters: which are refused, and the bus names they give.

#include "platform/meter_name.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sorvane {
namespace {

// The length is tested on both sides of its limit: 64 bytes are taken and 65 refused. Bytes count,
// not characters, so the two bytes \xc3\xa4 of one letter use up two. A lone \xc3 announces a
// second byte that never comes, which makes the name invalid UTF-8.
TEST(MeterName, RefusesWhatCannotBeAFileOrBusNameAndTakesTheRest) {
    struct Case {
        std::string name;
        const char* problem; // "" when the name is taken
    };
    const Case cases[] = {
        {"mic", ""},
        {"Podcast mic (USB)", ""},
        {"..", ""}, // only ever a part of vu-NAME.ini
        {"Mikrofon \xc3\xa4", ""},
        {std::string(kMeterNameMaxBytes, 'x'), ""},
        {"", "it is empty"},
        {std::string(kMeterNameMaxBytes + 1, 'x'), "it is longer than 64 bytes"},
        {"a/b", "it holds a path separator"},
        {"a\\b", "it holds a path separator"},
        {"tab\there", "it holds a control character"},
        {"line\nbreak", "it holds a control character"},
        {"del\x7f", "it holds a control character"},
        {"bad \xc3", "it is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(meterNameProblem(c.name), c.problem) << c.name;
    }
}

TEST(MeterName, EveryAcceptedNameGivesAValidBusNameOfItsOwn) {
    const std::string folder = "/home/user/.local/share/sorvane";
    // The pairs mic and Mic, mic-2 and mic_2 would fall together if case were folded or
    // punctuation simply replaced. The empty name, refused as a meter's name above, must still
    // give a valid id here.
    const std::string names[] = {"",
                                 "mic",
                                 "Mic",
                                 "mic-2",
                                 "mic_2",
                                 "2nd",
                                 "Podcast mic (USB)",
                                 std::string(kMeterNameMaxBytes, '~'),
                                 std::string(kMeterNameMaxBytes / 2, '\xc3') + "\xa4"};
    std::set<std::string> ids;
    for (const std::string& name : names) {
        const std::string id = meterApplicationId(folder, name);
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << name << " -> " << id;
        // Checked separately because GLib accepts a hyphen in an application id.
        EXPECT_EQ(id.find('-'), std::string::npos) << id;
        ids.insert(id);
    }
    // The set drops duplicates, so a smaller count means that two names met in one id.
    EXPECT_EQ(ids.size(), std::size(names)) << "two names share a bus name";
    // The same settings give the same name; another folder is another meter.
    EXPECT_EQ(meterApplicationId(folder, "mic"), meterApplicationId(folder, "mic"));
    EXPECT_NE(meterApplicationId(folder, "mic"), meterApplicationId("/opt/sorvane", "mic"));
}

} // namespace
} // namespace sorvane
