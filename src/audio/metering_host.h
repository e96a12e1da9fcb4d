#pragma once

namespace sorvane {

// What the metering tick needs of the meter window and of the options. The window implements
// it.
class MeteringHost {
public:
    virtual ~MeteringHost() = default;

    virtual bool isMinimized() const = 0;

    // The opacity cycle is on.
    virtual bool cycleOpacity() const = 0;
    // The cycle follows the left level instead of walking.
    virtual bool cycleWithPeak() const = 0;
    // The burn-in guard is on.
    virtual bool screenSaverOn() const = 0;
    // The cycle's opacity bounds, 25 to 255.
    virtual int cycleLowerBound() const = 0;
    virtual int cycleUpperBound() const = 0;
    // Sets the opacity option (always 25 to 255 here), which the window then takes.
    virtual void setOpacity(int value) = 0;

    // Stops the ticks until resumeTicks(); the loop rests so while the sound is silent and
    // nothing else needs it.
    virtual void pauseTicks() = 0;
    virtual void resumeTicks() = 0;
};

} // namespace sorvane
