#pragma once

#include <string>

namespace Gtk {
class Window;
}

namespace sorvane {

// Asks for one line of text in a small modal dialog with a prompt, a title and pre-filled
// text. Returns the text on OK (also Enter), and "" on Cancel, Escape or closing the dialog.
std::string InputBox(Gtk::Window* parent, const std::string& prompt, const std::string& title,
                     const std::string& text);

} // namespace sorvane
