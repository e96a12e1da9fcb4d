/*
 * Gives the metering tick its needle positions and keeps the page's digits and overload lamps in
 * step with them. Samples reach meters_ only while it is registered with the source, so meter()
 * and apply() both end by matching that registration to the type in use. The tick then pulls
 * values through GetChannelPeak, channel 0 before channel 1, and the skin lookup, the fresh
 * reading and the page writes all hang on that order. Two tick counters decide when new digits are
 * written and how long a set zero covers the right gauge.
 */
#include "host/standard_needles.h"

#include "audio/audio_meter_information.h"
#include "meters/level_line.h"
#include "platform/ini_file.h"
#include "platform/timer_resolution.h"
#include "skins/color_formats.h"
#include "skins/skin_overlays.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace sorvane {
namespace {

// Digits that change 64 times a second cannot be read, and cost a text drawing each: the
// readout changes about nine times a second.
constexpr int kTicksPerReadout = 7;
// How long the right gauge shows the zero the wheel set, in metering ticks.
constexpr int kZeroTicks = static_cast<int>(kZeroShownMs / kTimerResolutionMs);

} // namespace

// settings_ is declared before meters_, so its type is already set when meters_ is built from it;
// the two fields must keep that order.
StandardNeedles::StandardNeedles(PageAccess& page, std::filesystem::path programFolder)
    : page_(page), programFolder_(std::move(programFolder)), meters_(settings_.type) {}

StandardNeedles::~StandardNeedles() {
    // Takes meters_ off the source before it is destroyed, so a source still set here must still
    // exist.
    meter(nullptr);
}

void StandardNeedles::meter(clsIAudioMeterInformation* source) {
    // Comes before source_ changes, because listen() acts on the current source_: the old source
    // would otherwise keep meters_ as its listener.
    listen(false);
    source_ = source;
    listen(standard());
}

// The answer depends on the type, the readout setting and the source, so ask again after apply()
// or meter(). It is null for the skin's type without a source.
ChannelPeakSource* StandardNeedles::peakSource() {
    // The readout of the skin's type reads the source's peaks on their way to the needles.
    const bool between = standard() || (settings_.readout && source_ != nullptr);
    return between ? static_cast<ChannelPeakSource*>(this) : source_;
}

void StandardNeedles::apply(const MeterSettings& settings) {
    settings_ = settings;
    meters_.setType(settings.type);
    meters_.setReferenceDbfs(settings.referenceDbfs);
    meters_.setAlignmentDbfs(settings.alignmentDbfs);
    page_.setValue("standardneedle", standard() ? "1" : "0");
    page_.setValue("overloadlamp", standard() ? "00" : "");
    if (!settings.readout) {
        page_.setValue("readoutleft", "");
        page_.setValue("readoutright", "");
    }
    // At 0 the next showReadout() writes at once instead of finishing the old count.
    ticksToReadout_ = 0;
    listen(standard());
}

void StandardNeedles::listen(bool on) {
    // The flag prevents registering twice. With no source it is already false, since meter() stops
    // listening before it stores a null.
    if (source_ == nullptr || on == listening_) {
        return;
    }
    if (on) {
        source_->addSampleListener(meters_);
    } else {
        source_->removeSampleListener(meters_);
    }
    listening_ = on;
}

void StandardNeedles::followSkin() {
    const std::string skin = page_.value("changeskin").value_or("");
    // Runs at every channel 0 read, so the skin's files are read only when the name changes. skin_
    // starts empty: until the page names a skin, the VU scale stands.
    if (skin == skin_) {
        return;
    }
    skin_ = skin;
    // The page names the skin's folder as the program folder's relative path, "skins\Name\".
    std::string relative = skin;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::filesystem::path folder = programFolder_ / relative;
    scale_ = skinNeedleScale(folder);
    const SkinOverlays overlays = skinOverlays(folder);
    page_.setValue("readoutplace", readoutPlaceText(overlays.readout));
    page_.setValue("readoutcolor", overlays.readoutColor ? colorText(*overlays.readoutColor) : "");
    page_.setValue("lampplace", lampPlaceText(overlays.lamp));
}

float StandardNeedles::GetChannelPeak(int channel) {
    if (channel < 0 || channel > 1) {
        throw std::out_of_range("a standard meter reads the left and right speakers");
    }
    if (channel == 0) {
        followSkin();
    }
    if (!standard()) {
        const float peak = source_ != nullptr ? source_->GetChannelPeak(channel) : 0;
        // Holds the maximum because most ticks write no digits; a short peak between two readouts
        // would otherwise be lost.
        skinPeaks_[static_cast<std::size_t>(channel)] =
            std::max(skinPeaks_[static_cast<std::size_t>(channel)], peak);
        // Waits for channel 1 so that both held peaks cover the same ticks.
        if (channel == 1) {
            showReadout();
        }
        return peak;
    }
    if (channel == 0) {
        // One read serves both speakers. Channel 1 only looks into last_, so asking for it first
        // would return the previous tick's reading.
        last_ = meters_.read();
        const char lamps[] = {last_.speakers[0].overload ? '1' : '0',
                              last_.speakers[1].overload ? '1' : '0', '\0'};
        page_.setValue("overloadlamp", lamps);
        showReadout();
    }
    return static_cast<float>(scale_.fraction(last_.speakers[channel].needleDb));
}

void StandardNeedles::showReadout() {
    if (!settings_.readout) {
        return;
    }
    // When the zero's last tick runs out, clearing the other counter lets this same call put the
    // reading back.
    if (zeroTicksLeft_ > 0 && --zeroTicksLeft_ == 0) {
        ticksToReadout_ = 0;
    }
    // From 7, six calls count down to 1 and return, and the seventh reaches 0 and writes. A
    // counter already at 0 drops to -1 and writes at once.
    if (--ticksToReadout_ > 0) {
        return;
    }
    ticksToReadout_ = kTicksPerReadout;
    std::array<std::string, 2> texts;
    for (int speaker = 0; speaker < 2; ++speaker) {
        texts[static_cast<std::size_t>(speaker)] =
            standard() ? readoutText(last_, speaker)
                       : peakReadoutText(skinPeaks_[static_cast<std::size_t>(speaker)]);
    }
    skinPeaks_ = {};
    if (zeroTicksLeft_ > 0) {
        texts[1] = zeroText_;
    }
    page_.setValue("readoutleft", texts[0]);
    page_.setValue("readoutright", texts[1]);
}

bool StandardNeedles::resetIntegrated() {
    if (!standard()) {
        return false;
    }
    meters_.resetIntegrated();
    // While a zero is shown its end forces a fresh readout anyway, so the count is left alone.
    if (zeroTicksLeft_ == 0) {
        ticksToReadout_ = 0;
    }
    return true;
}

void StandardNeedles::showZero(double zeroDbfs) {
    if (!settings_.readout) {
        return;
    }
    zeroText_ = zeroReadoutText(zeroDbfs);
    // Another call while a zero is shown starts the full time again.
    zeroTicksLeft_ = kZeroTicks;
    page_.setValue("readoutright", zeroText_);
}

void StandardNeedles::endZero() {
    // Leaves one tick, not none, because showReadout() forces the write only when it counts down
    // to 0 itself. With no zero shown this changes nothing.
    zeroTicksLeft_ = std::min(zeroTicksLeft_, 1);
}

bool StandardNeedles::wakeOnSound(std::function<void()> wake) {
    return source_ != nullptr && source_->wakeOnSound(std::move(wake));
}

NeedleScale skinNeedleScale(const std::filesystem::path& skinFolder) {
    const std::filesystem::path file = skinFolder / "skin.ini";
    const std::string marks = ReadINI("Scale", "Marks", file);
    if (marks.empty()) {
        return NeedleScale::standardVu();
    }
    if (auto scale = NeedleScale::fromMarks(marks)) {
        return *scale;
    }
    std::fprintf(stderr,
                 "sorvane: warning: %s: [Scale] Marks= names no rising marks; the needle "
                 "follows the VU scale\n",
                 file.c_str());
    return NeedleScale::standardVu();
}

} // namespace sorvane
