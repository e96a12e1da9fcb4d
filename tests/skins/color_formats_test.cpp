/*
 * Checks how a color number turns into the texts the page takes, and how the mask color is shifted
 * by one step in one channel.
 */
#include "skins/color_formats.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(ColorFormats, PageTextsOfAColor) {
    struct Case {
        long color;
        const char* text;
        const char* hex;
    };
    // Red is the lowest byte: 0x0040B100 has red 0x00, green 0xB1 = 177 and blue 0x40 = 64, which
    // gives "0, 177,64" and "#00B140".
    const Case cases[] = {
        {0x000000FF, "255, 0,0", "#FF0000"},  {0x00FFFFFF, "255, 255,255", "#FFFFFF"},
        {0x0040B100, "0, 177,64", "#00B140"}, {0x00000000, "0, 0,0", "#000000"},
        {0x00010203, "3, 2,1", "#030201"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorText(c.color), c.text) << c.color;
        EXPECT_EQ(hexColor(c.color), c.hex) << c.color;
    }
}

TEST(ColorFormats, NudgedMaskColorIsOneStepFromTheKey) {
    struct Case {
        long color;
        const char* nudged;
    };
    const Case cases[] = {
        {0x0040B100, "1, 177,64"},    // red first
        {0x000010FF, "255, 17,0"},    // red full: green
        {0x0010FFFF, "255, 255,17"},  // red and green full: blue
        {0x00FFFFFF, "254, 255,255"}, // white goes down
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorText(nudgedMaskColor(c.color)), c.nudged) << c.color;
    }
}

} // namespace
} // namespace sorvane
