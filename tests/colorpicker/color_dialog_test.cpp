// The color picker dialog: its boxes, its results and what it remembers, its captions and where
// it goes on the screen.

#include "picker_fixture.h"

#include "colorpicker/captions.h"
#include "colorpicker/dialog_layout.h"
#include "colorpicker/picker_error.h"

#include <gdk/gdkkeysyms.h>

#include <functional>

namespace sorvane::testing {
namespace {

// An OLE color keeps red in the low byte and blue in the high one, so pure red is 0x0000ff. The
// hex box shows that number without leading zeros, as "ff" and not "ff0000".
TEST_F(PickerTest, OpenedOnPureRed) {
    frmWheelColorDialog& dialog = open(rgb(255, 0, 0));
    EXPECT_EQ(dialog.txtHex.get_text(), "ff");
    // The six boxes are read in the order red, green, blue, hue, saturation, value. Pure red
    // therefore reads 255, 0, 0 and then hue 0 with saturation and value at their full 100.
    const std::vector<std::string> boxes{dialog.txtRed.get_text(),  dialog.txtGreen.get_text(),
                                         dialog.txtBlue.get_text(), dialog.txtHue.get_text(),
                                         dialog.txtSat.get_text(),  dialog.txtLum.get_text()};
    EXPECT_EQ(boxes, (std::vector<std::string>{"255", "0", "0", "0", "100", "100"}));
    EXPECT_EQ(dialog.lblLum.get_text(), "Value:");
    EXPECT_EQ(dialog.SelectedColor(), rgb(255, 0, 0));
    EXPECT_EQ(dialog.lblNew.get_text(), "new");
    EXPECT_TRUE(dialog.lblCurrent.get_visible());
    // The swatch: new above, current below; a click on either half picks its color.
    wheel().setColor(rgb(0, 0, 255));
    // The click handler needs a known swatch height to tell the halves apart. At 52 high the
    // middle is at 26, so y 10 falls in the new half and y 40 in the current one.
    dialog.picSelection.size_allocate(Gtk::Allocation(0, 0, 53, 52));
    dialog.picSelection_MouseUp(10, 10);
    EXPECT_EQ(wheel().color(), rgb(0, 0, 255)) << "the new half";
    dialog.picSelection_MouseUp(10, 40);
    EXPECT_EQ(wheel().color(), rgb(255, 0, 0)) << "the current half";
}

TEST_F(PickerTest, WithoutAnOpeningColorTheSwatchIsOne) {
    // -1 stands for no opening color. With nothing to compare against, the "current" label goes
    // and the remaining caption changes from "new" to "Color:".
    frmWheelColorDialog& dialog = open(-1);
    EXPECT_EQ(dialog.lblNew.get_text(), "Color:");
    EXPECT_FALSE(dialog.lblCurrent.get_visible());
    EXPECT_EQ(dialog.SelectedColor(), 0x808080) << "the wheel's own color";
}

// Typed hex takes effect either after a typing pause or at once on Enter. The two differ on bad
// input: the pause leaves the text alone because the user may still be typing, while Enter settles
// it with a warning and the old color, or with 0 where the text holds no hex digits.
TEST_F(PickerTest, HexBox) {
    struct Case {
        const char* text;
        bool enter; // else the typing pause
        OleColor color;
        bool warned;
        const char* boxAfter;
    };
    // The digits are one hex number with blue highest, so "0000ff" is red and "ff0000" is blue.
    // "FFFFFFFF" is no color and "123456789" has too many digits: Enter warns on both and writes
    // back rgb(1, 2, 3), which is 0x030201 and shows as "30201". "xyz" and "##" become 0 without a
    // warning. "80000005" is kept as a system color instead of being turned into plain RGB.
    const Case cases[] = {
        {"0000ff", false, rgb(255, 0, 0), false, "ff"},
        {"ff0000", false, rgb(0, 0, 255), false, "ff0000"},
        {"&H00ff00&", false, rgb(0, 255, 0), false, "ff00"},
        {"1FFFFFF", false, rgb(1, 2, 3), false, "1FFFFFF"}, // no color: left alone
        {"#ff", true, rgb(255, 0, 0), false, "ff"},
        {"FFFFFFFF", true, rgb(1, 2, 3), true, "30201"},
        {"123456789", true, rgb(1, 2, 3), true, "30201"},
        {"xyz", true, 0, false, "0"},
        {"##", true, 0, false, "0"},
        {"80000005", true, systemColor(SystemColor::Window), false, "80000005"},
    };
    for (const Case& c : cases) {
        // Each case gets a newly opened dialog, so the color to fall back on is rgb(1, 2, 3) every
        // time. wheel() follows the dialog opened last.
        frmWheelColorDialog& dialog = open(rgb(1, 2, 3));
        // The warnings are collected across dialogs, so they are emptied here for the count below
        // to cover this case alone.
        warnings.clear();
        dialog.txtHex.set_text(c.text);
        // Setting the text must do no more than start the pause timer; otherwise the half-typed
        // number would already move the wheel.
        EXPECT_EQ(wheel().color(), rgb(1, 2, 3)) << c.text << ": nothing before the pause";
        EXPECT_TRUE(dialog.tmrHexChange.enabled()) << c.text;
        if (c.enter) {
            dialog.txtHex.activate();
        } else {
            // Calling the timer's handler directly stands in for the pause running out, so the
            // test does not have to wait for it.
            dialog.tmrHexChange_Timer();
        }
        EXPECT_EQ(wheel().color(), c.color) << c.text;
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.text;
        EXPECT_EQ(dialog.txtHex.get_text(), c.boxAfter) << c.text;
        if (c.warned) {
            EXPECT_EQ(warnings.back(), "Sorvane: The Hex color is not valid.");
        }
    }
}

// Unlike the hex box, the numeric boxes act on every change of text, with neither a pause nor
// Enter. Leading digits count and the rest is dropped, an empty or wordy box counts as 0, and
// values outside the range go to its nearest end.
TEST_F(PickerTest, NumericBoxes) {
    struct Case {
        Gtk::Entry frmWheelColorDialog::*box;
        const char* text;
        OleColor color;
    };
    // Every case starts from rgb(10, 255, 0) and changes one part of it. "12abc" gives green 12,
    // "2.5" gives blue 2, "-7" gives blue 0 and "300" gives red 255. An empty saturation is 0,
    // which at full value is white. Value " 50" halves the color: 10 becomes 5, and 255 becomes
    // 127.5, rounded to 128.
    const Case cases[] = {
        {&frmWheelColorDialog::txtRed, "", rgb(0, 255, 0)},
        {&frmWheelColorDialog::txtRed, "300", rgb(255, 255, 0)},
        {&frmWheelColorDialog::txtGreen, "12abc", rgb(10, 12, 0)},
        {&frmWheelColorDialog::txtBlue, "2.5", rgb(10, 255, 2)},
        {&frmWheelColorDialog::txtBlue, "-7", rgb(10, 255, 0)},
        {&frmWheelColorDialog::txtHue, "400", rgb(255, 0, 0)}, // 360 is hue 0
        {&frmWheelColorDialog::txtSat, "", rgb(255, 255, 255)},
        {&frmWheelColorDialog::txtLum, "abc", rgb(0, 0, 0)},
        {&frmWheelColorDialog::txtLum, " 50", rgb(5, 128, 0)},
    };
    for (const Case& c : cases) {
        frmWheelColorDialog& dialog = open(rgb(10, 255, 0));
        (dialog.*c.box).set_text(c.text);
        EXPECT_EQ(wheel().color(), c.color) << c.text;
    }
    // The color alone cannot show whether hue is kept as 360 or 0, since both are red. This checks
    // that the model holds 0 and that the box is rewritten from "400" to match.
    frmWheelColorDialog& dialog = open(rgb(0, 255, 0));
    dialog.txtHue.set_text("400");
    EXPECT_EQ(wheel().H(), 0);
    EXPECT_EQ(dialog.txtHue.get_text(), "0");
}

// What typing over a box's selected number does: the selection goes, then each key's digit
// goes in at the caret. The box read as empty in between must not take a "0" that the
// digits would then land in front of.
TEST_F(PickerTest, DigitsTypedOverTheSelectedNumberReplaceIt) {
    // The getter is a member pointer, so that each case reads back just the one component its box
    // edits.
    struct Case {
        Gtk::Entry frmWheelColorDialog::*box;
        const char* typed;
        int (ColorWheelModel::*read)() const;
        int expected;
    };
    const Case cases[] = {
        {&frmWheelColorDialog::txtGreen, "5", &ColorWheelModel::G, 5},
        {&frmWheelColorDialog::txtRed, "7", &ColorWheelModel::r, 7},
        {&frmWheelColorDialog::txtRed, "50", &ColorWheelModel::r, 50},
        {&frmWheelColorDialog::txtBlue, "0", &ColorWheelModel::B, 0},
        {&frmWheelColorDialog::txtHue, "45", &ColorWheelModel::H, 45},
    };
    for (const Case& c : cases) {
        frmWheelColorDialog& dialog = open(rgb(255, 174, 30));
        Gtk::Entry& box = dialog.*c.box;
        // Deleting the selection is a text change of its own: the box's handler runs on empty text
        // before any digit arrives, which is the moment this test is about.
        box.select_region(0, -1);
        box.delete_selection();
        for (const char* key = c.typed; *key != '\0'; ++key) {
            // The caret is read again for each key because the handler may have rewritten the text
            // after the one before. If a "0" had been put into the emptied box, typing "5" at the
            // front would give "50".
            int at = box.get_position();
            box.insert_text(std::string(1, *key), 1, at);
            // insert_text moves `at` past the new digit but leaves the caret where it was. Without
            // this the second key of "50" would go in front of the first.
            box.set_position(at);
        }
        EXPECT_EQ(std::string(box.get_text()), c.typed);
        EXPECT_EQ((wheel().*c.read)(), c.expected) << c.typed;
    }
}

TEST_F(PickerTest, HostileTextNeverLeavesTheRange) {
    // These cover empty text, a lone sign, exponents, non-ASCII letters and digits, printf
    // conversions, a leading tab, hex prefixes and a number too large for 32 bits.
    const char* texts[] = {"",   "-",    "999", "1e9", "ÿþ€", "%s%n", "+3",
                           ".5", "&HFF", "\t9", "٣",   "0x1", "--1",  "99999999999"};
    // Both color systems are run, since the limits are asked of the wheel and the three components
    // mean different things in each.
    for (const int system : {kHsv, kHsl}) {
        PickerOptions options;
        options.ColorSystem = system;
        frmWheelColorDialog& dialog = open(rgb(200, 100, 50), options);
        for (Gtk::Entry* box : {&dialog.txtRed, &dialog.txtGreen, &dialog.txtBlue, &dialog.txtHue,
                                &dialog.txtSat, &dialog.txtLum, &dialog.txtHex}) {
            // The dialog is not reopened between texts, so each one also meets whatever state the
            // texts and boxes before it left behind.
            for (const char* text : texts) {
                box->set_text(text);
                box->activate();
                // The text change, Enter and the pause handler are all run for every box, so a
                // text reaches each way in, whichever of them the box uses.
                dialog.tmrHexChange_Timer();
                EXPECT_TRUE(isOleColor(wheel().color())) << text;
                EXPECT_LE(wheel().H(), wheel().HMax()) << text;
                EXPECT_LE(wheel().S(), wheel().SMax()) << text;
                EXPECT_LE(wheel().L(), wheel().LMax()) << text;
                EXPECT_GE(std::min({wheel().H(), wheel().S(), wheel().L()}), 0) << text;
            }
        }
    }
}

// The dialog object and its window refuse a bad color separately, each with its own error number
// and source. A refusal must leave the earlier color in place.
TEST_F(PickerTest, RefusedColors) {
    ColorDialog dialog = picker();
    dialog.setColor(rgb(1, 2, 3));
    // A color is either at most 0xFFFFFF or a system color with the top bit set. 0x01010000 has a
    // bit above the 24 of RGB, and 0xC0000000 has the top bit but is no system color.
    for (const OleColor color : {-1, 0x01010000, 0x7FFFFFFF, static_cast<OleColor>(0xC0000000)}) {
        try {
            dialog.setColor(color);
            ADD_FAILURE() << color;
        } catch (const PickerError& error) {
            EXPECT_EQ(error.number(), 380);
            EXPECT_EQ(error.source(), "ColorDialog");
        }
    }
    EXPECT_EQ(dialog.color(), rgb(1, 2, 3));
    EXPECT_THROW(dialog.SetCaption(23, "x"), PickerError);

    frmWheelColorDialog window(15);
    window.setSettingsFile(settings);
    try {
        window.setCurrentColor(0x02000000);
        ADD_FAILURE();
    } catch (const PickerError& error) {
        EXPECT_EQ(error.number(), 1234);
        EXPECT_EQ(error.source(), "ColorWheelDialog");
        EXPECT_EQ(error.description(), "Invalid OLE color.");
    }
    // An accepted color would have been recorded as LastColor, so the absence of the settings file
    // shows that the refusal came before anything was written.
    EXPECT_FALSE(std::filesystem::exists(settings)) << "nothing was applied";
}

// Show, answered by pressing a key or a button once the dialog is up.
TEST_F(PickerTest, ShowResults) {
    // `result` is what Show returns: true only if the dialog was confirmed with a color other than
    // the opening one. `canceled` is separate, because confirming the same color also returns
    // false.
    struct Case {
        const char* name;
        bool opening;
        std::function<void(frmWheelColorDialog&)> answer;
        bool result;
        bool canceled;
        OleColor color;
    };
    const auto ok = [](frmWheelColorDialog& d) { d.cmdOK.clicked(); };
    const auto pickGreen = [](frmWheelColorDialog& d) {
        d.ColorWheel1.model().setColor(rgb(0, 255, 0));
    };
    const auto escape = [](frmWheelColorDialog& d) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // gdk_event_free drops the event's reference to its window, so the event needs a reference
        // of its own; without it the dialog's window would lose one it still relies on.
        event->key.window = static_cast<GdkWindow*>(g_object_ref(d.get_window()->gobj()));
        event->key.keyval = GDK_KEY_Escape;
        gtk_widget_event(GTK_WIDGET(d.gobj()), event);
        gdk_event_free(event);
    };
    // Without an opening color, plain OK counts as a change and yields the wheel's own 0x808080.
    // The three ways of canceling pick green first, so that red in the result proves the pick was
    // thrown away.
    const Case cases[] = {
        {"OK unchanged", true, ok, false, false, rgb(255, 0, 0)},
        {"OK without a color", false, ok, true, false, 0x808080},
        {"OK changed", true,
         [&](frmWheelColorDialog& d) {
             pickGreen(d);
             ok(d);
         },
         true, false, rgb(0, 255, 0)},
        {"Cancel", true,
         [&](frmWheelColorDialog& d) {
             pickGreen(d);
             d.cmdCancel.clicked();
         },
         false, true, rgb(255, 0, 0)},
        {"Esc", true,
         [&](frmWheelColorDialog& d) {
             pickGreen(d);
             escape(d);
         },
         false, true, rgb(255, 0, 0)},
        {"close box", true,
         [&](frmWheelColorDialog& d) {
             pickGreen(d);
             d.close();
         },
         false, true, rgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        // The store and the previews are cleared for each case; otherwise a recent color confirmed
        // by an earlier case would show up in one that was canceled.
        std::filesystem::remove(settings);
        previews.clear();
        ColorDialog dialog = picker();
        if (c.opening) {
            dialog.setColor(rgb(255, 0, 0));
        }
        dialog.whileShown = c.answer;
        EXPECT_EQ(dialog.Show(), c.result) << c.name;
        EXPECT_EQ(dialog.Canceled(), c.canceled) << c.name;
        EXPECT_EQ(dialog.Changed(), c.result) << c.name;
        EXPECT_EQ(dialog.color(), c.color) << c.name;
        // This has to stop the test, since back() on an empty vector is undefined.
        ASSERT_FALSE(previews.empty()) << c.name;
        // All canceled cases open on red, which is why red and its stored form "255" can be
        // written out here. LastColor holds the opening color even after a cancel, while the
        // recent list stays empty.
        if (c.canceled) {
            // The preview ends on the opening color; nothing of the drag is remembered.
            EXPECT_EQ(previews.back(), rgb(255, 0, 0)) << c.name;
            EXPECT_EQ(stored("RecentColors", "1"), "") << c.name;
            EXPECT_EQ(stored("Initialize", "LastColor"), "255") << c.name;
        } else {
            EXPECT_EQ(previews.back(), c.color) << c.name;
            EXPECT_EQ(stored("RecentColors", "1"), std::to_string(c.color)) << c.name;
            EXPECT_EQ(stored("Initialize", "LastColor"), std::to_string(c.color)) << c.name;
        }
        // The selection parameter is stored however the dialog ends.
        EXPECT_EQ(stored("Initialize", "SelectionParameter"), "1") << c.name;
    }
}

TEST_F(PickerTest, RecentColorsComeFirstOnceEach) {
    // Opens on a color the test never confirms, picks the given one and presses OK. The options
    // are built in place because only the context varies.
    const auto confirm = [this](OleColor color, const std::string& context = "") {
        frmWheelColorDialog& dialog = open(rgb(9, 9, 9), [&] {
            PickerOptions options;
            options.Context = context;
            return options;
        }());
        wheel().setColor(color);
        dialog.cmdOK.clicked();
    };
    confirm(rgb(255, 0, 0));
    confirm(rgb(0, 255, 0));
    confirm(rgb(255, 0, 0));
    // Red was confirmed first and third. The second time moves it to the front instead of adding
    // it again: red (255), then green (65280), and no third key.
    EXPECT_EQ(stored("RecentColors", "1"), "255");
    EXPECT_EQ(stored("RecentColors", "2"), "65280");
    EXPECT_EQ(stored("RecentColors", "3"), "");

    // Nine stored colors and a new one give ten keys; the first nine show next time.
    for (int i = 1; i <= 9; ++i) {
        writeini("RecentColors", std::to_string(i), std::to_string(i * 1000), settings);
    }
    // The new color takes key 1 and the nine stored ones move down by one, so 9000 lands in key
    // 10. The dialog has nine boxes, so its last shows 8000 and 9000 stays in the store only.
    confirm(7);
    EXPECT_EQ(stored("RecentColors", "1"), "7");
    EXPECT_EQ(stored("RecentColors", "10"), "9000");
    frmWheelColorDialog& next = open(1);
    ASSERT_EQ(next.recentColors().size(), 9u);
    EXPECT_EQ(next.recentColors()[0], 7);
    EXPECT_EQ(next.recentColors()[8], 8000);

    // A context keeps a list of its own.
    confirm(rgb(0, 0, 255), "meter");
    // The context is appended to the section name for the recent list but to the key name for
    // LastColor.
    EXPECT_EQ(stored("RecentColors_meter", "1"), "16711680");
    EXPECT_EQ(stored("Initialize", "LastColor_meter"), "16711680");
    EXPECT_EQ(stored("RecentColors", "1"), "7");
}

TEST_F(PickerTest, RecentBoxesFromAHandEditedStore) {
    // 33554432 is 0x02000000, beyond the RGB range, and shows as the window color. Keys 2, 3 and 5
    // give no box, as "99999999999" does not fit a color. The boxes close up over them, so key 4
    // fills the second box.
    writeini("RecentColors", "1", "33554432", settings); // no color: the box's own
    writeini("RecentColors", "2", "abc", settings);      // no number: skipped
    writeini("RecentColors", "3", "-", settings);
    writeini("RecentColors", "4", "255", settings);
    writeini("RecentColors", "5", "99999999999", settings);
    frmWheelColorDialog& dialog = open(rgb(1, 1, 1));
    const auto& boxes = dialog.recentColors();
    EXPECT_EQ(boxes[0], systemColor(SystemColor::Window));
    EXPECT_EQ(boxes[1], rgb(255, 0, 0));
    EXPECT_FALSE(boxes[2].has_value());
    // A click takes a box's color; a right click on it and Forget empty the box and its key.
    dialog.picRecent_MouseUp(1, 1);
    EXPECT_EQ(wheel().color(), rgb(255, 0, 0));
    // The second argument is the mouse button, 1 for left and 3 for right; the first is the box,
    // counted from 0.
    dialog.picRecent_MouseUp(2, 1);
    EXPECT_EQ(wheel().color(), rgb(255, 0, 0)) << "an empty box holds nothing";
    dialog.picRecent_MouseUp(0, 3);
    EXPECT_TRUE(dialog.mnuForgetRecent.get_visible());
    dialog.mnuForgetRecent.activate();
    EXPECT_FALSE(dialog.recentColors()[0].has_value());
    // A forgotten color leaves "-" under its key rather than removing the key, and the next load
    // skips it.
    EXPECT_EQ(stored("RecentColors", "1"), "-");
    // On an empty box there is nothing to forget, so that menu entry is hidden.
    dialog.picRecent_MouseUp(5, 3);
    EXPECT_FALSE(dialog.mnuForgetRecent.get_visible());
    dialog.mnuClearAllRecent.activate();
    EXPECT_FALSE(dialog.recentColors()[1].has_value());
    // The second box was filled from key 4, and clearing must reach that key. Writing by box
    // position would mark key 2 and leave the color in the store.
    EXPECT_EQ(stored("RecentColors", "4"), "-");
    // Forgetting and clearing are written at once, so canceling the dialog does not bring the
    // colors back.
    dialog.cmdCancel.clicked();
    EXPECT_EQ(open(1).recentColors()[0], std::nullopt);
}

// The stored view is used only when the opening color equals the stored LastColor. Drawing mode
// and color system also need their controls visible, as the user could not otherwise change them
// back.
TEST_F(PickerTest, TheViewComesBackForTheSameColor) {
    PickerOptions everything;
    everything.DrawFixedControlVisible = true;
    everything.ColorSystemControlVisible = true;
    frmWheelColorDialog& first = open(rgb(10, 20, 30), everything);
    wheel().setSelectionParameter(kSaturation);
    wheel().setDrawFixed(false);
    wheel().setColorSystem(kHsl);
    first.cmdOK.clicked();
    EXPECT_EQ(stored("Initialize", "SelectionParameter"), "2");
    EXPECT_EQ(stored("Initialize", "DrawFixed"), "0");
    EXPECT_EQ(stored("Initialize", "ColorSystem"), "1");

    open(rgb(10, 20, 30), everything);
    EXPECT_EQ(wheel().SelectionParameter(), kSaturation);
    EXPECT_FALSE(wheel().DrawFixed());
    EXPECT_EQ(wheel().ColorSystem(), kHsl);
    // Without their controls only the selection parameter comes back.
    open(rgb(10, 20, 30));
    EXPECT_EQ(wheel().SelectionParameter(), kSaturation);
    EXPECT_TRUE(wheel().DrawFixed());
    EXPECT_EQ(wheel().ColorSystem(), kHsv);
    // Another color starts from the caller's settings.
    open(rgb(11, 20, 30), everything);
    // The store still held the view for rgb(10, 20, 30), so it was passed over. Opening then
    // records the new color as LastColor at once, without OK.
    EXPECT_EQ(wheel().SelectionParameter(), kLightness);
    EXPECT_EQ(stored("Initialize", "LastColor"), std::to_string(rgb(11, 20, 30)));

    // Stored values that are no numbers or out of range are ignored.
    for (const auto& [key, value] :
         {std::pair{"SelectionParameter", "7"}, {"ColorSystem", "2"}, {"DrawFixed", "zero"}}) {
        // LastColor already matches the color opened next, so only the check of each value can
        // keep these from being applied.
        writeini("Initialize", key, value, settings);
    }
    open(rgb(11, 20, 30), everything);
    EXPECT_EQ(wheel().SelectionParameter(), kLightness);
    EXPECT_EQ(wheel().ColorSystem(), kHsv);
    EXPECT_TRUE(wheel().DrawFixed());
    // The parameter is valid this time, but an unreadable LastColor matches no opening color, so
    // the view is still not restored.
    writeini("Initialize", "SelectionParameter", "2", settings);
    writeini("Initialize", "LastColor", "junk", settings);
    open(rgb(11, 20, 30), everything);
    EXPECT_EQ(wheel().SelectionParameter(), kLightness);
}

TEST_F(PickerTest, CaptionsAndAccessKeys) {
    frmWheelColorDialog& dialog = open(rgb(1, 2, 3));
    EXPECT_EQ(dialog.cmdOK.get_label(), "_OK");
    EXPECT_EQ(dialog.cmdCancel.get_label(), "_Cancel");
    // The labels share one set of access keys. Hue has H, so Hex moves on to its next letter, E.
    const std::vector<std::pair<Gtk::Label*, const char*>> keys{
        {&dialog.lblRed, "R"}, {&dialog.lblGreen, "G"}, {&dialog.lblBlue, "B"},
        {&dialog.lblLum, "V"}, {&dialog.lblHue, "H"},   {&dialog.lblSat, "S"},
        {&dialog.lblHex, "E"}};
    for (const auto& [label, key] : keys) {
        // GTK reports the mnemonic in lower case, so it is raised before it is compared with the
        // capital letter's key.
        EXPECT_EQ(gdk_keyval_to_upper(label->get_mnemonic_keyval()), gdk_keyval_from_name(key))
            << label->get_text();
    }
    EXPECT_EQ(wheel().GetCaption(7), "_Fixed");
    EXPECT_EQ(wheel().GetCaption(10), "_Mode:");

    CaptionTable captions;
    captions[0] = "Farbton";
    captions[2] = "Sätt.:";
    captions[14] = "Hexa";
    captions[15] = "Keine Farbe";
    captions[16] = "Gut";
    frmWheelColorDialog& german = open(rgb(1, 2, 3));
    german.SetCaptions(captions);
    // Labels end in exactly one colon: "Farbton" gains one and "Sätt.:" keeps its own. The wheel
    // gets the same captions with the colon taken off.
    EXPECT_EQ(german.lblHue.get_text(), "Farbton:");
    EXPECT_EQ(wheel().GetCaption(0), "Farbton");
    EXPECT_EQ(german.lblSat.get_text(), "Sätt.:");
    EXPECT_EQ(wheel().GetCaption(2), "Sätt.");
    EXPECT_EQ(german.lblHex.get_text(), "Hexa:");
    EXPECT_EQ(german.cmdOK.get_label(), "_Gut");
    german.txtHex.set_text("FFFFFFFF");
    german.txtHex.activate();
    // The warning is built from caption 15, with the program's name in front and a full stop added
    // behind.
    EXPECT_EQ(warnings.back(), "Sorvane: Keine Farbe.");

    // The rule by itself: the first free letter, else the first letter.
    EXPECT_EQ(accessKeyPositions({"OK", "Cancel", "Lum.:", "Hex:", "Hue:", "Oh", "42"}),
              (std::vector<std::size_t>{0, 0, 0, 0, 1, 0, std::string::npos}));
}

TEST_F(PickerTest, WheelHintShowsOnceUntilTheRadialWheelIsUsed) {
    frmWheelColorDialog& dialog = open(rgb(255, 0, 0));
    wheel().wheelStep(125, 125, true, false, false);
    EXPECT_TRUE(dialog.lblTT.get_visible());
    EXPECT_EQ(
        dialog.lblTT.get_text(),
        "Hold the Control key down to navigate Sat. with the mouse wheel, Shift to go slowly");
    // Running the hide handler by hand ends the display and starts the quiet period, during which
    // another plain wheel step shows nothing.
    dialog.tmrHideTT_Timer();
    EXPECT_FALSE(dialog.lblTT.get_visible());
    EXPECT_TRUE(dialog.tmrDoNotShowTT.enabled());
    wheel().wheelStep(125, 125, true, false, false);
    EXPECT_FALSE(dialog.lblTT.get_visible()) << "quiet for a minute";
    // The quiet period is ended first, so that the last check can only pass because the radial
    // step, the one with the final argument true, was made.
    dialog.tmrDoNotShowTT.setEnabled(false);
    wheel().wheelStep(125, 125, true, false, true);
    wheel().wheelStep(125, 125, true, false, false);
    EXPECT_FALSE(dialog.lblTT.get_visible()) << "the radial wheel was used";
}

TEST(PickerLayout, WheelHintGoesSmallWhenTheRoomBelowIsLow) {
    DialogLayoutInput input;
    input.wheel = {30, 30, 4470, 3750};
    input.listLeft = 3380;
    input.listWidth = 900;
    const DialogLayout normal = layoutPickerDialog(input);
    EXPECT_DOUBLE_EQ(normal.clientHeight, 6250);
    EXPECT_DOUBLE_EQ(normal.ok.x, 2540);
    std::vector<std::pair<double, bool>> asked;
    const auto lines = [&asked](double height) {
        return [&asked, height](double width, bool small) {
            asked.emplace_back(width, small);
            return small ? height * 0.8 : height;
        };
    };
    // Two lines fit under the hex box (568 twips free).
    HintPlacement hint = placeWheelHint(normal, lines(390));
    EXPECT_FALSE(hint.smallFont);
    EXPECT_DOUBLE_EQ(hint.box.width, 2540 - 300);
    EXPECT_DOUBLE_EQ(hint.box.x, 120);
    EXPECT_DOUBLE_EQ(hint.box.bottom(), 6250 - 120);
    // Three do not: the small font, wider, with a narrower margin.
    hint = placeWheelHint(normal, lines(600));
    // 600 does not fit into 568, but the small font's 480 does. The side margins shrink from 300
    // to 150 in total and the bottom one from 120 to 90.
    EXPECT_TRUE(hint.smallFont);
    EXPECT_DOUBLE_EQ(hint.box.width, 2540 - 150);
    EXPECT_DOUBLE_EQ(hint.box.height, 480);
    EXPECT_DOUBLE_EQ(hint.box.bottom(), 6250 - 90);
    EXPECT_EQ(asked.back(), (std::pair{2540.0 - 150, true}));
    // A desktop font taller than the layout allows for never puts the hint over the hex box.
    for (const double height : {390.0, 600.0, 760.0, 900.0}) {
        // At 760 and 900 even the small font needs 608 and 720, more than the 568 free, so here
        // the box has to be held below the hex box.
        EXPECT_GE(placeWheelHint(normal, lines(height)).box.y, normal.hexBox.bottom()) << height;
    }

    // Hiding the parameters switches to the compact layout: no hex box, and the swatch stands
    // between its two labels instead of being stacked with them.
    input.parametersVisible = false;
    const DialogLayout compact = layoutPickerDialog(input);
    EXPECT_TRUE(compact.compact);
    EXPECT_FALSE(compact.hexVisible);
    EXPECT_DOUBLE_EQ(compact.clientHeight, 3750 + 1750);
    EXPECT_DOUBLE_EQ(compact.swatch.width, 1700);
    EXPECT_LT(compact.currentLabel.right(), compact.swatch.x);
    EXPECT_GT(compact.newLabel.x, compact.swatch.right());
    // 870 twips under the swatch.
    EXPECT_FALSE(placeWheelHint(compact, lines(600)).smallFont);
    EXPECT_TRUE(placeWheelHint(compact, lines(760)).smallFont);
}

// The dialog goes 100 right of and below the active window, or 5 and 20 from the pointer when
// there is none.
TEST(PickerPlacement, StaysClearOfTheScreensBottomAndRight) {
    struct Case {
        std::optional<ScreenPoint> active;
        ScreenPoint pointer;
        int x;
        int y;
    };
    // For a 380 by 440 dialog on a 1920 by 1080 screen the furthest position is 1920 - 380 - 50 =
    // 1490 across and 1080 - 440 - 100 = 540 down. Negative positions are not pulled back, and a
    // window starting at x 1920 is already past the last column, so its dialog follows it to 2020.
    const Case cases[] = {
        {ScreenPoint{300, 200}, {0, 0}, 400, 300},
        {ScreenPoint{1700, 900}, {0, 0}, 1490, 540},
        {ScreenPoint{-300, -200}, {0, 0}, -200, -100},
        {ScreenPoint{1920, 500}, {0, 0}, 2020, 600}, // off the screen: left alone
        {std::nullopt, {5, 500}, 10, 520},
        {std::nullopt, {1900, 1070}, 1490, 540},
    };
    for (const Case& c : cases) {
        const ScreenPoint at = placePickerDialog(c.active, c.pointer, 380, 440, 1920, 1080);
        EXPECT_EQ(at.x, c.x) << c.pointer.x;
        EXPECT_EQ(at.y, c.y) << c.pointer.y;
    }
}

} // namespace
} // namespace sorvane::testing
