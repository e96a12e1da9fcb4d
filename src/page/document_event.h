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
    // The pointer on the screen, in pixels. Unlike clientX and clientY it does not depend on
    // where the window manager has put the window yet, which lags behind a quick drag.
    double screenX = 0;
    double screenY = 0;
};

} // namespace sorvane
