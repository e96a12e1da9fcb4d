// How a meter is started again: the command its autostart entry runs, and its title.

#include "host/meter_launch.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using Command = std::vector<std::string>;

TEST(MeterLaunch, StartsAgainUnderItsNameWithTheSourceStillMetered) {
    const SoundSource mic{SoundSource::Kind::Input, "usb mic"};
    const SoundSource speakers{SoundSource::Kind::Output, "speakers"};
    struct Case {
        MeterLaunch launch;
        SoundSource metered;
        Command command;
    };
    const Case cases[] = {
        {{"/usr/bin/sorvane", "", std::nullopt}, {}, {"/usr/bin/sorvane"}},
        {{"/usr/bin/sorvane", "mic", mic},
         mic,
         {"/usr/bin/sorvane", "--name=mic", "--source=input:usb mic"}},
        // Another source chosen since the start is the stored one: the entry leaves it to that.
        {{"/usr/bin/sorvane", "mic", mic}, speakers, {"/usr/bin/sorvane", "--name=mic"}},
        {{"/opt/sorvane", "", SoundSource{}}, {}, {"/opt/sorvane", "--source=default"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.launch.command(c.metered), c.command) << c.launch.name;
    }
}

TEST(MeterLaunch, OnlyANamedMetersTitleSaysWhichItIs) {
    EXPECT_EQ((MeterLaunch{"/usr/bin/sorvane", "", std::nullopt}).title("Sorvane - Brivex"),
              "Sorvane - Brivex");
    EXPECT_EQ((MeterLaunch{"/usr/bin/sorvane", "mic", std::nullopt}).title("Sorvane - Brivex"),
              "Sorvane - Brivex (mic)");
}

} // namespace
} // namespace sorvane
