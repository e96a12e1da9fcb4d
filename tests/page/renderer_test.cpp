// The gauge renderer in the real view: gain ceiling, silence, needle, bars, peak marker, wave,
// overlay, texts and mask, judged by the pixels they leave on the canvases.

#include "page_fixture.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

using Rgba = std::array<int, 4>;

// A synthetic skin whose pixels are easy to tell apart: faces of one flat color with a
// two-pixel red stripe at column 50 and at row 100, white glow images, a narrow opaque yellow
// needle and masks with one opaque corner square.
constexpr int kGaugeWidth = 400;
constexpr int kGaugeHeight = 200;
constexpr int kNeedleWidth = 4;
constexpr int kNeedleHeight = 200;
constexpr Rgba kLeftFace{0, 0, 128, 255};
constexpr Rgba kRightFace{0, 128, 0, 255};
constexpr Rgba kNeedle{255, 255, 0, 255};
constexpr Rgba kLeftMask{255, 0, 255, 255};
constexpr Rgba kRightMask{0, 255, 255, 255};

void writePng(const std::filesystem::path& file, int width, int height,
              const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    cr->set_antialias(Cairo::ANTIALIAS_NONE);
    paint(cr);
    surface->write_to_png(file.string());
}

void fillRect(const Cairo::RefPtr<Cairo::Context>& cr, Rgba color, double x, double y, double w,
              double h) {
    cr->set_source_rgba(color[0] / 255.0, color[1] / 255.0, color[2] / 255.0, color[3] / 255.0);
    cr->rectangle(x, y, w, h);
    cr->fill();
}

void writeSkin(const std::filesystem::path& folder, Rgba left, Rgba right) {
    std::filesystem::create_directories(folder);
    const auto face = [](Rgba color) {
        return [color](const Cairo::RefPtr<Cairo::Context>& cr) {
            fillRect(cr, color, 0, 0, kGaugeWidth, kGaugeHeight);
            fillRect(cr, {255, 0, 0, 255}, 50, 0, 2, kGaugeHeight);
            fillRect(cr, {255, 0, 0, 255}, 0, 100, kGaugeWidth, 2);
        };
    };
    const auto flat = [](Rgba color, int w, int h) {
        return [=](const Cairo::RefPtr<Cairo::Context>& cr) { fillRect(cr, color, 0, 0, w, h); };
    };
    const auto mask = [](Rgba color) {
        return
            [color](const Cairo::RefPtr<Cairo::Context>& cr) { fillRect(cr, color, 0, 0, 20, 20); };
    };
    writePng(folder / "Gauge.png", kGaugeWidth, kGaugeHeight, face(left));
    writePng(folder / "GaugeRight.png", kGaugeWidth, kGaugeHeight, face(right));
    writePng(folder / "GaugeHit.png", kGaugeWidth, kGaugeHeight,
             flat({255, 255, 255, 255}, kGaugeWidth, kGaugeHeight));
    writePng(folder / "GaugeHitRight.png", kGaugeWidth, kGaugeHeight,
             flat({255, 255, 255, 255}, kGaugeWidth, kGaugeHeight));
    writePng(folder / "Needle.png", kNeedleWidth, kNeedleHeight,
             flat(kNeedle, kNeedleWidth, kNeedleHeight));
    writePng(folder / "mask.png", kGaugeWidth, kGaugeHeight, mask(kLeftMask));
    writePng(folder / "maskRight.png", kGaugeWidth, kGaugeHeight, mask(kRightMask));
}

const char* const kLayerFlags[] = {
    "showguage",      "showflash",     "showneedle",          "showneedleaverage", "showpeakdrop",
    "showbarsinner",  "showbarsouter", "showbarsfill",        "showpeakwave",      "showmask",
    "showinterlaced", "showdate",      "showinterlacedsmooth"};

class RendererTest : public PageTest {
protected:
    void preparePageFolder() override {
        writeSkin(folder_ / "skins" / "Brivex", kLeftFace, kRightFace);
        writeSkin(folder_ / "skins" / "Brivex" / "Other", {128, 0, 0, 255}, {128, 128, 0, 255});
    }

    void SetUp() override {
        PageTest::SetUp();
        ASSERT_TRUE(waitForSkin(true));
        // What choosing the skin and the first resize poke into the page: gauge-image pixels
        // are canvas pixels at scale 1.
        ASSERT_TRUE(page().poke("VUPNGnw", std::to_string(kNeedleWidth)));
        ASSERT_TRUE(page().poke("VUPNGnwheight", std::to_string(kNeedleHeight)));
        ASSERT_TRUE(page().poke("VUPNGgw", std::to_string(kGaugeWidth)));
        ASSERT_TRUE(page().poke("VUPNGgh", std::to_string(kGaugeHeight)));
        // No clock: its refresh would draw extra frames in the middle of a test.
        show({});
        newGauges(1);
    }

    bool waitForSkin(bool loaded) {
        const std::string images = "[imgGauge, imgGaugeRight, imgGaugeHit, imgGaugeHitRight, "
                                   "imgNeedle, imgMask, imgMaskRight]";
        const std::string test = loaded ? "i.complete && i.naturalWidth > 0" : "i.complete";
        return spinUntil([&] { return eval(images + ".every(i => " + test + ")") == "true"; });
    }

    // Every layer off except the ones named.
    void show(std::initializer_list<std::string> layers) {
        for (const char* flag : kLayerFlags) {
            bool on = false;
            for (const auto& layer : layers) {
                on = on || layer == flag;
            }
            ASSERT_TRUE(page().setValue(flag, on ? "1" : "0"));
        }
    }

    // Fresh gauges at a scale; their two silent creation frames reset the ceiling to 1.
    void newGauges(double scale, double ceiling = 0) {
        std::ostringstream text;
        text << scale;
        ASSERT_TRUE(page().poke("VUScale", text.str()));
        if (ceiling > 0) {
            eval("fpsMeterMaxValue = " + std::to_string(ceiling));
        }
    }

    void frame(const std::string& left) { ASSERT_TRUE(page().poke("VU", left)); }
    void frames(const std::string& left, const std::string& right) {
        ASSERT_TRUE(page().poke("VU", left));
        ASSERT_TRUE(page().poke("VU2", right));
    }

    double number(const std::string& expression) { return std::stod(eval(expression)); }

    // Statements run in the page, in order.
    void run(const std::string& statements) { eval("(() => { " + statements + " })()"); }

    Rgba pixel(const std::string& canvas, double x, double y) {
        std::ostringstream expression;
        expression << "Array.from(" << canvas << ".getContext('2d').getImageData("
                   << static_cast<int>(std::floor(x)) << ", " << static_cast<int>(std::floor(y))
                   << ", 1, 1).data).join()";
        Rgba rgba{-1, -1, -1, -1};
        std::istringstream in(eval(expression.str()));
        for (int& channel : rgba) {
            in >> channel;
            in.ignore(1);
        }
        return rgba;
    }

    // The pixel at distance d from the needle's pivot (bottom center of its rectangle) along a
    // needle angle; 0 is straight up, positive turns clockwise.
    Rgba alongNeedle(const std::string& canvas, double angle, double d, double pivotY) {
        return pixel(canvas, kGaugeWidth / 2.0 + d * std::sin(angle), pivotY - d * std::cos(angle));
    }

    // The mean angle at which a circle of radius d around the needle's pivot crosses the solid
    // (opaque) needle; ghosts of the trail are translucent and do not count.
    double solidNeedleAngle(const std::string& canvas, double pivotY, double d) {
        std::ostringstream expression;
        expression << "((cv, cy, d) => { const w = cv.width, h = cv.height;"
                      " const data = cv.getContext('2d').getImageData(0, 0, w, h).data;"
                      " let sum = 0, n = 0;"
                      " for (let a = -1.3; a <= 1.3; a += 0.0005) {"
                      " const x = Math.floor(w / 2 + d * Math.sin(a)),"
                      " y = Math.floor(cy - d * Math.cos(a));"
                      " if (x < 0 || y < 0 || x >= w || y >= h) continue;"
                      " const i = (y * w + x) * 4;"
                      " if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 0 &&"
                      " data[i + 3] >= 250) { sum += a; n++; } }"
                      " return n ? sum / n : NaN; })("
                   << canvas << ", " << pivotY << ", " << d << ")";
        return std::stod(eval(expression.str()));
    }
    // How closely that finds the angle: pixels are coarse near the pivot, and the ghosts on
    // one side push the opaque edge out by up to a pixel.
    static double angleTolerance(double d) { return 0.004 + 1.0 / d; }

    // The texts drawn from now on: "canvas|text|x|y|fill style" per fillText call.
    void recordTexts() {
        run("window.drawnTexts = []; [fpsMeter, fpsMeter2].forEach(function (m, i) {"
            " var c = m.context; c.fillText = function (t, x, y) {"
            " drawnTexts.push(i + '|' + t + '|' + x + '|' + y + '|' + c.fillStyle);"
            " CanvasRenderingContext2D.prototype.fillText.call(c, t, x, y); }; });");
    }
    std::vector<std::string> lastTexts(int canvas) {
        const std::string all = eval("drawnTexts.filter(t => t.startsWith('" +
                                     std::to_string(canvas) + "|')).slice(-5).join('\\n')");
        std::vector<std::string> lines;
        std::istringstream in(all);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

void expectNear(const Rgba& actual, const Rgba& expected, int tolerance, const std::string& what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance)
            << what << " channel " << i << ": " << actual[0] << "," << actual[1] << "," << actual[2]
            << "," << actual[3];
    }
}

TEST_F(RendererTest, CreationSizesTheCanvasAndDrawsTwoSilentFramesOnTransparency) {
    show({"showpeakwave"});
    newGauges(1);
    EXPECT_EQ(eval("FPSCanvas.width + 'x' + FPSCanvas.height + ' ' + FPSCanvas2.width + 'x' + "
                   "FPSCanvas2.height"),
              "400x200 400x200");
    // Each frame appends one wave entry and counts one silent frame; the second caps the count.
    EXPECT_EQ(eval("[fpsMeter, fpsMeter2].map(m => m.peakhistory.length + '/' + m.quietcnt)"
                   ".join()"),
              "2/31,2/31");
    EXPECT_EQ(eval("fpsMeter.context.imageSmoothingEnabled"), "false");
    // The canvas keeps the integer part of a fractional gauge size.
    show({});
    newGauges(0.3333);
    EXPECT_EQ(eval("FPSCanvas.width + 'x' + FPSCanvas.height + ' ' + fpsMeter.width"),
              "133x66 " + eval("400 * 0.3333"));
    // Nothing drawn: the page background shows through everywhere.
    EXPECT_EQ(eval("FPSCanvas.getContext('2d').getImageData(0, 0, 133, 66).data"
                   ".every(v => v === 0)"),
              "true");
}

struct CeilingCase {
    const char* name;
    double ceiling;
    double requested;
    const char* target;
    double ceilingAfter;
    const char* autogainAfter; // "0": never written
    double requestedAfter;
    bool boostShown;
    double needleAngle;
};

TEST_F(RendererTest, GainCeilingRisesToLoudTargetsAndTakesWheelRequests) {
    const CeilingCase cases[] = {
        {"first loud value", 1, 0, "37.5", 38, "38", 0, false, 37.5 / 38 * 2 - 1},
        {"rounds back to the ceiling", 37, 0, "37.4", 37, "37", 0, false, 1},
        {"wheel request", 50, 20, "10", 20, "20", 0, true, 0},
        {"gain off request is kept", 1, 100, "50", 100, "100", 100, false, 0},
        {"capped at 100", 1, 0, "150", 100, "100", 0, false, 1},
        {"never falls by itself", 60, 0, "30", 60, "0", 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eval("requestedfpsMeterMaxValue = 0");
        page().setValue("autogain", "0");
        show({"showneedle", "showbarsinner"});
        newGauges(1, c.ceiling);
        run("requestedfpsMeterMaxValue = " + std::to_string(c.requested) +
            "; showboostchange = false;");
        frame(c.target);
        EXPECT_DOUBLE_EQ(number("fpsMeterMaxValue"), c.ceilingAfter);
        EXPECT_DOUBLE_EQ(number("requestedfpsMeterMaxValue"), c.requestedAfter);
        EXPECT_EQ(eval("showboostchange"), c.boostShown ? "true" : "false");
        // The host reads the ceiling back through its mirror of the page.
        spinUntil([&] { return page().value("autogain") == c.autogainAfter; }, 5);
        EXPECT_EQ(page().value("autogain").value_or("?"), c.autogainAfter);
        // With trails the solid needle stands on the target angle, within one 0.01 step past it.
        EXPECT_NEAR(solidNeedleAngle("FPSCanvas", kNeedleHeight, 190), c.needleAngle + 0.005,
                    angleTolerance(190));
    }
    // 37.4 against 37: the bar stands at full height.
    newGauges(1, 37);
    frame("37.4");
    EXPECT_EQ(pixel("FPSCanvas", 387, 0)[3], 255);
    // An automatic rise leaves the bare gain number.
    newGauges(1);
    frame("37.5");
    EXPECT_EQ(eval("gaintextval"), "7.2");
}

TEST_F(RendererTest, SilenceOnBothGaugesDropsTheNeedlesAndResetsTheCeiling) {
    show({"showneedle"});
    page().setValue("showscreensaver", "1");
    run("window.idleAsks = 0; startscreensaverendin5 = function () { idleAsks++; };");
    frames("80", "80");
    frames("0", "0");
    frame("0");
    // The left gauge has been silent twice, but the right one only once.
    EXPECT_DOUBLE_EQ(number("fpsMeterMaxValue"), 80);
    EXPECT_EQ(eval("fpsMeter.fpsMeterCurrentValue"), "0.001");
    frame("0");
    ASSERT_TRUE(page().poke("VU2", "0"));
    EXPECT_DOUBLE_EQ(number("fpsMeterMaxValue"), 1);
    EXPECT_EQ(eval("[leftisquiet, rightisquiet, idleAsks].join()"), "true,true,0");
    // The reset ceiling is not written back; the host keeps reading the last one.
    EXPECT_EQ(eval("document.getElementById('autogain').value"), "80");
    // Once both are quiet every silent frame asks for the idle animation.
    frame("0");
    EXPECT_EQ(eval("idleAsks"), "1");
    page().setValue("showscreensaver", "0");
    frame("0");
    EXPECT_EQ(eval("idleAsks"), "1");
    // The needle rests at the bottom of the scale.
    EXPECT_NEAR(solidNeedleAngle("FPSCanvas", kNeedleHeight, 150), -1.005, angleTolerance(150));

    // A request of exactly 100 (gain off) outlives the silence reset.
    eval("requestedfpsMeterMaxValue = 100");
    frames("50", "50");
    EXPECT_DOUBLE_EQ(number("fpsMeterMaxValue"), 100);
    for (int i = 0; i < 2; ++i) {
        frames("0", "0");
    }
    EXPECT_DOUBLE_EQ(number("fpsMeterMaxValue"), 1);
    EXPECT_DOUBLE_EQ(number("requestedfpsMeterMaxValue"), 100);
    frame("30");
    EXPECT_DOUBLE_EQ(number("fpsMeterMaxValue"), 100);
    EXPECT_EQ(eval("document.getElementById('autogain').value"), "100");
}

TEST_F(RendererTest, ALongerNeedleSwingsThroughASmallerAngle) {
    const struct {
        const char* height;
        double maxAngle;
        double distance;
    } cases[] = {{"100", 1, 150}, {"50", 1, 80}, {"150", 100.0 / 150, 250}, {"200", 0.5, 300}};
    show({"showneedle"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        page().setValue("showneedleheight", c.height);
        newGauges(1, 50);
        frame("50");
        EXPECT_DOUBLE_EQ(number("fpsMeter.fpsMaxAngle"), c.maxAngle);
        const double pivot = kNeedleHeight * std::stoi(c.height) / 100.0;
        EXPECT_NEAR(solidNeedleAngle("FPSCanvas", pivot, c.distance), c.maxAngle + 0.005,
                    angleTolerance(c.distance));
    }
}

TEST_F(RendererTest, TrailsPutTheNeedleOnTheTargetAndAverageShowsTheSmoothedNeedle) {
    show({"showneedle"});
    newGauges(1, 100);
    frame("80"); // C = 24: from -0.52 to 0.6 radian
    EXPECT_NEAR(solidNeedleAngle("FPSCanvas", kNeedleHeight, 150), 0.605, angleTolerance(150));
    const Rgba nearCurrent = alongNeedle("FPSCanvas", -0.505, 150, kNeedleHeight);
    const Rgba nearTarget = alongNeedle("FPSCanvas", 0.5, 150, kNeedleHeight);
    // Faint ghosts next to the smoothed value, stronger toward the target, none solid.
    EXPECT_GT(nearCurrent[3], 0);
    EXPECT_LT(nearCurrent[3], 100);
    EXPECT_GT(nearTarget[3], nearCurrent[3]);
    EXPECT_LT(nearTarget[3], 255);

    page().setValue("showneedleaverage", "1");
    newGauges(1, 100);
    const struct { double smoothed; } steps[] = {{24}, {40.8}, {52.56}};
    for (const auto& step : steps) {
        frame("80");
        SCOPED_TRACE(step.smoothed);
        EXPECT_NEAR(solidNeedleAngle("FPSCanvas", kNeedleHeight, 150), step.smoothed / 100 * 2 - 1,
                    0.003);
        EXPECT_EQ(alongNeedle("FPSCanvas", 0.6, 150, kNeedleHeight)[3], 0);
    }
}

TEST_F(RendererTest, PeakMarkerShowsOnlyWhileTheHeldPeakFalls) {
    show({"showbarsinner", "showpeakdrop"});
    page().setValue("peakdropcolor", "0, 0,255");
    newGauges(1, 100);
    const struct {
        const char* target;
        double peak;
        bool visible;
    } steps[] = {{"80", 80, false}, {"80", 80, false}, {"40", 79, true},
                 {"40", 78, true},  {"90", 90, false}, {"0", 89, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.target) + " -> " + std::to_string(step.peak));
        frame(step.target);
        EXPECT_DOUBLE_EQ(number("fpsMeter.lastpeak"), step.peak);
        // Inside the 10-pixel marker, above the bar top, across the inner bar.
        const double markerY = (kGaugeHeight + 1.0) * (100 - step.peak) / 100;
        const Rgba marker = pixel("FPSCanvas", 387, markerY - 4);
        if (step.visible) {
            expectNear(marker, {0, 0, 255, 102}, 2, "marker");
        } else {
            EXPECT_EQ(marker[3], 0);
        }
        // The outer bar is off, so is its marker.
        EXPECT_EQ(pixel("FPSCanvas", 13, markerY)[3], 0);
    }
}

TEST_F(RendererTest, FaceShakesOnlyWhileTheNeedleFallsAndAtMostHalfTheVibrateStrength) {
    show({"showguage"});
    page().setValue("vibratepixels", "50");
    newGauges(1, 100);
    // A loud right gauge keeps silent left frames from resetting the ceiling.
    ASSERT_TRUE(page().poke("VU2", "50"));
    const struct {
        double startValue; // NaN: carry on from the previous frame
        const char* target;
        double shake;
    } steps[] = {
        {30, "0", 10.5},   // the needle falls to 21 above its target: 50 x 0.21
        {NAN, "30", 10.5}, // rising: unchanged
        {NAN, "30", 10.5}, // rising again: unchanged
        {100, "0", 25},    // 50 x 0.7, bounded by 50 / 2
        {NAN, "0", 24.5},  // 50 x 0.49
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.target) + " -> " + std::to_string(step.shake));
        if (!std::isnan(step.startValue)) {
            eval("fpsMeter.fpsMeterCurrentValue = " + std::to_string(step.startValue));
        }
        frame(step.target);
        EXPECT_DOUBLE_EQ(number("fpsMeter.anileft"), step.shake);
        // The face grows outward by the shake on the left, right and top; its bottom stays.
        const double grow = step.shake;
        const double scaleX = (kGaugeWidth + 2 * grow) / kGaugeWidth;
        const double scaleY = (kGaugeHeight + grow) / kGaugeHeight;
        const Rgba stripeColumn = pixel("FPSCanvas", -grow + 51 * scaleX, 150);
        const Rgba stripeRow = pixel("FPSCanvas", 300, -grow + 101 * scaleY);
        EXPECT_GT(stripeColumn[0], stripeColumn[2]);
        EXPECT_GT(stripeRow[0], stripeRow[2]);
        const Rgba plain = pixel("FPSCanvas", -grow + 56 * scaleX, 150);
        EXPECT_LT(plain[0], plain[2]);
    }
    page().setValue("vibratepixels", "0");
    frame("0");
    EXPECT_DOUBLE_EQ(number("fpsMeter.anileft"), 0);
    EXPECT_EQ(pixel("FPSCanvas", 50, 150), (Rgba{255, 0, 0, 255}));
}

TEST_F(RendererTest, FaceGlowAndFlashFollowTheLevelAndItsLag) {
    show({"showguage", "showflash"});
    page().setValue("flashcolor", "255, 0,0");
    newGauges(1, 100);
    // Target 50, needle at 15: glow 0.5 of the white hit image; flash at most 0.1 red.
    frames("50", "50");
    expectNear(pixel("FPSCanvas", 300, 50), {140, 115, 172, 255}, 2, "left");
    expectNear(pixel("FPSCanvas2", 300, 50), {140, 172, 115, 255}, 2, "right");
    // Settled on the target: glow only, no flash.
    for (int i = 0; i < 30; ++i) {
        frames("50", "50");
    }
    expectNear(pixel("FPSCanvas", 300, 50), {128, 128, 192, 255}, 1, "left settled");
    // Silence: the plain faces.
    for (int i = 0; i < 3; ++i) {
        frames("0", "0");
    }
    EXPECT_EQ(pixel("FPSCanvas", 300, 50), kLeftFace);
    EXPECT_EQ(pixel("FPSCanvas2", 300, 50), kRightFace);
}

// The face comes from a pre-scaled copy once its size holds; that may not change a pixel, glow
// included, against drawing the images straight onto a cleared canvas. Noise with every alpha
// shows any rounding difference.
TEST_F(RendererTest, ThePreScaledFacePaintsWhatDrawingTheImagesDirectlyPaints) {
    run("const noise = document.createElement('canvas'); noise.width = 400; noise.height = 200;"
        " const n = noise.getContext('2d'); const d = n.createImageData(400, 200);"
        " let state = 7; for (let i = 0; i < d.data.length; i++) {"
        " state = (state * 1103515245 + 12345) % 2147483648; d.data[i] = state >> 23; }"
        " n.putImageData(d, 0, 0); window.noiseImage = new Image();"
        " noiseImage.src = noise.toDataURL();");
    ASSERT_TRUE(spinUntil([this] { return eval("noiseImage.complete") == "true"; }));
    run("imgGauge = imgGaugeHit = imgGaugeRight = imgGaugeHitRight = noiseImage;");
    show({"showguage"});
    newGauges(0.35);
    for (const double grow : {0.0, 1.5, 3.0}) {
        for (const double glow : {0.0, 0.37, 0.5, 1.0}) {
            std::ostringstream script;
            script << "const m = fpsMeter, W = m.width, H = m.height, g = " << grow
                   << "; m.anileft = g; for (let i = 0; i < 3; i++) {"
                      " m.context.clearRect(0, 0, W, H); m.drawFace("
                   << glow << ", 1); } const r = document.createElement('canvas');"
                      " r.width = m.canvas.width; r.height = m.canvas.height;"
                      " const c = r.getContext('2d'); c.imageSmoothingEnabled = false;"
                      " c.fillStyle = '#123456'; c.fillRect(0, 0, r.width, r.height);"
                      " c.clearRect(0, 0, r.width, r.height);"
                      " c.drawImage(noiseImage, -g, -g, W + 2 * g, H + g);"
                      " if ("
                   << glow
                   << " > 0) { c.globalAlpha = " << glow
                   << "; c.drawImage(noiseImage, -g, -g, W + 2 * g, H + g); }"
                      " const a = m.context.getImageData(0, 0, r.width, r.height).data,"
                      " b = c.getImageData(0, 0, r.width, r.height).data;"
                      " let worst = 0; for (let i = 0; i < a.length; i += 4) {"
                      " for (let k = 0; k < 4; k++) {"
                      " const pa = k < 3 ? a[i + k] * a[i + 3] / 255 : a[i + 3],"
                      " pb = k < 3 ? b[i + k] * b[i + 3] / 255 : b[i + 3];"
                      " worst = Math.max(worst, Math.abs(pa - pb)); } }"
                      " return Math.round(worst);";
            EXPECT_EQ(eval("(() => { " + script.str() + " })()"), "0")
                << "grow " << grow << ", glow " << glow;
        }
    }
}

// Only the part of the wave's trace that can reach the canvas is stroked; the picture and the
// trace's state for the next frame are those of stroking every point.
TEST_F(RendererTest, TheWaveStrokesOnlyWhatReachesTheCanvasWithTheSamePixels) {
    show({"showpeakwave"});
    page().setValue("peakwavecolor", "255, 255, 255");
    newGauges(0.35, 100);
    for (const int widthPx : {1, 3, 20}) {
        page().setValue("peakwavewidth", std::to_string(widthPx));
        std::ostringstream script;
        script << "const result = []; [fpsMeter, fpsMeter2].forEach(m => {"
                  " const W = m.width, H = m.height, c = m.context, isRight = m.fpsMeterisRight;"
                  " const history = []; for (let i = 0; i < 300; i++)"
                  " history.push((i * 37) % Math.floor(H));"
                  " m.peakhistory = history.slice(); m.lastlinex = 5;"
                  " c.clearRect(0, 0, W, H); m.drawWave(40, 100);"
                  " const fast = c.getImageData(0, 0, m.canvas.width, m.canvas.height).data;"
                  " const state = m.lastlinex + '/' + m.peakhistory.length;"
                  " m.peakhistory = history.slice(); m.lastlinex = 5; c.clearRect(0, 0, W, H);"
                  " const y = Math.max(0, H - 0.4 * H); m.peakhistory.push(y);"
                  " c.lineWidth = "
               << widthPx
               << " * vuscale; c.beginPath();"
                  " c.moveTo(isRight ? m.lastlinex : W - m.lastlinex, y);"
                  " const last = m.peakhistory.length - 1, spacing = 50 * vuscale + 1;"
                  " for (let i = last; i >= 1; i--) { if (i !== last) m.lastlinex += spacing;"
                  " c.lineTo(isRight ? m.lastlinex : W - m.lastlinex, m.peakhistory[i]);"
                  " if (i > W) m.peakhistory.shift(); }"
                  " c.strokeStyle = m.waveStyle(gaugeColor('peakwavecolor'), 0.5 + 40 / 300);"
                  " c.stroke();"
                  " const full = c.getImageData(0, 0, m.canvas.width, m.canvas.height).data;"
                  " let differing = 0; for (let i = 0; i < full.length; i++)"
                  " if (full[i] !== fast[i]) differing++;"
                  " result.push(differing + ' ' + (state === m.lastlinex + '/' +"
                  " m.peakhistory.length)); }); return result.join();";
        EXPECT_EQ(eval("(() => { " + script.str() + " })()"), "0 true,0 true")
            << "width " << widthPx;
    }
}

TEST_F(RendererTest, CenterFillFollowsTheSmoothedValueWhileTheBarJumpsToTheTarget) {
    show({"showbarsinner", "showbarsfill"});
    page().setValue("showbarsfillcolor", "0, 0,255");
    newGauges(1, 100);
    const double smoothed[] = {30, 51, 65.7};
    for (double value : smoothed) {
        frame("100");
        SCOPED_TRACE(value);
        const double fillTop = kGaugeHeight * (100 - value) / 100;
        EXPECT_EQ(pixel("FPSCanvas", 187, fillTop - 3)[3], 0);
        const Rgba middle = pixel("FPSCanvas", 187, fillTop + 3);
        EXPECT_EQ(middle[2], 255);
        EXPECT_NEAR(middle[3], 0.11 * 255, 6);
        // Stronger toward the sides.
        EXPECT_NEAR(pixel("FPSCanvas", 2, fillTop + 3)[3], 0.3 * 255, 6);
        // The bar stands at full height from the first frame.
        EXPECT_EQ(pixel("FPSCanvas", 387, 1)[3], 255);
    }
    // Right gauge: the inner bar is on the left, the fill beside it.
    frames("100", "100");
    EXPECT_EQ(pixel("FPSCanvas2", 13, 1)[3], 255);
    EXPECT_EQ(pixel("FPSCanvas2", 30, 195)[2], 255);
}

TEST_F(RendererTest, AWaveOnlyFrameDrawsTheTraceAndLeavesTheRestTransparent) {
    show({"showpeakwave"});
    page().setValue("peakwavecolor", "255, 255, 255");
    newGauges(1, 100);
    for (int i = 0; i < 30; ++i) {
        frames("50", "50");
    }
    // Line width 15 around y = 100: nothing outside that band.
    for (const char* canvas : {"FPSCanvas", "FPSCanvas2"}) {
        SCOPED_TRACE(canvas);
        const std::string data =
            std::string(canvas) + ".getContext('2d').getImageData(0, 0, 400, 200).data";
        EXPECT_EQ(eval("(d => { for (let i = 3; i < d.length; i += 4) { const y = (i >> 2) / 400 "
                       "| 0; if (d[i] && (y < 92 || y > 107)) return false; } return true; })(" +
                       data + ")"),
                  "true");
        EXPECT_EQ(eval("(d => { let n = 0; for (let i = 3; i < d.length; i += 4) n += d[i] > 0;"
                       " return n > 4000; })(" +
                       data + ")"),
                  "true");
    }
    // Strongest a tenth of the way in from the inner edge, fading to nothing at that edge.
    EXPECT_GT(pixel("FPSCanvas", 360, 100)[3], 160);
    EXPECT_LT(pixel("FPSCanvas", 399, 100)[3], 10);
    EXPECT_GT(pixel("FPSCanvas2", 40, 100)[3], 160);
    EXPECT_LT(pixel("FPSCanvas2", 0, 100)[3], 10);
    // The newest level starts at the inner edge and the older ones follow every 51 pixels.
    frame("80");
    EXPECT_GT(pixel("FPSCanvas", 370, 40 + 60 * 30.0 / 51)[3], 100);
    EXPECT_EQ(pixel("FPSCanvas", 300, 60)[3], 0);
}

TEST_F(RendererTest, InterlaceRowsAlternateAndTheWashCoversTheGauge) {
    // Interlace rows are stroked in the key color, which the host's view turns into holes.
    show({"showguage", "showinterlacedsmooth", "showinterlaced"});
    page().setValue("maskcolor", "#00FF00");
    frame("0");
    // The first overlay frame leaves out the row just below the bottom edge.
    const bool firstHoleAt195 = pixel("FPSCanvas", 100, 195)[3] == 0;
    EXPECT_TRUE(firstHoleAt195);
    for (int row : {191, 192, 195, 196}) {
        EXPECT_EQ(pixel("FPSCanvas", 100, row), (firstHoleAt195 ? Rgba{0, 0, 0, 0} : kLeftFace))
            << row;
    }
    for (int row : {189, 190, 193, 194, 197, 198}) {
        EXPECT_EQ(pixel("FPSCanvas", 100, row), (firstHoleAt195 ? kLeftFace : Rgba{0, 0, 0, 0}))
            << row;
    }
    frame("0");
    EXPECT_EQ(pixel("FPSCanvas", 100, 195)[3] == 0, !firstHoleAt195);
    EXPECT_EQ(pixel("FPSCanvas", 100, 197)[3] == 0, firstHoleAt195);

    show({"showinterlacedsmooth"});
    page().setValue("maskcolorrgb", "1, 255,0");
    frame("0");
    for (double y : {7.0, 57.0, 112.0, 199.0}) {
        expectNear(pixel("FPSCanvas", 200, y), {1, 255, 0, 128}, 2, "wash");
    }
    // The lines start at the bottom; the top rows that no line reaches stay clear.
    EXPECT_EQ(pixel("FPSCanvas", 200, 2)[3], 0);
}

TEST_F(RendererTest, TheMaskLiesOverEveryOtherLayer) {
    show({"showguage", "showflash", "showbarsinner", "showmask"});
    newGauges(1, 100);
    frames("50", "50");
    EXPECT_EQ(pixel("FPSCanvas", 5, 5), kLeftMask);
    EXPECT_EQ(pixel("FPSCanvas2", 5, 5), kRightMask);
    // Elsewhere the masks are clear and the layers below show.
    EXPECT_NE(pixel("FPSCanvas", 300, 50), kLeftMask);
    EXPECT_EQ(pixel("FPSCanvas", 300, 50)[3], 255);
}

TEST_F(RendererTest, TextsShowDateTimeVolumeAndGain) {
    show({"showdate"});
    newGauges(1, 100);
    recordTexts();
    frames("10", "10");
    // Four faint shadows around the text, then the text itself, centered above the bottom.
    const auto left = lastTexts(0);
    ASSERT_EQ(left.size(), 5U);
    const std::string date = eval("gaugeDateText(new Date().toLocaleDateString(undefined, "
                                  "{weekday: 'long', year: 'numeric', month: 'long', "
                                  "day: 'numeric'}))");
    const std::string shadow = "rgba(128, 128, 128, 0.2)";
    EXPECT_EQ(left[0], "0|" + date + "|203|97|" + shadow);
    EXPECT_EQ(left[1], "0|" + date + "|197|97|" + shadow);
    EXPECT_EQ(left[2], "0|" + date + "|203|103|" + shadow);
    EXPECT_EQ(left[3], "0|" + date + "|197|97|" + shadow);
    EXPECT_EQ(left[4], "0|" + date + "|200|100|rgba(255, 255, 255, 0.7)");
    EXPECT_EQ(eval("fpsMeter.context.font"), "80px \"Digital-7 Mono\", Opificio");
    EXPECT_EQ(eval("drawnTexts.slice(-1)[0].split('|')[1] === gaugeClockTime"), "true");
    // The time is the locale's, the same text toLocaleTimeString gives.
    EXPECT_EQ(eval("(t => (gaugeClockTexts(t), gaugeClockTime === new Date(t)"
                   ".toLocaleTimeString()))(Date.UTC(2025, 11, 12, 18, 4, 5))"),
              "true");

    // A volume change replaces the date; the number is padded to three characters.
    const struct {
        const char* volume;
        const char* text;
    } volumes[] = {{"5", "Volume  5%"}, {"50", "Volume 50%"}, {"100", "Volume100%"}};
    eval("showvolchange = true");
    for (const auto& v : volumes) {
        page().setValue("volumelevel", v.volume);
        frame("10");
        EXPECT_EQ(lastTexts(0).back(),
                  std::string("0|") + v.text + "|200|100|rgba(255, 255, 255, 0.7)");
    }

    // A gain change shows its text on the right gauge from the frame after it.
    const struct {
        double ceiling;
        bool gainOff;
        const char* text;
    } gains[] = {{1, false, "Gain +10.9"},
                 {100, true, "Gain OFF "},
                 {100, false, "Gain +1.0"},
                 {38, false, "Gain +7.2"}};
    run("showvolchange = false; showboostchange = true;");
    page().setValue("volumelevel", "50");
    page().setValue("datecolor", "0, 0,255");
    for (const auto& g : gains) {
        run("fpsMeterMaxValue = " + std::to_string(g.ceiling) +
            "; requestgainoff = " + (g.gainOff ? "true" : "false") + ";");
        frames("0.5", "0.5");
        EXPECT_EQ(lastTexts(1).back(),
                  std::string("1|") + g.text + "|200|100|rgba(0, 0, 255, 0.7)");
        EXPECT_EQ(lastTexts(0).back().substr(0, 9), "0|Volume ");
    }
    // Two hundred frames without a ceiling change end the display.
    EXPECT_EQ(eval("(() => { for (let i = 0; i < 201; i++) fpsMeter.draw();"
                   " return showboostchange; })()"),
              "false");
}

TEST_F(RendererTest, DateDropsTheWeekdayAndTheSpaceBeforeTheYear) {
    const struct {
        const char* locale;
        const char* shown;
    } cases[] = {{"Friday, December 12, 2025", "December 12,2025"},
                 {"Freitag, 12. Dezember 2025", "12. Dezember 2025"},
                 {"Friday,  December  12,  2025", "December 12, 2025"},
                 // Written without commas, nothing is left once the weekday part goes.
                 {"vendredi 12 décembre 2025", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(eval("gaugeDateText(" + scriptString(c.locale) + ")"), c.shown) << c.locale;
    }
}

TEST_F(RendererTest, ChangedSkinsAndScalesDrawFromTheNewImages) {
    show({"showguage", "showmask"});
    newGauges(1);
    for (int i = 0; i < 3; ++i) {
        frames("0", "0");
    }
    EXPECT_EQ(pixel("FPSCanvas", 300, 50), kLeftFace);
    ASSERT_TRUE(page().poke("changeskin", "skins\\Brivex\\Other\\"));
    ASSERT_TRUE(waitForSkin(true));
    frames("0", "0");
    EXPECT_EQ(pixel("FPSCanvas", 300, 50), (Rgba{128, 0, 0, 255}));
    EXPECT_EQ(pixel("FPSCanvas2", 300, 50), (Rgba{128, 128, 0, 255}));
    EXPECT_EQ(pixel("FPSCanvas", 5, 5), kLeftMask);
    newGauges(0.5);
    frames("0", "0");
    EXPECT_EQ(pixel("FPSCanvas", 25, 30), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel("FPSCanvas", 150, 50), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel("FPSCanvas", 150, 30), (Rgba{128, 0, 0, 255}));
    EXPECT_EQ(pixel("FPSCanvas", 12, 12), (Rgba{128, 0, 0, 255}));
    EXPECT_EQ(pixel("FPSCanvas", 5, 5), kLeftMask);
}

TEST_F(RendererTest, AMissingImageOrABadColorLosesOnlyItsOwnLayer) {
    // showbarsfillcolor starts as "0", which is no color.
    show({"showneedle", "showbarsfill", "showpeakwave"});
    newGauges(1, 100);
    frame("50");
    EXPECT_NEAR(solidNeedleAngle("FPSCanvas", kNeedleHeight, 150), 0.005, angleTolerance(150));
    EXPECT_EQ(pixel("FPSCanvas", 100, 190)[3], 0);

    ASSERT_TRUE(page().poke("changeskin", "skins\\Missing\\"));
    ASSERT_TRUE(waitForSkin(false));
    show({"showguage", "showneedle", "showmask", "showpeakwave"});
    frame("60");
    frame("60");
    // No images, but the frame ran to its end: state kept, the wave drawn.
    EXPECT_EQ(eval("[fpsMeter.quietcnt, fpsMeter.lastpeak, fpsMeter.peakhistory.length].join()"),
              "0,60,5");
    EXPECT_GT(pixel("FPSCanvas", 220, 80)[3], 0);
    EXPECT_EQ(pixel("FPSCanvas", 200, 150)[3], 0);
}

} // namespace
} // namespace sorvane::testing
