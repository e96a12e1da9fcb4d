#pragma once

#include "audio/channel_peak_source.h"
#include "audio/sample_listener.h"
#include "platform/sound_source.h"

#include <memory>
#include <optional>
#include <string>

namespace sorvane {

class PulsePeakMonitor;

// Peak meter of a source: by default the playback device that is the default when the object
// is created. It keeps metering that device (by name, also across a restart of the sound
// server) and never follows a later change of the default; to meter the new default, create
// a new object. A chosen output, input or application is metered whenever it is there, and
// reads 0 while it is not.
//
// Creation waits, at most kSoundServerFirstWait (1 s), only while the process's first
// connection to the sound server is still being made; otherwise it returns at once. Without
// a server or a device then, an object of the default is unbound for good and reads 0.
class clsIAudioMeterInformation : public ChannelPeakSource {
public:
    explicit clsIAudioMeterInformation(const SoundSource& source = {});
    ~clsIAudioMeterInformation() override;
    clsIAudioMeterInformation(const clsIAudioMeterInformation&) = delete;
    clsIAudioMeterInformation& operator=(const clsIAudioMeterInformation&) = delete;

    bool bound() const { return monitor_ != nullptr; }

    // Highest peak over all channels since the previous call; 0 when unbound.
    float GetPeak();

    // Highest peak of the channel since its previous reading, so nothing loud falls between
    // two readings. Channels are in speaker order: 0 front left (or mono), 1 front right,
    // then front center, LFE, back left, back right, ... A mono source counts two channels,
    // both reading its one. With n channels, channel n reads 0; below 0 or above n throws
    // std::out_of_range.
    // Unbound, every channel reads 0.
    float GetChannelPeak(int channel) override;

    bool wakeOnSound(std::function<void()> wake) override;

    // Paused, the recording rests whatever plays (every channel then reads 0) and costs neither
    // the sound server nor this process a wake; unpaused, it flows again at once.
    void setPaused(bool paused);

    // Every delivery of the metered source's samples goes to the listener, on the sound
    // thread, until it is removed; once removeSampleListener returns it never runs again. An
    // unbound object has nothing to deliver.
    void addSampleListener(SampleListener& listener);
    void removeSampleListener(SampleListener& listener);

    // The device this object meters; nothing when unbound.
    std::optional<std::string> deviceName() const;
    // Whether a new object would meter another device than this one: the default has moved
    // elsewhere, or a device has appeared since this one was made unbound. Never for a chosen
    // source, which stays. Never waits.
    bool defaultMovedAway() const;

private:
    std::unique_ptr<PulsePeakMonitor> monitor_;
    bool followsDefault_ = true;
};

} // namespace sorvane
