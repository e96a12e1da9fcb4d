/*
 * Each object holds at most one peak monitor, chosen in the constructor and never replaced.
 * Readings, wakes, pausing and listeners are forwarded to it; without one, readings are 0 and the
 * other calls do nothing. Only the check for a moved default asks the shared connection again.
 */
#include "audio/audio_meter_information.h"

#include "platform/pulse_connection.h"
#include "platform/pulse_peak_monitor.h"

#include <stdexcept>
#include <string>

namespace sorvane {

clsIAudioMeterInformation::clsIAudioMeterInformation(const SoundSource& source)
    : followsDefault_(source.kind == SoundSource::Kind::Default) {
    auto connection = PulseConnection::shared();
    if (!followsDefault_) {
        // Bound whether or not the source is there now: it is metered once it appears.
        monitor_ = std::make_unique<PulsePeakMonitor>(std::move(connection), source);
        return;
    }
    if (!connection->waitForFirstAttempt(kSoundServerFirstWait)) {
        return;
    }
    const auto name = connection->defaultSinkName();
    // Needs both a default name and a sink known under it; otherwise the object stays unbound.
    if (name && connection->sink(*name)) {
        monitor_ = std::make_unique<PulsePeakMonitor>(
            std::move(connection), SoundSource{SoundSource::Kind::Output, *name});
    }
}

// Defined here because the header only forward-declares PulsePeakMonitor, and unique_ptr needs the
// complete type to delete it.
clsIAudioMeterInformation::~clsIAudioMeterInformation() = default;

float clsIAudioMeterInformation::GetPeak() {
    return monitor_ ? monitor_->readAll() : 0.0f;
}

float clsIAudioMeterInformation::GetChannelPeak(int channel) {
    if (!monitor_) {
        return 0.0f;
    }
    const int count = monitor_->channelCount();
    // One index past the end is let through: with 2 channels, 0 and 1 are read, 2 gives 0 and 3
    // throws.
    if (channel < 0 || channel > count) {
        throw std::out_of_range("channel " + std::to_string(channel) + " of a " +
                                std::to_string(count) + "-channel device");
    }
    return channel == count ? 0.0f : monitor_->read(channel);
}

bool clsIAudioMeterInformation::wakeOnSound(std::function<void()> wake) {
    if (!monitor_) {
        // On false MeteringLoop keeps ticking, since no wake would come to resume it.
        return false;
    }
    monitor_->wakeOnSound(std::move(wake));
    return true;
}

void clsIAudioMeterInformation::setPaused(bool paused) {
    if (monitor_) {
        monitor_->setPaused(paused);
    }
}

void clsIAudioMeterInformation::addSampleListener(SampleListener& listener) {
    if (monitor_) {
        monitor_->addListener(listener);
    }
}

void clsIAudioMeterInformation::removeSampleListener(SampleListener& listener) {
    if (monitor_) {
        monitor_->removeListener(listener);
    }
}

std::optional<std::string> clsIAudioMeterInformation::deviceName() const {
    if (!monitor_) {
        return std::nullopt;
    }
    return monitor_->source().name;
}

bool clsIAudioMeterInformation::defaultMovedAway() const {
    if (!followsDefault_) {
        return false;
    }
    // A server that is down has no default: the object keeps its device, which comes back
    // with the server.
    const auto current = PulseConnection::shared()->defaultSinkName();
    // An unbound object's empty name differs from any default, so this is true as soon as a
    // default exists.
    return current && current != deviceName();
}

} // namespace sorvane
