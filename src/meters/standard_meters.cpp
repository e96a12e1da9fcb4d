/*
 * Carries the two speakers' levels and the loudness from the sound thread to one reader through
 * atomics. Each block first settles what is pending (a stop, changed settings, a reset of the
 * integrated loudness), then runs through the channel meters and, repacked as stereo pairs,
 * through the loudness windows and gate. The setters and the reset only store values or flags for
 * the next block to act on, so the filters and windows need no lock.
 */
#include "meters/standard_meters.h"

#include <cmath>
#include <limits>

namespace sorvane {
namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();

double decibels(double linear) {
    return linear > 0 ? 20 * std::log10(linear) : kNone;
}

// The interleaved channel that carries a speaker, kept inside the block.
int channelOf(const SampleBlock& block, std::size_t speaker) {
    const std::vector<int>* map = block.speakerToChannel;
    int channel = static_cast<int>(speaker);
    if (map && !map->empty()) {
        // A map with a single entry serves both speakers from that channel.
        channel = (*map)[std::min(speaker, map->size() - 1)];
    }
    // In a mono block without a map, speaker 1 is out of range and falls back to channel 0, so
    // both sides read the same.
    return channel >= 0 && channel < block.channels ? channel : 0;
}

} // namespace

// NaN in highest_ marks it as already taken, so the next value replaces it whatever its size. A
// failed exchange reloads seen, and the loop then compares again with what the reader or another
// writer left.
void StandardMeters::Published::publish(double value) {
    latest_.store(value, std::memory_order_relaxed);
    double seen = highest_.load(std::memory_order_relaxed);
    while ((std::isnan(seen) || value > seen) &&
           !highest_.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// Reading and emptying are one exchange, so no maximum is lost between them. After 0.5, 0.9 and
// 0.3 the first take gives 0.9 and a second gives 0.3, the latest.
double StandardMeters::Published::take() {
    const double highest =
        highest_.exchange(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
    return std::isnan(highest) ? latest_.load(std::memory_order_relaxed) : highest;
}

// Drops a maximum nobody has taken, so that the next take returns this value and not an older,
// higher one.
void StandardMeters::Published::clear(double value) {
    latest_.store(value, std::memory_order_relaxed);
    highest_.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_relaxed);
}

StandardMeters::StandardMeters(MeterType type, double referenceDbfs, double alignmentDbfs)
    : type_(type), referenceDbfs_(clampedReferenceDbfs(referenceDbfs)),
      alignmentDbfs_(clampedReferenceDbfs(alignmentDbfs)), integrated_(kNone) {
    // The loudness levels must start at -infinity, since a plain zero would read as 0 LUFS.
    publishSilence();
}

StandardMeters::~StandardMeters() = default;

// Keeps the resulting zero and not the two levels behind it, so changing a level that doesn't move
// the zero compares equal and rebuilds nothing.
StandardMeters::Settings StandardMeters::wantedSettings(int rate) const {
    const MeterType type = type_.load();
    return {type, meterZeroDbfs(type, referenceDbfs_.load(), alignmentDbfs_.load()), rate};
}

void StandardMeters::onSamples(const SampleBlock& block) {
    // An unusable block returns before the flags are read, which leaves a pending stop or reset
    // for the next good one.
    if (!block.samples || block.frames == 0 || block.channels <= 0 || block.rate <= 0) {
        return;
    }
    if (stopped_.exchange(false)) {
        // What the filters and windows hold is from a stream that is gone.
        settings_.reset();
        // The gate is not cleared here, so the integrated loudness carries on across a stop until
        // it is reset.
        windows_.reset();
    }
    const Settings wanted = wantedSettings(block.rate);
    if (settings_ != wanted) {
        settings_ = wanted;
        // New meters start from nothing, so a change of type, zero or rate also drops the held
        // peaks.
        channels_.emplace(
            std::array<ChannelMeters, 2>{ChannelMeters(wanted.type, wanted.zeroDbfs, wanted.rate),
                                         ChannelMeters(wanted.type, wanted.zeroDbfs, wanted.rate)});
    }
    // The windows depend on the rate alone, so switching type or zero doesn't interrupt the
    // loudness.
    if (!windows_ || windows_->rate() != block.rate) {
        windows_ = std::make_unique<LoudnessWindows>(block.rate);
    }
    // Comes after the windows are made, because a reset may be pending on the very first block.
    if (resetIntegrated_.exchange(false)) {
        gate_.clear();
        windows_->restartGating();
    }

    const int left = channelOf(block, 0);
    const int right = channelOf(block, 1);
    const auto stride = static_cast<std::size_t>(block.channels);
    const int speakerChannels[2] = {left, right};
    for (std::size_t speaker = 0; speaker < 2; ++speaker) {
        const ChannelLevels levels = (*channels_)[speaker].process(
            block.samples + speakerChannels[speaker], block.frames, stride);
        PublishedSpeaker& out = published_[speaker];
        out.needle.publish(levels.needle);
        out.truePeak.publish(levels.truePeak);
        out.peakBar.store(levels.peakBar, std::memory_order_relaxed);
        out.heldTruePeak.store(levels.heldTruePeak, std::memory_order_relaxed);
        out.overload.store(levels.overload, std::memory_order_relaxed);
    }

    feedLoudness(block, left, right);
    // Taken after the whole block is fed, so it covers all of its chunks.
    const LoudnessWindows::Highest highest = windows_->takeHighest();
    // With nothing above -infinity to report, the last published figure stays in place for the
    // reader.
    if (highest.momentary > kNone) {
        momentary_.publish(highest.momentary);
    }
    if (highest.shortTerm > kNone) {
        shortTerm_.publish(highest.shortTerm);
    }
    integrated_.store(gate_.integrated(), std::memory_order_relaxed);
}

// Repacks the block through a fixed buffer, so a block of any length needs no allocation: 2500
// frames go as 1024, 1024 and 452.
void StandardMeters::feedLoudness(const SampleBlock& block, int left, int right) {
    const auto stride = static_cast<std::size_t>(block.channels);
    for (std::size_t start = 0; start < block.frames; start += kChunkFrames) {
        const std::size_t frames = std::min(kChunkFrames, block.frames - start);
        const float* frame = block.samples + start * stride;
        for (std::size_t i = 0; i < frames; ++i, frame += stride) {
            stereo_[2 * i] = frame[left];
            stereo_[2 * i + 1] = frame[right];
        }
        windows_->add(stereo_.data(), frames, gate_);
    }
}

// Whichever thread tells: the filters are the sound thread's, so the next block clears them.
void StandardMeters::onSamplesStopped() {
    stopped_.store(true);
    publishSilence();
}

void StandardMeters::publishSilence() {
    for (PublishedSpeaker& speaker : published_) {
        speaker.needle.clear(0);
        speaker.truePeak.clear(0);
        speaker.peakBar.store(0);
        speaker.heldTruePeak.store(0);
        speaker.overload.store(false);
    }
    momentary_.clear(kNone);
    // The integrated loudness is left as it is, so it can still be read after the sound stops.
    shortTerm_.clear(kNone);
}

// Takes the needle, true peak and loudness maxima away, but only looks at the peak bar, held peak
// and lamp, which keep their values for the next read.
MeterReadings StandardMeters::read() {
    MeterReadings readings{};
    readings.type = type_.load();
    for (std::size_t i = 0; i < 2; ++i) {
        PublishedSpeaker& speaker = published_[i];
        readings.speakers[i] = {decibels(speaker.needle.take()),
                                decibels(speaker.peakBar.load(std::memory_order_relaxed)),
                                decibels(speaker.truePeak.take()),
                                decibels(speaker.heldTruePeak.load(std::memory_order_relaxed)),
                                speaker.overload.load(std::memory_order_relaxed)};
    }
    readings.momentaryLufs = momentary_.take();
    readings.shortTermLufs = shortTerm_.take();
    readings.integratedLufs = integrated_.load(std::memory_order_relaxed);
    return readings;
}

void StandardMeters::resetIntegrated() {
    resetIntegrated_.store(true);
    // Shows the reset at once, even if no further block arrives to empty the gate.
    integrated_.store(kNone);
}

void StandardMeters::setType(MeterType type) {
    type_.store(type);
}
void StandardMeters::setReferenceDbfs(double dbfs) {
    referenceDbfs_.store(clampedReferenceDbfs(dbfs));
}
void StandardMeters::setAlignmentDbfs(double dbfs) {
    alignmentDbfs_.store(clampedReferenceDbfs(dbfs));
}

} // namespace sorvane
