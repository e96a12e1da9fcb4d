// The wave's kept coverage, scrolled and stroked in its newest band, against stroking the whole
// trace afresh.

#include "page/wave_strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

namespace sorvane::testing {
namespace {

struct CoverageDifference {
    double mean = 0;   // per pixel, over the pixels either covers
    double beyond = 0; // the share of those pixels more than 8 levels apart
};

CoverageDifference compare(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int width = cairo_image_surface_get_width(a);
    const int height = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    const auto* pa = cairo_image_surface_get_data(a);
    const auto* pb = cairo_image_surface_get_data(b);
    double sum = 0;
    int touched = 0;
    int beyond = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int va = pa[y * stride + x];
            const int vb = pb[y * stride + x];
            if (va == 0 && vb == 0) {
                continue;
            }
            ++touched;
            sum += std::abs(va - vb);
            beyond += std::abs(va - vb) > 8;
        }
    }
    return {touched > 0 ? sum / touched : 0,
            touched > 0 ? static_cast<double>(beyond) / touched : 0};
}

// A trace as the gauge hands it over once its history is full: it begins at the inner edge,
// the newest height read `newest` times (the history's oldest entries leave by reading the
// newest again), then one older height per spacing.
WaveTrace traceOf(const std::deque<double>& history, int newest, double spacing, double lineWidth,
                  bool isRight) {
    WaveTrace trace;
    trace.width = 346;
    trace.height = 189;
    trace.isRight = isRight;
    trace.lineWidth = lineWidth;
    trace.spacing = spacing;
    trace.heights.assign(static_cast<std::size_t>(newest), history.front());
    trace.heights.insert(trace.heights.end(), history.begin() + 1, history.end());
    return trace;
}

// Frame after frame of a scrolling trace, the kept coverage is the stroke of the whole trace
// (moved by the strip's lag of under half a pixel where the spacing is not a whole number of
// pixels), but for a few levels where band and kept coverage meet; and it was kept, not
// stroked whole, on every frame after the first.
TEST(WaveStripTest, AScrollingTraceKeepsTheCoverageOfStrokingItWhole) {
    const struct {
        double spacing;
        double lineWidth;
        int newest;
        bool isRight;
    } cases[] = {
        {36, 14, 2, false},    {36, 0.35, 3, true}, {18.5, 7, 3, false},
        {18.5, 1.05, 2, true}, {51, 20, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("spacing " + std::to_string(c.spacing) + ", line " +
                     std::to_string(c.lineWidth) + (c.isRight ? ", right" : ", left"));
        std::deque<double> history;
        for (int i = 0; i < 30; ++i) {
            history.push_back(100);
        }
        WaveStrip kept;
        int whole = 0;
        CoverageDifference worst;
        for (int frame = 0; frame < 120; ++frame) {
            history.push_front(94 + 80 * std::sin(frame * 0.7) * std::cos(frame * 0.13));
            history.pop_back();
            const WaveTrace trace = traceOf(history, c.newest, c.spacing, c.lineWidth, c.isRight);
            cairo_surface_t* scrolled = kept.update(trace);
            whole += kept.strokedWhole();
            EXPECT_LE(std::fabs(kept.lag()), 0.5);
            WaveTrace moved = trace;
            moved.start -= kept.lag();
            WaveStrip fresh;
            cairo_surface_t* stroked = fresh.update(moved);
            ASSERT_TRUE(scrolled && stroked);
            const CoverageDifference difference = compare(scrolled, stroked);
            worst.mean = std::max(worst.mean, difference.mean);
            worst.beyond = std::max(worst.beyond, difference.beyond);
        }
        EXPECT_EQ(whole, 1);
        EXPECT_LE(worst.mean, 1.5);
        EXPECT_LE(worst.beyond, 0.06);
    }
}

// A trace that does not move as a whole, one spacing out, is stroked whole.
TEST(WaveStripTest, ATraceThatDoesNotScrollAsAWholeIsStrokedWhole) {
    std::deque<double> history;
    for (int i = 0; i < 30; ++i) {
        history.push_back(40 + 5 * i);
    }
    const WaveTrace first = traceOf(history, 2, 18.5, 7, false);
    const auto strokedWholeAfter = [&](WaveTrace next) {
        WaveStrip strip;
        strip.update(first);
        strip.update(next);
        return strip.strokedWhole();
    };
    history.push_front(10);
    history.pop_back();
    const WaveTrace scrolled = traceOf(history, 2, 18.5, 7, false);
    EXPECT_FALSE(strokedWholeAfter(scrolled));
    WaveTrace changedFar = scrolled;
    changedFar.heights[20] += 1;
    WaveTrace started = scrolled;
    started.start = 3;
    WaveTrace wider = scrolled;
    wider.lineWidth = 8;
    WaveTrace respaced = scrolled;
    respaced.spacing = 19;
    WaveTrace resized = scrolled;
    resized.height = 200;
    for (const WaveTrace& next : {changedFar, started, wider, respaced, resized, first}) {
        EXPECT_TRUE(strokedWholeAfter(next));
    }
}

} // namespace
} // namespace sorvane::testing
