#include "audio/metering_loop.h"

#include "audio/current_level.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

namespace sorvane {

namespace {

constexpr int kOpacityMin = 25;
constexpr int kOpacityMax = 255;
// Zero readings after the first one that are still poked.
constexpr std::int16_t kSilencePokes = 100;

} // namespace

MeteringLoop::MeteringLoop(PageAccess& page, MeteringHost& host) : page_(page), host_(host) {}

MeteringLoop::~MeteringLoop() {
    *alive_ = false;
}

void MeteringLoop::tick() {
    if (host_.isMinimized()) {
        // Only the burn-in guard still needs the level; pokes, cycle and silence counting
        // wait for the window to come back.
        if (host_.screenSaverOn()) {
            const float left = peak(0);
            setCurrentLevel(gainFactor() * left);
        }
        return;
    }
    const float left = peak(0);
    const float right = peak(1);
    const double gain = gainFactor();
    setCurrentLevel(gain * left);
    if (host_.cycleOpacity()) {
        cycleOpacity(gain, left);
    }
    meterChannel(left_, left, 0);
    meterChannel(right_, right, 1);
    restIfSilent();
}

void MeteringLoop::restIfSilent() {
    const auto handedOver = [](const ChannelSilence& silence) {
        return silence.counter > kSilencePokes;
    };
    if (!handedOver(left_) || !handedOver(right_) || host_.cycleOpacity() || meter_ == nullptr) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    if (meter_->wakeOnSound([this, alive] {
            const auto token = alive.lock();
            if (token && *token) {
                host_.resumeTicks();
            }
        })) {
        host_.pauseTicks();
    }
}

float MeteringLoop::peak(int channel) {
    if (meter_ == nullptr) {
        return 0.0f;
    }
    try {
        return meter_->GetChannelPeak(channel);
    } catch (const std::exception&) {
        return 0.0f;
    }
}

double MeteringLoop::gainFactor() const {
    const std::optional<double> ceiling = page_.gainCeiling();
    if (!ceiling || *ceiling == 0.0) {
        return 0.0;
    }
    return 100.0 / *ceiling;
}

void MeteringLoop::cycleOpacity(double gain, float leftPeak) {
    const int lower = host_.cycleLowerBound();
    const int upper = host_.cycleUpperBound();
    if (host_.cycleWithPeak()) {
        const double target = std::nearbyint(lower + (upper - lower) * gain * leftPeak);
        // A level far beyond full scale does not fit the opacity value; the step fails and
        // the opacity stays as it was.
        if (!(target >= std::numeric_limits<std::int16_t>::min() &&
              target <= std::numeric_limits<std::int16_t>::max())) {
            return;
        }
        opacity_ = static_cast<std::int16_t>(target);
    } else if (opacity_ > upper) {
        --opacity_;
        falling_ = true;
    } else {
        if (opacity_ < lower) {
            falling_ = false;
        }
        opacity_ = static_cast<std::int16_t>(falling_ ? opacity_ - 1 : opacity_ + 1);
    }
    // The walk turns one step beyond each bound and the level can exceed full scale; the
    // opacity slider only takes its own range.
    host_.setOpacity(std::clamp<int>(opacity_, kOpacityMin, kOpacityMax));
}

void MeteringLoop::meterChannel(ChannelSilence& silence, float peak, int gauge) {
    const bool zero = peak == 0.0f;
    bool poke = true;
    if (silence.previousWasZero && zero) {
        ++silence.counter;
        if (silence.counter > kSilencePokes) {
            silence.counter = kSilencePokes + 1;
            poke = false;
        }
    } else {
        silence.counter = 0;
    }
    silence.previousWasZero = zero;
    if (poke) {
        page_.showLevel(gauge, 100.0f * peak);
    }
}

bool forcevudraw(PageAccess& page) {
    return page.click("VU") && page.click("VU2");
}

} // namespace sorvane
