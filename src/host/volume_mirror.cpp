#include "host/volume_mirror.h"

#include "audio/audio_endpoint_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace sorvane {

namespace {

class EndpointVolumeControl : public VolumeControl {
public:
    explicit EndpointVolumeControl(const SoundSource& source) : volume_(source) {}
    float GetMasterVolumeLevelScalar() override { return volume_.GetMasterVolumeLevelScalar(); }
    void SetMasterVolumeLevelScalar(float level) override {
        volume_.SetMasterVolumeLevelScalar(level);
    }
    void SetMute(int mute) override { volume_.SetMute(mute); }
    bool found() const override { return volume_.lastResult() == CAudioEndpointVolume::kResultOk; }

private:
    CAudioEndpointVolume volume_;
};

} // namespace

VolumeMirror::Factory VolumeMirror::endpointFactory(std::function<SoundSource()> source) {
    return [source = std::move(source)] {
        return std::make_unique<EndpointVolumeControl>(source ? source() : SoundSource{});
    };
}

VolumeMirror::VolumeMirror(PageAccess& page, std::function<void(bool)> setSyncTimerEnabled,
                           Factory factory)
    : page_(page), setSyncTimerEnabled_(std::move(setSyncTimerEnabled)),
      factory_(std::move(factory)) {}

void VolumeMirror::setLevel(int level) {
    level = std::clamp(level, 0, 100);
    if (level == level_) {
        return;
    }
    level_ = level;
    changeHandling();
}

void VolumeMirror::sync() {
    try {
        if (pageWritePending_) {
            writePage();
        }
        volume_ = factory_();
        const float scalar = volume_->GetMasterVolumeLevelScalar();
        // A device that went away has no volume, not a volume of 0: the level stays as it
        // was, so a notch of the wheel just after the device returns starts from its volume.
        if (!volume_->found()) {
            return;
        }
        // Half to even, as every rounding to an integer here.
        setLevel(static_cast<int>(std::nearbyint(scalar * 100.0f)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sorvane: warning: volume sync skipped: %s\n", error.what());
    }
}

void VolumeMirror::changeHandling() {
    setSyncTimerEnabled_(false);
    try {
        volume_ = factory_();
        volume_->SetMasterVolumeLevelScalar(static_cast<float>(level_) / 100.0f);
        volume_->SetMute(0);
        writePage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sorvane: warning: volume change not applied: %s\n", error.what());
    }
    // Whatever failed above, the sync must keep running; enabling it again also restarts its
    // interval, so the device is not read back until a full second after this change.
    setSyncTimerEnabled_(true);
}

void VolumeMirror::writePage() {
    // Written without a click: the page reads volumelevel when it draws the volume text.
    if (page_.setValue("volumelevel", std::to_string(level_))) {
        pageWritePending_ = false;
        pageWriteWarned_ = false;
        return;
    }
    // Before the page has loaded this is expected; the value follows once it is there.
    pageWritePending_ = !page_.isLoaded();
    if (!pageWritePending_ && !pageWriteWarned_) {
        pageWriteWarned_ = true;
        std::fprintf(stderr, "sorvane: warning: the page input volumelevel cannot be written; "
                             "the page does not show the volume\n");
    }
}

void VolumeMirror::pageLoaded() {
    if (pageWritePending_) {
        writePage();
    }
}

} // namespace sorvane
