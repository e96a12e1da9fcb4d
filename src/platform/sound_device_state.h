#pragma once

#include <string>
#include <vector>

namespace sorvane {

// What the sound-server layer knows about one output (playback device), input (capture
// device) or application stream. Channels are given in speaker order (front left, front
// right, front center, LFE, back left, back right, ...), the order multichannel audio
// formats use, whatever order the server keeps them in.
struct SoundDeviceState {
    enum class Kind { Output, Input, Stream };

    Kind kind = Kind::Output;
    // The server's name of a device; a stream's index, as text.
    std::string name;
    std::string description;
    // Where a peak stream records this device's sound from: an output's monitor, an input
    // itself, a stream's output's monitor (restricted to the stream).
    std::string recordSource;
    // The stream a recording of recordSource is restricted to, or -1 for all of it.
    long monitorStream = -1;
    // Frames per second of what is recorded: the device's own rate, a stream's output's.
    int rate = 0;
    // Under PipeWire, the graph node that carries this sound: a device's node name, or a
    // stream's serial; empty elsewhere.
    std::string graphNode;
    // A stream's application name, and the file name of its program.
    std::string application;
    std::string binary;
    // Server channel positions in the server's own order, and for each speaker-order index
    // the server channel it stands for.
    std::vector<int> serverPositions;
    std::vector<int> speakerToServer;
    // 1.0 is the nominal level; values above it are amplification.
    std::vector<double> volumes;
    bool muted = false;
    // Distinct volume values the device offers, at least 2.
    int volumeSteps = 2;
    bool hardwareVolume = false;
    bool hardwareMute = false;
    // Nothing can sound in it now: an output no unpaused stream plays on, a paused stream. An input
    // is never known to be quiet without recording it.
    bool quiet = false;

    int channelCount() const { return static_cast<int>(speakerToServer.size()); }
    // A stream plays for the application that names itself so, or whose program is so named
    // (what a user sees in a process list, for programs that give no name).
    bool playsFor(const std::string& app) const {
        return kind == Kind::Stream && (application == app || binary == app);
    }
};

} // namespace sorvane
