/*
 * Converts floats to text and back with streams set to the classic locale; parsing trims blanks
 * first and accepts a number just when it makes up the whole text.
 */
#include "platform/pixel_measure.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace sorvane {

std::string formatPixelMeasure(float pixels) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(7);
    out << pixels;
    return out.str();
}

std::optional<float> parsePixelMeasure(std::string_view text) {
    std::string number(text);
    const auto first = number.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    number.erase(0, first);
    number.erase(number.find_last_not_of(" \t") + 1);
    for (char& c : number) {
        if (c == ',') {
            c = '.';
        }
    }
    std::istringstream in(number);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // Requiring the end of the text rejects "12px" and "1,234.5", which has become "1.234.5". The
    // bound keeps the narrowing to float in range.
    if (in.fail() || !in.eof() || !std::isfinite(value) || std::fabs(value) > 3.0e38) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

} // namespace sorvane
