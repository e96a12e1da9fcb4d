// A skin downloaded through the options dialog's own skin lists: the new skin is listed,
// selected with its "Default" entry and made current, whatever sub-skin was saved before.

#include "skins/skin_download_window.h"

#include "forum_server.h"
#include "platform/ini_file.h"
#include "skins/form2_fixture.h"

#include <algorithm>

namespace sorvane::testing {
namespace {

TEST_F(Form2Test, ADownloadedSkinIsListedAndSelectedWithItsDefault) {
    ForumServer server(skins() / "Brivex" / "Classic", program_.path() / "release",
                       program_.path() / "port");
    ASSERT_TRUE(server.running());
    Form2& form = loadForm("Brivex\\Red\\");
    ASSERT_EQ(std::string(form.Combo2.get_active_text()), "Red");
    writeini("Download", "Forum", server.host(), settingsFile());

    Gtk::Window meterWindow;
    SkinDownloadWindow downloads(meterWindow, *meter_, *skins_);
    downloads.navigationRequested(server.attachment("skin", "Neon.zip"));
    for (int waited = 0; waited < 300 && form.Combo1.get_active_text() != "Neon"; ++waited) {
        spinFor(0.1);
    }
    EXPECT_EQ(std::string(form.Combo1.get_active_text()), "Neon");
    EXPECT_EQ(std::string(form.Combo2.get_active_text()), "Default");
    EXPECT_FALSE(form.Combo2.get_visible());
    EXPECT_EQ(skins_->currentSkinFolder(), skins() / "Neon");
    EXPECT_TRUE(std::filesystem::exists(skins() / "Neon" / "user.ini"));
    EXPECT_NE(std::find(log_.begin(), log_.end(), "set changeskin skins\\Neon\\"), log_.end());
    EXPECT_EQ(ReadINI("Startup", "Skin", settingsFile()), "Neon\\");
    EXPECT_FALSE(downloads.get_visible());
}

} // namespace
} // namespace sorvane::testing
