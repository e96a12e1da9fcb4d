#pragma once

#include <string>
#include <vector>

namespace sorvane {

// What the sound-server layer knows about one playback device. Channels are given in
// speaker order (front left, front right, front center, LFE, back left, back right, ...),
// the order multichannel audio formats use, whatever order the server keeps them in.
struct SoundSinkState {
    std::string name;
    std::string monitorSource;
    // Server channel positions in the server's own order, and for each speaker-order index
    // the server channel it stands for.
    std::vector<int> serverPositions;
    std::vector<int> speakerToServer;
    // 1.0 is the device's nominal level; values above it are amplification.
    std::vector<double> volumes;
    bool muted = false;
    // Distinct volume values the device offers, at least 2.
    int volumeSteps = 2;
    bool hardwareVolume = false;
    bool hardwareMute = false;

    int channelCount() const { return static_cast<int>(speakerToServer.size()); }
};

} // namespace sorvane
