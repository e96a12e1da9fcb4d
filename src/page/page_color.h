#pragma once

#include <optional>
#include <string_view>

namespace sorvane {

// A color as the page paints it: channels 0 to 255 (not rounded), alpha 0 to 1.
struct PageColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const PageColor&) const = default;
};

// A color input's text the way the page uses it: embedded between "rgba(" and ", alpha)". It
// is three numbers, or three percentages, separated by commas with any spacing; anything
// else leaves the layer that uses it out.
std::optional<PageColor> parseColorText(std::string_view text, double alpha);

// "#RGB", "#RRGGBB", "#RGBA" or "#RRGGBBAA", in either case.
std::optional<PageColor> parseHexColor(std::string_view text);

} // namespace sorvane
