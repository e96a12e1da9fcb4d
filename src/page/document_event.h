#pragma once

#include <string>

namespace sorvane {

// A pointer, wheel or focus event of the page as its handlers see it.
struct DocumentEvent {
    std::string kind; // contextmenu, dblclick, dragstart, focusout, mousedown, mousemove,
                      // mouseout, mouseup, mousewheel
    std::string sourceId;
    double clientX = 0;
    double clientY = 0;
    bool ctrlKey = false;
    // Wheel events: negative away from the user.
    double deltaY = 0;
};

} // namespace sorvane
