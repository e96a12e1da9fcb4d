#include "audio/audio_endpoint_volume.h"

#include "platform/pulse_volume_scale.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sorvane {

namespace {

bool isScalar(float level) {
    return level >= 0.0f && level <= 1.0f;
}

float unitClamped(double value) {
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

} // namespace

CAudioEndpointVolume::CAudioEndpointVolume() : connection_(PulseConnection::shared()) {
    connection_->waitForFirstAttempt(kSoundServerFirstWait);
    const auto name = connection_->defaultSinkName();
    if (!name || !connection_->sink(*name)) {
        lastResult_ = kResultNotFound;
        return;
    }
    sinkName_ = *name;
}

CAudioEndpointVolume::~CAudioEndpointVolume() {
    for (const auto& [callback, id] : listeners_) {
        connection_->removeSinkListener(id);
    }
}

std::optional<SoundSinkState> CAudioEndpointVolume::device() {
    auto state = connection_->sink(sinkName_);
    lastResult_ = state ? kResultOk : kResultDeviceGone;
    return state;
}

bool CAudioEndpointVolume::validChannel(const SoundSinkState& state, int channel) {
    if (channel < 0 || channel >= state.channelCount()) {
        lastResult_ = kResultInvalidArgument;
        return false;
    }
    return true;
}

double CAudioEndpointVolume::master(const SoundSinkState& state) {
    if (state.volumes.empty()) {
        return 0.0;
    }
    return std::accumulate(state.volumes.begin(), state.volumes.end(), 0.0) /
           static_cast<double>(state.volumes.size());
}

double CAudioEndpointVolume::minimumDb(const SoundSinkState& state) {
    // The quietest level above silence the device can take.
    return decibelsOfVolume(1.0 / (state.volumeSteps - 1));
}

void CAudioEndpointVolume::setVolumes(const std::vector<double>& volumes) {
    lastResult_ = connection_->setSinkVolumes(sinkName_, volumes) ? kResultOk : kResultDeviceGone;
}

void CAudioEndpointVolume::setMaster(const SoundSinkState& state, double level) {
    const double average = master(state);
    std::vector<double> volumes(state.volumes.size(), level);
    if (average > 0.0) {
        // Keep the balance, but never push a channel into amplification.
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            volumes[i] = std::min(state.volumes[i] * level / average, 1.0);
        }
    }
    setVolumes(volumes);
}

void CAudioEndpointVolume::stepBy(int steps) {
    const auto state = device();
    if (!state) {
        return;
    }
    const int last = state->volumeSteps - 1;
    const auto current = static_cast<int>(std::lround(std::clamp(master(*state), 0.0, 1.0) * last));
    const int target = std::clamp(current + steps, 0, last);
    setMaster(*state, static_cast<double>(target) / last);
}

int CAudioEndpointVolume::GetChannelCount() {
    if (!bound()) {
        return 0;
    }
    const auto state = device();
    return state ? state->channelCount() : 0;
}

float CAudioEndpointVolume::GetChannelVolumeLevel(int channel) {
    if (!bound()) {
        return 0.0f;
    }
    const auto state = device();
    if (!state || !validChannel(*state, channel)) {
        return 0.0f;
    }
    const double db = decibelsOfVolume(state->volumes[static_cast<std::size_t>(channel)]);
    return static_cast<float>(std::clamp(db, minimumDb(*state), 0.0));
}

float CAudioEndpointVolume::GetChannelVolumeLevelScalar(int channel) {
    if (!bound()) {
        return 0.0f;
    }
    const auto state = device();
    if (!state || !validChannel(*state, channel)) {
        return 0.0f;
    }
    return unitClamped(state->volumes[static_cast<std::size_t>(channel)]);
}

float CAudioEndpointVolume::GetMasterVolumeLevel() {
    if (!bound()) {
        return 0.0f;
    }
    const auto state = device();
    if (!state) {
        return 0.0f;
    }
    return static_cast<float>(std::clamp(decibelsOfVolume(master(*state)), minimumDb(*state), 0.0));
}

float CAudioEndpointVolume::GetMasterVolumeLevelScalar() {
    if (!bound()) {
        return 0.0f;
    }
    const auto state = device();
    return state ? unitClamped(master(*state)) : 0.0f;
}

int CAudioEndpointVolume::GetMute() {
    if (!bound()) {
        return 0;
    }
    const auto state = device();
    return state && state->muted ? 1 : 0;
}

void CAudioEndpointVolume::GetVolumeRange(float& minimumDbOut, float& maximumDb,
                                          float& incrementDb) {
    if (!bound()) {
        return;
    }
    const auto state = device();
    if (!state) {
        return;
    }
    const double minimum = minimumDb(*state);
    minimumDbOut = static_cast<float>(minimum);
    maximumDb = 0.0f;
    incrementDb = static_cast<float>(-minimum / (state->volumeSteps - 1));
}

void CAudioEndpointVolume::GetVolumeStepInfo(int& step, int& stepCount) {
    if (!bound()) {
        return;
    }
    const auto state = device();
    if (!state) {
        return;
    }
    stepCount = state->volumeSteps;
    step = static_cast<int>(
        std::lround(std::clamp(master(*state), 0.0, 1.0) * (state->volumeSteps - 1)));
}

int CAudioEndpointVolume::QueryHardwareSupport() {
    if (!bound()) {
        return 0;
    }
    const auto state = device();
    if (!state) {
        return 0;
    }
    return (state->hardwareVolume ? 1 : 0) | (state->hardwareMute ? 2 : 0);
}

void CAudioEndpointVolume::RegisterControlChangeNotify(AudioEndpointVolumeCallback* callback) {
    if (!bound()) {
        return;
    }
    if (callback == nullptr) {
        lastResult_ = kResultInvalidArgument;
        return;
    }
    lastResult_ = kResultOk;
    if (listeners_.contains(callback)) {
        return;
    }
    listeners_[callback] = connection_->addSinkListener(
        sinkName_, [callback](const SoundSinkState& state, bool causedHere) {
            AudioVolumeNotificationData data;
            data.eventContext = causedHere ? kEventContext : "";
            data.muted = state.muted;
            data.masterVolume = unitClamped(master(state));
            for (double volume : state.volumes) {
                data.channelVolumes.push_back(unitClamped(volume));
            }
            callback->OnNotify(data);
        });
}

void CAudioEndpointVolume::UnregisterControlChangeNotify(AudioEndpointVolumeCallback* callback) {
    if (!bound()) {
        return;
    }
    const auto found = listeners_.find(callback);
    if (found == listeners_.end()) {
        lastResult_ = kResultNotFound;
        return;
    }
    connection_->removeSinkListener(found->second);
    listeners_.erase(found);
    lastResult_ = kResultOk;
}

void CAudioEndpointVolume::SetChannelVolumeLevel(int channel, float levelDb) {
    if (!bound()) {
        return;
    }
    const auto state = device();
    if (!state || !validChannel(*state, channel)) {
        return;
    }
    if (!(levelDb >= minimumDb(*state) && levelDb <= 0.0f)) {
        lastResult_ = kResultInvalidArgument;
        return;
    }
    auto volumes = state->volumes;
    volumes[static_cast<std::size_t>(channel)] = volumeOfDecibels(levelDb);
    setVolumes(volumes);
}

void CAudioEndpointVolume::SetChannelVolumeLevelScalar(int channel, float level) {
    if (!bound()) {
        return;
    }
    const auto state = device();
    if (!state || !validChannel(*state, channel)) {
        return;
    }
    if (!isScalar(level)) {
        lastResult_ = kResultInvalidArgument;
        return;
    }
    auto volumes = state->volumes;
    volumes[static_cast<std::size_t>(channel)] = level;
    setVolumes(volumes);
}

void CAudioEndpointVolume::SetMasterVolumeLevel(float levelDb) {
    if (!bound()) {
        return;
    }
    const auto state = device();
    if (!state) {
        return;
    }
    if (!(levelDb >= minimumDb(*state) && levelDb <= 0.0f)) {
        lastResult_ = kResultInvalidArgument;
        return;
    }
    setMaster(*state, volumeOfDecibels(levelDb));
}

void CAudioEndpointVolume::SetMasterVolumeLevelScalar(float level) {
    if (!bound()) {
        return;
    }
    if (!isScalar(level)) {
        lastResult_ = kResultInvalidArgument;
        return;
    }
    const auto state = device();
    if (state) {
        setMaster(*state, level);
    }
}

void CAudioEndpointVolume::SetMute(int mute) {
    if (!bound()) {
        return;
    }
    lastResult_ = connection_->setSinkMute(sinkName_, mute != 0) ? kResultOk : kResultDeviceGone;
}

void CAudioEndpointVolume::VolumeStepUp() {
    if (bound()) {
        stepBy(1);
    }
}

void CAudioEndpointVolume::VolumeStepDown() {
    if (bound()) {
        stepBy(-1);
    }
}

} // namespace sorvane
