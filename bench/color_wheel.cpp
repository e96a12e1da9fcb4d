// What the color wheel costs on this machine, without a window: one recolor of the disc at the
// dialog's normal size (a 298 x 250 control, a 250-pixel disc picture) and at the big size
// (380 x 332), in both color systems; and one full drag step: the model following the pointer
// across the disc, the disc recolored and the disc picture painted with the wheel pointer.
//
//   build/bench/bench_color_wheel [--benchmark_filter=REGEX] [--benchmark_repetitions=N]

#include "colorpicker/color_disc.h"
#include "colorpicker/color_wheel_model.h"
#include "colorpicker/wheel_drawing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace sorvane;

// Hue on the slider: the disc follows the color, as it does while the hue is dragged.
void BM_DiscRecolor(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int system = static_cast<int>(state.range(1));
    ColorDisc disc;
    disc.buildGeometry(side, side, rgbColor(240, 240, 240));
    disc.buildTables(kHue, system);
    DiscColoring coloring;
    coloring.selection = kHue;
    coloring.system = system;
    coloring.back = rgbColor(240, 240, 240);
    coloring.current = {0, 0, 0};
    double hue = 0;
    for (auto _ : state) {
        coloring.current.hue = hue;
        hue = hue >= 200 ? 0 : hue + 7;
        disc.recolor(coloring);
        benchmark::DoNotOptimize(disc.display()->get_data());
    }
    state.SetLabel(std::to_string(side) + " px, " + (system == kHsl ? "HSL" : "HSV"));
}
BENCHMARK(BM_DiscRecolor)
    ->ArgNames({"side", "system"})
    ->Args({250, kHsv})
    ->Args({250, kHsl})
    ->Args({332, kHsv})
    ->Args({332, kHsl})
    ->Unit(benchmark::kMicrosecond);

// One mouse move with the button held: the model takes the color under the pointer, redraws
// the shades bar and raises its events; then the disc is recolored and the disc picture is
// painted with the pointer, as the window shows it.
void BM_DragStep(benchmark::State& state) {
    const bool big = state.range(0) != 0;
    ColorWheelModel wheel(15);
    wheel.setBackColor(rgbColor(240, 240, 240));
    wheel.resize(big ? 380 : 298, big ? 332 : 250);
    wheel.formLoaded();
    wheel.setSelectionParameter(kHue);
    int changes = 0;
    wheel.ParameterValueChange.connect([&changes] { ++changes; });
    const int side = wheel.layout().disc.width;
    auto window = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, side, side);
    auto cr = Cairo::Context::create(window);
    const double centre = side / 2.0;
    wheel.discButtonDown(centre, centre);
    int step = 0;
    for (auto _ : state) {
        // Round a circle inside the disc, one move at a time.
        const double angle = (step++ % 360) * 3.14159265 / 180;
        wheel.discMove(centre + 0.6 * centre * std::cos(angle),
                       centre + 0.6 * centre * std::sin(angle));
        wheel.drawTimerTick();
        cr->set_source(wheel.disc().display(), 0, 0);
        cr->paint();
        const ColorWheelModel::Pointer pointer = wheel.pointer();
        drawWheelPointer(cr, pointer.x, pointer.y, pointer.ink, pointer.reach, pointer.armLength);
        window->flush();
    }
    wheel.discButtonUp(centre, centre);
    benchmark::DoNotOptimize(changes);
    state.SetLabel(big ? "380 x 332" : "298 x 250");
}
BENCHMARK(BM_DragStep)->ArgName("big")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
