/*
 * Checks the table that speakerOrderOf builds from the server's channel positions, where entry i
 * is the server channel that feeds speaker i. Known positions come first in a fixed speaker order,
 * and unknown ones follow in server order.
 */
#include "platform/pulse_speaker_order.h"

#include <pulse/channelmap.h>

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// For AUX0, side right, front left, side left, front right the table is 2, 4, 3, 1, 0: front pair,
// side pair, then the unknown channel.
struct OrderCase {
    const char* name;
    std::vector<int> serverPositions;
    std::vector<int> speakerToServer;
};

TEST(PulseSpeakerOrderTest, LeftAndRightComeFirstWhateverTheServerOrder) {
    const std::vector<OrderCase> cases{
        {"stereo", {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT}, {0, 1}},
        {"swapped", {PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_LEFT}, {1, 0}},
        {"mono", {PA_CHANNEL_POSITION_MONO}, {0}},
        {"5.1 center first",
         {PA_CHANNEL_POSITION_FRONT_CENTER, PA_CHANNEL_POSITION_LFE, PA_CHANNEL_POSITION_FRONT_LEFT,
          PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_REAR_LEFT,
          PA_CHANNEL_POSITION_REAR_RIGHT},
         {2, 3, 0, 1, 4, 5}},
        {"unknown positions keep server order",
         {PA_CHANNEL_POSITION_AUX0, PA_CHANNEL_POSITION_AUX1},
         {0, 1}},
        {"unknown after known",
         {PA_CHANNEL_POSITION_AUX0, PA_CHANNEL_POSITION_SIDE_RIGHT, PA_CHANNEL_POSITION_FRONT_LEFT,
          PA_CHANNEL_POSITION_SIDE_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT},
         {2, 4, 3, 1, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speakerOrderOf(c.serverPositions), c.speakerToServer) << c.name;
    }
}

} // namespace
} // namespace sorvane
