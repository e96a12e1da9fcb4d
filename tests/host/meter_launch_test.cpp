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
        EXPECT_EQ(c.launch.command(c.metered, {}), c.command) << c.launch.name;
    }
}

// The type and the zero of the command line last one run; what the options or the wheel set
// since is stored, and the entry leaves it to that.
TEST(MeterLaunch, StartsAgainWithTheMeterOfTheStartWhileItIsStillInUse) {
    const std::string program = "/usr/bin/sorvane";
    struct Case {
        MeterChoice chosen;
        MeterSettings metering;
        Command command;
    };
    const Case cases[] = {
        {{MeterType::Vu, -20.0},
         {MeterType::Vu, -20, -18, false},
         {program, "--meter=vu", "--reference=-20"}},
        {{MeterType::PpmEbu, -14.5},
         {MeterType::PpmEbu, -18, -14.5, false},
         {program, "--meter=ppm-ebu", "--reference=-14.5"}},
        // The wheel turned the zero.
        {{MeterType::Vu, -20.0}, {MeterType::Vu, -19.5, -18, false}, {program, "--meter=vu"}},
        // The options chose another type.
        {{MeterType::Vu, std::nullopt}, {MeterType::PpmBbc, -18, -18, false}, {program}},
        {{std::nullopt, -20.0}, {MeterType::Vu, -20, -18, false}, {program, "--reference=-20"}},
        // A K meter has a zero of its own.
        {{std::nullopt, -20.0}, {MeterType::K20, -20, -20, false}, {program}},
    };
    for (const Case& c : cases) {
        const MeterLaunch launch{program, "", std::nullopt, c.chosen};
        EXPECT_EQ(launch.command({}, c.metering), c.command)
            << meterTypeName(c.metering.type) << " " << c.metering.referenceDbfs;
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
