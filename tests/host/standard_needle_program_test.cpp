// The standard meters in the real window: a tone at the reference level, metered as "VU",
// puts each built-in face's needle on its printed 0.

#include "platform/ini_file.h"
#include "program_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace sorvane::testing {
namespace {

struct Face {
    const char* skin; // as vu.ini's [Startup] Skin= names it
    double faceWidth;
    double needleLength; // image pixels, the skin's Needle Height percentage applied
    double heightPercent;
};

// The built-in faces (tests/art names their sizes): each is drawn for the VU law, so 0 VU
// stands at 10^(-3/20) of full deflection.
const Face kFaces[] = {
    {"Brivex\\", 990, 500 * 1.20, 120},      {"Brivex\\Classic\\", 928, 500, 100},
    {"Brivex\\Red\\", 990, 500 * 1.20, 120}, {"Brivex\\Shades\\", 990, 500 * 1.12, 112},
    {"Brivex\\Spark\\", 928, 500, 100},      {"Studio\\", 1040, 600 * 1.25, 125},
    {"Ember\\", 1040, 522 * 1.40, 140},
};

// The angle from straight up (positive to the right) at which the needle now stands, looked
// for within 0.15 rad of where it should: the direction of the line through the changed
// pixels of the needle's outer half, each weighted by how much it changed. A line's direction
// holds where a pivot guessed a pixel off would tilt every angle taken from it, and the
// farthest pixel alone sits on one edge of the tip. The left gauge fills the window's left
// half.
double tipAngle(const std::vector<unsigned char>& before, const std::vector<unsigned char>& now,
                const Geometry& at, const Face& face, double near, int& pixels) {
    const double scale = at.width / 2.0 / face.faceWidth;
    const double pivotX = at.width / 4.0;
    const double pivotY = face.needleLength * scale;
    struct Changed {
        double x;
        double y;
        double radius;
        int weight;
    };
    std::vector<Changed> changed;
    double tipRadius = 0;
    for (int y = 0; y < at.height; ++y) {
        for (int x = 0; x < at.width / 2; ++x) {
            const std::size_t i = (std::size_t(y) * at.width + x) * 3;
            int distance = 0;
            for (int k = 0; k < 3; ++k) {
                distance += std::abs(int(now[i + k]) - int(before[i + k]));
            }
            const double dx = x + 0.5 - pivotX;
            const double dy = pivotY - (y + 0.5);
            if (distance < 300 || std::fabs(std::atan2(dx, dy) - near) > 0.15) {
                continue;
            }
            changed.push_back({dx, dy, std::hypot(dx, dy), distance});
            tipRadius = std::max(tipRadius, std::hypot(dx, dy));
        }
    }
    pixels = static_cast<int>(changed.size());
    double weights = 0;
    double meanX = 0;
    double meanY = 0;
    const auto outer = [tipRadius](const Changed& c) {
        return c.radius >= 0.5 * tipRadius && c.radius <= 0.95 * tipRadius;
    };
    for (const Changed& c : changed) {
        if (outer(c)) {
            weights += c.weight;
            meanX += c.weight * c.x;
            meanY += c.weight * c.y;
        }
    }
    if (weights == 0) {
        return NAN;
    }
    meanX /= weights;
    meanY /= weights;
    double xx = 0;
    double yy = 0;
    double xy = 0;
    for (const Changed& c : changed) {
        if (outer(c)) {
            xx += c.weight * (c.x - meanX) * (c.x - meanX);
            yy += c.weight * (c.y - meanY) * (c.y - meanY);
            xy += c.weight * (c.x - meanX) * (c.y - meanY);
        }
    }
    // The principal axis, measured from the vertical.
    return 0.5 * std::atan2(2 * xy, yy - xx);
}

// One color all over: a window whose page has not drawn yet.
bool flat(const std::vector<unsigned char>& pixels) {
    for (std::size_t i = 3; i + 2 < pixels.size(); i += 3) {
        if (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) {
            return false;
        }
    }
    return true;
}

class StandardNeedleProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        placeMeter(100, 100);
        writeini("Startup", "AnimateSilence", "0", folder_ / "vu.ini");
        run("xdotool mousemove 5 5");
        tone_ = root_ / "tone.wav";
        run("sox -n -r 48000 -c 2 -b 32 -e floating-point '" + tone_.string() +
            "' synth 10 sine 1000 gain -18");
    }

    void TearDown() override {
        stopTone();
        ProgramTest::TearDown();
    }

    void playTone() {
        const std::string file = tone_.string();
        const char* argv[] = {"paplay", file.c_str(), nullptr};
        ASSERT_EQ(::posix_spawnp(&player_, "paplay", nullptr, nullptr,
                                 const_cast<char* const*>(argv), environ),
                  0);
    }

    void stopTone() {
        if (player_ > 0) {
            ::kill(player_, SIGTERM);
            ::waitpid(player_, nullptr, 0);
            player_ = -1;
        }
    }

    // The meter as "VU" with its readout on, started and loaded.
    void startWithReadout() {
        writeini("Meter", "Readout", "1", folder_ / "vu.ini");
        start({"--meter=vu"});
        ASSERT_TRUE(waitForMeter()) << log();
        ASSERT_TRUE(waitForPageLoaded()) << log();
    }

    // The right gauge's line of digits on the built-in face: centred, its baseline at nine
    // tenths of the face, below the clock.
    std::vector<unsigned char> rightReadout(const std::string& meter, const Geometry& at) {
        const int gaugeWidth = at.width / 2;
        return windowPixels(meter, gaugeWidth + gaugeWidth / 5, at.height * 81 / 100,
                            gaugeWidth * 3 / 5, at.height * 11 / 100);
    }

    // Digits that differ, not a pixel's shade.
    static bool differs(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int changed = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            changed += std::abs(a[i] - b[i]) > 40;
        }
        return changed > 30;
    }

    fs::path tone_;
    pid_t player_ = -1;
};

TEST_F(StandardNeedleProgramTest, AToneAtTheReferencePutsEachFacesNeedleOnItsPrintedZero) {
    // The first start installs the skins; then only the needle moves with the sound.
    start();
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    ASSERT_EQ(close(), 0) << log();
    for (const Face& face : kFaces) {
        std::string folder = face.skin;
        std::replace(folder.begin(), folder.end(), '\\', '/');
        const fs::path settings = folder_ / "skins" / folder / "user.ini";
        ASSERT_TRUE(fs::exists(settings)) << settings;
        for (const auto& [section, key, value] : {std::tuple{"Gauge", "Flash", "0"},
                                                  {"Gauge", "Vibrate", "0"},
                                                  {"Needle", "Avg", "1"},
                                                  {"Bars", "VisibleInside", "0"},
                                                  {"Bars", "VisibleOutside", "0"},
                                                  {"Bars", "VisiblePeakDrop", "0"},
                                                  {"Bars", "VisibleFill", "0"},
                                                  {"Wave", "Visible", "0"},
                                                  {"Clock", "Visible", "0"}}) {
            writeini(section, key, value, settings);
        }
    }

    for (const Face& face : kFaces) {
        SCOPED_TRACE(face.skin);
        writeini("Startup", "Skin", face.skin, folder_ / "vu.ini");
        start({"--meter=vu", "--reference=-18"});
        ASSERT_TRUE(waitForMeter()) << log();
        const std::string meter = window("Sorvane - Brivex");
        const Geometry at = geometryOf(meter);
        std::vector<unsigned char> rest;
        // At rest once two pictures a moment apart agree.
        ASSERT_TRUE(waitFor([&] {
            std::vector<unsigned char> before = windowPixels(meter, 0, 0, at.width, at.height);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            rest = windowPixels(meter, 0, 0, at.width, at.height);
            return !rest.empty() && differingPixels(before, rest) == 0 && !flat(rest);
        })) << log();
        playTone();
        const double max = face.heightPercent > 100 ? 100 / face.heightPercent : 1;
        const double zeroAngle = (2 * std::pow(10.0, -3 / 20.0) - 1) * max;
        std::vector<unsigned char> toned;
        int pixels = 0;
        // The sink may take 2 s to adopt the player's stream; a VU needle then settles within
        // 300 ms, and it is read once it has.
        ASSERT_TRUE(waitFor(
            [&] {
                toned = windowPixels(meter, 0, 0, at.width, at.height);
                tipAngle(rest, toned, at, face, zeroAngle, pixels);
                return pixels > 50;
            },
            8))
            << "the needle did not come near 0 VU";
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        toned = windowPixels(meter, 0, 0, at.width, at.height);
        const double angle = tipAngle(rest, toned, at, face, zeroAngle, pixels);
        // Within what the face's own art is held to: a pixel at the tip is 0.005 rad at the
        // window's default size, and the needle's line is found to a fraction of that.
        EXPECT_NEAR(angle, zeroAngle, 0.005) << pixels << " pixels of the needle";
        stopTone();
        ASSERT_EQ(close(), 0) << log();
    }
}

// The clip lamp of the left gauge: a full-scale burst lights it, and it goes out on its own
// (2 s after the last overload, which the lamp's own tests time).
TEST_F(StandardNeedleProgramTest, AFullScaleBurstLightsTheClipLampUntilItGoesOut) {
    const fs::path burst = root_ / "burst.wav";
    run("sox -n -r 48000 -c 2 -b 32 -e floating-point '" + burst.string() +
        "' synth 1 sine 1000 gain -0.1");
    tone_ = burst;
    start({"--meter=vu"});
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const std::string meter = window("Sorvane - Brivex");
    const Geometry at = geometryOf(meter);
    const double gaugeWidth = at.width / 2.0;
    const int side = static_cast<int>(0.035 * gaugeWidth);
    const int x = static_cast<int>(gaugeWidth - 0.06 * gaugeWidth - side / 2.0) - 1;
    const int y = static_cast<int>(0.07 * at.height + side / 2.0) - 1;
    const auto lit = [&] {
        const std::vector<unsigned char> lamp = windowPixels(meter, x, y, 3, 3);
        int red = 0;
        for (std::size_t i = 0; i + 2 < lamp.size(); i += 3) {
            red += lamp[i] > 200 && lamp[i + 1] < 120 && lamp[i + 2] < 120;
        }
        return red >= 5;
    };
    EXPECT_FALSE(lit()) << "lit in silence";
    playTone();
    EXPECT_TRUE(waitFor(lit, 10)) << "the lamp did not light";
    EXPECT_TRUE(waitFor([&] { return !lit(); }, 10)) << "the lamp stayed lit";
    EXPECT_EQ(close(), 0) << log();
}

// The right gauge's wheel turns the VU's reference half a dB a notch and keeps it; the page's
// gain ceiling stays out of it.
TEST_F(StandardNeedleProgramTest, TheRightWheelTurnsTheReferenceAndKeepsIt) {
    start({"--meter=vu"});
    ASSERT_TRUE(waitForMeter()) << log();
    ASSERT_TRUE(waitForPageLoaded()) << log();
    const std::string meter = window("Sorvane - Brivex");
    const Geometry at = geometryOf(meter);
    const fs::path settings = folder_ / "vu.ini";
    // Three notches away from the user, one toward.
    const std::string turn = "xdotool " + pointerTo(at.x + at.width * 3 / 4, at.y + at.height / 2) +
                             " click 4 sleep 0.2 click 4 sleep 0.2 click 4 sleep 0.2 click 5";
    run(turn);
    // Notches sent before the meter takes the pointer are lost together; then none has moved
    // the zero yet, and the turn is made again.
    if (!waitFor([&] { return !ReadINI("Meter", "Reference", settings).empty(); }, 5)) {
        run(turn);
    }
    EXPECT_TRUE(waitFor([&] { return ReadINI("Meter", "Reference", settings) == "-19"; }, 10))
        << "Reference=" << ReadINI("Meter", "Reference", settings) << "\n"
        << log();
    EXPECT_EQ(close(), 0) << log();
}

// With the readout on, the zero the wheel set shows on the right gauge's line of digits for a
// moment, and then the reading comes back.
TEST_F(StandardNeedleProgramTest, TheWheelsZeroShowsOnTheReadoutAndGoes) {
    ASSERT_NO_FATAL_FAILURE(startWithReadout());
    const std::string meter = window("Sorvane - Brivex");
    const Geometry at = geometryOf(meter);
    const auto band = [&] { return rightReadout(meter, at); };
    std::vector<unsigned char> reading;
    // Digits that have settled: the first readings of a start may still change by themselves.
    ASSERT_TRUE(waitFor(
        [&] {
            reading = band();
            if (!differs(reading, std::vector<unsigned char>(reading.size(), reading[0]))) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return !differs(band(), reading);
        },
        10))
        << "no steady digits on the right gauge";
    run("xdotool " + pointerTo(at.x + at.width * 3 / 4, at.y + at.height / 2) +
        " click 4 mousemove 5 5");
    EXPECT_TRUE(waitFor([&] { return differs(band(), reading); }, 10)) << "the zero did not show";
    EXPECT_TRUE(waitFor([&] { return !differs(band(), reading); }, 10)) << "the zero stayed";
    EXPECT_EQ(close(), 0) << log();
}

// The right gauge's digits end in the integrated loudness. A click on them restarts it: the
// loudness of a tone that has ended goes, and the same tone played again counts afresh.
TEST_F(StandardNeedleProgramTest, AClickOnTheRightReadoutRestartsTheIntegratedLoudness) {
    tone_ = root_ / "short.wav";
    run("sox -n -r 48000 -c 2 -b 32 -e floating-point '" + tone_.string() +
        "' synth 3 sine 1000 gain -18");
    ASSERT_NO_FATAL_FAILURE(startWithReadout());
    const std::string meter = window("Sorvane - Brivex");
    const Geometry at = geometryOf(meter);
    ASSERT_EQ(ReadINI("Readout", "Y", folder_ / "skins" / "Brivex" / "skin.ini"), "0.9");
    const auto band = [&] { return rightReadout(meter, at); };
    // The digits once they have stopped changing: the needle has fallen and the peak's hold
    // has run out.
    const auto settled = [&](std::vector<unsigned char>& digits) {
        return waitFor(
            [&] {
                const std::vector<unsigned char> before = band();
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                digits = band();
                return !differs(before, digits);
            },
            20);
    };
    const auto playToTheEnd = [&] {
        const std::vector<unsigned char> before = band();
        playTone();
        EXPECT_TRUE(waitFor([&] { return differs(band(), before); }, 10)) << "no tone heard";
        ::waitpid(player_, nullptr, 0);
        player_ = -1;
    };

    std::vector<unsigned char> nothingYet;
    ASSERT_TRUE(settled(nothingYet)) << log();
    playToTheEnd();
    std::vector<unsigned char> afterTone;
    ASSERT_TRUE(settled(afterTone)) << log();
    ASSERT_TRUE(differs(afterTone, nothingYet)) << "the tone's loudness does not show";

    run("xdotool " + pointerTo(at.x + at.width * 3 / 4, at.y + at.height * 88 / 100) +
        " click 1 sleep 0.3 mousemove 5 5");
    EXPECT_TRUE(waitFor([&] { return !differs(band(), nothingYet); }, 10))
        << "the click did not restart the integrated loudness\n"
        << log();

    playToTheEnd();
    std::vector<unsigned char> again;
    ASSERT_TRUE(settled(again)) << log();
    EXPECT_FALSE(differs(again, afterTone)) << "the tone played again reads otherwise";
    EXPECT_EQ(close(), 0) << log();
}

} // namespace
} // namespace sorvane::testing
