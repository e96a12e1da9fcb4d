#pragma once

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace sorvane {

// Lets the pointer pass through the see-through parts of a window: the window takes input
// only where the view below it shows something. The view is rendered off screen and its
// opaque pixels become the window's input shape; callers refresh it a few times a second,
// which is enough for what the eye can aim at.
void followViewInputShape(Gtk::Window& window, Gtk::Widget& view, int viewX, int viewY);

// Every pointer event goes to whatever lies below the window.
void passAllInput(Gtk::Window& window);

} // namespace sorvane
