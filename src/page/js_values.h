#pragma once

#include <string>
#include <string_view>

namespace sorvane {

// The page's inputs are text, and the page converts them the way a script engine would. These
// keep those conversions exact, NaN included: a value that does not convert must lose exactly
// the step it feeds, never be read as 0.

// Number(text): surrounding white space ignored, empty text is 0, decimal, 0x/0o/0b integers
// and Infinity; anything else is NaN.
double jsNumber(std::string_view text);

// parseInt(text, 10): leading white space and sign, then as many digits as there are; NaN
// when there are none.
double jsParseInt(std::string_view text);

// The text a number becomes when written into an input: shortest round trip, integers without
// a fraction, "NaN" and "Infinity" spelled out.
std::string jsNumberText(double value);

// toFixed(digits): the exact decimal value of the double, a tie rounded away from zero as the
// script engine does it.
std::string jsToFixed(double value, int digits);
// The same for a finite value below 1e21, always from the value's exact decimal expansion.
std::string jsToFixedExact(double value, int digits);

// Number(value.toFixed(digits)).
double jsRoundTo(double value, int digits);

// Math.round: halves go up.
double jsRound(double value);

// Math.min and Math.max: NaN in, NaN out (std::min would quietly drop it).
double jsMin(double a, double b);
double jsMax(double a, double b);

} // namespace sorvane
