// The skin lists, the skin choice and the file side of the skin buttons, through the dialog.

#include "form2_fixture.h"

#include <algorithm>
#include <string>
#include <utility>

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

// Gives the width the code asked for, not the one GTK allots, so it works while the window has
// never been shown.
int widthOf(const Gtk::Widget& widget) {
    int width = 0;
    int height = 0;
    widget.get_size_request(width, height);
    return width;
}

// A top-level skin without sub-skins: the root files of the built-in skin.
void addPlainTopLevelSkin(const fs::path& skins, const std::string& name) {
    fs::create_directory(skins / name);
    for (const auto& entry : fs::directory_iterator(skins / "Brivex")) {
        // Sub-skin folders are skipped, which is what makes the second list disappear for such a
        // skin. create_directory makes one level only, so the skins folder has to exist.
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), skins / name / entry.path().filename());
        }
    }
}

TEST_F(Form2Test, SavedSubSkinIsRestoredOnlyByTheFirstListing) {
    addPlainTopLevelSkin(skins(), "Another");
    Form2& form = loadForm("Brivex\\Red\\");
    EXPECT_EQ(form.Combo1.get_active_text(), "Brivex");
    EXPECT_EQ(form.Combo2.get_active_text(), "Red");
    EXPECT_EQ(skins_->currentSkinFolder(), skins() / "Brivex" / "Red");
    // With the second list visible the first is 114 wide; when it is hidden the first doubles to
    // 228.
    EXPECT_EQ(widthOf(form.Combo1), 114);
    EXPECT_TRUE(form.Combo2.get_visible());

    form.Combo1.set_active(0);
    EXPECT_EQ(form.Combo1.get_active_text(), "Another");
    EXPECT_EQ(skins_->currentSkinFolder(), skins() / "Another");
    EXPECT_EQ(widthOf(form.Combo1), 228);
    EXPECT_FALSE(form.Combo2.get_visible());

    // Red from the saved path has been used up by the first listing; coming back to Brivex lands
    // on its Default entry, which is the top-level folder itself.
    form.Combo1.set_active(1);
    EXPECT_EQ(form.Combo2.get_active_text(), "Default");
    EXPECT_EQ(skins_->currentSkinFolder(), skins() / "Brivex");
    EXPECT_EQ(widthOf(form.Combo1), 114);
    EXPECT_TRUE(form.Combo2.get_visible());
}

TEST_F(Form2Test, UnknownOrMissingSavedSkinSelectsTheFirstSkin) {
    addPlainTopLevelSkin(skins(), "Another");
    // One path names a skin that is not there, the other is empty; both end at row 0, Another.
    for (const char* saved : {"Gone\\Red\\", ""}) {
        Form2& form = loadForm(saved);
        EXPECT_EQ(form.Combo1.get_active_row_number(), 0) << saved;
        EXPECT_EQ(form.Combo2.get_active_text(), "Default") << saved;
        EXPECT_EQ(skins_->currentSkinFolder(), skins() / "Another") << saved;
    }
}

TEST_F(Form2Test, NoSkinFoldersLeaveBothListsEmpty) {
    // remove_all takes the folder too, so it is made again: the case is an existing folder without
    // skins.
    fs::remove_all(skins());
    fs::create_directory(skins());
    Form2& form = loadForm("Brivex\\");
    EXPECT_EQ(form.Combo1.get_active_row_number(), -1);
    EXPECT_EQ(form.Combo2.get_active_row_number(), -1);
    EXPECT_TRUE(skins_->currentSkinFolder().empty());
    // Nothing to store the skin settings in, and nothing breaks.
    ::testing::internal::CaptureStderr();
    form.Command3.clicked();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(settingsFile()));
}

TEST_F(Form2Test, ChoosingASkinPokesItsImagesThenItsSettings) {
    Form2& form = loadForm("Brivex\\");
    const Log log = run([&] { form.Combo2.set_active(1); }); // Classic
    // Ten lines are compared at the head and three at the tail. Stopping here on a shorter log
    // keeps the iterators below inside it.
    ASSERT_GE(log.size(), 13u);
    const Log head(log.begin(), log.begin() + 10);
    // Each value reaches the page as a set followed by a click on the same name. The sizes of
    // needle and gauge go first, so they are in place before changeskin.
    EXPECT_EQ(head, (Log{"set VUPNGnw 100", "click VUPNGnw", "set VUPNGnwheight 500",
                         "click VUPNGnwheight", "set VUPNGgw 928", "click VUPNGgw",
                         "set VUPNGgh 479", "click VUPNGgh",
                         "set changeskin skins\\Brivex\\Classic\\", "click changeskin"}));
    // setskin redraws, and so does the choice that ran it.
    EXPECT_EQ(Log(log.end() - 3, log.end()), (Log{"resize", "forcevudraw", "forcevudraw"}));
    // Colors are poked even where they did not change; the mask color also keys the window.
    EXPECT_NE(std::find(log.begin(), log.end(), "set maskcolor #FF0529"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "opacity 255"), log.end());
    // Colors are stored with red in the lowest byte: 2688511 is 0x2905FF, so red FF, green 05 and
    // blue 29, which the page is sent as #FF0529.
    EXPECT_EQ(model_->value(Setting::MaskColor), 2688511);
    EXPECT_EQ(model_->value(Setting::Vibrate), 32);
    EXPECT_EQ(model_->value(Setting::ShowMask), 0);
    EXPECT_EQ(model_->value(Setting::NeedleAverage), 1);
}

// Studio and Ember ask for smoothed images; the page hears it, and hears it end with the
// next skin that does not.
TEST_F(Form2Test, ASkinsSmoothingReachesThePage) {
    Form2& form = loadForm("Brivex\\");
    for (const auto& [skin, smooth] :
         {std::pair{"Studio", 1}, std::pair{"Brivex", 0}, std::pair{"Ember", 1}}) {
        const Log log = run([&] { form.Combo1.set_active_text(skin); });
        const std::string poke = "set smoothimages " + std::to_string(smooth);
        EXPECT_NE(std::find(log.begin(), log.end(), poke), log.end()) << skin;
        EXPECT_EQ(model_->value(Setting::Smooth), smooth) << skin;
    }
}

// A face the page leaves out lays the gauges out as a missing one does: with the size they had.
// A 20000 x 20000 face once left a vanished needle and a gauge beyond the window's edge, a
// 1 x 8192 one a window millions of pixels high.
TEST_F(Form2Test, AFaceThePageLeavesOutKeepsTheGaugeSizeItHad) {
    Form2& form = loadForm("Brivex\\");
    const fs::path face = skins() / "Brivex" / "Classic" / "Gauge.png";
    std::string huge = readText(face);
    // In a PNG the signature and the length and type of the first chunk take 16 bytes; width and
    // height follow as big-endian 32-bit numbers, and 0x4E20 is 20000. The explicit length of 8 is
    // needed because the text holds zero bytes. Only the header changes; the pixel data stays that
    // of the real face.
    huge.replace(16, 8, std::string("\0\0\x4e\x20\0\0\x4e\x20", 8)); // 20000 x 20000
    cairo_surface_t* tall = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 2000);
    ASSERT_EQ(cairo_surface_write_to_png(tall, (skins() / "tall.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(tall);
    for (const std::string& bytes : {huge, readText(skins() / "tall.png")}) {
        writeText(face, bytes);
        // A combo box reports a change only when the row differs. The second round starts on
        // Classic, so it has to leave for Default before choosing Classic can load the new face.
        form.Combo2.set_active(0);
        const Log log = run([&] { form.Combo2.set_active(1); }); // Classic
        EXPECT_NE(std::find(log.begin(), log.end(), "set VUPNGnw 100"), log.end());
        for (const std::string& line : log) {
            EXPECT_EQ(line.find("VUPNGg"), std::string::npos) << line;
        }
    }
}

TEST_F(Form2Test, ASkinWithoutUserSettingsGetsACopyOfItsSkinSettings) {
    fs::remove(skins() / "Brivex" / "Red" / "user.ini");
    std::string skinIni = readText(skins() / "Brivex" / "Red" / "skin.ini");
    skinIni.replace(skinIni.find("Vibrate=21"), 10, "Vibrate=77");
    writeText(skins() / "Brivex" / "Red" / "skin.ini", skinIni);

    loadForm("Brivex\\Red\\");
    EXPECT_EQ(readText(skins() / "Brivex" / "Red" / "user.ini"), skinIni);
    EXPECT_EQ(model_->value(Setting::Vibrate), 77);
}

TEST_F(Form2Test, RestoreSkinThenCancelReturnsToTheUserSettings) {
    std::string skinIni = readText(skins() / "Brivex" / "skin.ini");
    // 99 in skin.ini against 21 in user.ini tells which of the two files was last read.
    skinIni.replace(skinIni.find("Vibrate=21"), 10, "Vibrate=99");
    writeText(skins() / "Brivex" / "skin.ini", skinIni);
    const std::string userIni = readText(skins() / "Brivex" / "user.ini");
    Form2& form = loadForm("Brivex\\");
    // These edits live in the model alone. Restore overwrites ShowWave from skin.ini, and Cancel
    // ends with the WaveColor of user.ini, not with the 255 set here.
    model_->set(Setting::WaveColor, 0x000000FF);
    model_->set(Setting::ShowWave, 0);

    const Log restore = run([&] { form.Command5.clicked(); });
    EXPECT_EQ(model_->value(Setting::Vibrate), 99);
    EXPECT_EQ(model_->value(Setting::ShowWave), 1);
    EXPECT_NE(std::find(restore.begin(), restore.end(), "set vibratepixels 99"), restore.end());
    EXPECT_EQ(Log(restore.end() - 2, restore.end()), (Log{"resize", "forcevudraw"}));

    form.show();
    const Log cancel = run([&] { form.Command10.clicked(); });
    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(model_->value(Setting::Vibrate), 21);
    EXPECT_EQ(model_->value(Setting::WaveColor), 16101021);
    EXPECT_EQ(Log(cancel.end() - 2, cancel.end()), (Log{"resize", "forcevudraw"}));
    // Restoring alone stores nothing.
    EXPECT_EQ(readText(skins() / "Brivex" / "user.ini"), userIni);
}

TEST_F(Form2Test, NewSkinNamedLikeTheSelectionOrCancelledChangesNothing) {
    Form2& form = loadForm("Brivex\\Red\\");
    std::vector<std::string> asked;
    // The first answer is the offered text unchanged, the second has its blank in front, and the
    // empty one is what InputBox gives on cancel. Blanks around a name do not count, so the first
    // two both mean the selected skin.
    for (const char* answer : {"Red ", " Red", ""}) {
        form.inputBox = [&](const std::string& prompt, const std::string& title,
                            const std::string& text) {
            asked.push_back(prompt + "|" + title + "|" + text);
            return std::string(answer);
        };
        const Log log = run([&] { form.Command1.clicked(); });
        EXPECT_TRUE(log.empty()) << '"' << answer << '"';
    }
    EXPECT_EQ(asked.front(), "Enter New Skin Name|Duplicate User Settings to New Skin?|Red ");
    std::vector<std::string> subs;
    for (const auto& entry : fs::directory_iterator(skins() / "Brivex")) {
        if (entry.is_directory()) {
            subs.push_back(entry.path().filename().string());
        }
    }
    std::sort(subs.begin(), subs.end());
    EXPECT_EQ(subs, (std::vector<std::string>{"Classic", "Red", "Shades", "Spark"}));
    EXPECT_EQ(skins_->currentSkinFolder(), skins() / "Brivex" / "Red");
}

TEST_F(Form2Test, NewSkinFromASubSkinLandsBesideItWithTheDialogsSettings) {
    Form2& form = loadForm("Brivex\\Red\\");
    // Set in the model and never saved, so 66 in the new files can only come from the dialog's
    // state and not from Red's user.ini.
    model_->set(Setting::Vibrate, 66);
    form.inputBox = [](const std::string&, const std::string&, const std::string&) {
        return std::string("Mine");
    };
    form.Command1.clicked();

    const fs::path mine = skins() / "Brivex" / "Mine";
    EXPECT_FALSE(fs::exists(skins() / "Brivex" / "Red" / "Mine"));
    EXPECT_EQ(readText(mine / "Gauge.png"), readText(skins() / "Brivex" / "Red" / "Gauge.png"));
    for (const char* file : {"skin.ini", "user.ini"}) {
        EXPECT_NE(readText(mine / file).find("Vibrate=66"), std::string::npos) << file;
    }
    // The source skin's own settings are untouched, and the new skin is current.
    EXPECT_NE(readText(skins() / "Brivex" / "Red" / "user.ini").find("Vibrate=21"),
              std::string::npos);
    EXPECT_EQ(form.Combo1.get_active_text(), "Brivex");
    EXPECT_EQ(form.Combo2.get_active_text(), "Mine");
    EXPECT_EQ(skins_->currentSkinFolder(), mine);
    EXPECT_EQ(model_->value(Setting::Vibrate), 66);
}

TEST_F(Form2Test, NewSkinFromTheDefaultEntryIsASubSkinOfItAndBecomesCurrent) {
    // The settings file names another top-level skin than the one the new skin is made in.
    addPlainTopLevelSkin(skins(), "Another");
    Form2& form = loadForm("Another\\");
    // Leaves Another, the saved skin, for Brivex in row 1. After the new skin is made the lists
    // must select it and not fall back to the saved path.
    form.Combo1.set_active(1);
    form.inputBox = [](const std::string&, const std::string&, const std::string& text) {
        EXPECT_EQ(text, "Default ");
        return std::string("Aqua");
    };
    form.Command1.clicked();
    EXPECT_TRUE(fs::exists(skins() / "Brivex" / "Aqua" / "Needle.png"));
    EXPECT_EQ(form.Combo1.get_active_text(), "Brivex");
    EXPECT_EQ(form.Combo2.get_active_text(), "Aqua");
    // Row 0 is Default; Aqua comes next as it sorts ahead of Classic.
    EXPECT_EQ(form.Combo2.get_active_row_number(), 1);
    EXPECT_EQ(skins_->currentSkinFolder(), skins() / "Brivex" / "Aqua");
}

TEST(ShownSkinName, UnicodeStaysAndOtherBytesAreReadInTheWesternCodePage) {
    const std::pair<std::string, std::string> cases[] = {
        {"Brivex", "Brivex"},
        {"Gr\xC3\xBCn", "Grün"},
        {"Gr\xFCn", "Grün"},
        {"\x80uro \x93Quote\x94", "€uro “Quote”"},
        {"Gr\xC3\xBCn \xFC", "Grün ü"},
        {"cut \xC3", "cut Ã"},
        {"gap \x81", "gap \uFFFD"},
        {"", ""},
    };
    // Valid UTF-8 sequences are kept and each other byte is converted by itself, so one name can
    // mix both, as the fifth case does. A lead byte cut off at the end, C3, turns into Ã, and 81,
    // which the code page leaves unassigned, becomes the replacement character.
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(shownSkinName(name), shown) << name;
    }
}

// Folders named in Latin-1 are listed as text and still worn from their own bytes.
TEST_F(Form2Test, FolderNamesThatAreNotUnicodeAreShownConvertedAndStillChosen) {
    const std::string top = "Gr\xFCn";
    const std::string sub = "Sch\xF6n";
    addPlainTopLevelSkin(skins(), top);
    fs::copy(skins() / "Brivex" / "Red", skins() / top / sub);
    ::testing::internal::CaptureStderr();
    Form2& form = loadForm(top + "\\" + sub + "\\");
    // GTK complains on stderr when it is given text that is not UTF-8. The form has to be shown
    // and run for a moment, with the capture still open, for such complaints to be caught.
    form.show();
    spinFor(0.3);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(form.Combo1.get_active_text(), "Grün");
    EXPECT_EQ(form.Combo2.get_active_text(), "Schön");
    // The lists show converted text, but the folder path keeps the original bytes; a path built
    // from the shown name would not exist on disk.
    EXPECT_EQ(skins_->currentSkinFolder(), skins() / top / sub);

    form.Combo2.set_active(0);
    EXPECT_EQ(skins_->currentSkinFolder(), skins() / top);
    const Log log = run([&] { form.Combo2.set_active(1); });
    EXPECT_NE(std::find(log.begin(), log.end(), "set changeskin skins\\" + top + "\\" + sub + "\\"),
              log.end());

    // The new-skin prompt offers the shown name; kept as offered, it names the selection.
    std::string offered;
    form.inputBox = [&](const std::string&, const std::string&, const std::string& text) {
        offered = text;
        return text;
    };
    form.Command1.clicked();
    EXPECT_EQ(offered, "Schön ");
    // The answer is compared with the shown name. Compared with the raw bytes it would count as
    // new and make a second folder, spelled in UTF-8.
    EXPECT_FALSE(fs::exists(skins() / top / "Schön"));
    form.hide();
}

} // namespace
} // namespace sorvane::testing
