#include "host/standard_needles.h"

#include "audio/audio_meter_information.h"
#include "platform/ini_file.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace sorvane {

StandardNeedles::StandardNeedles(PageAccess& page, std::filesystem::path programFolder)
    : page_(page), programFolder_(std::move(programFolder)), meters_(settings_.type) {}

StandardNeedles::~StandardNeedles() {
    meter(nullptr);
}

void StandardNeedles::meter(clsIAudioMeterInformation* source) {
    listen(false);
    source_ = source;
    listen(standard());
}

ChannelPeakSource* StandardNeedles::peakSource() {
    return standard() ? static_cast<ChannelPeakSource*>(this) : source_;
}

void StandardNeedles::apply(const MeterSettings& settings) {
    settings_ = settings;
    meters_.setType(settings.type);
    meters_.setReferenceDbfs(settings.referenceDbfs);
    meters_.setAlignmentDbfs(settings.alignmentDbfs);
    page_.setValue("standardneedle", standard() ? "1" : "0");
    page_.setValue("overloadlamp", standard() ? "00" : "");
    listen(standard());
}

void StandardNeedles::listen(bool on) {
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
    if (skin == skin_) {
        return;
    }
    skin_ = skin;
    // The page names the skin's folder as the program folder's relative path, "skins\Name\".
    std::string relative = skin;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    scale_ = skinNeedleScale(programFolder_ / relative);
}

float StandardNeedles::GetChannelPeak(int channel) {
    if (channel < 0 || channel > 1) {
        throw std::out_of_range("a standard meter reads the left and right speakers");
    }
    if (channel == 0) {
        followSkin();
        last_ = meters_.read();
        const char lamps[] = {last_.speakers[0].overload ? '1' : '0',
                              last_.speakers[1].overload ? '1' : '0', '\0'};
        page_.setValue("overloadlamp", lamps);
    }
    return static_cast<float>(scale_.fraction(last_.speakers[channel].needleDb));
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
