// A chosen output that goes away and comes back, over and over: every time it returns, its
// music moves the meter again.

#include "audio/audio_endpoint_volume.h"
#include "audio/audio_meter_information.h"
#include "sound_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

using namespace soundtest;

class OutputRoundTripTest : public SharedServerTest {};

TEST_F(OutputRoundTripTest, MeteringReturnsEachTimeTheOutputComesBack) {
    constexpr int kRounds = 50;
    const std::vector<std::string> sinkArguments{"sink_name=vu_round"};
    const SoundSource source{SoundSource::Kind::Output, "vu_round"};
    const auto tone = makeTone("round", {0.5, 0.5}, 2);
    ASSERT_FALSE(tone.empty());
    clsIAudioMeterInformation meter(source);
    CAudioEndpointVolume volume(source);
    const auto sounds = [&] { return meter.GetChannelPeak(0) > 0.1f; };

    std::vector<int> missed;
    for (int round = 0; round < kRounds; ++round) {
        auto sink = std::make_unique<LoadedSink>(sinkArguments);
        ASSERT_TRUE(sink->loaded()) << "round " << round;
        {
            auto player = play(tone, {"--device=vu_round"});
            if (!waitUntil(sounds, 10s)) {
                missed.push_back(round);
            }
            // A volume change on its way while the output goes, as a wheel sends them.
            volume.SetMasterVolumeLevelScalar(round % 2 == 0 ? 0.9f : 1.0f);
            sink.reset();
        }
        ASSERT_TRUE(waitUntil([&] { return meter.GetChannelPeak(0) == 0.0f; }, 5s))
            << "round " << round << ": the gone output still reads";
    }
    EXPECT_TRUE(missed.empty()) << missed.size() << " of " << kRounds
                                << " returns were never metered, the first in round "
                                << (missed.empty() ? -1 : missed.front());
}

} // namespace
} // namespace sorvane
