// What the meter listens to, as vu.ini, the command line and the source list spell it.

#include "platform/sound_source.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using Kind = SoundSource::Kind;

TEST(SoundSourceTest, TextsReadAsTheirSourceAndBack) {
    // "written" is the normal spelling, which may differ from the text read: blanks alone become
    // "default", and outer blanks are dropped. The name starts after the first colon, so "app:a:b"
    // names "a:b".
    const struct {
        const char* text;
        Kind kind;
        const char* name;
        const char* written;
    } cases[] = {
        {"", Kind::Default, "", "default"},
        {"  \t", Kind::Default, "", "default"},
        {"default", Kind::Default, "", "default"},
        {"output:vu_other", Kind::Output, "vu_other", "output:vu_other"},
        {" input:alsa_input.usb-Mic-00.mono-fallback ", Kind::Input,
         "alsa_input.usb-Mic-00.mono-fallback", "input:alsa_input.usb-Mic-00.mono-fallback"},
        {"app:Music Player", Kind::App, "Music Player", "app:Music Player"},
        {"app:a:b", Kind::App, "a:b", "app:a:b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto source = parseSoundSource(c.text);
        // The optional is dereferenced below, so a refused text has to end the test here.
        ASSERT_TRUE(source);
        EXPECT_EQ(source->kind, c.kind);
        EXPECT_EQ(source->name, c.name);
        EXPECT_EQ(soundSourceText(*source), c.written);
        // Reading the normal spelling again must give an equal source, otherwise a saved choice
        // would change on the next load.
        EXPECT_EQ(parseSoundSource(soundSourceText(*source)), source);
    }
}

TEST(SoundSourceTest, UnknownOrBrokenTextsAreRefused) {
    // These cover an unknown prefix, a prefix without a name, a wrong case, a missing colon, and
    // control characters inside the name.
    for (const char* text : {"speaker:x", "output:", "input:", "app:", "Default", "output",
                             "output:a\nb", "app:a\tb", "output:\x1b[31m"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseSoundSource(text));
    }
}

TEST(SoundSourceTest, TheListHasTheDefaultFirstThenDevicesByDescriptionThenEachApplicationOnce) {
    SoundInventory inventory;
    // The entries are given out of order on purpose: "Alpha headphones" has to move ahead of "Zeta
    // speakers" although its name comes second. An empty description is replaced by the device
    // name, and the repeated "Player B" is listed once.
    inventory.outputs = {{"vu_test", "Zeta speakers"}, {"vu_other", "Alpha headphones"}};
    inventory.inputs = {{"mic", "USB microphone"}, {"nameless", ""}};
    inventory.applications = {"Player B", "Player A", "Player B"};

    std::vector<std::string> lines;
    for (const auto& choice : soundSourceChoices(inventory)) {
        lines.push_back(soundSourceText(choice.source) + "\t" + choice.description);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "default\tDefault output",
                         "output:vu_other\tAlpha headphones",
                         "output:vu_test\tZeta speakers",
                         "input:mic\tUSB microphone",
                         "input:nameless\tnameless",
                         "app:Player A\tPlayer A",
                         "app:Player B\tPlayer B",
                     }));
}

} // namespace
} // namespace sorvane
