#include "platform/sound_peak_tracker.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

void blockPeaks(std::span<const float> interleaved, std::span<float> peaks) {
    std::fill(peaks.begin(), peaks.end(), 0.0f);
    const std::size_t channels = peaks.size();
    if (channels == 0) {
        return;
    }
    const std::size_t frames = interleaved.size() / channels;
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = interleaved.data() + f * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            // fmax drops a NaN in favour of the other operand.
            peaks[c] = std::fmax(peaks[c], std::fabs(frame[c]));
        }
    }
    for (float& peak : peaks) {
        if (!std::isfinite(peak)) {
            peak = 0.0f;
        }
    }
}

SoundPeakTracker::SoundPeakTracker(Clock::duration framePeriod, Clock::duration watchdog)
    : framePeriod_(framePeriod), watchdog_(watchdog) {}

void SoundPeakTracker::start(int channels) {
    std::lock_guard lock(mutex_);
    slots_.assign(static_cast<std::size_t>(std::max(channels, 0)) + 1, Slot{});
    running_ = true;
    haveData_ = false;
    suspended_ = false;
    catchingUp_ = false;
    stallReported_ = false;
}

void SoundPeakTracker::stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    clearSlots();
}

void SoundPeakTracker::setSuspended(bool suspended, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    suspended_ = suspended;
    catchingUp_ = false;
    // Whatever was measured before a pause says nothing about the device now. A resume
    // keeps what came since: servers report it late, when sound already flows again, and
    // wiping that would show a tick of silence in the music. The silent time of the pause
    // must not count as a stall.
    if (suspended) {
        clearSlots();
    }
    lastArrival_ = now;
}

void SoundPeakTracker::addFrame(std::span<const float> peaks, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!running_ || peaks.size() + 1 != slots_.size()) {
        return;
    }
    const auto sincePrevious = now - lastArrival_;
    if (catchingUp_) {
        lastArrival_ = now;
        // Backlog comes back to back, far faster than real time; the first frame that
        // arrives at about its own pace is live again. The budget guards against a server
        // that never owed that much.
        if (sincePrevious < framePeriod_ / 2 && catchUpLeft_ > Clock::duration::zero()) {
            catchUpLeft_ -= framePeriod_;
            return;
        }
        catchingUp_ = false;
    } else if (haveData_ && !suspended_ && sincePrevious > watchdog_) {
        catchingUp_ = true;
        catchUpLeft_ = sincePrevious - framePeriod_;
        lastArrival_ = now;
        clearSlots();
        return;
    }
    lastArrival_ = now;
    haveData_ = true;
    stallReported_ = false;

    Slot& all = slots_.back();
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        float value = std::fabs(peaks[i]);
        if (!std::isfinite(value)) {
            value = 0.0f;
        }
        for (Slot* slot : {&slots_[i], &all}) {
            slot->pending = slot->hasPending ? std::max(slot->pending, value) : value;
            slot->hasPending = true;
        }
        slots_[i].latest = value;
        all.latest = i == 0 ? value : std::max(all.latest, value);
    }
}

float SoundPeakTracker::read(int channel, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (channel < 0 || static_cast<std::size_t>(channel) + 1 >= slots_.size()) {
        return 0.0f;
    }
    return take(slots_[static_cast<std::size_t>(channel)], now);
}

float SoundPeakTracker::readAll(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (slots_.empty()) {
        return 0.0f;
    }
    return take(slots_.back(), now);
}

bool SoundPeakTracker::stallBegan(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!running_ || !haveData_ || suspended_ || catchingUp_ || stallReported_ ||
        now - lastArrival_ <= watchdog_) {
        return false;
    }
    stallReported_ = true;
    return true;
}

bool SoundPeakTracker::trustworthy(Clock::time_point now) const {
    return running_ && haveData_ && !suspended_ && !catchingUp_ && now - lastArrival_ <= watchdog_;
}

bool SoundPeakTracker::soundPending() const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i + 1 < slots_.size(); ++i) {
        if (slots_[i].hasPending && slots_[i].pending > 0.0f) {
            return true;
        }
    }
    return false;
}

float SoundPeakTracker::take(Slot& slot, Clock::time_point now) {
    if (!trustworthy(now)) {
        slot.hasPending = false;
        return 0.0f;
    }
    if (slot.hasPending) {
        slot.hasPending = false;
        return slot.pending;
    }
    // Frames and readings come at unrelated paces; a reading that falls between two frames
    // shows the level still standing rather than a dip to silence.
    return slot.latest;
}

void SoundPeakTracker::clearSlots() {
    for (Slot& slot : slots_) {
        slot = Slot{};
    }
}

} // namespace sorvane
