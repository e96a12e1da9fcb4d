// The lines the program prints without a window, metered from tones played through the real
// sound server: each type's reading on its own scale, the true peak and the loudness.

#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using namespace soundtest;

// A sine of `seconds`, its peak at `dbfs` on both channels, as float samples so that nothing
// but the level itself is measured.
std::string makeSine(const std::string& name, double hertz, double dbfs, int seconds) {
    const std::string path = scratchFolder() + "/" + name + ".wav";
    std::ostringstream gain;
    gain << dbfs;
    const CommandResult made =
        run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", path,
             "synth", std::to_string(seconds), "sine", std::to_string(hertz), "gain", gain.str()});
    return made.status == 0 ? path : std::string();
}

// One printed line: the time, then the fields after it, -infinity for "-inf".
struct Line {
    double seconds = 0;
    std::vector<double> fields;
};

// A copy of the program in a folder of its own, whose vu.ini holds these [Meter] lines.
std::string programWithMeter(const std::string& meterLines) {
    const std::string folder = scratchFolder();
    std::error_code error;
    std::filesystem::copy_file(SORVANE_BINARY, folder + "/sorvane", error);
    std::ofstream(folder + "/vu.ini") << "[Meter]\n" << meterLines;
    return error ? std::string() : folder + "/sorvane";
}

// A run of `sorvane --print-levels` with its output in a file of its own.
class Printer {
public:
    explicit Printer(const std::vector<std::string>& arguments,
                     const std::string& program = SORVANE_BINARY)
        : output_(scratchFolder() + "/levels.txt") {
        std::vector<std::string> argv{program, "--print-levels"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        process_ = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, output_);
    }

    // Metering: the header and a first line are out.
    bool started() {
        return waitUntil([this] { return lines().size() >= 1; }, std::chrono::seconds(10));
    }

    // Ends it with the signal; its exit status.
    int stop(int signalNumber = SIGINT) {
        process_->signal(signalNumber);
        process_->waitForExit();
        return process_->exitStatus();
    }

    std::string text() const {
        std::ifstream in(output_);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // The reading lines, without the header and the integrated loudness.
    std::vector<Line> lines() const {
        std::vector<Line> result;
        std::istringstream in(text());
        for (std::string text; std::getline(in, text);) {
            if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) {
                continue;
            }
            std::istringstream words(text);
            Line line;
            words >> line.seconds;
            for (std::string word; words >> word;) {
                line.fields.push_back(word == "-inf" ? -INFINITY : std::stod(word));
            }
            result.push_back(line);
        }
        return result;
    }

    std::string lastLine() const {
        std::istringstream in(text());
        std::string last;
        for (std::string line; std::getline(in, line);) {
            last = line;
        }
        return last;
    }

private:
    std::string output_;
    std::unique_ptr<ChildProcess> process_;
};

// Fields of a line: L reading, L true peak, R reading, R true peak, momentary, short-term.
enum Field { LeftReading, LeftTruePeak, RightReading, RightTruePeak, Momentary, ShortTerm };

// The lines from `settle` seconds after the first whose true peak shows sound, up to half a
// second before the last: the needles and the loudness windows fall for a while after a tone.
std::vector<Line> steadyLines(const std::vector<Line>& lines, double settle) {
    double first = -1;
    double last = -1;
    for (const Line& line : lines) {
        if (line.fields.size() > LeftTruePeak && std::isfinite(line.fields[LeftTruePeak])) {
            first = first < 0 ? line.seconds : first;
            last = line.seconds;
        }
    }
    std::vector<Line> steady;
    for (const Line& line : lines) {
        if (first >= 0 && line.seconds >= first + settle && line.seconds <= last - 0.5) {
            steady.push_back(line);
        }
    }
    return steady;
}

using LevelPrintingProgramTest = SharedServerTest;

TEST_F(LevelPrintingProgramTest, AToneAtTheZeroLevelReadsZeroOnEachTypeAndItsTruePeakInDbtp) {
    struct Case {
        std::vector<std::string> arguments;
        double reading;
        // The [Meter] lines of the program folder's vu.ini.
        std::string stored;
    };
    // A -18 dBFS sine: the default reference and alignment; K meters read its RMS against
    // their own zero, scaled so a sine reads its peak. Without --meter the stored meter reads,
    // and the command line goes over what it names.
    const std::vector<Case> cases = {
        {{}, -4.0, "Type=PPM Nordic\nAlignment=-14\n"},
        {{}, 2.0, "Type=VU\nReference=-20\n"},
        {{"--reference=-16"}, -2.0, "Type=VU\nReference=-20\n"},
        {{"--meter=vu"}, 0.0, "Type=PPM Nordic\nAlignment=-14\n"},
        {{"--meter=vu"}, 0.0, ""},
        {{"--meter=vu", "--reference=-20"}, 2.0, ""},
        {{"--meter=ppm-ebu"}, 0.0, ""},
        {{"--meter=ppm-nordic", "--reference=-14"}, -4.0, ""},
        {{"--meter=ppm-bbc"}, 4.0, ""},
        {{"--meter=k20"}, 2.0, ""},
        {{"--meter=k14", "--reference=-20"}, -4.0, ""},
        {{"--meter=skin"}, -18.0, ""},
    };
    const std::string tone = makeSine("zero-level", 1000, -18, 4);
    ASSERT_FALSE(tone.empty());
    std::vector<std::unique_ptr<Printer>> printers;
    // Whatever a vu.ini beside the build's program says stays out of the cases that store none.
    const std::string unstored = programWithMeter("");
    for (const Case& c : cases) {
        const std::string program = c.stored.empty() ? unstored : programWithMeter(c.stored);
        ASSERT_FALSE(program.empty());
        printers.push_back(std::make_unique<Printer>(c.arguments, program));
    }
    for (auto& printer : printers) {
        ASSERT_TRUE(printer->started()) << printer->text();
    }
    play(tone)->waitForExit();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(printers[i]->stop(i % 2 == 0 ? SIGINT : SIGTERM), 0);
        const std::string name = (cases[i].arguments.empty() ? "" : cases[i].arguments.back()) +
                                 " over " + cases[i].stored;
        // A VU needle settles in 300 ms, a PPM's faster; the loudness needs 400 ms.
        const std::vector<Line> steady = steadyLines(printers[i]->lines(), 1.0);
        ASSERT_GE(steady.size(), 10u) << name << "\n" << printers[i]->text();
        for (const Line& line : steady) {
            ASSERT_EQ(line.fields.size(), 6u) << name;
            EXPECT_NEAR(line.fields[LeftReading], cases[i].reading, 0.2)
                << name << " at " << line.seconds;
            EXPECT_NEAR(line.fields[RightReading], cases[i].reading, 0.2) << name;
            EXPECT_NEAR(line.fields[LeftTruePeak], -18, 0.1) << name;
            EXPECT_NEAR(line.fields[RightTruePeak], -18, 0.1) << name;
            EXPECT_NEAR(line.fields[Momentary], -18, 0.2) << name;
        }
        EXPECT_EQ(printers[i]->lastLine().rfind("integrated ", 0), 0u) << printers[i]->text();
    }
}

TEST_F(LevelPrintingProgramTest, AStereoSineAtMinus23DbfsReadsMinus23Lufs) {
    const std::string tone = makeSine("loudness", 997, -23, 20);
    ASSERT_FALSE(tone.empty());
    Printer printer({"--meter=vu"});
    ASSERT_TRUE(printer.started()) << printer.text();
    play(tone)->waitForExit();
    ASSERT_EQ(printer.stop(), 0);
    // The short-term window is full 3 s after the tone begins.
    const std::vector<Line> steady = steadyLines(printer.lines(), 3.5);
    ASSERT_GE(steady.size(), 140u) << printer.text();
    for (const Line& line : steady) {
        EXPECT_NEAR(line.fields[Momentary], -23.0, 0.1) << line.seconds;
        EXPECT_NEAR(line.fields[ShortTerm], -23.0, 0.1) << line.seconds;
    }
    EXPECT_EQ(printer.lastLine(), "integrated -23.0 LUFS") << printer.text();
}

// After the sound the needle falls as its type says, and the recording goes on until it has:
// a PPM falls 24 dB in 2.8 s, so a second after a burst it reads about 8.6 dB below its peak.
TEST_F(LevelPrintingProgramTest, AfterABurstTheNeedleFallsAtItsOwnPace) {
    const std::string burst = makeSine("burst", 1000, -6, 1);
    ASSERT_FALSE(burst.empty());
    Printer printer({"--meter=ppm-ebu"});
    ASSERT_TRUE(printer.started()) << printer.text();
    const auto heard = [&printer] {
        for (const Line& line : printer.lines()) {
            if (std::isfinite(line.fields[LeftTruePeak])) {
                return true;
            }
        }
        return false;
    };
    // The sink may take a moment to adopt a new recording; a burst played before it has is
    // played again.
    for (int round = 0; round < 3 && !heard(); ++round) {
        play(burst)->waitForExit();
        waitUntil(heard, std::chrono::seconds(1));
    }
    // Until well past a second after the last sound.
    ASSERT_TRUE(waitUntil(
        [&printer] {
            const std::vector<Line> lines = printer.lines();
            double last = -1;
            for (const Line& line : lines) {
                if (std::isfinite(line.fields[LeftTruePeak])) {
                    last = line.seconds;
                }
            }
            return last >= 0 && lines.back().seconds > last + 1.5;
        },
        std::chrono::seconds(20)))
        << printer.text();
    ASSERT_EQ(printer.stop(), 0);
    const std::vector<Line> lines = printer.lines();
    double peak = -INFINITY;
    double lastSound = -1;
    for (const Line& line : lines) {
        if (std::isfinite(line.fields[LeftTruePeak])) {
            peak = std::max(peak, line.fields[LeftReading]);
            lastSound = line.seconds;
        }
    }
    ASSERT_GE(lastSound, 0) << printer.text();
    const auto later = std::find_if(lines.begin(), lines.end(), [lastSound](const Line& line) {
        return line.seconds >= lastSound + 1.0;
    });
    ASSERT_NE(later, lines.end()) << printer.text();
    EXPECT_NEAR(later->fields[LeftReading], peak - 8.6, 3.0) << printer.text();
}

} // namespace
} // namespace sorvane
