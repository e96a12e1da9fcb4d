#include "meters/needle_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sorvane {
namespace {

// The fraction of full deflection at a level in dB against the zero, on the VU law.
double vuLaw(double db) {
    return std::pow(10.0, (db - 3) / 20);
}

TEST(NeedleScaleTest, TheVuLawPutsZeroAt70PercentAndFullScaleAtPlus3) {
    const NeedleScale scale = NeedleScale::standardVu();
    for (const double db : {-40.0, -20.0, -13.5, -3.0, 0.0, 1.5, 3.0}) {
        EXPECT_NEAR(scale.fraction(db), vuLaw(db), 1e-9) << db;
    }
    EXPECT_EQ(scale.fraction(-INFINITY), 0);
    EXPECT_EQ(scale.fraction(NAN), 0);
    // Past the scale's end the needle rests on its stop.
    EXPECT_EQ(scale.fraction(10), 1);
}

TEST(NeedleScaleTest, AFacesMarksPlaceTheNeedleOnThemAndByVoltageBetween) {
    // A face whose 0 sits at the middle: unlike the VU law, so the marks themselves decide.
    const auto scale = NeedleScale::fromMarks("-20 0.1, 0 0.5,3 1");
    ASSERT_TRUE(scale);
    EXPECT_DOUBLE_EQ(scale->fraction(-20), 0.1);
    EXPECT_DOUBLE_EQ(scale->fraction(0), 0.5);
    EXPECT_DOUBLE_EQ(scale->fraction(3), 1);
    // Halfway in voltage between -20 and 0 dB is halfway between their marks.
    const double halfway = 20 * std::log10((0.1 + 1) / 2);
    EXPECT_NEAR(scale->fraction(halfway), 0.3, 1e-9);
    // Below the lowest mark, in proportion to the voltage towards rest.
    EXPECT_NEAR(scale->fraction(-26.0206), 0.05, 1e-5);

    // The built-in faces' marks, as their skin.ini lists them, are the VU law.
    const auto builtIn = NeedleScale::fromMarks(
        "-20 0.07079, -10 0.22387, -7 0.31623, -5 0.39811, -3 0.50119, -2 0.56234, -1 0.63096, "
        "0 0.70795, 1 0.79433, 2 0.89125, 3 1.00000");
    ASSERT_TRUE(builtIn);
    for (const double db : {-18.0, -8.5, -4.0, -0.5, 0.0, 2.5}) {
        EXPECT_NEAR(builtIn->fraction(db), vuLaw(db), 1e-5) << db;
    }
}

TEST(NeedleScaleTest, MarksThatDoNotRiseOrDoNotReadAreNoScale) {
    for (const std::string text :
         {"", "0 0.5", "0 0.5, -3 0.4", "0 0.5, 3 0.4", "0 0.5, 0 0.6", "-20 0.1, 3 1.5",
          "-20 -0.1, 3 1", "-20 0.1,, 3 1", "low 0.1, 3 1", "-20 0.1 x, 3 1", "-20, 3 1"}) {
        EXPECT_FALSE(NeedleScale::fromMarks(text)) << text;
    }
}

} // namespace
} // namespace sorvane
