#pragma once

#include "colorpicker/ole_color.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// The recent color boxes' contents from the stored values of keys "1", "2", ... (one per box):
// missing entries ("-") and entries that are no number are skipped, the others fill the boxes
// from the top. A number no box can show leaves the box as it was, holding its own (empty)
// color, which then counts as its color.
std::vector<OleColor> recentColorsFromStore(const std::vector<std::string>& stored,
                                            OleColor emptyBoxColor);

// What OK stores as keys "1", "2", ...: the chosen color first, then the boxes' colors from the
// top, each color once; empty boxes are left out.
std::vector<OleColor> recentColorsToStore(OleColor chosen,
                                          const std::vector<std::optional<OleColor>>& boxes);

} // namespace sorvane
