/*
 * Converts between stored texts and recent color boxes; both ways close gaps, so the order
 * survives but positions may not.
 */
#include "colorpicker/recent_colors.h"

#include <algorithm>

namespace sorvane {

std::vector<OleColor> recentColorsFromStore(const std::vector<std::string>& stored,
                                            OleColor emptyBoxColor) {
    std::vector<OleColor> colors;
    for (const std::string& text : stored) {
        if (text == "-") {
            continue;
        }
        const std::optional<std::int32_t> value = parseInt32(text);
        if (!value) {
            continue;
        }
        // "-1" is a number but no color, so it still takes up a box.
        colors.push_back(isOleColor(*value) ? *value : emptyBoxColor);
    }
    return colors;
}

std::vector<OleColor> recentColorsToStore(OleColor chosen,
                                          const std::vector<std::optional<OleColor>>& boxes) {
    std::vector<OleColor> colors{chosen};
    for (const std::optional<OleColor>& box : boxes) {
        // The result can hold one color more than there are boxes.
        if (box && std::find(colors.begin(), colors.end(), *box) == colors.end()) {
            colors.push_back(*box);
        }
    }
    return colors;
}

} // namespace sorvane
