// Where a skin's settings file puts the readout and the clip lamps.

#include "skins/skin_overlays.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sorvane {
namespace {

using testing::TempFolder;
using testing::writeText;

// Writes the settings as skin.ini in a temporary folder and returns what is read back from it. The
// folder lasts only for this call. If warnings is given, it receives all that was written to
// stderr and loses its old content.
SkinOverlays overlaysOf(const std::string& settings, std::string* warnings = nullptr) {
    TempFolder folder{"skin-overlays"};
    writeText(folder.path() / "skin.ini", settings);
    ::testing::internal::CaptureStderr();
    SkinOverlays overlays = skinOverlays(folder.path());
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (warnings != nullptr) {
        *warnings = said;
    }
    return overlays;
}

TEST(SkinOverlaysTest, KeysGivenMoveTheirPartAndTheRestKeepTheDefaults) {
    const SkinOverlays defaults;
    // The last case shows that section and key names are matched without regard to case, that 0 is
    // a valid position, and that a key left out keeps its default even when its neighbour is set.
    const struct {
        const char* settings;
        SkinOverlays wanted;
    } cases[] = {
        {"[Gauge]\r\nVisible=1\r\n", defaults},
        {"[Readout]\r\nX=0.3\r\nY=0.25\r\nColor=1711134\r\n[Lamp]\r\nX=0.1\r\nY=0.85\r\nSize=0."
         "05\r\n",
         {{0.3, 0.25}, 1711134, {0.1, 0.85, 0.05}}},
        {"[readout]\nY=0\n[LAMP]\nsize=0.25\n",
         {{0.5, 0}, std::nullopt, {defaults.lamp.x, defaults.lamp.y, 0.25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        std::string warnings;
        EXPECT_EQ(overlaysOf(c.settings, &warnings), c.wanted);
        EXPECT_EQ(warnings, "");
    }
}

// A value that does not read keeps that key's default and is said once; the others still
// count.
TEST(SkinOverlaysTest, AValueThatDoesNotReadKeepsItsDefaultWithAWarning) {
    const SkinOverlays defaults;
    // The bad values are one above the range, one with trailing text, nan, a negative color, a
    // color one past 0xFFFFFF (16777215) and a size of zero.
    const struct {
        const char* settings;
        const char* named;
    } cases[] = {
        {"[Readout]\nX=1.5\nY=0.3\n", "[Readout] X=1.5"},
        {"[Readout]\nX=0.4x\nY=0.3\n", "[Readout] X=0.4x"},
        {"[Readout]\nX=nan\nY=0.3\n", "[Readout] X=nan"},
        {"[Readout]\nColor=-5\nY=0.3\n", "[Readout] Color=-5"},
        {"[Readout]\nColor=16777216\nY=0.3\n", "[Readout] Color=16777216"},
        {"[Lamp]\nSize=0\n[Readout]\nY=0.3\n", "[Lamp] Size=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        std::string warnings;
        const SkinOverlays overlays = overlaysOf(c.settings, &warnings);
        // Every case also sets Y=0.3, so one set of expectations fits all: Y is taken, while the
        // refused key and those not given stay at their defaults.
        EXPECT_EQ(overlays.readout, (ReadoutPlace{defaults.readout.x, 0.3}));
        EXPECT_EQ(overlays.readoutColor, std::nullopt);
        EXPECT_EQ(overlays.lamp, defaults.lamp);
        EXPECT_NE(warnings.find(c.named), std::string::npos) << warnings;
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    }
}

} // namespace
} // namespace sorvane
