#pragma once

namespace sorvane {

// What the metering tick needs of the meter window and of the options dialog. The window
// implements it; until the options dialog exists the check boxes read unchecked, the
// sliders read 0 and the opacity write does nothing.
class MeteringHost {
public:
    virtual ~MeteringHost() = default;

    virtual bool isMinimized() const = 0;

    // Check11 "Cycle": the opacity cycle is on.
    virtual bool cycleChecked() const = 0;
    // Check1 "w/ Peak": the cycle follows the left level instead of walking.
    virtual bool cycleWithPeakChecked() const = 0;
    // Check16 "Screen Saver": the burn-in guard is on.
    virtual bool screenSaverChecked() const = 0;
    // Slider2(index): index 1 is the cycle's lower opacity bound, 2 its upper one.
    virtual int Slider2(int index) const = 0;
    // Slider1, the opacity slider: set its value (always 25 to 255 here) so that its change
    // handling applies it as the window's opacity.
    virtual void setSlider1(int value) = 0;

    // Runs one turn of the main loop without blocking (g_main_context_iteration with
    // may_block false), so the page draws and its timers run before the next tick.
    virtual void processPendingEvents() = 0;

    // Stops the ticks until resumeTicks(); the loop rests so while the sound is silent and
    // nothing else needs it.
    virtual void pauseTicks() = 0;
    virtual void resumeTicks() = 0;
};

} // namespace sorvane
