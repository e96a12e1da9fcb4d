// The standard meters' ballistics and calibration through the real sound server: signals
// played into a null sink, captured from its monitor as the program captures them, and fed
// to the program's meters. Every time is counted in samples from the onset of a sound in the
// captured stream, so nothing here depends on how fast the machine runs.

#include "audio/audio_meter_information.h"
#include "audio/sample_listener.h"
#include "meters/standard_meters.h"
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using namespace soundtest;
using Kind = SoundSource::Kind;

double linear(double db) {
    return std::pow(10.0, db / 20);
}

// Feeds the meters as the sound thread does, but in pieces of a millisecond with a read after
// each, so that every reading carries the sample it was taken at. Each sound that follows a
// fifth of a second of exact zeros meets the meters at rest, as the figures are defined: the
// fall of the sound before never adds to it, and its loudness is integrated on its own.
class TimedReadings : public SampleListener {
public:
    struct Reading {
        // The frame after the last one the reading has seen, counted from the first delivery.
        std::size_t frame;
        MeterReadings levels;
    };
    struct Stretch {
        // The first and the last sounding frame.
        std::size_t first = 0;
        std::size_t last = 0;
        // The highest sample of the front channels, as delivered.
        float samplePeak = 0;
    };
    struct Recording {
        int rate = 0;
        std::size_t frames = 0;
        std::vector<Reading> readings;
        std::vector<Stretch> stretches;
    };

    explicit TimedReadings(MeterType type) : meters_(type) { readings_.reserve(1 << 16); }

    void onSamples(const SampleBlock& block) override {
        std::lock_guard lock(mutex_);
        const std::vector<int>& map = *block.speakerToChannel;
        const std::size_t speakers = std::min<std::size_t>(map.size(), 2);
        const auto channels = static_cast<std::size_t>(block.channels);
        rate_ = block.rate;
        const std::size_t piece = std::max(1, block.rate / 1000);
        const std::size_t gap = static_cast<std::size_t>(block.rate / 5);
        std::size_t done = 0;
        while (done < block.frames) {
            std::size_t n = 0;
            for (; done + n < block.frames && n < piece; ++n) {
                const float* frame = block.samples + (done + n) * channels;
                float peak = 0;
                for (std::size_t s = 0; s < speakers; ++s) {
                    peak = std::max(peak, std::fabs(frame[map[s]]));
                }
                if (peak == 0) {
                    continue;
                }
                const std::size_t at = received_ + n;
                if (stretches_.empty() || at - stretches_.back().last > gap) {
                    if (n > 0) {
                        // The piece ends before the sound, whose own pieces count from it.
                        break;
                    }
                    stretches_.push_back({at, at, 0});
                    meters_.onSamplesStopped();
                    meters_.resetIntegrated();
                }
                stretches_.back().last = at;
                stretches_.back().samplePeak = std::max(stretches_.back().samplePeak, peak);
            }
            const SampleBlock part{block.samples + done * channels, n, block.channels, block.rate,
                                   block.speakerToChannel};
            meters_.onSamples(part);
            received_ += n;
            done += n;
            readings_.push_back({received_, meters_.read()});
        }
    }

    std::chrono::milliseconds tail() const override { return meters_.tail(); }

    // Seconds delivered since the first sound began.
    double secondsSinceFirstSound() {
        std::lock_guard lock(mutex_);
        return stretches_.empty()
                   ? 0
                   : static_cast<double>(received_ - stretches_.front().first) / rate_;
    }

    Recording recording() {
        std::lock_guard lock(mutex_);
        return {rate_, received_, readings_, stretches_};
    }

private:
    std::mutex mutex_;
    StandardMeters meters_;
    int rate_ = 0;
    std::size_t received_ = 0;
    std::vector<Reading> readings_;
    std::vector<Stretch> stretches_;
};

// One piece of a signal: a sine on both channels, or silence where hertz is 0.
struct Part {
    double hertz;
    double dbfs;
    double seconds;
    // Of a cycle, at the first sample.
    double phasePercent = 0;
};

Part silence(double seconds) {
    return {0, 0, seconds};
}

// A second of silence, then the parts, as float samples at the rate: exact zeros between the
// sounds and exact levels in them.
std::string signalFile(const std::string& name, int rate, const std::vector<Part>& parts) {
    const std::string folder = scratchFolder();
    std::vector<std::string> join{"sox"};
    std::vector<Part> all{silence(1.0)};
    all.insert(all.end(), parts.begin(), parts.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Part& part = all[i];
        const std::string path = folder + "/" + name + std::to_string(i) + ".wav";
        std::vector<std::string> argv{"sox", "-n", "-r", std::to_string(rate), "-c", "2",
                                      "-b",  "32", "-e", "floating-point",     path};
        std::ostringstream seconds, hertz, phase, gain;
        seconds << part.seconds;
        hertz << part.hertz;
        phase << part.phasePercent;
        gain << part.dbfs;
        if (part.hertz == 0) {
            argv.insert(argv.end(), {"trim", "0", seconds.str()});
        } else {
            argv.insert(argv.end(), {"synth", seconds.str(), "sine", hertz.str(), "0", phase.str(),
                                     "gain", gain.str()});
        }
        if (run(argv).status != 0) {
            return {};
        }
        join.push_back(path);
    }
    const std::string path = folder + "/" + name + ".wav";
    join.push_back(path);
    return run(join).status == 0 ? path : std::string();
}

double secondsOf(const std::vector<Part>& parts) {
    double total = 0;
    for (const Part& part : parts) {
        total += part.seconds;
    }
    return total;
}

// The test's own null sink at the rate, its monitor metered by the meters of the type.
class MeteredSink {
public:
    MeteredSink(const std::string& name, int rate, MeterType type)
        : name_(name), sink_({"sink_name=" + name, "rate=" + std::to_string(rate)}),
          readings_(type) {
        if (sink_.loaded()) {
            meter_ = std::make_unique<clsIAudioMeterInformation>(SoundSource{Kind::Output, name});
            meter_->addSampleListener(readings_);
        }
    }
    ~MeteredSink() {
        if (meter_) {
            meter_->removeSampleListener(readings_);
        }
    }

    bool ready() const { return meter_ && meter_->bound(); }

    // Plays the file into the sink and waits until the monitor has delivered it to its end.
    TimedReadings::Recording play(const std::string& file, double secondsAfterFirstSound) {
        soundtest::play(file, {"--device=" + name_})->waitForExit();
        waitUntil([&] { return readings_.secondsSinceFirstSound() >= secondsAfterFirstSound; },
                  10s);
        return readings_.recording();
    }

private:
    std::string name_;
    LoadedSink sink_;
    TimedReadings readings_;
    std::unique_ptr<clsIAudioMeterInformation> meter_;
};

// What the recording shows of one stretch of sound: left needle, bar and true peak, linear
// against the type's zero, each with its time in seconds from the stretch's first sample.
struct Trace {
    struct Point {
        double seconds;
        double needle;
        double peakBar;
        double truePeakDbtp;
        double momentaryLufs;
        double shortTermLufs;
        double integratedLufs;
    };
    std::vector<Point> points;
    // Seconds from the first to the last sounding sample.
    double soundSeconds = 0;
    double samplePeakDbfs = 0;

    // Readings from the stretch's start until the next stretch begins.
    static Trace of(const TimedReadings::Recording& recording, std::size_t index) {
        Trace trace;
        const TimedReadings::Stretch& stretch = recording.stretches.at(index);
        const std::size_t end = index + 1 < recording.stretches.size()
                                    ? recording.stretches[index + 1].first
                                    : recording.frames;
        const double rate = recording.rate;
        trace.soundSeconds = static_cast<double>(stretch.last + 1 - stretch.first) / rate;
        trace.samplePeakDbfs = 20 * std::log10(stretch.samplePeak);
        for (const TimedReadings::Reading& reading : recording.readings) {
            if (reading.frame <= stretch.first || reading.frame > end) {
                continue;
            }
            const SpeakerReading& left = reading.levels.speakers[0];
            trace.points.push_back({static_cast<double>(reading.frame - stretch.first) / rate,
                                    linear(left.needleDb), linear(left.peakBarDb),
                                    left.truePeakDbtp, reading.levels.momentaryLufs,
                                    reading.levels.shortTermLufs, reading.levels.integratedLufs});
        }
        return trace;
    }

    template <typename Value> double highest(Value value, double from = 0, double to = 1e9) const {
        double result = -INFINITY;
        for (const Point& point : points) {
            if (point.seconds >= from && point.seconds <= to) {
                result = std::max(result, value(point));
            }
        }
        return result;
    }
    double highestNeedle(double from = 0, double to = 1e9) const {
        return highest([](const Point& p) { return p.needle; }, from, to);
    }
    // What a steady tone settles at: the highest of its last half second.
    double steadyNeedle() const { return highestNeedle(soundSeconds - 0.5, soundSeconds); }
    // The first time from `from` on that the value passes the level, upward or downward.
    template <typename Value>
    double firstTime(Value value, double level, bool rising, double from = 0) const {
        for (const Point& point : points) {
            if (point.seconds >= from && (rising ? value(point) >= level : value(point) <= level)) {
                return point.seconds;
            }
        }
        return INFINITY;
    }
};

double needleOf(const Trace::Point& p) {
    return p.needle;
}
double peakBarOf(const Trace::Point& p) {
    return p.peakBar;
}

// A figure of a type's table, read from the stretches of its signal.
struct Figure {
    enum Kind {
        // Seconds for the needle to reach 99 % of where it settles.
        RiseTo99,
        // Percent above that on the way.
        Overshoot,
        // dB of a burst's highest reading against the steady tone of stretch `against`.
        Burst,
        // Seconds to fall `db` from the end of the sound.
        Fall,
        // Seconds the peak bar stays after the sound, then its fall in dB a second.
        BarHold,
        BarFall,
    };
    Kind kind;
    std::size_t stretch;
    double expected;
    double tolerance;
    std::size_t against = 0;
    double db = 0;
};

std::string describe(const Figure& figure) {
    static const char* const names[] = {"rise to 99 %", "overshoot %", "burst dB",
                                        "fall",         "bar hold",    "bar fall dB/s"};
    return std::string(names[figure.kind]) + " of sound " + std::to_string(figure.stretch);
}

double measured(const Figure& figure, const TimedReadings::Recording& recording) {
    const Trace trace = Trace::of(recording, figure.stretch);
    switch (figure.kind) {
    case Figure::RiseTo99:
        return trace.firstTime(needleOf, 0.99 * trace.steadyNeedle(), true);
    case Figure::Overshoot:
        return 100 * (trace.highestNeedle(0, trace.soundSeconds) / trace.steadyNeedle() - 1);
    case Figure::Burst:
        return 20 * std::log10(trace.highestNeedle() /
                               Trace::of(recording, figure.against).steadyNeedle());
    case Figure::Fall: {
        const double top = trace.steadyNeedle();
        return trace.firstTime(needleOf, top * linear(-figure.db), false, trace.soundSeconds) -
               trace.soundSeconds;
    }
    case Figure::BarHold:
    case Figure::BarFall: {
        const double top = trace.highest(peakBarOf, 0, trace.soundSeconds);
        // The first tenth of a dB down ends the hold.
        const double held =
            trace.firstTime(peakBarOf, top * linear(-0.1), false, trace.soundSeconds);
        if (figure.kind == Figure::BarHold) {
            return held - trace.soundSeconds;
        }
        const double fallen = trace.firstTime(peakBarOf, top * linear(-15.1), false, held);
        return 15 / (fallen - held);
    }
    }
    return NAN;
}

struct FiguresCase {
    const char* label;
    MeterType type;
    std::vector<Part> signal;
    std::vector<Figure> figures;
};

// A 1 kHz step at the zero of a type, settling for 2 s, then its fall.
Part stepAt(double dbfs) {
    return {1000, dbfs, 2.0};
}

// The quasi-peak meters: a steady 5 kHz tone at the level of the BBC's mark 6 (8 dB over the
// alignment), its fall, then the bursts the standard measures against it.
std::vector<Part> ppmSignal(double fallSeconds, const std::vector<Part>& bursts) {
    std::vector<Part> parts{{5000, -10, 1.0}, silence(fallSeconds + 1.0)};
    for (const Part& burst : bursts) {
        parts.push_back(burst);
        parts.push_back(silence(0.3));
    }
    return parts;
}

const std::vector<Part> kBritishBursts = {{5000, -10, 0.1},
                                          {5000, -10, 0.01},
                                          {5000, -10, 0.005},
                                          {5000, -10, 0.0015},
                                          {10000, -10, 0.0005}};
const std::vector<Figure> kBritishFigures = {
    {Figure::Fall, 0, 2.8, 0.28, 0, 24}, {Figure::Burst, 1, 0, 0.5},  {Figure::Burst, 2, -2, 0.5},
    {Figure::Burst, 3, -4, 0.5},         {Figure::Burst, 4, -9, 0.5}, {Figure::Burst, 5, -17, 0.5},
};
const std::vector<Part> kGermanBursts = {{5000, -10, 0.01}, {5000, -10, 0.005}};

const FiguresCase kFiguresCases[] = {
    {"Vu",
     MeterType::Vu,
     {stepAt(-18), silence(1.0), {1000, -18, 0.3}, silence(1.0)},
     {{Figure::RiseTo99, 0, 0.300, 0.030},
      {Figure::Overshoot, 0, 1.25, 0.25},
      // 99 % of the steady reading.
      {Figure::Burst, 1, -0.087, 0.044}}},
    {"PpmBbc", MeterType::PpmBbc, ppmSignal(2.8, kBritishBursts), kBritishFigures},
    {"PpmEbu", MeterType::PpmEbu, ppmSignal(2.8, kBritishBursts), kBritishFigures},
    {"PpmDin",
     MeterType::PpmDin,
     ppmSignal(1.5, kGermanBursts),
     {{Figure::Fall, 0, 1.5, 0.15, 0, 20},
      {Figure::Burst, 1, -1, 0.5},
      {Figure::Burst, 2, -2, 0.5}}},
    {"PpmNordic",
     MeterType::PpmNordic,
     ppmSignal(1.7, kGermanBursts),
     {{Figure::Fall, 0, 1.7, 0.17, 0, 20},
      {Figure::Burst, 1, -1, 0.5},
      {Figure::Burst, 2, -2, 0.5}}},
    {"K20",
     MeterType::K20,
     {stepAt(-20), silence(2.5)},
     {{Figure::RiseTo99, 0, 0.600, 0.030},
      {Figure::Overshoot, 0, 0, 0.1},
      {Figure::BarHold, 0, 0.5, 0.05},
      {Figure::BarFall, 0, 15, 1.5}}},
};

void PrintTo(const FiguresCase& c, std::ostream* out) {
    *out << c.label;
}

class MeterFiguresTest : public SharedServerTest,
                         public ::testing::WithParamInterface<FiguresCase> {};

TEST_P(MeterFiguresTest, StepsBurstsAndFallsReadAsTheTypeIsSpecified) {
    const FiguresCase& c = GetParam();
    MeteredSink sink("vu_figures", 48000, c.type);
    ASSERT_TRUE(sink.ready());
    const std::string file = signalFile(c.label, 48000, c.signal);
    ASSERT_FALSE(file.empty());
    const TimedReadings::Recording heard = sink.play(file, secondsOf(c.signal));
    ASSERT_EQ(heard.rate, 48000);
    std::size_t sounds = 0;
    for (const Part& part : c.signal) {
        sounds += part.hertz > 0 ? 1 : 0;
    }
    ASSERT_EQ(heard.stretches.size(), sounds) << "not each sound of the signal on its own";
    for (const Figure& figure : c.figures) {
        EXPECT_NEAR(measured(figure, heard), figure.expected, figure.tolerance) << describe(figure);
    }
}

INSTANTIATE_TEST_SUITE_P(EachType, MeterFiguresTest, ::testing::ValuesIn(kFiguresCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Calibration, true peak and loudness at the rates people record at, through a sink of that
// rate: a -18 dBFS 1 kHz sine reads 0 VU; a 12 kHz sine whose samples miss its crests by 45
// degrees reads its true peak of -6 dBTP; a stereo 997 Hz sine at -23 dBFS reads -23 LUFS.
class MeterCalibrationTest : public SharedServerTest, public ::testing::WithParamInterface<int> {};

TEST_P(MeterCalibrationTest, ZeroVuTruePeakAndLoudnessHoldAtTheSinksRate) {
    const int rate = GetParam();
    MeteredSink sink("vu_calibration", rate, MeterType::Vu);
    ASSERT_TRUE(sink.ready());
    const std::vector<Part> signal = {{1000, -18, 1.5}, silence(0.5),   {12000, -6, 1.0, 12.5},
                                      silence(0.5),     {997, -23, 20}, silence(0.5)};
    const std::string file = signalFile("calibration", rate, signal);
    ASSERT_FALSE(file.empty());
    const TimedReadings::Recording heard = sink.play(file, secondsOf(signal));
    ASSERT_EQ(heard.rate, rate) << "the monitor is not at the sink's rate";
    ASSERT_EQ(heard.stretches.size(), 3u);

    const Trace zero = Trace::of(heard, 0);
    // The needle has settled after a second.
    const double highest = zero.highestNeedle(1.0, zero.soundSeconds);
    const double lowest =
        -zero.highest([](const Trace::Point& p) { return -p.needle; }, 1.0, zero.soundSeconds);
    EXPECT_NEAR(20 * std::log10(highest), 0, 0.2);
    EXPECT_NEAR(20 * std::log10(lowest), 0, 0.2);

    const Trace crest = Trace::of(heard, 1);
    // Past the tone's abrupt start, which rings in the interpolator.
    const double truePeak =
        crest.highest([](const Trace::Point& p) { return p.truePeakDbtp; }, 0.01);
    EXPECT_GE(truePeak, -6.4);
    EXPECT_LE(truePeak, -5.8);
    if (rate == 48000) {
        // Four samples a cycle, each 45 degrees off a crest: the sample peak is 3 dB lower.
        EXPECT_NEAR(crest.samplePeakDbfs, -9.0, 0.05);
    }

    const Trace loud = Trace::of(heard, 2);
    // The short-term window is full 3 s after the tone begins.
    std::size_t steady = 0;
    for (const Trace::Point& point : loud.points) {
        if (point.seconds < 3.5 || point.seconds > loud.soundSeconds - 0.5) {
            continue;
        }
        ++steady;
        ASSERT_NEAR(point.momentaryLufs, -23.0, 0.1) << point.seconds;
        ASSERT_NEAR(point.shortTermLufs, -23.0, 0.1) << point.seconds;
    }
    EXPECT_GT(steady, 0u);
    const auto end = std::find_if(loud.points.begin(), loud.points.end(),
                                  [&](const auto& p) { return p.seconds >= loud.soundSeconds; });
    ASSERT_NE(end, loud.points.end());
    EXPECT_NEAR(end->integratedLufs, -23.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Rates, MeterCalibrationTest, ::testing::Values(44100, 48000, 96000));

} // namespace
} // namespace sorvane
