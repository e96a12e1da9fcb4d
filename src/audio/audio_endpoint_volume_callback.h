#pragma once

#include <string>
#include <vector>

namespace sorvane {

struct AudioVolumeNotificationData {
    // CAudioEndpointVolume::kEventContext when this process made the change, else empty.
    std::string eventContext;
    bool muted = false;
    float masterVolume = 0.0f;
    std::vector<float> channelVolumes; // speaker order, 0.0 to 1.0
};

// Told of every change of a device's volume or mute state. OnNotify runs on the sound
// server's thread, never the UI thread: it must not touch widgets, only hand the news over,
// and must return at once (the sound thread, and any UI call into the sound layer, waits
// for it).
class AudioEndpointVolumeCallback {
public:
    virtual ~AudioEndpointVolumeCallback() = default;
    virtual void OnNotify(const AudioVolumeNotificationData& data) = 0;
};

} // namespace sorvane
