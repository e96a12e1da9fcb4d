// When the gauges paint: a view that shows them paints at its own pace and only what changed,
// with the pixels that painting at every step of the meter would give.

#include "page_fixture.h"

#include "page/page_console.h"
#include "page/page_statistics.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::testing {
namespace {

const std::filesystem::path kProgramFolder =
    std::filesystem::path(SORVANE_SOURCE_DIR) / "resources";

// The lines of a scripted sequence that choose and dress its skin, up to its first level.
std::vector<std::string> sequenceSetup(const std::string& name) {
    std::ifstream in(std::filesystem::path(SORVANE_SOURCE_DIR) / "tests" / "page" / "sequences" /
                     (name + ".txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("poke VU ", 0) == 0) {
            break;
        }
        if (!line.empty() && line.front() != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

SurfacePtr copySurface(cairo_surface_t* surface) {
    SurfacePtr copy = adoptSurface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                   cairo_image_surface_get_height(surface)));
    cairo_t* cr = cairo_create(copy.get());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

// The wave's trace, the held peak's fall and the interlaced rows move with the meter's steps;
// a view that paints only every few steps must see them where every-step painting has them.
TEST(PaintingTest, AViewPaintingAtItsOwnPaceShowsWhatPaintingEveryStepShows) {
    useReferenceLocale();
    std::ostringstream ignored;
    PageConsole everyStep(kProgramFolder, ignored, ignored);
    PageConsole onDemand(kProgramFolder, ignored, ignored);
    std::array<int, 2> asked{0, 0};
    onDemand.page().onPaintNeeded = [&asked](int gauge) {
        ++asked[static_cast<std::size_t>(gauge)];
    };
    const std::vector<std::string> setup = sequenceSetup("red-wave");
    ASSERT_GT(setup.size(), 20U);
    for (PageConsole* console : {&everyStep, &onDemand}) {
        for (const std::string& line : setup) {
            ASSERT_TRUE(console->run(line)) << line;
        }
        // The interlaced rows, which alternate from step to step, over the shaking, flashing
        // face.
        ASSERT_TRUE(console->run("set showinterlacedsmooth 1"));
    }
    onDemand.page().paint();
    asked = {0, 0};

    // Rises, falls that shake the face and drop the held peak, and rests; long enough for the
    // wave's history to fill, after which its kept coverage scrolls from step to step.
    const double levels[] = {100, 100, 40, 75, 90, 20, 5, 0, 0, 60, 61, 30, 0, 0, 0, 0, 80, 10};
    for (std::size_t i = 0; i < 420; ++i) {
        const double left = levels[i % std::size(levels)];
        const std::string level = std::to_string(left);
        for (PageConsole* console : {&everyStep, &onDemand}) {
            ASSERT_TRUE(console->page().poke("VU", level));
            ASSERT_TRUE(console->page().poke("VU2", std::to_string(left * 0.8)));
        }
        // Between its paints the view is asked once per gauge, however many steps come.
        if (i % 2 != 1) {
            continue;
        }
        SCOPED_TRACE("after step " + std::to_string(i));
        EXPECT_EQ(asked, (std::array<int, 2>{1, 1}));
        onDemand.page().paint();
        asked = {0, 0};
        for (int gauge = 0; gauge < 2; ++gauge) {
            EXPECT_EQ(worstChannelDifference(everyStep.page().gauge(gauge)->canvas().surface(),
                                             onDemand.page().gauge(gauge)->canvas().surface()),
                      0)
                << "gauge " << gauge;
        }
    }
}

class RestingPaintTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        page().onPaintNeeded = [this](int gauge) { ++asked_[static_cast<std::size_t>(gauge)]; };
        for (const char* layer : {"showguage", "showneedle", "showbarsinner", "showpeakdrop"}) {
            page().setValue(layer, "1");
        }
        // A still face: the wave's trace scrolls on even in silence.
        for (const char* layer : {"showdate", "showpeakwave", "showflash", "showscreensaver"}) {
            page().setValue(layer, "0");
        }
        page().setValue("overloadlamp", "00");
        // Into the rest: sound, then the silence that lays the needles down.
        for (const char* level : {"60", "0", "0", "0"}) {
            ASSERT_TRUE(page().poke("VU", level));
            ASSERT_TRUE(page().poke("VU2", level));
        }
        paintNow();
    }

    void paintNow() {
        page().paint();
        asked_ = {0, 0};
    }
    int painted() const {
        const SorvanePageStatistics& statistics = *sorvane_page_statistics();
        return static_cast<int>(statistics.frames[0] + statistics.frames[1]);
    }

    std::array<int, 2> asked_{0, 0};
};

// A resting meter's steps (the clock's refresh, the host's zero levels) paint nothing; what
// the host writes while it rests (a clip lamp, a readout) is shown without waiting for a step,
// and a write of what already shows paints nothing.
TEST_F(RestingPaintTest, ARestingMeterPaintsOnlyWhatChanges) {
    const int before = painted();
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(page().poke("VU", "0"));
        ASSERT_TRUE(page().poke("VU2", "0"));
    }
    clock().advance(3000);
    page().paint();
    EXPECT_EQ(asked_, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(painted(), before);

    struct Write {
        const char* id;
        const char* value;
        std::array<int, 2> asked;
    };
    const Write writes[] = {
        {"overloadlamp", "01", {1, 1}},
        {"overloadlamp", "01", {0, 0}},
        {"readoutright", "0.0", {1, 1}},
        {"readoutright", "0.0", {0, 0}},
        {"readoutright", "", {1, 1}},
        // Levels show only with the click that steps the gauges.
        {"VU", "50", {0, 0}},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(std::string(write.id) + " " + write.value);
        const SurfacePtr shown = copySurface(canvas(1).surface());
        ASSERT_TRUE(page().setValue(write.id, write.value));
        EXPECT_EQ(asked_, write.asked);
        paintNow();
        EXPECT_EQ(worstChannelDifference(shown.get(), canvas(1).surface()) > 0, write.asked[1] > 0);
    }
    // The right lamp lit shows in the right gauge's inner upper corner.
    EXPECT_EQ(pixel(canvas(1), 0.06 * meter(1).width + 2, 0.07 * meter(1).height + 2),
              (Rgba{255, 40, 30, 255}));
}

// With the clock on the resting gauges, the refresh paints each second's new text, once.
TEST_F(RestingPaintTest, TheClockPaintsOnceASecond) {
    page().setValue("showdate", "1");
    paintNow();
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(second);
        clock().advance(1000);
        EXPECT_EQ(asked_, (std::array<int, 2>{1, 1}));
        const int before = painted();
        paintNow();
        EXPECT_EQ(painted(), before + 2);
    }
}

} // namespace
} // namespace sorvane::testing
