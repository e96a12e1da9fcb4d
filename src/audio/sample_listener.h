#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace sorvane {

// One delivery of the metered source's own samples, as the sound server hands them over.
struct SampleBlock {
    // Interleaved float32, frames * channels values, full scale at +-1.0.
    const float* samples = nullptr;
    std::size_t frames = 0;
    int channels = 0;
    int rate = 0;
    // For each speaker-order index (front left or mono first, then front right, ...), the
    // interleaved channel that carries it; a mono block has one entry.
    const std::vector<int>* speakerToChannel = nullptr;
};

// Whoever computes something from the samples: the skin's peak reading, the standard meters.
// Called on the sound thread, never on the main loop: keep it short, allocate nothing in it.
class SampleListener {
public:
    virtual ~SampleListener() = default;
    virtual void onSamples(const SampleBlock& block) = 0;
    // The stream that fed onSamples went away (device gone, server lost, stream resting):
    // whatever is held from it is stale.
    virtual void onSamplesStopped() {}
    // How long after the last sound this listener still wants the silence that follows, so
    // that what it shows falls and holds as it would; the recording rests no sooner.
    virtual std::chrono::milliseconds tail() const { return std::chrono::milliseconds(0); }
};

} // namespace sorvane
