/*
 * Reads and changes the volume and mute state of one sound source through the process's shared
 * server connection. The constructor settles a kind and a name, and an empty name makes the public
 * methods return early. After that no device state is kept here: reads go through device(), which
 * looks the source up afresh, and writes go through setVolumes, setMaster or SetMute, which send
 * to every current target. The outcome is left in lastResult_, which later calls overwrite, so it
 * has to be read straight after the call it concerns. Change listeners live in the connection,
 * with their ids held here until unregistering or destruction.
 */
#include "audio/audio_endpoint_volume.h"

#include "platform/pulse_volume_scale.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sorvane {

namespace {

// NaN fails both comparisons, so it is rejected along with values outside the range.
bool isScalar(float level) {
    return level >= 0.0f && level <= 1.0f;
}

// Volumes above 1.0 (amplification) are reported as exactly 1.0.
float unitClamped(double value) {
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

} // namespace

// A chosen source is stored by name without being looked up, so the object is bound even if the
// source is absent. Only the default kind waits for the connection and resolves a name here; it
// then stays with that device even if the default changes later.
CAudioEndpointVolume::CAudioEndpointVolume(const SoundSource& source)
    : connection_(PulseConnection::shared()) {
    switch (source.kind) {
    case SoundSource::Kind::Default:
        break;
    case SoundSource::Kind::Output:
        name_ = source.name;
        return;
    case SoundSource::Kind::Input:
        kind_ = SoundDeviceState::Kind::Input;
        name_ = source.name;
        return;
    case SoundSource::Kind::App:
        application_ = true;
        kind_ = SoundDeviceState::Kind::Stream;
        name_ = source.name;
        return;
    }
    connection_->waitForFirstAttempt(kSoundServerFirstWait);
    const auto name = connection_->defaultSinkName();
    if (!name || !connection_->sink(*name)) {
        // The name stays empty, so bound() is false and this result remains for the object's whole
        // life, as the public methods return before touching it.
        lastResult_ = kResultNotFound;
        return;
    }
    name_ = *name;
}

// The connection is shared and can outlive this object, and its listeners hold raw callback
// pointers, so each one must be removed here.
CAudioEndpointVolume::~CAudioEndpointVolume() {
    for (const auto& [callback, id] : listeners_) {
        connection_->removeListener(id);
    }
}

std::vector<SoundDeviceState> CAudioEndpointVolume::targets() const {
    if (application_) {
        return connection_->streamsOf(name_);
    }
    std::vector<SoundDeviceState> found;
    if (auto state = connection_->device(kind_, name_)) {
        found.push_back(std::move(*state));
    }
    return found;
}

// Gives the first target and records whether there was one. Callers that go on to check arguments
// or send a change overwrite that result.
std::optional<SoundDeviceState> CAudioEndpointVolume::device() {
    auto all = targets();
    lastResult_ = all.empty() ? kResultDeviceGone : kResultOk;
    if (all.empty()) {
        return std::nullopt;
    }
    return std::move(all.front());
}

bool CAudioEndpointVolume::validChannel(const SoundDeviceState& state, int channel) {
    if (channel < 0 || channel >= state.channelCount()) {
        lastResult_ = kResultInvalidArgument;
        return false;
    }
    return true;
}

// The plain mean of the channels, not clamped, so it can exceed 1.0 on an amplified device. No
// channels gives 0.0 instead of a division by zero.
double CAudioEndpointVolume::master(const SoundDeviceState& state) {
    if (state.volumes.empty()) {
        return 0.0;
    }
    return std::accumulate(state.volumes.begin(), state.volumes.end(), 0.0) /
           static_cast<double>(state.volumes.size());
}

double CAudioEndpointVolume::minimumDb(const SoundDeviceState& state) {
    // The quietest level above silence the device can take.
    return decibelsOfVolume(1.0 / (state.volumeSteps - 1));
}

void CAudioEndpointVolume::setVolumes(const std::vector<double>& volumes) {
    bool sent = false;
    for (const SoundDeviceState& target : targets()) {
        if (target.volumes.size() == volumes.size()) {
            // The call stands left of the || so that it is made for every target; the other way
            // round, the first success would skip the rest.
            sent = connection_->setVolumes(kind_, target.name, volumes) || sent;
        }
    }
    lastResult_ = sent ? kResultOk : kResultDeviceGone;
}

void CAudioEndpointVolume::setMaster(double level) {
    bool sent = false;
    for (const SoundDeviceState& target : targets()) {
        const double average = master(target);
        // A silent target has no balance to scale and would divide by zero, so all its channels
        // simply get the level.
        std::vector<double> volumes(target.volumes.size(), level);
        if (average > 0.0) {
            // Keep the balance, but never push a channel into amplification.
            for (std::size_t i = 0; i < volumes.size(); ++i) {
                // Channels 0.8 and 0.4 average 0.6; a level of 0.3 gives 0.4 and 0.2. A level of
                // 0.9 asks for 1.2 and 0.6, and the first is cut to 1.0, so the average then ends
                // at 0.8.
                volumes[i] = std::min(target.volumes[i] * level / average, 1.0);
            }
        }
        sent = connection_->setVolumes(kind_, target.name, volumes) || sent;
    }
    lastResult_ = sent ? kResultOk : kResultDeviceGone;
}

// Rounds the master level to the nearest step before moving, so repeated steps stay on the grid.
// With 101 steps, 0.504 becomes step 50 and one step up sends 0.51. Steps past either end stay at
// 0 or the last one.
void CAudioEndpointVolume::stepBy(int steps) {
    const auto state = device();
    if (!state) {
        return;
    }
    const int last = state->volumeSteps - 1;
    const auto current = static_cast<int>(std::lround(std::clamp(master(*state), 0.0, 1.0) * last));
    const int target = std::clamp(current + steps, 0, last);
    setMaster(static_cast<double>(target) / last);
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
    // Silence reads as the quietest step's decibels, and an amplified channel as 0 dB.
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

// The three outputs are left as the caller set them when the object is unbound or the device is
// gone.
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
    // The average size of a step over the range: a minimum of -60 dB with 101 steps gives 0.6 dB.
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
    // Rounded as in stepBy, so this is the index the next step up or down starts from.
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
    // Registering the same callback again succeeds without adding a second listener, so each
    // change is not reported twice.
    if (listeners_.contains(callback)) {
        return;
    }
    const auto first = device();
    if (!first) {
        return;
    }
    // The lambda captures only the callback, not this object, so the server's thread never reads
    // members that the caller's thread may be changing.
    listeners_[callback] = connection_->addListener(
        kind_, first->name, [callback](const SoundDeviceState& state, bool causedHere) {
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
    connection_->removeListener(found->second);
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
    // Written as a negated range test so that NaN is refused too.
    if (!(levelDb >= minimumDb(*state) && levelDb <= 0.0f)) {
        lastResult_ = kResultInvalidArgument;
        return;
    }
    // The server is sent all channels together, so the others are copied from the state just read.
    // For an application these are the first stream's values, and they go to each stream with the
    // same channel count.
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
    setMaster(volumeOfDecibels(levelDb));
}

void CAudioEndpointVolume::SetMasterVolumeLevelScalar(float level) {
    if (!bound()) {
        return;
    }
    if (!isScalar(level)) {
        lastResult_ = kResultInvalidArgument;
        return;
    }
    // The look-up records a missing device in lastResult_; setMaster then reads the targets again
    // itself.
    if (device()) {
        setMaster(level);
    }
}

void CAudioEndpointVolume::SetMute(int mute) {
    if (!bound()) {
        return;
    }
    bool sent = false;
    for (const SoundDeviceState& target : targets()) {
        sent = connection_->setMute(kind_, target.name, mute != 0) || sent;
    }
    lastResult_ = sent ? kResultOk : kResultDeviceGone;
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
