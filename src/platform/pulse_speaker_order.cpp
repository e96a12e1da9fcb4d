#include "platform/pulse_speaker_order.h"

#include <pulse/channelmap.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace sorvane {

namespace {

// The order of the channel-mask bits of multichannel formats; index 0 and 1 are what a
// stereo meter shows as left and right.
constexpr std::array kSpeakerRank{
    PA_CHANNEL_POSITION_FRONT_LEFT,
    PA_CHANNEL_POSITION_FRONT_RIGHT,
    PA_CHANNEL_POSITION_FRONT_CENTER,
    PA_CHANNEL_POSITION_LFE,
    PA_CHANNEL_POSITION_REAR_LEFT,
    PA_CHANNEL_POSITION_REAR_RIGHT,
    PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
    PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,
    PA_CHANNEL_POSITION_REAR_CENTER,
    PA_CHANNEL_POSITION_SIDE_LEFT,
    PA_CHANNEL_POSITION_SIDE_RIGHT,
    PA_CHANNEL_POSITION_TOP_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_LEFT,
    PA_CHANNEL_POSITION_TOP_FRONT_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_RIGHT,
    PA_CHANNEL_POSITION_TOP_REAR_LEFT,
    PA_CHANNEL_POSITION_TOP_REAR_CENTER,
    PA_CHANNEL_POSITION_TOP_REAR_RIGHT,
};

std::size_t rankOf(int position) {
    // A mono channel is what the meter shows on the left.
    if (position == PA_CHANNEL_POSITION_MONO) {
        return 0;
    }
    const auto* found = std::find(kSpeakerRank.begin(), kSpeakerRank.end(), position);
    return static_cast<std::size_t>(found - kSpeakerRank.begin());
}

} // namespace

std::vector<int> speakerOrderOf(const std::vector<int>& serverPositions) {
    std::vector<int> order(serverPositions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return rankOf(serverPositions[static_cast<std::size_t>(a)]) <
               rankOf(serverPositions[static_cast<std::size_t>(b)]);
    });
    return order;
}

} // namespace sorvane
