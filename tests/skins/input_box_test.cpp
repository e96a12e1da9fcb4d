// The input box shows its whole title: the window manager's bar holds the title beside the
// window's icon and buttons, and a box only as wide as its entry cut the question short.

#include "form2_fixture.h"

#include "skins/input_box.h"

#include <gtkmm/dialog.h>
#include <pangomm/attrlist.h>

namespace sorvane::testing {
namespace {

using InputBoxTest = Form2Test;

TEST_F(InputBoxTest, IsWideEnoughForItsTitleAndTheTitleBarsButtons) {
    const std::string title = "Duplicate User Settings to New Skin?";
    int width = 0;
    int needed = 0;
    Glib::signal_timeout().connect_once(
        [&] {
            for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
                if (window->get_title() != title) {
                    continue;
                }
                width = window->get_width();
                auto layout = window->create_pango_layout(title);
                Pango::AttrList bold;
                auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
                bold.insert(weight);
                layout->set_attributes(bold);
                int textWidth = 0;
                int textHeight = 0;
                layout->get_pixel_size(textWidth, textHeight);
                // An icon and three buttons, each at least as wide as a line of the title.
                needed = textWidth + 4 * textHeight;
                static_cast<Gtk::Dialog*>(window)->response(Gtk::RESPONSE_CANCEL);
            }
        },
        300);
    EXPECT_EQ(InputBox(nullptr, "Name:", title, "Brivex 2"), "");
    ASSERT_GT(width, 0) << "the box never showed";
    EXPECT_GE(width, needed);
}

} // namespace
} // namespace sorvane::testing
