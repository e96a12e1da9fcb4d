#pragma once

#include "audio/channel_peak_source.h"
#include "meters/meter_settings.h"
#include "meters/needle_scale.h"
#include "meters/standard_meters.h"
#include "page/page_access.h"

#include <array>
#include <filesystem>
#include <string>

namespace sorvane {

class clsIAudioMeterInformation;

// The needles of a standard meter type as the metering tick reads them: the type's reading
// from the metered source's samples, placed on the printed scale of the skin the page wears
// (its skin.ini's [Scale] Marks=, else the VU law). The skin's own type reads the source's
// peaks as before, and then nothing listens to the samples.
class StandardNeedles : public ChannelPeakSource {
public:
    StandardNeedles(PageAccess& page, std::filesystem::path programFolder);
    ~StandardNeedles() override;
    StandardNeedles(const StandardNeedles&) = delete;
    StandardNeedles& operator=(const StandardNeedles&) = delete;

    // The source to meter, until the next call; none (nullptr) before it goes away.
    void meter(clsIAudioMeterInformation* source);
    // What the metering tick reads: these needles, or the source itself for the skin's type.
    ChannelPeakSource* peakSource();

    void apply(const MeterSettings& settings);
    const MeterSettings& settings() const { return settings_; }
    bool standard() const { return settings_.type != MeterType::Skin; }
    MeterReadings lastReadings() const { return last_; }

    // Channel 0 takes a fresh reading of both speakers, channel 1 reads its half of it, as
    // the tick reads them one after the other.
    float GetChannelPeak(int channel) override;
    bool wakeOnSound(std::function<void()> wake) override;

    // Restarts the integrated loudness, and the readout shows it at the next tick; false for
    // the skin's type, which measures none.
    bool resetIntegrated();

    // With the readout on, the right gauge shows the zero the wheel just set for a moment.
    void showZero(double zeroDbfs);
    // The next tick shows the readings again.
    void endZero();

private:
    void listen(bool on);
    void followSkin();
    void showReadout();

    PageAccess& page_;
    const std::filesystem::path programFolder_;
    MeterSettings settings_;
    StandardMeters meters_;
    clsIAudioMeterInformation* source_ = nullptr;
    bool listening_ = false;
    MeterReadings last_{};
    NeedleScale scale_ = NeedleScale::standardVu();
    std::string skin_;
    // The skin's type: the highest sample peaks since the readout last changed.
    std::array<float, 2> skinPeaks_{};
    int ticksToReadout_ = 0;
    std::string zeroText_;
    int zeroTicksLeft_ = 0;
};

// How long the right gauge's readout shows the zero the wheel set.
inline constexpr int kZeroShownMs = 1500;

// The scale a skin's settings file prints, or the VU law where it names none; a text that
// names no scale is said in one warning line.
NeedleScale skinNeedleScale(const std::filesystem::path& skinFolder);

} // namespace sorvane
