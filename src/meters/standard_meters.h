#pragma once

#include "audio/sample_listener.h"
#include "meters/channel_meters.h"
#include "meters/gated_loudness.h"
#include "meters/loudness_windows.h"
#include "meters/meter_type.h"
#include "meters/reference_level.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

namespace sorvane {

// One speaker's readings, in dB: the needle and the peak bar against the type's zero (see
// meterReadingInUnit for the scale's unit), the true peaks in dBTP; -infinity for silence.
struct SpeakerReading {
    double needleDb;
    double peakBarDb;
    // The highest since the previous read, and the one held for display.
    double truePeakDbtp;
    double heldTruePeakDbtp;
    bool overload;
};

struct MeterReadings {
    MeterType type;
    // Left, then right; a mono source reads the same on both.
    std::array<SpeakerReading, 2> speakers;
    // LUFS; -infinity until a window has filled, or for silence.
    double momentaryLufs;
    double shortTermLufs;
    double integratedLufs;
};

// The standard meters of the left and right speakers, fed on the sound thread and read on
// the main loop: the chosen type's needle, the true peak with its hold and the clip lamp,
// and the loudness. Each read returns the highest since the previous one, or what was last
// seen when no sound came in between; one reader only, since reading takes the highest away.
class StandardMeters : public SampleListener {
public:
    explicit StandardMeters(MeterType type, double referenceDbfs = kDefaultReferenceDbfs,
                            double alignmentDbfs = kDefaultAlignmentDbfs);
    ~StandardMeters() override;

    // Sound thread. Allocates only on the first block at a rate, and on the first after a stop.
    void onSamples(const SampleBlock& block) override;
    void onSamplesStopped() override;
    // The longest fall and hold of any type: the BBC and EBU needles take 2.8 s to fall 24 dB,
    // and the lamp and the true peak hold 2 s.
    std::chrono::milliseconds tail() const override { return std::chrono::milliseconds(3000); }

    // Main loop.
    MeterReadings read();
    void resetIntegrated();
    // Taken up by the next block.
    void setType(MeterType type);
    void setReferenceDbfs(double dbfs);
    void setAlignmentDbfs(double dbfs);

private:
    // A level published by the sound thread: the highest since the reader last took it, and
    // the latest as a stand-in while nothing new came.
    class Published {
    public:
        void publish(double value);
        double take();
        void clear(double value);

    private:
        std::atomic<double> highest_;
        std::atomic<double> latest_;
    };
    struct PublishedSpeaker {
        Published needle;
        Published truePeak;
        std::atomic<double> peakBar{0};
        std::atomic<double> heldTruePeak{0};
        std::atomic<bool> overload{false};
    };
    struct Settings {
        MeterType type;
        double zeroDbfs;
        int rate;
        bool operator==(const Settings&) const = default;
    };

    Settings wantedSettings(int rate) const;
    void feedLoudness(const SampleBlock& block, int left, int right);
    void publishSilence();

    std::atomic<MeterType> type_;
    std::atomic<double> referenceDbfs_;
    std::atomic<double> alignmentDbfs_;
    std::atomic<bool> resetIntegrated_{false};
    std::atomic<bool> stopped_{false};

    // Sound thread only.
    std::optional<Settings> settings_;
    std::optional<std::array<ChannelMeters, 2>> channels_;
    std::unique_ptr<LoudnessWindows> windows_;
    GatedLoudness gate_;
    static constexpr std::size_t kChunkFrames = 1024;
    std::array<float, 2 * kChunkFrames> stereo_{};

    std::array<PublishedSpeaker, 2> published_;
    Published momentary_;
    Published shortTerm_;
    std::atomic<double> integrated_;
};

} // namespace sorvane
