#pragma once

#include "page/page_access.h"
#include "platform/sound_source.h"

#include <functional>
#include <memory>

namespace sorvane {

// What the volume mirror needs of a volume control object (CAudioEndpointVolume).
class VolumeControl {
public:
    virtual ~VolumeControl() = default;
    virtual float GetMasterVolumeLevelScalar() = 0;
    virtual void SetMasterVolumeLevelScalar(float level) = 0;
    virtual void SetMute(int mute) = 0;
    // False after a read that found nothing metered to read: its level then means nothing.
    virtual bool found() const { return true; }
};

// The volume level, 0 to 100, mirroring the master volume of what is metered (the default
// playback device unless the user chose another source): the sync tick reads it into the
// level, and every change of the level, by the sync or by the wheel, goes back to it, unmutes
// it and is shown to the page in volumelevel.
class VolumeMirror {
public:
    // Makes a volume control object bound to what is metered at that moment.
    using Factory = std::function<std::unique_ptr<VolumeControl>()>;
    static Factory endpointFactory(std::function<SoundSource()> source = {});

    // setSyncTimerEnabled switches the timer that calls sync() (Timer4, 1000 ms); enabling it
    // must restart its interval.
    VolumeMirror(PageAccess& page, std::function<void(bool enabled)> setSyncTimerEnabled,
                 Factory factory = endpointFactory());

    int level() const { return level_; }
    // A value other than the current one runs the change handling; values outside 0 to 100
    // are taken as the nearest end.
    void setLevel(int level);
    // The sync timer's tick: reads the device's volume into the level.
    void sync();
    // Delivers a volumelevel write that failed because the page had not loaded yet.
    void pageLoaded();

private:
    void changeHandling();
    void writePage();

    PageAccess& page_;
    std::function<void(bool)> setSyncTimerEnabled_;
    Factory factory_;
    int level_ = 0;
    // Replaced, never reused: each read and each write binds to the source anew.
    std::unique_ptr<VolumeControl> volume_;
    bool pageWritePending_ = false;
    bool pageWriteWarned_ = false;
};

} // namespace sorvane
