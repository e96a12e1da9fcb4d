// The page's conversions of input text: numbers as a script engine reads and writes them,
// and colors.

#include "page/js_values.h"
#include "page/page_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal as numbers, NaN equal to NaN, and 0 told apart from -0.
void expectSameNumber(double actual, double expected, const std::string& what) {
    // NaN is unequal even to itself, so EXPECT_EQ could not pass for it; it is settled before the
    // comparison.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
        return;
    }
    EXPECT_EQ(actual, expected) << what;
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << what << " sign";
}

TEST(JsNumberTest, ConvertsAsNumberDoes) {
    // White space around a number is dropped and nothing but white space is 0, yet one stray
    // character makes the whole text NaN. A leading 0 does not mean octal, so 007 is 7, and 0x
    // takes no sign. Values beyond a double's range become Infinity or a zero with the text's
    // sign, while 1e-310, still storable with reduced precision, must be kept.
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"", 0},
        {" \t\n", 0},
        {" 12 ", 12},
        {"\r7\f", 7},
        {"+5", 5},
        {"-5", -5},
        {"-0", -0.0},
        {"1e3", 1000},
        {"1E3", 1000},
        {".5", 0.5},
        {"5.", 5},
        {"0.1", 0.1},
        {"007", 7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0o17", 15},
        {"0b101", 5},
        {"Infinity", kInf},
        {"-Infinity", -kInf},
        {"+Infinity", kInf},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"1E-400", 0},
        {"-1e-400", -0.0},
        {"1e-310", 1e-310},
        // Too many places for a double either way, written without an exponent.
        {"0." + std::string(400, '0') + "1", 0},
        {"1" + std::string(400, '0'), kInf},
        // Not numbers.
        {"12px", NAN},
        {"1,5", NAN},
        {"1 2", NAN},
        {".", NAN},
        {"1e", NAN},
        {"e5", NAN},
        {"0x", NAN},
        {"0xg", NAN},
        {"-0x10", NAN},
        {"0b102", NAN},
        {"++5", NAN},
        {"infinity", NAN},
        {"NaN", NAN},
        {"1_000", NAN},
        {"abc", NAN},
        {"5%", NAN},
    };
    for (const auto& c : cases) {
        expectSameNumber(jsNumber(c.text), c.value, "Number(\"" + c.text + "\")");
    }
}

TEST(JsNumberTest, ParseIntTakesTheLeadingDigits) {
    // Reading stops at the first character that is not a digit: 42px gives 42 and -7.9 gives -7.
    // Digits are decimal, so 0x10 stops at the x with 0. White space may stand before the sign but
    // not after it, and without a digit to start with the result is NaN.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"42px", 42}, {"  -7.9", -7}, {"+3", 3},     {"\n12", 12}, {"00012", 12},
                 {"0x10", 0},  {"1e3", 1},     {"100%", 100}, {"abc", NAN}, {"", NAN},
                 {"- 1", NAN}, {"-", NAN},     {".5", NAN},   {"-0", -0.0}};
    for (const auto& c : cases) {
        expectSameNumber(jsParseInt(c.text), c.value, std::string("parseInt(\"") + c.text + "\")");
    }
}

TEST(JsNumberTest, NumbersWrittenIntoInputs) {
    // As few digits are written as read back to the same double, which is why 0.1 + 0.2 shows its
    // error. 0.000001 and 1e20 are still written out, 1e-7 and 1e21 take an exponent, and -0 loses
    // its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"},       {-0.0, "0"},        {100, "100"},
                 {-3, "-3"},     {0.5, "0.5"},       {0.1 + 0.2, "0.30000000000000004"},
                 {NAN, "NaN"},   {kInf, "Infinity"}, {-kInf, "-Infinity"},
                 {1e21, "1e+21"}, {1e20, "100000000000000000000"}, {1e-7, "1e-7"},
                 {1.5e-7, "1.5e-7"}, {0.000001, "0.000001"}, {123.456, "123.456"}};
    for (const auto& c : cases) {
        EXPECT_EQ(jsNumberText(c.value), c.text) << c.value;
    }
    // What the wheel writes reads back as the same number.
    for (const double value : {50 - std::log(50.0), 99 + std::log(99.0), 1 / 3.0}) {
        EXPECT_EQ(jsNumber(jsNumberText(value)), value) << value;
    }
}

TEST(JsNumberTest, ToFixedRoundsTheExactValueWithTiesAwayFromZero) {
    // The double's exact value decides, not its decimal spelling: 0.125 is stored exactly and goes
    // up to 0.13, while 1.005 is stored slightly lower and gives 1.00. A carry may lengthen the
    // text, as from 999.5 to 1000. A small negative value keeps its minus as -0.00, but -0 itself
    // does not.
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0.125, 2, "0.13"}, // exactly a tie
        {1.005, 2, "1.00"}, // the double lies just below the tie
        {1.45, 1, "1.4"},   // and this one too
        {8.345, 2, "8.35"}, // this one just above     {1.25, 1, "1.3"},       {-1.25, 1, "-1.3"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {999.5, 0, "1000"},
        {9.995, 2, "9.99"},
        {99.96, 1, "100.0"},
        {0, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {-0.0001, 2, "-0.00"},
        {0.000001, 7, "0.0000010"},
        {123.456, 0, "123"},
        {10.9, 1, "10.9"},
        {(110 - 38) / 10.0, 1, "7.2"},
        {(110 - 1) / 10.0, 1, "10.9"},
        {NAN, 2, "NaN"},
        {kInf, 1, "Infinity"},
        {-1e21, 2, "-1e+21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsToFixed(c.value, c.digits), c.text) << c.value << " to " << c.digits;
    }
    // Number(value.toFixed(digits)).
    EXPECT_EQ(jsRoundTo(0.125, 2), 0.13);
    EXPECT_EQ(jsRoundTo(37.4, 2), 37.4);
    EXPECT_EQ(jsRoundTo(0.21, 2), 0.21);
    EXPECT_TRUE(std::isnan(jsRoundTo(NAN, 2)));
    // -0.001 is written as -0.00 and reads back as -0, whereas -0.0 is written as 0.00 and comes
    // back as plain 0.
    EXPECT_TRUE(std::signbit(jsRoundTo(-0.001, 2)));
    EXPECT_FALSE(std::signbit(jsRoundTo(-0.0, 2)));
}

// Rounding and writing to a number of places without the written-out expansion give what
// the expansion gives, for levels, ratios and values that lie on or next to a half.
TEST(JsNumberTest, RoundingToDigitsAgreesWithTheWrittenDigits) {
    std::vector<double> values = {0.005,  0.015, 0.025, 1.005, 2.675, 0.145, -0.125, -2.5,
                                  0.4999999999, 1e-9, 12345.675, 99.995, -0.0, 1e12, -3e9};
    // A fixed seed gives the same 40000 added values on each run, so a failure can be repeated.
    std::uint64_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves the top 53 bits, as many as a double holds exactly, and the divisor is
        // 2^53, so unit runs from 0 up to but not including 1.
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        // Levels over a ceiling, as the gauges compute them, and plain fractions.
        values.push_back(i % 2 == 0 ? unit : std::fabs(unit - 0.37) / (0.01 + unit * 99));
        // A multiple of 0.001 plus half a thousandth: a unit of 0.5 gives 10.0005, on or next to a
        // tie at three digits.
        values.push_back(std::round(unit * 20000) / 1000 + 0.0005);
    }
    for (const double value : values) {
        for (const int digits : {0, 1, 2, 3}) {
            // The exact expansion is the yardstick for both functions: its text for jsToFixed, and
            // the number that text reads back as for jsRoundTo.
            const double written = jsNumber(jsToFixedExact(value, digits));
            EXPECT_EQ(jsToFixed(value, digits), jsToFixedExact(value, digits))
                << value << " to " << digits;
            const double rounded = jsRoundTo(value, digits);
            EXPECT_EQ(rounded, written) << value << " to " << digits;
            // -0.125 at 0 digits has to give -0, which the equality above would take for 0.
            EXPECT_EQ(std::signbit(rounded), std::signbit(written)) << value << " to " << digits;
        }
    }
}

TEST(JsNumberTest, RoundMinAndMax) {
    // Halves go towards positive infinity, so 2.5 gives 3 but -2.5 gives -2, unlike in jsToFixed.
    // Two cases rule out floor(x + 0.5): with 0.49999999999999994 the sum rounds to 1, and with
    // 4503599627370497, which is 2^52 + 1, it rounds to the next even number.
    const struct {
        double value;
        double rounded;
    } rounds[] = {{2.5, 3},
                  {-2.5, -2},
                  {37.5, 38},
                  {37.4, 37},
                  {-0.4, -0.0},
                  {-0.5, -0.0},
                  {0.49999999999999994, 0},
                  {4503599627370497.0, 4503599627370497.0},
                  {kInf, kInf},
                  {NAN, NAN}};
    for (const auto& r : rounds) {
        expectSameNumber(jsRound(r.value), r.rounded, "round " + std::to_string(r.value));
    }
    // NaN wins either side, where std::min and std::max would keep the other.
    EXPECT_TRUE(std::isnan(jsMin(NAN, 1)));
    // Both orders are tried because 1 < NaN and NaN < 1 are both false: std::min(1, NAN) would
    // return 1, its first argument.
    EXPECT_TRUE(std::isnan(jsMin(1, NAN)));
    EXPECT_TRUE(std::isnan(jsMax(NAN, 1)));
    EXPECT_TRUE(std::isnan(jsMax(1, NAN)));
    EXPECT_EQ(jsMin(2, 3), 2);
    EXPECT_EQ(jsMax(2, 3), 3);
}

TEST(PageColorTest, ColorTextIsThreeNumbersOrThreePercentages) {
    // Numbers are rounded and held within 0 and 255, so 1.6 gives 2 and 300 gives 255; percentages
    // are taken of 255, 20% being 51. The two may not be mixed. Hex digits, Infinity and numbers
    // too large for a double, all of which jsNumber accepts, give no color here.
    const struct {
        const char* text;
        std::optional<PageColor> color;
    } cases[] = {
        {"255, 0, 0", PageColor{255, 0, 0, 0.5}},
        {"1, 255,0", PageColor{1, 255, 0, 0.5}},
        {" 12 ,34,\t56 ", PageColor{12, 34, 56, 0.5}},
        {"1e2, +5, 0", PageColor{100, 5, 0, 0.5}},
        {"300, -5, 0", PageColor{255, 0, 0, 0.5}},
        {"1.6, 2.4, 3.5", PageColor{2, 2, 4, 0.5}},
        {"100%, 0%, 20%", PageColor{255, 0, 51, 0.5}},
        {"100%, 0, 0", std::nullopt},
        {"0", std::nullopt},
        {"1", std::nullopt},
        {"red", std::nullopt},
        {"#ff0000", std::nullopt},
        {"1, 2", std::nullopt},
        {"1, 2, 3, 4", std::nullopt},
        {"1,,2", std::nullopt},
        {"", std::nullopt},
        {"1 2, 3, 4", std::nullopt},
        {"0x10, 0, 0", std::nullopt},
        {"Infinity, 0, 0", std::nullopt},
        {"1e400, 0, 0", std::nullopt},
        {"1, 2, 3%", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseColorText(c.text, 0.5), c.color) << c.text;
    }
    // The alpha comes from the layer, held within 0 and 1.
    EXPECT_EQ(parseColorText("1, 2, 3", 1.5), (PageColor{1, 2, 3, 1}));
    EXPECT_EQ(parseColorText("1, 2, 3", -1), (PageColor{1, 2, 3, 0}));
    EXPECT_EQ(parseColorText("1, 2, 3", NAN), std::nullopt);
}

TEST(PageColorTest, HexColorsInEveryLength) {
    // In the short forms each digit is doubled: a becomes aa, which is 170. A fourth digit or pair
    // is the alpha, so D gives 221 / 255, and without one the alpha is 1. Five or seven digits, or
    // a missing #, give no color.
    const struct {
        const char* text;
        std::optional<PageColor> color;
    } cases[] = {
        {"#00B140", PageColor{0, 177, 64, 1}},
        {"#00b140", PageColor{0, 177, 64, 1}},
        {"#abc", PageColor{170, 187, 204, 1}},
        {"#ABCD", PageColor{170, 187, 204, 221 / 255.0}},
        {"#11223344", PageColor{17, 34, 51, 68 / 255.0}},
        {"00B140", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#ggg", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"255, 0, 0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseHexColor(c.text), c.color) << c.text;
    }
}

} // namespace
} // namespace sorvane
