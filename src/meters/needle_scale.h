#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace sorvane {

// Where a face prints its scale: for each labelled mark, its level in dB against the meter's
// zero and the fraction of full deflection the needle points at to stand on it.
struct ScaleMark {
    double db;
    double fraction;
};

// How a standard meter's reading turns into a needle position on a particular face.
class NeedleScale {
public:
    // The VU meter's law: deflection proportional to the voltage, +3 at full deflection, so
    // 0 stands at 70.8 %. What a face that says nothing about its marks gets.
    static NeedleScale standardVu();
    // From a skin's "Marks=" text, "-20 0.0708, 0 0.708, 3 1": at least two marks, levels
    // and fractions both rising, fractions within 0 to 1; nothing otherwise.
    static std::optional<NeedleScale> fromMarks(std::string_view text);

    // The fraction of full deflection for a reading in dB against the zero: between marks
    // in proportion to the voltage, as a meter's movement turns, below the lowest towards rest
    // at silence (-infinity) and above the highest on along its last stretch, up to 1.
    double fraction(double db) const;

    const std::vector<ScaleMark>& marks() const { return marks_; }

private:
    explicit NeedleScale(std::vector<ScaleMark> marks) : marks_(std::move(marks)) {}
    std::vector<ScaleMark> marks_;
};

} // namespace sorvane
