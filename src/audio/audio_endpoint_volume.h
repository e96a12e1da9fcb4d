#pragma once

#include "audio/audio_endpoint_volume_callback.h"
#include "platform/pulse_connection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sorvane {

// Volume and mute of a source: by default the playback device that is the default when the
// object is created; or a chosen output, input (its capture volume) or application (all of
// its streams at once, read from the first).
// Creating one costs a look-up in the process's shared connection, nothing more, so one can
// be made for every single read or write. Creation waits only while the process's first
// connection is still being made (at most kSoundServerFirstWait); without a server or a
// device then, an object of the default is unbound: every method does nothing and returns 0.
// A chosen source that is not there reads as a device gone.
//
// Levels are scalars from 0.0 to 1.0 on the server's volume scale, or decibels; channels
// are in speaker order (0 front left or mono, 1 front right, ...). Changes are sent without
// waiting; a new object sees them at once.
class CAudioEndpointVolume {
public:
    // Carried by the notifications of changes this program made, so that they can be told
    // apart from changes made elsewhere.
    static constexpr const char* kEventContext = "{5929DCA2-52B8-449B-8A58-FDF6750634DA}";

    // Results of the last call, kept in lastResult().
    static constexpr std::int32_t kResultOk = 0;
    static constexpr std::int32_t kResultInvalidArgument = static_cast<std::int32_t>(0x80070057);
    static constexpr std::int32_t kResultNotFound = static_cast<std::int32_t>(0x80070490);
    static constexpr std::int32_t kResultDeviceGone = static_cast<std::int32_t>(0x88890004);

    explicit CAudioEndpointVolume(const SoundSource& source = {});
    ~CAudioEndpointVolume();
    CAudioEndpointVolume(const CAudioEndpointVolume&) = delete;
    CAudioEndpointVolume& operator=(const CAudioEndpointVolume&) = delete;

    bool bound() const { return !name_.empty(); }
    std::int32_t lastResult() const { return lastResult_; }

    int GetChannelCount();
    float GetChannelVolumeLevel(int channel);
    float GetChannelVolumeLevelScalar(int channel);
    float GetMasterVolumeLevel();
    float GetMasterVolumeLevelScalar();
    int GetMute();
    void GetVolumeRange(float& minimumDb, float& maximumDb, float& incrementDb);
    void GetVolumeStepInfo(int& step, int& stepCount);
    // Bit 0: the device has a hardware volume control; bit 1: hardware mute; bit 2 (a
    // hardware peak meter) is never set.
    int QueryHardwareSupport();
    // The callback stays registered until unregistered or until this object is destroyed.
    void RegisterControlChangeNotify(AudioEndpointVolumeCallback* callback);
    void UnregisterControlChangeNotify(AudioEndpointVolumeCallback* callback);
    void SetChannelVolumeLevel(int channel, float levelDb);
    void SetChannelVolumeLevelScalar(int channel, float level);
    void SetMasterVolumeLevel(float levelDb);
    // Keeps the balance between the channels: their average becomes the level, though no
    // channel is raised above 1.0.
    void SetMasterVolumeLevelScalar(float level);
    void SetMute(int mute);
    void VolumeStepUp();
    void VolumeStepDown();

private:
    // What the source is now: one device, or an application's streams.
    std::vector<SoundDeviceState> targets() const;
    std::optional<SoundDeviceState> device();
    bool validChannel(const SoundDeviceState& state, int channel);
    // Sets the channels of every target that has as many as given.
    void setVolumes(const std::vector<double>& volumes);
    // Sets every target's master level, each keeping its own balance.
    void setMaster(double level);
    void stepBy(int steps);
    static double master(const SoundDeviceState& state);
    static double minimumDb(const SoundDeviceState& state);

    std::shared_ptr<PulseConnection> connection_;
    bool application_ = false;
    SoundDeviceState::Kind kind_ = SoundDeviceState::Kind::Output;
    std::string name_;
    std::int32_t lastResult_ = kResultOk;
    std::map<AudioEndpointVolumeCallback*, int> listeners_;
};

} // namespace sorvane
