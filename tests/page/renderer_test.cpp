// The gauge renderer: gain ceiling, silence, needle, bars, peak marker, wave, overlay, texts
// and mask, judged by the state they leave and the pixels they leave on the canvases.

#include "page_fixture.h"

#include "page/gauge_text.h"
#include "page/js_values.h"

#include <pango/pangocairo.h>

#include <array>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

const In kLayerFlags[] = {
    In::showguage,           In::showflash,     In::showneedle,     In::showneedleaverage,
    In::showpeakdrop,        In::showbarsinner, In::showbarsouter,  In::showbarsfill,
    In::showpeakwave,        In::showmask,      In::showinterlaced, In::showdate,
    In::showinterlacedsmooth};

class RendererTest : public PageTest {
protected:
    void preparePageFolder() override {
        writeSkin(folder() / "skins" / "Brivex", kLeftFace, kRightFace);
        writeSkin(folder() / "skins" / "Brivex" / "Other", {128, 0, 0, 255}, {128, 128, 0, 255});
    }

    void SetUp() override {
        PageTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(page().images.gauge && page().images.needle && page().images.maskRight);
        // What choosing the skin and the first resize poke into the page: gauge-image pixels
        // are canvas pixels at scale 1.
        ASSERT_TRUE(page().poke("VUPNGnw", std::to_string(kNeedleWidth)));
        ASSERT_TRUE(page().poke("VUPNGnwheight", std::to_string(kNeedleHeight)));
        ASSERT_TRUE(page().poke("VUPNGgw", std::to_string(kGaugeWidth)));
        ASSERT_TRUE(page().poke("VUPNGgh", std::to_string(kGaugeHeight)));
        show({});
        newGauges(1);
    }

    // Every layer off except the ones named.
    void show(std::initializer_list<In> layers) {
        for (const In flag : kLayerFlags) {
            bool on = false;
            for (const In layer : layers) {
                on = on || layer == flag;
            }
            page().write(flag, on ? "1" : "0");
        }
    }

    // Fresh gauges at a scale; their two silent creation frames reset the ceiling to 1.
    void newGauges(double scale, double ceiling = 0) {
        std::ostringstream text;
        text << scale;
        ASSERT_TRUE(page().poke("VUScale", text.str()));
        if (ceiling > 0) {
            g().fpsMeterMaxValue = ceiling;
        }
    }

    void frame(const std::string& left) { ASSERT_TRUE(page().poke("VU", left)); }
    void frames(const std::string& left, const std::string& right) {
        ASSERT_TRUE(page().poke("VU", left));
        ASSERT_TRUE(page().poke("VU2", right));
    }

    // Whether the page asked for the idle animation since the last call: each ask starts it
    // a second later. The animation is stopped again so it draws nothing in between.
    bool idleAsked() {
        clock().advance(1000);
        const bool asked = g().screensaverrunning;
        page().stopscreensaverend();
        return asked;
    }
};

TEST_F(RendererTest, CreationSizesTheCanvasAndDrawsTwoSilentFramesOnTransparency) {
    show({In::showpeakwave});
    newGauges(1);
    for (int gauge = 0; gauge < 2; ++gauge) {
        SCOPED_TRACE(gauge);
        EXPECT_EQ(canvas(gauge).width(), 400);
        EXPECT_EQ(canvas(gauge).height(), 200);
        // Each frame appends one wave entry and counts one silent frame; the second caps the
        // count.
        EXPECT_EQ(meter(gauge).peakhistory.size(), 2U);
        EXPECT_EQ(meter(gauge).quietcnt, 31);
    }
    // The canvas keeps the integer part of a fractional gauge size.
    show({});
    newGauges(0.3333);
    EXPECT_EQ(canvas(0).width(), 133);
    EXPECT_EQ(canvas(0).height(), 66);
    EXPECT_DOUBLE_EQ(meter(0).width, 400 * 0.3333);
    // Nothing drawn: the page background shows through everywhere.
    for (const std::uint32_t word : premultipliedPixels(canvas(0).surface())) {
        ASSERT_EQ(word, 0U);
    }
    // Faces are scaled unsmoothed: at a third of their size only their own colors appear.
    show({In::showguage});
    frames("0", "0");
    for (int y = 0; y < canvas(0).height(); ++y) {
        for (int x = 0; x < canvas(0).width(); ++x) {
            const Rgba p = pixel(canvas(0), x, y);
            ASSERT_TRUE(p == kLeftFace || p == kStripe) << x << "," << y;
        }
    }
}

// A skin that asks for smoothing gets faces whose thin stripes survive a reduction as a
// blend, the full width of the face covered, and its opaque face stays opaque to the edges;
// turned off again the faces are only their own colors.
TEST_F(RendererTest, ASmoothSkinBlendsWhatItsFacesLoseInScaling) {
    show({In::showguage});
    page().setValue("vibratepixels", "0");
    ASSERT_TRUE(page().setValue("smoothimages", "1"));
    EXPECT_TRUE(page().images.smooth);
    newGauges(0.3333);
    frames("0", "0");
    const auto colors = [&] {
        int own = 0;
        int blended = 0;
        for (int y = 0; y < canvas(0).height(); ++y) {
            for (int x = 0; x < canvas(0).width(); ++x) {
                const Rgba p = pixel(canvas(0), x, y);
                EXPECT_EQ(p[3], 255) << x << "," << y;
                (p == kLeftFace || p == kStripe ? own : blended)++;
            }
        }
        return std::pair{own, blended};
    };
    EXPECT_GT(colors().second, canvas(0).height());
    // A stripe two pixels wide keeps its share of every row and column at any reduction,
    // where picking pixels shows it a whole pixel wide or not at all.
    for (const double scale : {0.3333, 0.25, 0.45, 0.19}) {
        SCOPED_TRACE(scale);
        newGauges(scale);
        frames("0", "0");
        double across = 0;
        for (int x = 0; x < canvas(0).width(); ++x) {
            across += pixel(canvas(0), x, 20 * scale)[0] / 255.0;
        }
        double down = 0;
        for (int y = 0; y < canvas(0).height(); ++y) {
            down += pixel(canvas(0), 300 * scale, y)[0] / 255.0;
        }
        EXPECT_NEAR(across, 2 * scale, 0.1);
        EXPECT_NEAR(down, 2 * scale, 0.1);
    }
    ASSERT_TRUE(page().setValue("smoothimages", "0"));
    frames("0", "0");
    EXPECT_EQ(colors().second, 0);
}

// Each frame starts from a clear canvas, also when it has nothing of its own to draw.
TEST_F(RendererTest, AFrameWithNothingToDrawLeavesTheCanvasClear) {
    show({In::showguage, In::showneedle, In::showbarsinner, In::showpeakwave, In::showmask});
    frames("50", "50");
    ASSERT_EQ(pixel(canvas(0), 300, 50)[3], 255);
    show({});
    frames("50", "50");
    for (int gauge = 0; gauge < 2; ++gauge) {
        for (const std::uint32_t word : premultipliedPixels(canvas(gauge).surface())) {
            ASSERT_EQ(word, 0U) << gauge;
        }
    }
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
        g().requestedfpsMeterMaxValue = 0;
        page().setValue("autogain", "0");
        show({In::showneedle, In::showbarsinner});
        newGauges(1, c.ceiling);
        g().requestedfpsMeterMaxValue = c.requested;
        g().showboostchange = false;
        frame(c.target);
        EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, c.ceilingAfter);
        EXPECT_DOUBLE_EQ(g().requestedfpsMeterMaxValue, c.requestedAfter);
        EXPECT_EQ(g().showboostchange, c.boostShown);
        // The host reads the ceiling back from this input.
        EXPECT_EQ(page().value("autogain").value_or("?"), c.autogainAfter);
        // With trails the solid needle stands on the target angle, within one 0.01 step past it.
        EXPECT_NEAR(solidNeedleAngle(canvas(0), kNeedleHeight, 190), c.needleAngle + 0.005,
                    angleTolerance(190));
    }
    // 37.4 against 37: the bar stands at full height.
    newGauges(1, 37);
    frame("37.4");
    EXPECT_EQ(pixel(canvas(0), 387, 0)[3], 255);
    // An automatic rise leaves the bare gain number.
    newGauges(1);
    frame("37.5");
    EXPECT_EQ(g().gaintextval, "7.2");
}

TEST_F(RendererTest, SilenceOnBothGaugesDropsTheNeedlesAndResetsTheCeiling) {
    show({In::showneedle});
    page().setValue("showscreensaver", "1");
    idleAsked(); // the creation frames' own asks
    frames("80", "80");
    frames("0", "0");
    frame("0");
    // The left gauge has been silent twice, but the right one only once.
    EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 80);
    EXPECT_EQ(jsNumberText(meter(0).fpsMeterCurrentValue), "0.001");
    frame("0");
    ASSERT_TRUE(page().poke("VU2", "0"));
    EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 1);
    EXPECT_TRUE(g().leftisquiet);
    EXPECT_TRUE(g().rightisquiet);
    EXPECT_FALSE(idleAsked());
    // The reset ceiling is not written back; the host keeps reading the last one.
    EXPECT_EQ(page().value("autogain"), "80");
    // Once both are quiet every silent frame asks for the idle animation.
    frame("0");
    EXPECT_TRUE(idleAsked());
    page().setValue("showscreensaver", "0");
    frame("0");
    EXPECT_FALSE(idleAsked());
    // The needle rests at the bottom of the scale.
    EXPECT_NEAR(solidNeedleAngle(canvas(0), kNeedleHeight, 150), -1.005, angleTolerance(150));

    // A request of exactly 100 (gain off) outlives the silence reset.
    g().requestedfpsMeterMaxValue = 100;
    frames("50", "50");
    EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 100);
    for (int i = 0; i < 2; ++i) {
        frames("0", "0");
    }
    EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 1);
    EXPECT_DOUBLE_EQ(g().requestedfpsMeterMaxValue, 100);
    frame("30");
    EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 100);
    EXPECT_EQ(page().value("autogain"), "100");
}

TEST_F(RendererTest, ALongerNeedleSwingsThroughASmallerAngle) {
    const struct {
        const char* height;
        double maxAngle;
        double distance;
    } cases[] = {{"100", 1, 150}, {"50", 1, 80}, {"150", 100.0 / 150, 250}, {"200", 0.5, 300}};
    show({In::showneedle});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        page().setValue("showneedleheight", c.height);
        newGauges(1, 50);
        frame("50");
        EXPECT_DOUBLE_EQ(meter(0).fpsMaxAngle, c.maxAngle);
        const double pivot = kNeedleHeight * std::stoi(c.height) / 100.0;
        EXPECT_NEAR(solidNeedleAngle(canvas(0), pivot, c.distance), c.maxAngle + 0.005,
                    angleTolerance(c.distance));
    }
}

TEST_F(RendererTest, LevelsBeyondEitherEndHoldTheNeedleAtThatEnd) {
    // A negative level once sent the trail stepping toward an angle far below the scale.
    const struct {
        const char* level;
        double angle;
    } cases[] = {{"-1000", -1}, {"-1e6", -1}, {"1e6", 1}};
    show({In::showneedle});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        newGauges(1, 100);
        for (int i = 0; i < 3; ++i) {
            frame(c.level);
        }
        EXPECT_NEAR(solidNeedleAngle(canvas(0), kNeedleHeight, 150), c.angle + 0.005,
                    angleTolerance(150));
    }
}

TEST_F(RendererTest, TrailsPutTheNeedleOnTheTargetAndAverageShowsTheSmoothedNeedle) {
    show({In::showneedle});
    newGauges(1, 100);
    frame("80"); // C = 24: from -0.52 to 0.6 radian
    EXPECT_NEAR(solidNeedleAngle(canvas(0), kNeedleHeight, 150), 0.605, angleTolerance(150));
    const Rgba nearCurrent = alongNeedle(canvas(0), -0.505, 150, kNeedleHeight);
    const Rgba nearTarget = alongNeedle(canvas(0), 0.5, 150, kNeedleHeight);
    // Faint ghosts next to the smoothed value, stronger toward the target, none solid.
    EXPECT_GT(nearCurrent[3], 0);
    EXPECT_LT(nearCurrent[3], 100);
    EXPECT_GT(nearTarget[3], nearCurrent[3]);
    EXPECT_LT(nearTarget[3], 255);

    page().setValue("showneedleaverage", "1");
    newGauges(1, 100);
    for (const double smoothed : {24.0, 40.8, 52.56}) {
        frame("80");
        SCOPED_TRACE(smoothed);
        EXPECT_NEAR(solidNeedleAngle(canvas(0), kNeedleHeight, 150), smoothed / 100 * 2 - 1, 0.003);
        EXPECT_EQ(alongNeedle(canvas(0), 0.6, 150, kNeedleHeight)[3], 0);
    }
}

TEST_F(RendererTest, PeakMarkerShowsOnlyWhileTheHeldPeakFalls) {
    show({In::showbarsinner, In::showpeakdrop});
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
        EXPECT_DOUBLE_EQ(meter(0).lastpeak, step.peak);
        // Inside the 10-pixel marker, above the bar top, across the inner bar.
        const double markerY = (kGaugeHeight + 1.0) * (100 - step.peak) / 100;
        const Rgba marker = pixel(canvas(0), 387, markerY - 4);
        if (step.visible) {
            expectNear(marker, {0, 0, 255, 102}, 2, "marker");
        } else {
            EXPECT_EQ(marker[3], 0);
        }
        // The outer bar is off, so is its marker.
        EXPECT_EQ(pixel(canvas(0), 13, markerY)[3], 0);
    }
}

TEST_F(RendererTest, FaceShakesOnlyWhileTheNeedleFallsAndAtMostHalfTheVibrateStrength) {
    show({In::showguage});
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
            meter(0).fpsMeterCurrentValue = step.startValue;
        }
        frame(step.target);
        EXPECT_DOUBLE_EQ(meter(0).anileft, step.shake);
        // The face grows outward by the shake on the left, right and top; its bottom stays.
        const double grow = step.shake;
        const double scaleX = (kGaugeWidth + 2 * grow) / kGaugeWidth;
        const double scaleY = (kGaugeHeight + grow) / kGaugeHeight;
        const Rgba stripeColumn = pixel(canvas(0), -grow + 51 * scaleX, 150);
        const Rgba stripeRow = pixel(canvas(0), 300, -grow + 101 * scaleY);
        EXPECT_GT(stripeColumn[0], stripeColumn[2]);
        EXPECT_GT(stripeRow[0], stripeRow[2]);
        const Rgba plain = pixel(canvas(0), -grow + 56 * scaleX, 150);
        EXPECT_LT(plain[0], plain[2]);
    }
    page().setValue("vibratepixels", "0");
    frame("0");
    EXPECT_DOUBLE_EQ(meter(0).anileft, 0);
    EXPECT_EQ(pixel(canvas(0), 50, 150), kStripe);
}

// A still face needs its full-size images only to make the gauges' copies; they are let go
// after the first frame and decoded again for a new size or for a face that starts to shake.
TEST_F(RendererTest, FullSizeImagesGoOnceCopiedAndComeBackWhenNeeded) {
    show({In::showguage, In::showmask});
    page().setValue("vibratepixels", "0");
    newGauges(1);
    frames("0", "0");
    const SkinImages& images = page().images;
    EXPECT_TRUE(images.released);
    EXPECT_FALSE(images.gauge || images.gaugeRight || images.gaugeHit || images.gaugeHitRight ||
                 images.mask || images.maskRight);
    // The needle is still drawn from its image every frame.
    EXPECT_TRUE(images.needle);
    const auto expectSkin = [&](double scale) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(pixel(canvas(0), 150 * scale, 60 * scale), kLeftFace);
        EXPECT_EQ(pixel(canvas(1), 150 * scale, 60 * scale), kRightFace);
        EXPECT_EQ(pixel(canvas(0), 50 * scale, 150 * scale), kStripe);
        EXPECT_EQ(pixel(canvas(0), 5, 5), kLeftMask);
    };
    expectSkin(1);
    frames("0", "0");
    expectSkin(1);
    newGauges(0.5);
    frames("0", "0");
    expectSkin(0.5);
    EXPECT_TRUE(images.released);

    // Shaking: the face grows outward as drawn from the full-size image.
    page().setValue("vibratepixels", "50");
    ASSERT_TRUE(page().poke("VU2", "50"));
    meter(0).fpsMeterCurrentValue = 30;
    frame("0");
    const double grow = meter(0).anileft;
    ASSERT_GT(grow, 1);
    const double scaleX = (200 + 2 * grow) / 200;
    const Rgba stripe = pixel(canvas(0), -grow + 25.5 * scaleX, 75);
    EXPECT_GT(stripe[0], stripe[2]);
    const Rgba plain = pixel(canvas(0), -grow + 28 * scaleX, 75);
    EXPECT_LT(plain[0], plain[2]);
}

TEST_F(RendererTest, FaceGlowAndFlashFollowTheLevelAndItsLag) {
    show({In::showguage, In::showflash});
    page().setValue("flashcolor", "255, 0,0");
    newGauges(1, 100);
    // Target 50, needle at 15: glow 0.5 of the white hit image; flash at most 0.1 red.
    frames("50", "50");
    expectNear(pixel(canvas(0), 300, 50), {140, 115, 172, 255}, 2, "left");
    expectNear(pixel(canvas(1), 300, 50), {140, 172, 115, 255}, 2, "right");
    // Settled on the target: glow only, no flash.
    for (int i = 0; i < 30; ++i) {
        frames("50", "50");
    }
    expectNear(pixel(canvas(0), 300, 50), {128, 128, 192, 255}, 1, "left settled");
    // Silence: the plain faces.
    for (int i = 0; i < 3; ++i) {
        frames("0", "0");
    }
    EXPECT_EQ(pixel(canvas(0), 300, 50), kLeftFace);
    EXPECT_EQ(pixel(canvas(1), 300, 50), kRightFace);
}

// Noise with every alpha (premultiplied, so no channel exceeds its alpha).
SurfacePtr noiseImage(int width, int height) {
    SurfacePtr image = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    std::uint32_t state = 7;
    const auto next = [&state] {
        state = state * 1103515245U + 12345U;
        return (state >> 16) & 0xff;
    };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = next();
            const auto channel = [&] { return a == 0 ? 0 : next() % (a + 1); };
            row[x] = (a << 24) | (channel() << 16) | (channel() << 8) | channel();
        }
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

// The face comes from a pre-scaled copy once its size holds; that may not change a pixel,
// glow included, against drawing the images straight onto a cleared canvas.
TEST_F(RendererTest, ThePreScaledFacePaintsWhatDrawingTheImagesDirectlyPaints) {
    const SurfacePtr noise = noiseImage(400, 200);
    page().images.gauge = page().images.gaugeHit = noise;
    page().images.gaugeRight = page().images.gaugeHitRight = noise;
    show({In::showguage});
    newGauges(0.35);
    FPSMeter& m = meter(0);
    const int cw = m.canvas().width();
    const int ch = m.canvas().height();
    for (const double grow : {0.0, 1.5, 3.0}) {
        for (const double glow : {0.0, 0.37, 0.5, 1.0}) {
            // Straight from the image, as the canvas draws an image.
            SurfacePtr direct =
                adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw, ch));
            cairo_t* cr = cairo_create(direct.get());
            const auto drawNoise = [&](double alpha) {
                cairo_save(cr);
                cairo_translate(cr, -grow, -grow);
                cairo_scale(cr, (m.width + 2 * grow) / 400, (m.height + grow) / 200);
                cairo_set_source_surface(cr, noise.get(), 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
                cairo_paint_with_alpha(cr, alpha);
                cairo_restore(cr);
            };
            drawNoise(1);
            if (glow > 0) {
                drawNoise(glow);
            }
            cairo_destroy(cr);
            m.anileft = grow;
            // The first frame with a new size draws directly, the second makes the copy, the
            // third paints the copy.
            for (int i = 0; i < 3; ++i) {
                m.canvas().clear();
                m.drawFace(glow, 1);
                EXPECT_EQ(worstChannelDifference(m.canvas().surface(), direct.get()), 0)
                    << "grow " << grow << ", glow " << glow << ", frame " << i;
            }
        }
    }
}

// Strokes a wave trace of every point, as the page's loop reads it, with cairo alone.
struct FullWave {
    double lastlinex;
    std::size_t entries;
};

FullWave strokeFullWave(cairo_surface_t* target, std::deque<double> history, double lastlinex,
                        double W, double H, bool isRight, double T, double M, double lineWidth,
                        double scale) {
    cairo_t* cr = cairo_create(target);
    const double y = std::max(0.0, H - (T / M) * H);
    history.push_back(y);
    const double A = 0.5 + T / (3 * M);
    cairo_pattern_t* style = cairo_pattern_create_linear(W, 0, 0, 0);
    if (isRight) {
        cairo_pattern_add_color_stop_rgba(style, 0, 1, 1, 1, 0.1);
        cairo_pattern_add_color_stop_rgba(style, 0.9, 1, 1, 1, A);
        cairo_pattern_add_color_stop_rgba(style, 1, 1, 1, 1, 0);
    } else {
        cairo_pattern_add_color_stop_rgba(style, 0, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(style, 0.1, 1, 1, 1, A);
        cairo_pattern_add_color_stop_rgba(style, 1, 1, 1, 1, 0.1);
    }
    cairo_move_to(cr, isRight ? lastlinex : W - lastlinex, y);
    const std::size_t last = history.size() - 1;
    const double spacing = 50 * scale + 1;
    for (std::size_t i = last; i >= 1; --i) {
        if (i != last) {
            lastlinex += spacing;
        }
        cairo_line_to(cr, isRight ? lastlinex : W - lastlinex, history[i]);
        if (static_cast<double>(i) > W) {
            history.pop_front();
        }
    }
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    cairo_set_source(cr, style);
    cairo_stroke(cr);
    cairo_pattern_destroy(style);
    cairo_destroy(cr);
    return {lastlinex, history.size()};
}

// Only the part of the wave's trace that can reach the canvas is stroked; the picture and the
// trace's state for the next frame are those of stroking every point.
TEST_F(RendererTest, TheWaveStrokesOnlyWhatReachesTheCanvasWithTheSamePixels) {
    show({In::showpeakwave});
    page().setValue("peakwavecolor", "255, 255, 255");
    newGauges(0.35, 100);
    for (const int widthPx : {1, 3, 20}) {
        page().setValue("peakwavewidth", std::to_string(widthPx));
        for (int gauge = 0; gauge < 2; ++gauge) {
            SCOPED_TRACE("width " + std::to_string(widthPx) + ", gauge " + std::to_string(gauge));
            FPSMeter& m = meter(gauge);
            std::deque<double> history;
            for (int i = 0; i < 300; ++i) {
                history.push_back((i * 37) % static_cast<int>(std::floor(m.height)));
            }
            m.peakhistory.assign(history.begin(), history.end());
            m.lastlinex = 5;
            m.canvas().clear();
            m.drawWave(40, 100);

            SurfacePtr full = adoptSurface(cairo_image_surface_create(
                CAIRO_FORMAT_ARGB32, m.canvas().width(), m.canvas().height()));
            const FullWave state = strokeFullWave(full.get(), history, 5, m.width, m.height,
                                                  m.fpsMeterisRight, 40, 100, widthPx * 0.35, 0.35);
            // Cairo's coverage of the band's soft edges moves by a few levels with the
            // number of collinear segments under it; a segment left out or drawn wrong
            // would differ by the stroke's whole strength.
            EXPECT_LE(worstChannelDifference(m.canvas().surface(), full.get()), 8);
            EXPECT_DOUBLE_EQ(m.lastlinex, state.lastlinex);
            EXPECT_EQ(m.peakhistory.size(), state.entries);
        }
    }
}

TEST_F(RendererTest, CenterFillFollowsTheSmoothedValueWhileTheBarJumpsToTheTarget) {
    show({In::showbarsinner, In::showbarsfill});
    page().setValue("showbarsfillcolor", "0, 0,255");
    newGauges(1, 100);
    for (const double smoothed : {30.0, 51.0, 65.7}) {
        frame("100");
        SCOPED_TRACE(smoothed);
        const double fillTop = kGaugeHeight * (100 - smoothed) / 100;
        EXPECT_EQ(pixel(canvas(0), 187, fillTop - 3)[3], 0);
        const Rgba middle = pixel(canvas(0), 187, fillTop + 3);
        EXPECT_EQ(middle[2], 255);
        EXPECT_NEAR(middle[3], 0.11 * 255, 6);
        // Stronger toward the sides.
        EXPECT_NEAR(pixel(canvas(0), 2, fillTop + 3)[3], 0.3 * 255, 6);
        // The bar stands at full height from the first frame.
        EXPECT_EQ(pixel(canvas(0), 387, 1)[3], 255);
    }
    // Right gauge: the inner bar is on the left, the fill beside it.
    frames("100", "100");
    EXPECT_EQ(pixel(canvas(1), 13, 1)[3], 255);
    EXPECT_EQ(pixel(canvas(1), 30, 195)[2], 255);
}

// A gradient fill of a rectangle, straight from cairo.
void fillWithGradient(cairo_t* cr, double x, double y, double w, double h, double x0, double y0,
                      double x1, double y1,
                      std::initializer_list<std::pair<double, std::array<double, 4>>> stops) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const auto& [offset, c] : stops) {
        cairo_pattern_add_color_stop_rgba(gradient, offset, c[0], c[1], c[2], c[3]);
    }
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

// The bars, their shading and the center fill come from strips evaluated once; every pixel is
// the one filling with the gradients themselves gives, at any scale, bar width and height.
TEST_F(RendererTest, BarsAndFillPaintWhatTheirGradientsPaint) {
    show({In::showbarsinner, In::showbarsouter, In::showbarsfill});
    page().setValue("barscolor1", "255, 0,0");
    page().setValue("barscolor2", "255, 128,0");
    page().setValue("barscolor3", "0, 255,0");
    page().setValue("showbarsfillcolor", "135, 3,255");
    const std::array<double, 4> dark{0, 0, 0, 0.5};
    const std::array<double, 4> clear{1, 1, 1, 0};
    const std::array<double, 4> edge{135 / 255.0, 3 / 255.0, 1, 0.3};
    const std::array<double, 4> middle{135 / 255.0, 3 / 255.0, 1, 0.1};
    for (const double scale : {0.35, 0.5, 1.0}) {
        for (const char* barsWidth : {"29", "10"}) {
            page().setValue("barswidth", barsWidth);
            newGauges(scale, 100);
            for (const char* level : {"100", "63.7", "12.25", "0.5", "48"}) {
                frames(level, level);
                for (int gauge = 0; gauge < 2; ++gauge) {
                    const FPSMeter& m = meter(gauge);
                    const double W = m.width;
                    const double H = m.height;
                    const double B = std::atof(barsWidth) * scale;
                    const double T = std::atof(level);
                    const double top = H * (100 - std::min(T, 100.0)) / 100;
                    const double fillTop =
                        H * (100 - std::min(m.fpsMeterCurrentValue, 100.0)) / 100;
                    const double innerX = gauge == 1 ? 0 : W - B;
                    const double outerX = gauge == 1 ? W - B : 0;
                    SurfacePtr direct = adoptSurface(cairo_image_surface_create(
                        CAIRO_FORMAT_ARGB32, m.canvas().width(), m.canvas().height()));
                    cairo_t* cr = cairo_create(direct.get());
                    const auto bar = [&](double x) {
                        fillWithGradient(
                            cr, x, top, B, H - top, 0, 0, 0, H,
                            {{0, {1, 0, 0, 1}}, {0.5, {1, 128 / 255.0, 0, 1}}, {1, {0, 1, 0, 1}}});
                    };
                    const auto shade = [&](double x) {
                        fillWithGradient(cr, x, top, B, H - top, x, 0, x + B, 0,
                                         {{0, dark}, {0.5, clear}, {1, dark}});
                    };
                    bar(innerX);
                    shade(innerX);
                    bar(outerX);
                    const double left = B;
                    const double right = W - B;
                    fillWithGradient(cr, left, fillTop, right - left, H - fillTop, 0, 0, W, 0,
                                     {{0, edge}, {0.5, middle}, {1, edge}});
                    shade(outerX);
                    cairo_destroy(cr);
                    EXPECT_EQ(worstChannelDifference(m.canvas().surface(), direct.get()), 0)
                        << "scale " << scale << ", bars " << barsWidth << ", level " << level
                        << ", gauge " << gauge;
                }
            }
        }
    }
}

TEST_F(RendererTest, AWaveOnlyFrameDrawsTheTraceAndLeavesTheRestTransparent) {
    show({In::showpeakwave});
    page().setValue("peakwavecolor", "255, 255, 255");
    newGauges(1, 100);
    for (int i = 0; i < 30; ++i) {
        frames("50", "50");
    }
    // Line width 15 around y = 100: nothing outside that band.
    for (int gauge = 0; gauge < 2; ++gauge) {
        SCOPED_TRACE(gauge);
        int painted = 0;
        int outside = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (pixel(canvas(gauge), x, y)[3] > 0) {
                    ++painted;
                    outside += y < 92 || y > 107;
                }
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(painted, 4000);
    }
    // Strongest a tenth of the way in from the inner edge, fading to nothing at that edge.
    EXPECT_GT(pixel(canvas(0), 360, 100)[3], 160);
    EXPECT_LT(pixel(canvas(0), 399, 100)[3], 10);
    EXPECT_GT(pixel(canvas(1), 40, 100)[3], 160);
    EXPECT_LT(pixel(canvas(1), 0, 100)[3], 10);
    // The newest level starts at the inner edge and the older ones follow every 51 pixels.
    frame("80");
    EXPECT_GT(pixel(canvas(0), 370, 40 + 60 * 30.0 / 51)[3], 100);
    EXPECT_EQ(pixel(canvas(0), 300, 60)[3], 0);
}

TEST_F(RendererTest, InterlaceRowsAlternateAndTheWashCoversTheGauge) {
    // Interlace rows are stroked in the key color, which becomes holes.
    show({In::showguage, In::showinterlacedsmooth, In::showinterlaced});
    page().setValue("maskcolor", "#00FF00");
    frame("0");
    // The first overlay frame leaves out the row just below the bottom edge.
    const bool firstHoleAt195 = pixel(canvas(0), 100, 195)[3] == 0;
    EXPECT_TRUE(firstHoleAt195);
    const Rgba hole{0, 0, 0, 0};
    for (int row : {191, 192, 195, 196}) {
        EXPECT_EQ(pixel(canvas(0), 100, row), (firstHoleAt195 ? hole : kLeftFace)) << row;
    }
    for (int row : {189, 190, 193, 194, 197, 198}) {
        EXPECT_EQ(pixel(canvas(0), 100, row), (firstHoleAt195 ? kLeftFace : hole)) << row;
    }
    frame("0");
    EXPECT_EQ(pixel(canvas(0), 100, 195)[3] == 0, !firstHoleAt195);
    EXPECT_EQ(pixel(canvas(0), 100, 197)[3] == 0, firstHoleAt195);

    show({In::showinterlacedsmooth});
    page().setValue("maskcolorrgb", "1, 255,0");
    frame("0");
    for (double y : {7.0, 57.0, 112.0, 199.0}) {
        expectNear(pixel(canvas(0), 200, y), {1, 255, 0, 128}, 2, "wash");
    }
    // The lines start at the bottom; the top rows that no line reaches stay clear.
    EXPECT_EQ(pixel(canvas(0), 200, 2)[3], 0);
}

TEST_F(RendererTest, TheMaskLiesOverEveryOtherLayer) {
    show({In::showguage, In::showflash, In::showbarsinner, In::showmask});
    newGauges(1, 100);
    frames("50", "50");
    EXPECT_EQ(pixel(canvas(0), 5, 5), kLeftMask);
    EXPECT_EQ(pixel(canvas(1), 5, 5), kRightMask);
    // Elsewhere the masks are clear and the layers below show.
    EXPECT_NE(pixel(canvas(0), 300, 50), kLeftMask);
    EXPECT_EQ(pixel(canvas(0), 300, 50)[3], 255);
}

// What a gauge canvas holds when a text is its only layer: the text drawn on a clear canvas
// at the gauge's text anchor.
SurfacePtr textAlone(const GaugeCanvas& canvas, const std::string& text, double fontPixels,
                     const PageColor& color, double x, double y) {
    SurfacePtr surface = adoptSurface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, canvas.width(), canvas.height()));
    cairo_t* cr = cairo_create(surface.get());
    GaugeText drawn;
    drawn.draw(cr, text, fontPixels, color, x, y);
    cairo_destroy(cr);
    return surface;
}

// The bounding box of the pixels at least this opaque.
struct InkBox {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
};

InkBox inkBox(const GaugeCanvas& canvas, int minAlpha) {
    InkBox box;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (pixel(canvas, x, y)[3] >= minAlpha) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

TEST_F(RendererTest, TextsShowDateTimeVolumeAndGain) {
    // A gauge as wide as the skins make it, so the texts fit at scale 1.
    ASSERT_TRUE(page().poke("VUPNGgw", "928"));
    ASSERT_TRUE(page().poke("VUPNGgh", "479"));
    show({In::showdate});
    newGauges(1, 100);
    frames("10", "10");
    const std::int64_t now = clock().wallTimeMs();
    EXPECT_EQ(page().clockDate(now), "March 14,2025");
    EXPECT_EQ(page().clockTime(now), "9:26:53 AM");
    EXPECT_EQ(page().clockDate(now), gaugeDateText(localeLongDate(now)));
    EXPECT_EQ(page().clockTime(now), localeTime(now));
    const PageColor white{255, 255, 255, 0.7};
    // 60 points at scale 1, centered on the gauge's middle, its baseline 100 pixels above
    // the bottom, with its shadows.
    const auto onlyText = [this](int gauge, const std::string& text, const PageColor& color,
                                 double x = 464) {
        return worstChannelDifference(canvas(gauge).surface(),
                                      textAlone(canvas(gauge), text, 80, color, x, 379).get());
    };
    EXPECT_EQ(onlyText(0, "March 14,2025", white), 0);
    EXPECT_EQ(onlyText(1, "9:26:53 AM", white), 0);
    // Told apart from its neighbours: another text or place would not match.
    EXPECT_GT(onlyText(0, "March 14,2026", white), 100);
    EXPECT_GT(onlyText(1, "9:26:53 AM", white, 465), 100);
    // Where the text lies, seen on the canvas itself: the solid text centered on the gauge,
    // its letters standing on the baseline, the faint grey shadows three pixels around it.
    // (Shadows alone never pass 0.59 alpha, the text alone is 0.7.)
    const InkBox solid = inkBox(canvas(1), 170);
    EXPECT_NEAR((solid.left + solid.right) / 2.0, 464, 2);
    EXPECT_NEAR(solid.bottom, 378, 1);
    EXPECT_GT(solid.bottom - solid.top, 40);
    const InkBox all = inkBox(canvas(1), 1);
    EXPECT_NEAR(all.left, solid.left - 3, 1);
    EXPECT_NEAR(all.right, solid.right + 3, 1);
    EXPECT_NEAR(all.bottom, solid.bottom + 3, 1);
    EXPECT_NEAR(all.top, solid.top - 3, 1);
    Rgba shadow{0, 0, 0, 0};
    for (int y = 0; y < canvas(1).height(); ++y) {
        const Rgba p = pixel(canvas(1), all.left, y);
        shadow = p[3] > shadow[3] ? p : shadow;
    }
    // Only the two shadows up and to the left reach the left edge: at most 1 - 0.8 x 0.8.
    EXPECT_GT(shadow[3], 40);
    EXPECT_LE(shadow[3], 93);
    // (Grey at that little alpha reads back within a few levels.)
    expectNear(shadow, {128, 128, 128, shadow[3]}, 7, "left shadow edge");

    // The gauge font is the one the program carries: the text is as wide as that font
    // makes it.
    {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* context = pango_font_map_create_context(map);
        PangoFontDescription* font = pango_font_description_from_string("Digital-7 Mono");
        pango_font_description_set_absolute_size(font, 80 * PANGO_SCALE);
        PangoFont* loaded = pango_font_map_load_font(map, context, font);
        ASSERT_NE(loaded, nullptr);
        PangoFontDescription* described = pango_font_describe(loaded);
        EXPECT_STREQ(pango_font_description_get_family(described), "Digital-7 Mono");
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, "9:26:53 AM", -1);
        PangoRectangle ink;
        pango_layout_get_pixel_extents(layout, &ink, nullptr);
        EXPECT_NEAR(solid.right - solid.left + 1, ink.width, 3);
        g_object_unref(layout);
        pango_font_description_free(described);
        g_object_unref(loaded);
        pango_font_description_free(font);
        g_object_unref(context);
    }

    // The time is the locale's.
    const std::int64_t december = 1765562645000; // 2025-12-12T18:04:05Z
    EXPECT_EQ(page().clockTime(december), "6:04:05 PM");
    EXPECT_EQ(page().clockDate(december), "December 12,2025");

    // A volume change replaces the date; the number is padded to three characters.
    const struct {
        const char* volume;
        const char* text;
    } volumes[] = {{"5", "Volume  5%"}, {"50", "Volume 50%"}, {"100", "Volume100%"}};
    g().showvolchange = true;
    for (const auto& v : volumes) {
        SCOPED_TRACE(v.text);
        page().setValue("volumelevel", v.volume);
        frame("10");
        EXPECT_EQ(onlyText(0, v.text, white), 0);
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
    g().showvolchange = false;
    g().showboostchange = true;
    page().setValue("volumelevel", "50");
    page().setValue("datecolor", "0, 0,255");
    const PageColor blue{0, 0, 255, 0.7};
    for (const auto& gain : gains) {
        SCOPED_TRACE(gain.text);
        g().fpsMeterMaxValue = gain.ceiling;
        g().requestgainoff = gain.gainOff;
        frames("0.5", "0.5");
        EXPECT_EQ(g().gaintextval, gain.text);
        EXPECT_EQ(onlyText(1, gain.text, blue), 0);
        EXPECT_EQ(onlyText(0, "Volume 50%", blue), 0);
    }
    // Two hundred frames without a ceiling change end the display.
    for (int i = 0; i < 201; ++i) {
        meter(0).draw();
    }
    EXPECT_FALSE(g().showboostchange);
}

TEST_F(RendererTest, TextsFollowTheScaleAndLeaveOutAColorThatDoesNotParse) {
    show({In::showdate});
    newGauges(0.5, 100);
    frames("10", "10");
    // 60 points at half scale, 50 pixels above the bottom.
    EXPECT_EQ(worstChannelDifference(
                  canvas(1).surface(),
                  textAlone(canvas(1), "9:26:53 AM", 40, {255, 255, 255, 0.7}, 100, 50).get()),
              0);
    // A date color that does not parse: only the faint shadows remain.
    page().setValue("datecolor", "white");
    frames("10", "10");
    EXPECT_EQ(
        worstChannelDifference(canvas(1).surface(),
                               textAlone(canvas(1), "9:26:53 AM", 40, {0, 0, 0, 0}, 100, 50).get()),
        0);
    EXPECT_LE(inkBox(canvas(1), 1).bottom, 50 + 3);
    EXPECT_GT(inkBox(canvas(1), 1).right, 0);
    EXPECT_EQ(inkBox(canvas(1), 160).right, -1);
}

TEST_F(RendererTest, DateDropsTheWeekdayAndTheSpaceBeforeTheYear) {
    const struct {
        const char* locale;
        const char* shown;
    } cases[] = {{"Friday, December 12, 2025", "December 12,2025"},
                 {"Freitag, 12. Dezember 2025", "12. Dezember 2025"},
                 {"Friday,  December  12,  2025", "December 12, 2025"},
                 // Written without commas, nothing is left once the weekday part goes.
                 {"vendredi 12 d\xc3\xa9"
                  "cembre 2025",
                  ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(gaugeDateText(c.locale), c.shown) << c.locale;
    }
}

TEST_F(RendererTest, ChangedSkinsAndScalesDrawFromTheNewImages) {
    show({In::showguage, In::showmask});
    newGauges(1);
    for (int i = 0; i < 3; ++i) {
        frames("0", "0");
    }
    EXPECT_EQ(pixel(canvas(0), 300, 50), kLeftFace);
    ASSERT_TRUE(page().poke("changeskin", "skins\\Brivex\\Other\\"));
    frames("0", "0");
    EXPECT_EQ(pixel(canvas(0), 300, 50), (Rgba{128, 0, 0, 255}));
    EXPECT_EQ(pixel(canvas(1), 300, 50), (Rgba{128, 128, 0, 255}));
    EXPECT_EQ(pixel(canvas(0), 5, 5), kLeftMask);
    newGauges(0.5);
    frames("0", "0");
    EXPECT_EQ(pixel(canvas(0), 25, 30), kStripe);
    EXPECT_EQ(pixel(canvas(0), 150, 50), kStripe);
    EXPECT_EQ(pixel(canvas(0), 150, 30), (Rgba{128, 0, 0, 255}));
    EXPECT_EQ(pixel(canvas(0), 12, 12), (Rgba{128, 0, 0, 255}));
    EXPECT_EQ(pixel(canvas(0), 5, 5), kLeftMask);
}

TEST_F(RendererTest, AMissingImageOrABadColorLosesOnlyItsOwnLayer) {
    // showbarsfillcolor starts as "0", which is no color.
    show({In::showneedle, In::showbarsfill, In::showpeakwave});
    newGauges(1, 100);
    frame("50");
    EXPECT_NEAR(solidNeedleAngle(canvas(0), kNeedleHeight, 150), 0.005, angleTolerance(150));
    EXPECT_EQ(pixel(canvas(0), 100, 190)[3], 0);

    ASSERT_TRUE(page().poke("changeskin", "skins\\Missing\\"));
    EXPECT_FALSE(page().images.gauge || page().images.gaugeRight || page().images.gaugeHit ||
                 page().images.gaugeHitRight || page().images.needle || page().images.mask ||
                 page().images.maskRight);
    show({In::showguage, In::showneedle, In::showmask, In::showpeakwave});
    frame("60");
    frame("60");
    // No images, but the frame ran to its end: state kept, the wave drawn.
    EXPECT_EQ(meter(0).quietcnt, 0);
    EXPECT_DOUBLE_EQ(meter(0).lastpeak, 60);
    EXPECT_EQ(meter(0).peakhistory.size(), 5U);
    EXPECT_GT(pixel(canvas(0), 220, 80)[3], 0);
    EXPECT_EQ(pixel(canvas(0), 200, 150)[3], 0);

    // Bars whose colors do not parse are left out; the rest of the frame is drawn.
    ASSERT_TRUE(page().poke("changeskin", "skins\\Brivex\\"));
    show({In::showbarsinner, In::showneedle});
    page().setValue("barscolor2", "yellow");
    frame("60");
    EXPECT_LT(pixel(canvas(0), 387, 150)[3], 20); // the bar's faint shade alone
    EXPECT_NEAR(solidNeedleAngle(canvas(0), kNeedleHeight, 150), 0.205, angleTolerance(150));
    // A flash color that does not parse: the glowing face without the flash.
    show({In::showguage, In::showflash});
    page().setValue("flashcolor", "1, 2");
    frame("90");
    ASSERT_GT(std::fabs(meter(0).fpsMeterCurrentValue - 90), 10);
    expectNear(pixel(canvas(0), 300, 50), {230, 230, 242, 255}, 2, "glow without flash");
}

} // namespace
} // namespace sorvane::testing
