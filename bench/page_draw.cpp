// What the page's drawing costs on this machine, without a window or a main loop: one gauge
// frame and a frame pair (left then right, as each tick pokes them) of the Brivex skin at the
// scale the meter is often used at, fed a music-like level; the needle with its trail of
// ghosts alone, drawn by the page's blitter and, for comparison, by cairo's general path; and
// what each layer of a gauge frame costs, as the difference between a frame with every layer
// (the clip lamp and the readout too) and one with that layer's settings off, printed as a
// table at the end (--benchmark_filter=none for the table alone).
//
//   build/bench/bench_page_draw [--benchmark_filter=REGEX] [--benchmark_repetitions=N]

#include "page/needle_blit.h"
#include "page/page_console.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sorvane::PageConsole;

// The skin's image sizes, the skin, then the settings of its user.ini, as the host hands
// them to the page when the skin is chosen.
const char* const kBrivexSetup[] = {
    "poke VUPNGnw 50",
    "poke VUPNGnwheight 500",
    "poke VUPNGgw 990",
    "poke VUPNGgh 540",
    "poke changeskin skins\\Brivex\\",
    "set maskcolor #0000FF",
    "set maskcolorrgb 1, 0,255",
    "set showmask 1",
    "set showinterlacedsmooth 0",
    "set showinterlaced 1",
    "set showguage 1",
    "set vibratepixels 21",
    "set showflash 1",
    "set flashcolor 0, 128,255",
    "set showneedle 1",
    "set showneedleaverage 0",
    "set showneedlewidth 137",
    "set showneedleheight 120",
    "set showbarsinner 1",
    "set showbarsfill 1",
    "set showbarsouter 1",
    "set showpeakdrop 1",
    "set barswidth 29",
    "set peakdropcolor 87, 182,255",
    "set barscolor1 255, 0,0",
    "set barscolor2 255, 128,0",
    "set barscolor3 0, 255,0",
    "set showbarsfillcolor 135, 3,255",
    "set showpeakwave 1",
    "set peakwavewidth 20",
    "set peakwavecolor 157, 174,245",
    "poke showdate 1",
    "set datecolor 232, 243,255",
    "clock 2025-03-14T09:26:53",
    "poke VUScale 0.35",
};

// Levels as the metering loop pokes them (percent, as text), 64 a second: a mix swelling at
// 3 Hz with a faster wobble on it, each channel a little apart, over ten seconds.
struct Levels {
    std::vector<std::string> left;
    std::vector<std::string> right;
};

std::string levelText(float level) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, level, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

const Levels& musicLevels() {
    static const Levels levels = [] {
        Levels made;
        for (int frame = 0; frame < 640; ++frame) {
            const double t = frame / 64.0;
            const double swell = std::sin(2 * M_PI * 3 * t);
            made.left.push_back(
                levelText(static_cast<float>(53 + 18 * swell + 4 * std::sin(2 * M_PI * 17 * t))));
            made.right.push_back(
                levelText(static_cast<float>(50 + 18 * swell + 5 * std::sin(2 * M_PI * 13 * t))));
        }
        return made;
    }();
    return levels;
}

// The page with Brivex set up and a few seconds of music behind it, so the wave's history and
// the held peaks are as full as while metering.
struct BrivexPage {
    std::ostringstream out;
    std::ostringstream errors;
    std::unique_ptr<PageConsole> console;
    std::size_t frame = 0;

    // `more`: console lines after the skin's setup, such as layers switched on or off.
    explicit BrivexPage(const std::vector<std::string>& more = {}) {
        console = std::make_unique<PageConsole>(std::string(SORVANE_SOURCE_DIR) + "/resources", out,
                                                errors);
        std::vector<std::string> lines(std::begin(kBrivexSetup), std::end(kBrivexSetup));
        lines.insert(lines.end(), more.begin(), more.end());
        for (const std::string& line : lines) {
            if (!console->run(line)) {
                std::fprintf(stderr, "bench_page_draw: %s", errors.str().c_str());
                std::exit(1);
            }
        }
        for (int i = 0; i < 400; ++i) {
            pokeLeft();
            pokeRight();
            ++frame;
        }
    }
    void pokeLeft() {
        const Levels& levels = musicLevels();
        console->page().poke("VU", levels.left[frame % levels.left.size()]);
    }
    void pokeRight() {
        const Levels& levels = musicLevels();
        console->page().poke("VU2", levels.right[frame % levels.right.size()]);
    }
};

BrivexPage& brivex() {
    static BrivexPage page;
    return page;
}

void GaugeFrame(benchmark::State& state) {
    BrivexPage& page = brivex();
    for (auto _ : state) {
        page.pokeLeft();
        ++page.frame;
    }
}
BENCHMARK(GaugeFrame)->Unit(benchmark::kMicrosecond);

void FramePair(benchmark::State& state) {
    BrivexPage& page = brivex();
    for (auto _ : state) {
        page.pokeLeft();
        page.pokeRight();
        ++page.frame;
    }
}
BENCHMARK(FramePair)->Unit(benchmark::kMicrosecond);

// The needle of the left gauge as drawNeedle places it, swinging towards a target with one
// ghost per hundredth of a radian, onto a scratch canvas of the gauge's size.
struct NeedleScene {
    sorvane::SurfacePtr needle;
    sorvane::ImageBox box;
    sorvane::RotatedImage place;
    cairo_surface_t* target = nullptr;

    NeedleScene() {
        sorvane::MeterPage& page = brivex().console->page();
        needle = page.images.needle;
        box = page.images.needleBox;
        const sorvane::FPSMeter& gauge = *page.gauge(0);
        const double s = page.globals.vuscale;
        place.width = page.globals.needlewidth *
                      std::atof(page.input(sorvane::In::showneedlewidth).c_str()) / 100 * s;
        place.height = page.globals.needleheight *
                       std::atof(page.input(sorvane::In::showneedleheight).c_str()) / 100 * s;
        place.pivotX = gauge.width / 2;
        place.pivotY = place.height;
        place.left = place.pivotX - place.width / 2;
        place.top = 0;
        target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gauge.canvas().width(),
                                            gauge.canvas().height());
    }
    ~NeedleScene() { cairo_surface_destroy(target); }
    // The trail's ghosts from the needle's angle on, faintest first, then the needle.
    template <typename Draw> void trail(int ghosts, Draw draw) {
        sorvane::RotatedImage ghost = place;
        ghost.angle = -0.6;
        double alpha = 0;
        for (int i = 0; i < ghosts; ++i) {
            ghost.angle += 0.01;
            alpha = std::min(0.3, std::max(0.1, alpha + 0.01));
            ghost.alpha = alpha;
            draw(ghost);
        }
        ghost.angle = -0.6;
        ghost.alpha = 1;
        draw(ghost);
    }
};

NeedleScene& needleScene() {
    static NeedleScene scene;
    return scene;
}

void NeedleBlit(benchmark::State& state) {
    NeedleScene& scene = needleScene();
    const int ghosts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        cairo_surface_flush(scene.target);
        scene.trail(ghosts, [&scene](const sorvane::RotatedImage& place) {
            sorvane::blitRotated(scene.target, scene.needle.get(), scene.box, place);
        });
        cairo_surface_mark_dirty(scene.target);
    }
}
BENCHMARK(NeedleBlit)->Arg(26)->Arg(200)->Unit(benchmark::kMicrosecond);

void NeedleCairo(benchmark::State& state) {
    NeedleScene& scene = needleScene();
    const int ghosts = static_cast<int>(state.range(0));
    cairo_t* cr = cairo_create(scene.target);
    const double imageWidth = cairo_image_surface_get_width(scene.needle.get());
    const double imageHeight = cairo_image_surface_get_height(scene.needle.get());
    for (auto _ : state) {
        scene.trail(ghosts, [&](const sorvane::RotatedImage& place) {
            cairo_save(cr);
            cairo_translate(cr, place.pivotX, place.pivotY);
            cairo_rotate(cr, place.angle);
            cairo_translate(cr, place.left - place.pivotX, place.top - place.pivotY);
            cairo_scale(cr, place.width / imageWidth, place.height / imageHeight);
            cairo_set_source_surface(cr, scene.needle.get(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint_with_alpha(cr, place.alpha);
            cairo_restore(cr);
        });
    }
    cairo_destroy(cr);
}
BENCHMARK(NeedleCairo)->Arg(26)->Arg(200)->Unit(benchmark::kMicrosecond);

// The layers of a gauge frame, each with the settings that take it away. The page is driven
// only through its inputs, so the table stays valid whatever the drawing does inside.
struct Layer {
    const char* name;
    std::vector<std::string> off;
};
const Layer kLayers[] = {
    // The lit face and its flash are drawn only over the face.
    {"face+lit face", {"set showguage 0"}},
    {"bars",
     {"set showbarsinner 0", "set showbarsouter 0", "set showbarsfill 0", "set showpeakdrop 0"}},
    {"needle+trail", {"set showneedle 0"}},
    {"wave", {"set showpeakwave 0"}},
    {"mask/overlay", {"set showmask 0", "set showinterlacedsmooth 0"}},
    {"texts", {"poke showdate 0"}},
    {"lamp+readout", {"set overloadlamp ", "set readoutleft ", "set readoutright "}},
};
// A standard meter's lamps and digits on top of the skin's own layers, as with Readout=1.
const std::vector<std::string> kLampAndReadout = {
    "set overloadlamp 10", "set readoutleft -3.2 VU  -8.1 dBTP  -14.2 LUFS",
    "set readoutright -4.0 VU  -9.3 dBTP  -14.2 LUFS"};

// Frames of every page taken in turn, a few at a time, so that the rest of the machine weighs
// on each page alike; the median of each page's rounds.
void printLayerCosts() {
    std::vector<std::unique_ptr<BrivexPage>> pages;
    pages.push_back(std::make_unique<BrivexPage>(kLampAndReadout));
    for (const Layer& layer : kLayers) {
        std::vector<std::string> lines = kLampAndReadout;
        lines.insert(lines.end(), layer.off.begin(), layer.off.end());
        pages.push_back(std::make_unique<BrivexPage>(lines));
    }
    constexpr int kRounds = 300;
    constexpr int kFramesPerRound = 4;
    std::vector<std::vector<double>> us(pages.size());
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < kFramesPerRound; ++f) {
                pages[p]->pokeLeft();
                ++pages[p]->frame;
            }
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - start;
            us[p].push_back(took.count() / kFramesPerRound);
        }
    }
    std::vector<double> median;
    for (std::vector<double>& rounds : us) {
        std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
        median.push_back(rounds[kRounds / 2]);
    }
    std::printf("\nOne gauge frame of Brivex with the lamp and the readout: %.1f us (median of %d "
                "rounds, every page in turn)\n",
                median[0], kRounds);
    std::printf("%-16s %10s %8s\n", "layer", "us/frame", "share");
    for (std::size_t i = 0; i < std::size(kLayers); ++i) {
        const double cost = median[0] - median[i + 1];
        std::printf("%-16s %10.1f %7.1f%%\n", kLayers[i].name, cost, 100 * cost / median[0]);
    }
    // A layer taken away also changes what the others cost (a face that is not drawn needs no
    // blend under the wave), so the shares need not add up to the whole.
    std::printf("(each: the frame with every layer less the frame without that one)\n");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printLayerCosts();
    return 0;
}
