/*
 * Turns a level in dB into a fraction of full deflection by straight-line interpolation in voltage
 * between neighbouring marks. The marks are either the fixed VU pair or a parsed list, which is
 * refused as a whole if one entry is bad. Both routes give at least two marks in rising order, and
 * the lookup relies on that to find a stretch and divide by its width.
 */
#include "meters/needle_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sorvane {
namespace {

constexpr double kVuFullScaleDb = 3;

double voltage(double db) {
    return std::pow(10.0, db / 20);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "3dB" fails; from_chars also takes "inf" and
    // "nan", hence the finite check.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<ScaleMark> markOf(std::string_view text) {
    text = trimmed(text);
    const auto gap = text.find_first_of(" \t");
    if (gap == std::string_view::npos) {
        return std::nullopt;
    }
    const auto db = number(text.substr(0, gap));
    // A third word stays in the fraction's text and makes it fail.
    const auto fraction = number(trimmed(text.substr(gap)));
    if (!db || !fraction || *fraction < 0 || *fraction > 1) {
        return std::nullopt;
    }
    return ScaleMark{*db, *fraction};
}

} // namespace

NeedleScale NeedleScale::standardVu() {
    // Two marks on the law's line through rest: proportional between them and below.
    return NeedleScale({{-20, voltage(-20 - kVuFullScaleDb)}, {kVuFullScaleDb, 1}});
}

std::optional<NeedleScale> NeedleScale::fromMarks(std::string_view text) {
    std::vector<ScaleMark> marks;
    while (!trimmed(text).empty()) {
        const auto comma = text.find(',');
        const auto mark = markOf(text.substr(0, comma));
        if (!mark || (!marks.empty() &&
                      (mark->db <= marks.back().db || mark->fraction <= marks.back().fraction))) {
            return std::nullopt;
        }
        marks.push_back(*mark);
        // Blank text after a last comma ends the loop, so a trailing comma is accepted, while an
        // empty entry between two commas is refused.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    if (marks.size() < 2) {
        return std::nullopt;
    }
    return NeedleScale(std::move(marks));
}

double NeedleScale::fraction(double db) const {
    if (std::isnan(db) || db == -INFINITY) {
        return 0;
    }
    const ScaleMark& lowest = marks_.front();
    if (db <= lowest.db) {
        // A level 20 dB under the lowest mark gets a tenth of that mark's fraction.
        return lowest.fraction * voltage(db - lowest.db);
    }
    // The stretch between the marks on either side, the last one for a level beyond it.
    auto upper =
        std::upper_bound(marks_.begin() + 1, marks_.end() - 1, db,
                         [](double level, const ScaleMark& mark) { return level < mark.db; });
    // The search starts at the second mark, so stepping back stays in range. With marks at -20, 0
    // and 3, a level of 10 uses the stretch from 0 to 3.
    const ScaleMark& below = *(upper - 1);
    const double along =
        (voltage(db) - voltage(below.db)) / (voltage(upper->db) - voltage(below.db));
    return std::min(1.0, below.fraction + along * (upper->fraction - below.fraction));
}

} // namespace sorvane
