/*
 * Checks what is fixed for each meter type: its two spellings, the level its zero comes from and
 * the unit its scale reads in, and then the parsing of a reference level from text. The tables run
 * through the types one by one, so a new type needs a row in the tables of names and of zeros. The
 * functions are called with plain values and share no state between tests.
 */
#include "meters/meter_type.h"
#include "meters/reference_level.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace sorvane {
namespace {

TEST(MeterTypeTest, NamesRoundTripAndUnknownNamesAreRefused) {
    const struct {
        MeterType type;
        std::string_view option;
        std::string_view name;
    } cases[] = {
        {MeterType::Skin, "skin", "Skin"},
        {MeterType::Vu, "vu", "VU"},
        {MeterType::PpmBbc, "ppm-bbc", "PPM BBC"},
        {MeterType::PpmEbu, "ppm-ebu", "PPM EBU"},
        {MeterType::PpmDin, "ppm-din", "PPM DIN"},
        {MeterType::PpmNordic, "ppm-nordic", "PPM Nordic"},
        {MeterType::K20, "k20", "K-20"},
        {MeterType::K14, "k14", "K-14"},
        {MeterType::K12, "k12", "K-12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meterTypeOption(c.type), c.option);
        EXPECT_EQ(meterTypeName(c.type), c.name);
        EXPECT_EQ(meterTypeFromOption(c.option), c.type) << c.option;
        EXPECT_EQ(meterTypeFromName(c.name), c.type) << c.name;
    }
    // A type added to the list without a row above fails here, since the two counts must agree.
    EXPECT_EQ(std::size(kAllMeterTypes), std::size(cases)) << "every type listed for the dialog";
    EXPECT_EQ(meterTypeFromName("ppm nordic"), MeterType::PpmNordic) << "vu.ini ignores case";
    // Each of these must fail as an option and as a name alike. Blanks aren't trimmed, and mixing
    // the two spellings doesn't help: K20 has the capital of the name but lacks its hyphen.
    for (std::string_view bad : {"", "VU ", "ppm", "K20", "PPM-BBC", "k 20"}) {
        EXPECT_FALSE(meterTypeFromOption(bad)) << bad;
        EXPECT_FALSE(meterTypeFromName(bad)) << bad;
    }
    EXPECT_FALSE(meterTypeFromOption("VU")) << "options are lower case";
    // A valid option is still no name: the name is written with a space.
    EXPECT_FALSE(meterTypeFromName("ppm-bbc"));
}

TEST(MeterTypeTest, EachTypeTakesItsZeroFromItsOwnLevel) {
    // Both levels differ from each other and from the fixed zeros 0, -20, -14 and -12. The
    // comparisons of the source below rely on that: with a reference of -20, K-20 would seem to
    // take its zero from it.
    const double reference = -21;
    const double alignment = -15;
    const struct {
        MeterType type;
        double zero;
    } cases[] = {
        {MeterType::Skin, 0},           {MeterType::Vu, reference},
        {MeterType::PpmBbc, alignment}, {MeterType::PpmEbu, alignment},
        {MeterType::PpmDin, alignment}, {MeterType::PpmNordic, alignment},
        {MeterType::K20, -20},          {MeterType::K14, -14},
        {MeterType::K12, -12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meterZeroDbfs(c.type, reference, alignment), c.zero) << meterTypeName(c.type);
        // The dialog offers the setting the zero comes from.
        const ZeroSource source = meterZeroSource(c.type);
        // Checked in both directions: K-14's zero of -14 equals neither level, so its source must
        // be neither of the two.
        EXPECT_EQ(source == ZeroSource::Reference, c.zero == reference) << meterTypeName(c.type);
        EXPECT_EQ(source == ZeroSource::Alignment, c.zero == alignment) << meterTypeName(c.type);
    }
}

TEST(MeterTypeTest, BbcReadsInMarksFourDbApart) {
    // The mark is 4 + dB / 4, so 12 dB either side of the zero reach 7 and 1. The other types read
    // in plain dB, and a scale's ends are given in the type's own unit.
    EXPECT_EQ(meterReadingInUnit(MeterType::PpmBbc, 0), 4);
    EXPECT_EQ(meterReadingInUnit(MeterType::PpmBbc, -12), 1);
    EXPECT_EQ(meterReadingInUnit(MeterType::PpmBbc, 12), 7);
    EXPECT_EQ(meterScale(MeterType::PpmBbc).low, 1);
    EXPECT_EQ(meterReadingInUnit(MeterType::PpmEbu, -12), -12);
    EXPECT_EQ(meterScale(MeterType::Vu).low, -20);
    EXPECT_EQ(meterScale(MeterType::Vu).high, 3);
}

TEST(ReferenceLevelTest, ParsesClampsAndRoundsToHalfDecibels) {
    // Rounding goes to the nearest half: -18.3 doubled is -36.6, rounds to -37 and gives -18.5,
    // while -18.2 gives -36.4 and so -18. Results are kept between -30 and -8. Blanks around the
    // number and a dBFS after it are accepted, other trailing text is not.
    const struct {
        std::string_view text;
        std::optional<double> dbfs;
    } cases[] = {
        {"-18", -18},
        {"-20", -20},
        {" -20 dBFS ", -20},
        {"-18.5", -18.5},
        {"-18.3", -18.5},
        {"-18.2", -18},
        {"-40", -30},
        {"0", -8},
        {"+3", -8},
        {"-30", -30},
        {"-8", -8},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-18x", std::nullopt},
        {"nan", std::nullopt},
        {"- 18", std::nullopt},
    };
    for (const auto& c : cases) {
        // Halves are exact in binary, so plain equality holds. The quotes make blanks in a failing
        // text visible.
        EXPECT_EQ(parseReferenceDbfs(c.text), c.dbfs) << "'" << c.text << "'";
    }
}

} // namespace
} // namespace sorvane
