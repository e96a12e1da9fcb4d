#pragma once

#include "platform/sound_device_state.h"

#include <cstddef>
#include <functional>
#include <memory>

struct pw_stream;

namespace sorvane {

// A capture stream straight from the PipeWire graph: a device's node (an output's sound as it
// leaves for the device, an input) or an application stream's node, float32 at the node's own
// rate in its own channel layout. It wakes about every 1024 frames, a fraction of what a
// recording through the pulse server costs the servers and this process.
class PipeWireCapture {
public:
    // Called on PipeWire's thread with every delivery, interleaved in the device's server order.
    using SamplesHandler = std::function<void(const float* samples, std::size_t frames)>;
    // Called on PipeWire's thread when the stream stops (false) or starts (true) delivering
    // while it is active: the graph pauses a node nothing drives.
    using FlowHandler = std::function<void(bool flowing)>;

    // Nothing unless a PipeWire daemon answers on the session's socket and carries the
    // device's node: the pulse server that named it may belong to another daemon.
    static std::unique_ptr<PipeWireCapture> open(const SoundDeviceState& device, bool active,
                                                 SamplesHandler samples, FlowHandler flow);
    // Once it returns, no handler runs any more.
    ~PipeWireCapture();
    PipeWireCapture(const PipeWireCapture&) = delete;
    PipeWireCapture& operator=(const PipeWireCapture&) = delete;

    // An inactive stream asks for nothing, so the device is free to sleep.
    void setActive(bool active);

    struct Graph;

private:
    PipeWireCapture(std::shared_ptr<Graph> graph, int channels, SamplesHandler samples,
                    FlowHandler flow);
    void process();
    void stateChanged(int state);

    const std::shared_ptr<Graph> graph_;
    const int channels_;
    const SamplesHandler samples_;
    const FlowHandler flow_;
    pw_stream* stream_ = nullptr;
    struct Hook;
    std::unique_ptr<Hook> hook_;
};

} // namespace sorvane
