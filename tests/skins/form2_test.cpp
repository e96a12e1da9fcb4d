// The options dialog's change handling, buttons and keyboard, on a fake page and meter window.

#include "form2_fixture.h"

#include "platform/ini_file.h"
#include "platform/screen_metrics.h"
#include "skins/option_files.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

// After loading the built-in root skin: mask color 16711680 (blue), overlay off, interlace on,
// every layer on but "Avg.", needle 137 x 120 percent. Each row changes one option, checks what
// reached the page or the meter window, then saves with OK and checks the stored key.
TEST_F(Form2Test, EachOptionReachesItsPageInputAndItsStoredKey) {
    using enum Setting;
    // One row of the table. After loading, setup is applied, then setting is set to value and the
    // log must equal expected exactly, in content and order; an empty expected says the change
    // reaches neither page nor window.
    struct Case {
        const char* name;
        Setting setting;
        int value;
        Log expected;
        // The stored key as "file [Section] Key=value"; empty for an option not stored.
        std::string stored;
        // Applied before the recording starts, so its calls are not part of expected. "Cycle off",
        // for example, first needs cycling on and an opacity of 90 to show that both end at 255.
        std::vector<std::pair<Setting, int>> setup = {};
    };
    // Colors hold red in the lowest byte and blue in the highest: 0x00FF0000 is 16711680 in the
    // file and "0, 0,255" on the page.
    const int blue = 0x00FF0000;
    // The mask color reaches maskcolorrgb with its red moved off the ends: blue's 0 is sent as 1
    // and white's 255 as 254, while the other colors go out as they are. The two needle sizes are
    // sent as a pair even when one changed, and a bars width of 5 is refused, so the shipped 29 is
    // what gets stored.
    const std::vector<Case> cases{
        {"Show flash off", ShowFlash, 0, {"set showflash 0"}, "user [Gauge] Flash=0"},
        {"Needle average on", NeedleAverage, 1, {"set showneedleaverage 1"}, "user [Needle] Avg=1"},
        {"Bars inside off",
         ShowBarsInside,
         0,
         {"set showbarsinner 0"},
         "user [Bars] VisibleInside=0"},
        {"Bars fill off", ShowBarsFill, 0, {"set showbarsfill 0"}, "user [Bars] VisibleFill=0"},
        {"Bars outside off",
         ShowBarsOutside,
         0,
         {"set showbarsouter 0"},
         "user [Bars] VisibleOutside=0"},
        {"Wave off", ShowWave, 0, {"set showpeakwave 0"}, "user [Wave] Visible=0"},
        {"Peak drop off", ShowPeakDrop, 0, {"set showpeakdrop 0"}, "user [Bars] VisiblePeakDrop=0"},
        {"Gauge off", ShowGauge, 0, {"set showguage 0"}, "user [Gauge] Visible=0"},
        {"Needle off", ShowNeedle, 0, {"set showneedle 0"}, "user [Needle] Visible=0"},
        {"Clock off", ShowClock, 0, {"set showdate 0", "click showdate"}, "user [Clock] Visible=0"},
        {"Animate silence off",
         AnimateSilence,
         0,
         {"set showscreensaver 0", "click showscreensaver"},
         "vu [Startup] AnimateSilence=0"},
        {"Overlay on",
         MaskOverlay,
         1,
         {"set showinterlacedsmooth 1", "set maskcolorrgb 1, 0,255", "set showinterlaced 1"},
         "user [Mask] Overlay=1"},
        {"Interlace off",
         MaskInterlace,
         0,
         {"set maskcolorrgb 1, 0,255", "set showinterlaced 0"},
         "user [Mask] Interlace=0"},
        {"Mask image off", ShowMask, 0, {"set showmask 0"}, "user [Mask] Image=0"},
        {"Mask image on",
         ShowMask,
         1,
         {"set maskcolor #0000FF", "background #0000FF", "set maskcolorrgb 1, 0,255", "opacity 255",
          "set showmask 1"},
         "user [Mask] Image=1",
         {{ShowMask, 0}}},
        {"Always on top off", OnTop, 0, {"ontop"}, "vu [Startup] OnTop=0"},
        {"Screen saver on", ScreenSaver, 1, {"guard 1"}, "vu [Startup] ScreenSaver=1"},
        {"Play controls off", PlayControls, 0, {}, "vu [Startup] PlayPause=0"},
        {"Screen saver without peak",
         ScreenSaverWithPeak,
         0,
         {},
         "vu [Startup] ScreenSaverwPeak=0"},
        {"Cycle without peak", CycleWithPeak, 0, {}, "vu [Startup] OpacityCyclewPeak=0"},
        {"Screen saver level 80", ScreenSaverLevel, 80, {}, "vu [Startup] ScreenSaverSlider=80"},
        {"Show flash unchanged", ShowFlash, 1, {}, "user [Gauge] Flash=1"},
        {"Vibrate 60", Vibrate, 60, {"set vibratepixels 60"}, "user [Gauge] Vibrate=60"},
        {"Needle width 50",
         NeedleWidth,
         50,
         {"set showneedlewidth 50", "set showneedleheight 120"},
         "user [Needle] Width=50"},
        {"Needle height 130",
         NeedleHeight,
         130,
         {"set showneedlewidth 137", "set showneedleheight 130"},
         "user [Needle] Height=130"},
        {"Size 3500", Size, 3500, {"width 3500"}, ""},
        {"Size outside its range", Size, 2500, {}, ""},
        {"Wave width 30", WaveWidth, 30, {"set peakwavewidth 30"}, "user [Wave] Width=30"},
        {"Bars width 40", BarsWidth, 40, {"set barswidth 40"}, "user [Bars] Width=40"},
        {"Bars width outside its range", BarsWidth, 5, {}, "user [Bars] Width=29"},
        {"Opacity 100", Opacity, 100, {"opacity 100"}, "vu [Startup] Opacity=100"},
        {"Cycle off",
         CycleOpacity,
         0,
         {"opacity 255"},
         "vu [Startup] Opacity=255",
         {{CycleOpacity, 1}, {Opacity, 90}}},
        {"Cycle on stores full opacity",
         CycleOpacity,
         1,
         {},
         "vu [Startup] Opacity=255",
         {{Opacity, 90}}},
        {"Mask color white",
         MaskColor,
         0x00FFFFFF,
         {"set maskcolor #FFFFFF", "background #FFFFFF", "set maskcolorrgb 254, 255,255",
          "opacity 255"},
         "user [Mask] Color=16777215"},
        {"Mask color unchanged is applied again",
         MaskColor,
         0x00FF0000,
         {"set maskcolor #0000FF", "background #0000FF", "set maskcolorrgb 1, 0,255",
          "opacity 255"},
         "user [Mask] Color=16711680"},
        {"Flash color blue",
         FlashColor,
         blue,
         {"set flashcolor 0, 0,255"},
         "user [Gauge] FlashColor=16711680"},
        {"Wave color blue",
         WaveColor,
         blue,
         {"set peakwavecolor 0, 0,255"},
         "user [Wave] Color=16711680"},
        {"Clock color blue",
         ClockColor,
         blue,
         {"set datecolor 0, 0,255"},
         "user [Clock] Color=16711680"},
        {"Bottom bar color blue",
         BarsBottomColor,
         blue,
         {"set barscolor3 0, 0,255"},
         "user [Bars] ColorPeakBottom=16711680"},
        {"Middle bar color blue",
         BarsMiddleColor,
         blue,
         {"set barscolor2 0, 0,255"},
         "user [Bars] ColorPeakMiddle=16711680"},
        {"Top bar color blue",
         BarsTopColor,
         blue,
         {"set barscolor1 0, 0,255"},
         "user [Bars] ColorPeakTop=16711680"},
        {"Peak drop color blue",
         PeakDropColor,
         blue,
         {"set peakdropcolor 0, 0,255"},
         "user [Bars] ColorPeak=16711680"},
        {"Screen saver peak color blue",
         ScreenSaverPeakColor,
         blue,
         {},
         "vu [Startup] ScreenSaverwPeakColor=16711680"},
        {"Center fill color blue",
         BarsFillColor,
         blue,
         {"set showbarsfillcolor 0, 0,255"},
         "user [Bars] ColorCenterFill=16711680"},
    };
    // This is the copy in the test's temporary program folder; the built-in skins are only read.
    const auto userIni = skins() / "Brivex" / "user.ini";
    for (const Case& c : cases) {
        // Each case starts from the shipped settings: the one before saved its own.
        fs::copy_file(builtinSkins() / "Brivex" / "user.ini", userIni,
                      fs::copy_options::overwrite_existing);
        // This has to follow the copy: loading fills a new model from user.ini, so the other order
        // would start the case with the values saved by the one before.
        loadForm("Brivex\\");
        model_->setAll(c.setup);
        // run empties the log before the action, which drops whatever the setup logged.
        EXPECT_EQ(run([&] { model_->set(c.setting, c.value); }), c.expected) << c.name;
        form_->show();
        // Command3 is the OK button, which writes both vu.ini and the skin's user.ini.
        form_->Command3.clicked();
        // Size has no stored key, so its rows end with the check of the log.
        if (c.stored.empty()) {
            continue;
        }
        // The text is cut at its three marks. In "user [Gauge] Flash=0" they stand at 5, 11 and
        // 18, so the section is 5 characters from 6, "Gauge", the key 5 characters from 13,
        // "Flash", and the value what follows 18, "0".
        const std::size_t open = c.stored.find('[');
        const std::size_t close = c.stored.find(']');
        const std::size_t equals = c.stored.find('=');
        // Rows starting with "vu" are looked up in vu.ini, the others in the skin's user.ini.
        const auto file = c.stored.starts_with("vu") ? settingsFile() : userIni;
        EXPECT_EQ(ReadINI(c.stored.substr(open + 1, close - open - 1),
                          c.stored.substr(close + 2, equals - close - 2), file),
                  c.stored.substr(equals + 1))
            << c.name;
    }
}

// Every control of an option changes that option, and shows it when it changes elsewhere.
TEST_F(Form2Test, EachControlEditsAndShowsItsOption) {
    Form2& form = loadForm("Brivex\\");
    // The options that changed, in the order the model told of them. The first is the one the
    // control edits; others may follow when one option pulls another along, as the cycle bounds
    // do.
    std::vector<Setting> heard;
    // Connected after the load, so the changes made by loading are not heard.
    model_->signal_changed().connect([&heard](Setting setting) { heard.push_back(setting); });
    for (Gtk::CheckButton* box :
         {&form.Check1,  &form.Check2,  &form.Check3,  &form.Check4,  &form.Check5,
          &form.Check6,  &form.Check7,  &form.Check8,  &form.Check9,  &form.Check10,
          &form.Check11, &form.Check12, &form.Check13, &form.Check14, &form.Check15,
          &form.Check16, &form.Check17, &form.Check18, &form.Check19, &form.Check20}) {
        heard.clear();
        // The opposite of the present state, as a check button set to the state it already has
        // signals nothing.
        const bool on = !box->get_active();
        box->set_active(on);
        // An assertion that ends the test, since front() on an empty vector is undefined.
        ASSERT_FALSE(heard.empty()) << box->get_label();
        const Setting setting = heard.front();
        EXPECT_EQ(model_->value(setting), on ? 1 : 0) << box->get_label();
        // The other direction: the model is set back behind the control's back, and the box must
        // follow.
        model_->set(setting, on ? 0 : 1);
        EXPECT_EQ(box->get_active(), !on) << box->get_label();
    }
    std::vector<Slider*> sliders{&form.Slider1};
    for (Slider& slider : form.Slider2) {
        sliders.push_back(&slider);
    }
    for (Slider* slider : sliders) {
        heard.clear();
        // The maximum, or one less if the slider already stands there, so that the value is sure
        // to change.
        const int value = slider->value() == slider->max() ? slider->max() - 1 : slider->max();
        slider->setValue(value);
        ASSERT_FALSE(heard.empty());
        const Setting setting = heard.front();
        EXPECT_EQ(model_->value(setting), value) << optionKey(setting).key;
        // The upper cycle bound cannot go below the lower one, so its slider reaches the minimum
        // only because the lower bound's slider had its turn earlier and was left at its own
        // minimum. Keep that order when adding sliders.
        model_->set(setting, slider->min());
        EXPECT_EQ(slider->value(), slider->min()) << optionKey(setting).key;
    }
    // A color box opens the picker on its option's color; cancelled, the color is applied as
    // it was.
    for (ColorSwatch& box : form.Picture1) {
        heard.clear();
        // No option holds a negative color here, so if the picker never opens the comparison below
        // fails.
        long opened = -1;
        // Takes the place of the fixture's stub to note the color the picker opens on; returning
        // false still means cancelled.
        form.showColorDialog = [&opened](ColorDialog& picker) {
            opened = picker.color();
            return false;
        };
        box.signal_clicked().emit();
        // Exactly one change is expected although the color stays the same: a color is announced
        // again even when it is set to its present value.
        ASSERT_EQ(heard.size(), 1u);
        const Setting setting = heard.front();
        EXPECT_EQ(opened, model_->value(setting)) << optionKey(setting).key;
        EXPECT_EQ(box.color(), model_->value(setting)) << optionKey(setting).key;
        model_->set(setting, 0x00123456);
        EXPECT_EQ(box.color(), 0x00123456) << optionKey(setting).key;
    }
}

// The fake window and page log what is done to them, but not plain questions such as
// programFolder(), so an empty log says that the click changed nothing there.
TEST_F(Form2Test, DlTouchesNeitherPageNorWindow) {
    Form2& form = loadForm("Brivex\\");
    EXPECT_EQ(run([&] { form.Command6.clicked(); }), Log{});
}

// Each group pairs a check box with the controls that appear and vanish with it.
TEST_F(Form2Test, ControlsShowOnlyWithTheBoxTheyBelongTo) {
    Form2& form = loadForm("Brivex\\");
    const std::vector<std::pair<Gtk::CheckButton*, std::vector<Gtk::Widget*>>> groups{
        {&form.Check12, {&form.Check8, &form.Picture1[1], &form.Label5, &form.Slider2[0]}},
        {&form.Check5,
         {&form.Check19, &form.Label6[0], &form.Label6[1], &form.Slider2[4], &form.Slider2[5]}},
        {&form.Check4, {&form.Picture1[7]}},
        {&form.Check13, {&form.Check18}},
        {&form.Check11, {&form.Slider2[1], &form.Slider2[2], &form.Label1, &form.Check1}},
    };
    for (const auto& [box, widgets] : groups) {
        // Both values are taken before the loop starts, so a box that is on goes off and then on
        // again. Each box is thus left as it was found for the next group.
        for (const bool on : {!box->get_active(), box->get_active()}) {
            box->set_active(on);
            for (Gtk::Widget* widget : widgets) {
                // get_visible() reads the widget's own flag and ignores its parents, so the dialog
                // need not be on screen.
                EXPECT_EQ(widget->get_visible(), on) << box->get_label();
            }
        }
    }
}

// The model keeps cycleLow <= cycleHigh. Moving the lower bound past the upper one takes the upper
// one along, while moving the upper bound below the lower one only brings it back to the lower.
TEST_F(Form2Test, CycleBoundsDragEachOther) {
    Form2& form = loadForm("Brivex\\");
    // Reads the model anew at each call, so every check sees the state after the latest change.
    const auto bounds = [this] {
        return std::pair(model_->options().cycleLow, model_->options().cycleHigh);
    };
    model_->set(Setting::CycleLow, 200);
    EXPECT_EQ(bounds(), std::pair(200, 255));
    model_->set(Setting::CycleHigh, 100); // below the lower bound: snaps back
    EXPECT_EQ(bounds(), std::pair(200, 200));
    model_->set(Setting::CycleLow, 230); // above the upper bound: drags it along
    EXPECT_EQ(bounds(), std::pair(230, 230));
    model_->set(Setting::CycleLow, 40);
    EXPECT_EQ(bounds(), std::pair(40, 230));
    form.Slider2[2].setValue(30); // the same from the dialog
    EXPECT_EQ(bounds(), std::pair(40, 40));
    // The slider was moved to 30 but the model settled on 40; the slider has to be put right too,
    // or it would show a value that is not in force.
    EXPECT_EQ(form.Slider2[2].value(), 40);
}

TEST_F(Form2Test, WaveOnlyThenAllRestoresTheNineLayers) {
    Form2& form = loadForm("Brivex\\");
    using enum Setting;
    // The eight layers besides the wave, which is checked on its own as it stays on in both cases.
    const std::vector<Setting> layers{ShowGauge,    ShowNeedle, ShowBarsInside, ShowBarsOutside,
                                      ShowPeakDrop, ShowClock,  ShowBarsFill,   ShowMask};
    // Off beforehand, so that the wave-only button has to turn it on itself.
    model_->set(ShowWave, 0);
    form.Command7.clicked();
    EXPECT_EQ(model_->value(ShowWave), 1);
    for (const Setting layer : layers) {
        EXPECT_EQ(model_->value(layer), 0) << optionKey(layer).key;
    }
    // The log is kept for the check of the order at the end; the checks in between look only at
    // the final state.
    const Log all = run([&] { form.Command8.clicked(); });
    EXPECT_EQ(model_->value(ShowWave), 1);
    for (const Setting layer : layers) {
        EXPECT_EQ(model_->value(layer), 1) << optionKey(layer).key;
    }
    // The same eight layers by the names of their page inputs, to show that the page followed the
    // model.
    for (const char* input : {"showguage", "showneedle", "showbarsinner", "showbarsouter",
                              "showpeakdrop", "showdate", "showbarsfill", "showmask"}) {
        EXPECT_EQ(meter_->page_.value(input), "1") << input;
    }
    // "Mask Image" pokes the mask color before it shows the mask.
    const auto mask = std::find(all.begin(), all.end(), "set maskcolor #0000FF");
    // If the mask color was never sent, mask is the end of the log, which comes before nothing, so
    // the check fails then as well. That showmask was set at all is already known from the loop
    // above.
    EXPECT_LT(mask, std::find(all.begin(), all.end(), "set showmask 1"));
}

TEST_F(Form2Test, OkStoresTheGlobalOptionsAndTheSkinsUserSettings) {
    Form2& form = loadForm("Brivex\\");
    // Positions are in twips and are stored in pixels: at 15 twips a pixel, 1500 becomes Left=100
    // and the 3000 below becomes Top=200.
    form.setLeft(1500);
    form.setTop(3000);
    model_->set(Setting::CycleOpacity, 1);
    // Set while cycling is on, yet the file gets Opacity=255: with cycling on, full opacity is
    // what is stored.
    model_->set(Setting::Opacity, 100);
    model_->set(Setting::Vibrate, 66);
    form.show();
    const Log log = run([&] { form.Command3.clicked(); });
    EXPECT_FALSE(form.get_visible());
    // The options reached the window and page as they were changed, so OK has nothing left to
    // apply but the window's place on top.
    EXPECT_EQ(log, Log{"ontop"});
    // The whole file is compared, so this also fixes the order of the keys and shows that skin
    // options such as Vibrate stay out of vu.ini.
    EXPECT_EQ(readText(settingsFile()),
              "[Startup]\nSkin=Brivex\\\nOnTop=1\nPlayPause=1\nAnimateSilence=1\nScreenSaver=0\n"
              "ScreenSaverSlider=50\nScreenSaverwPeak=1\nScreenSaverwPeakColor=16744448\n"
              "Opacity=255\nOpacityCycle=1\nOpacityCyclewPeak=1\nOpacityCycleSlider1=128\n"
              "OpacityCycleSlider2=255\n[OptionsPosition]\nTop=200\nLeft=100\n");
    EXPECT_NE(readText(skins() / "Brivex" / "user.ini").find("Vibrate=66"), std::string::npos);
}

// What OK writes leaves the rest of each file as the user had it: comments, keys of other
// releases, the order of the sections.
TEST_F(Form2Test, OkKeepsWhatTheTableDoesNotOwn) {
    Form2& form = loadForm("Brivex\\");
    const auto userIni = skins() / "Brivex" / "user.ini";
    // Both files are replaced after the load, so OK must merge into what is on disk at that
    // moment; writing back an earlier copy would lose these lines.
    writeText(settingsFile(), "; my meter\n[Audio]\nSource=default\n[Startup]\nSkin=Brivex\\\n"
                              "Future=7\nOpacity=200\n");
    writeText(userIni, "[Clock]\n; hand-made\nColor=1\nStyle=round\n");
    model_->set(Setting::ShowClock, 0);
    form.show();
    form.Command3.clicked();
    const std::string settings = readText(settingsFile());
    // rfind with position 0 can match only at the start, so this is a test for a prefix. Opacity
    // changes where it stands, Future survives, and OnTop, which was missing, goes to the end of
    // its section.
    EXPECT_EQ(settings.rfind("; my meter\n[Audio]\nSource=default\n[Startup]\nSkin=Brivex\\\n"
                             "Future=7\nOpacity=255\nOnTop=1\n",
                             0),
              0u)
        << settings;
    const std::string user = readText(userIni);
    // The model's color 16774120 replaces the hand-written 1, because OK stores what is in force
    // and does not read the value from the file again. Visible is new and lands after Style.
    EXPECT_EQ(user.rfind("[Clock]\n; hand-made\nColor=16774120\nStyle=round\nVisible=0\n", 0), 0u)
        << user;
}

TEST_F(Form2Test, CancelRevertsTheSkinButKeepsOpacitySizeAndOnTop) {
    Form2& form = loadForm("Brivex\\");
    // Both files are remembered before any change, to show at the end that Cancel wrote to
    // neither.
    const std::string settings = readText(settingsFile());
    const std::string userIni = readText(skins() / "Brivex" / "user.ini");
    model_->set(Setting::Opacity, 100);
    model_->set(Setting::Size, 3500);
    model_->set(Setting::OnTop, 0);
    model_->set(Setting::ShowWave, 0);
    model_->set(Setting::ClockColor, 0);
    form.show();
    // Command10 is the Cancel button. It takes the skin's values again, while opacity, size and
    // on-top are not part of the skin and stay as the user last set them.
    form.Command10.clicked();

    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(model_->value(Setting::ShowWave), 1);
    EXPECT_EQ(model_->value(Setting::ClockColor), 16774120);
    // 16774120 is 0xFFF3E8; read from the lowest byte up, that is 232, 243 and 255. The page has
    // to be reverted along with the model.
    EXPECT_EQ(meter_->page_.value("datecolor"), "232, 243,255");
    // These three stay in force in the running meter only; the unchanged settings file below shows
    // that they were not saved.
    EXPECT_EQ(model_->value(Setting::Opacity), 100);
    EXPECT_EQ(model_->value(Setting::Size), 3500);
    EXPECT_EQ(model_->value(Setting::OnTop), 0);
    EXPECT_EQ(readText(settingsFile()), settings);
    EXPECT_EQ(readText(skins() / "Brivex" / "user.ini"), userIni);
}

TEST_F(Form2Test, ClickThruAsksFirst) {
    Form2& form = loadForm("Brivex\\");
    std::string asked;
    bool answer = false;
    // Captures by reference, so the same stub says no to the first click and yes once answer is
    // changed.
    form.askYesNo = [&](const std::string& text, const std::string& title) {
        asked = title + "|" + text;
        return answer;
    };
    form.show();
    // A no leaves everything as it was: nothing is logged and the dialog stays open.
    EXPECT_EQ(run([&] { form.Command4.clicked(); }), Log{});
    EXPECT_TRUE(form.get_visible());
    EXPECT_EQ(asked, "Start Click-Thru?|To restore close  by right clicking the taskbar icon and "
                     "then double click the desktop icon\n\nOn Linux, start the meter again from "
                     "the application menu to end Click-Thru.");

    answer = true;
    // Click-through comes first, then the on-top handling. The extra parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(run([&] { form.Command4.clicked(); }), (Log{"clickthru", "ontop"}));
    EXPECT_FALSE(form.get_visible());
    // loadForm wrote only the Skin key, so finding OnTop shows that a yes also saves the options.
    EXPECT_NE(readText(settingsFile()).find("OnTop=1"), std::string::npos);
}

// The box shows whether the session starts the meter each time the dialog opens; only OK
// changes that, and only when the box says otherwise.
TEST_F(Form2Test, StartWithTheDesktopChangesOnlyWithOK) {
    Form2& form = loadForm("Brivex\\");
    // The box is read from the session when the dialog is shown, so it takes a hide and a show to
    // refresh it.
    const auto reopen = [&form] {
        form.hide();
        form.show();
    };
    // Cancel and OK log other calls too, such as "ontop"; only those about autostart matter here.
    const auto autostart = [](const Log& log) {
        Log calls;
        std::copy_if(log.begin(), log.end(), std::back_inserter(calls),
                     [](const std::string& call) { return call.starts_with("autostart"); });
        return calls;
    };
    form.show();
    EXPECT_FALSE(form.startWithDesktop.get_active());
    form.startWithDesktop.set_active(true);
    EXPECT_EQ(autostart(run([&] { form.Command10.clicked(); })), Log{});
    reopen();
    EXPECT_FALSE(form.startWithDesktop.get_active());
    form.startWithDesktop.set_active(true);
    // The fake also remembers the new state, which is why the box is found ticked after the next
    // reopening.
    EXPECT_EQ(autostart(run([&] { form.Command3.clicked(); })), Log{"autostart 1"});
    reopen();
    EXPECT_TRUE(form.startWithDesktop.get_active());
    EXPECT_EQ(autostart(run([&] { form.Command3.clicked(); })), Log{});
    // Removed elsewhere while the meter runs: the box follows when the dialog opens.
    meter_->startsWithDesktop_ = false;
    reopen();
    EXPECT_FALSE(form.startWithDesktop.get_active());
    form.startWithDesktop.set_active(true);
    // Ticked and unticked again, the box agrees with the session, so OK must compare the final
    // state and not whether the box was touched.
    form.startWithDesktop.set_active(false);
    EXPECT_EQ(autostart(run([&] { form.Command3.clicked(); })), Log{});
}

TEST_F(Form2Test, FilesOpensTheCurrentSkinFolder) {
    // Skins are named with backslashes and a closing one, even for a skin inside another; the
    // folder that is opened must come out as an ordinary path without the last separator.
    Form2& form = loadForm("Brivex\\Red\\");
    std::vector<std::string> opened;
    form.openFolder = [&](const std::string& uri) {
        opened.push_back(uri);
        return true;
    };
    form.Command2.clicked();
    // Comparing the whole list also proves that the folder is opened just once.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"file://" + (skins() / "Brivex" / "Red").string()}));
}

TEST_F(Form2Test, WithoutThePageControlsStillTakeTheSkinsValues) {
    Form2& form = loadForm("Brivex\\");
    // The page now counts as not loaded, so choosing a skin must fill the model and the controls
    // without it.
    meter_->page_.loaded = false;
    const Log log = run([&] { form.Combo2.set_active(1); }); // Classic
    // No "set" entry may appear: only the window's own calls are left.
    EXPECT_EQ(log, (Log{"resize", "forcevudraw", "forcevudraw"}));
    EXPECT_EQ(model_->value(Setting::Vibrate), 32);
    EXPECT_EQ(model_->value(Setting::ShowMask), 0);
    EXPECT_EQ(model_->value(Setting::MaskColor), 2688511);
    // Check18 belongs to the overlay option and must still appear with it, as its visibility does
    // not depend on the page.
    model_->set(Setting::MaskOverlay, 1);
    EXPECT_TRUE(form.Check18.get_visible());
}

TEST_F(Form2Test, StartupOptionsRunTheHandlingOfTheirSettings) {
    Form2& form = loadForm("Brivex\\");
    // Written after the load, so the dialog has not seen these values until setAll hands them over
    // below.
    writeText(settingsFile(), "[Startup]\nSkin=Brivex\\\nOpacity=100\nScreenSaver=1\n"
                              "AnimateSilence=\nOnTop=0\nPlayPause=1\n");
    EXPECT_EQ(
        run([&] {
            // All the options are set in one go and their handling follows the order in which OK
            // stores the keys, not that of the file, where Opacity comes first and OnTop after it.
            // The empty AnimateSilence counts as 0, and PlayPause has no call of its own.
            model_->setAll(readOptions(IniDocument(settingsFile()), OptionFile::Settings));
        }),
        (Log{"ontop", "set showscreensaver 0", "click showscreensaver", "guard 1", "opacity 100"}));
    EXPECT_FALSE(form.Check3.get_active());
    EXPECT_TRUE(form.Check9.get_active());
}

TEST_F(Form2Test, EscapeCancels) {
    Form2& form = loadForm("Brivex\\");
    form.show();
    // Lets the toolkit process the showing of the window, as the event needs its GDK window.
    spinFor(0.2);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free() gives up a reference to the event's window, so the event needs one of its
    // own; without it the dialog's window would lose a reference it still counts on.
    event->key.window = GDK_WINDOW(g_object_ref(form.get_window()->gobj()));
    event->key.keyval = GDK_KEY_Escape;
    const Log log = run([&] { gtk_widget_event(GTK_WIDGET(form.gobj()), event); });
    gdk_event_free(event);
    EXPECT_FALSE(form.get_visible());
    // Closing must end with the window being resized and redrawn, as part of going back to the
    // skin. What the revert logs before that is not checked here.
    EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"resize", "forcevudraw"}));
}

TEST_F(Form2Test, TabReachesEveryControlAndMnemonicsAreUnique) {
    Form2& form = loadForm("Brivex\\");
    // Some controls show only while these two boxes are on, and Tab skips hidden ones.
    form.Check11.set_active(true);
    form.Check13.set_active(true);
    form.show();
    spinFor(0.2);
    // Window managers may refuse to activate a window on an old or missing time stamp, so the
    // present time is asked from the X server.
    form.present(gdk_x11_get_server_time(form.get_window()->gobj()));
    // Activation comes from the window manager in its own time: up to 100 waits of 0.02 seconds,
    // about two seconds in all.
    for (int wait = 0; wait < 100 && !form.is_active(); ++wait) {
        spinFor(0.02);
    }
    ASSERT_TRUE(form.is_active()) << "the window manager never activated the dialog";
    std::vector<Gtk::Widget*> controls{&form.Slider1, &form.Combo1, &form.Combo2};
    for (Gtk::CheckButton* box :
         {&form.Check1,          &form.Check2,  &form.Check3,  &form.Check4,  &form.Check5,
          &form.Check6,          &form.Check7,  &form.Check8,  &form.Check9,  &form.Check10,
          &form.Check11,         &form.Check12, &form.Check13, &form.Check14, &form.Check15,
          &form.Check16,         &form.Check17, &form.Check18, &form.Check19, &form.Check20,
          &form.startWithDesktop}) {
        controls.push_back(box);
    }
    for (Gtk::Button* command :
         {&form.Command1, &form.Command2, &form.Command3, &form.Command4, &form.Command5,
          &form.Command6, &form.Command7, &form.Command8, &form.Command10}) {
        controls.push_back(command);
    }
    for (auto& slider : form.Slider2) {
        controls.push_back(&slider);
    }
    for (auto& swatch : form.Picture1) {
        controls.push_back(&swatch);
    }
    std::set<Gtk::Widget*> reached;
    for (int step = 0; step < 200; ++step) {
        const bool moved = form.child_focus(Gtk::DIR_TAB_FORWARD);
        // False means that the focus ran off the end of the dialog; the next step starts again
        // from the beginning, so the walk goes on.
        if (!moved) {
            continue;
        }
        for (Gtk::Widget* control : controls) {
            Gtk::Widget* focus = form.get_focus();
            // In a combo box or another composite control the focus lies on a part inside it, so a
            // focused descendant counts as reaching the control.
            if (focus != nullptr && (focus == control || focus->is_ancestor(*control))) {
                reached.insert(control);
            }
        }
    }
    for (Gtk::Widget* control : controls) {
        EXPECT_TRUE(reached.count(control))
            << gtk_widget_get_name(control->gobj()) << " at " << control->get_allocation().get_x()
            << "," << control->get_allocation().get_y();
    }

    // A multiset, as a plain set would swallow the duplicates this part looks for.
    std::multiset<guint> keys;
    const auto collect = [&keys](Gtk::Label* label) {
        if (label != nullptr && label->get_mnemonic_keyval() != GDK_KEY_VoidSymbol) {
            // Alt with a letter works in either case, so "A" and "a" must count as the same key. A
            // label without a mnemonic reports VoidSymbol and is left out.
            keys.insert(gdk_keyval_to_lower(label->get_mnemonic_keyval()));
        }
    };
    for (Gtk::Widget* control : controls) {
        // Buttons and check boxes carry their label as a child. Other controls give no bin or no
        // label there, and collect ignores the null.
        if (auto* bin = dynamic_cast<Gtk::Bin*>(control)) {
            collect(dynamic_cast<Gtk::Label*>(bin->get_child()));
        }
    }
    // Labels standing beside a control carry mnemonics as well and share the same set of keys.
    for (Gtk::Label* label : {&form.Label1, &form.Label2, &form.Label3, &form.Label4, &form.Label5,
                              &form.Label7, &form.Label6[0], &form.Label6[1]}) {
        collect(label);
    }
    for (const guint key : keys) {
        EXPECT_EQ(keys.count(key), 1u) << gdk_keyval_name(key);
    }
    // Without this the check for duplicates would also pass if no mnemonic were found at all.
    EXPECT_GE(keys.size(), 20u);
}

// Shows the dialog at the screen's resolution and saves a picture of it in
// /tmp/form2-shots/; run it by hand (--gtest_also_run_disabled_tests), under tests/env/run.
// The toolkit takes the resolution from Xft.dpi, so for another one set that resource too:
//   xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: 144"
// The skin lists cut a long name short: the dialog keeps its size whatever the skin is called.
TEST_F(Form2Test, LongSkinNamesLeaveTheDialogsSize) {
    // The natural width is what the dialog would ask for by itself, so a skin name that is not cut
    // short would show up here.
    const auto size = [](Form2& form) {
        int minimum = 0;
        int natural = 0;
        form.get_preferred_width(minimum, natural);
        return natural;
    };
    const int usual = size(loadForm("Brivex\\"));
    form_.reset();
    // 250 bytes stay just under the 255 that Linux file systems usually allow for a name. With two
    // bytes a character, the count of bytes and that of characters differ, which matters for any
    // cutting.
    std::string accented; // 250 bytes of two-byte characters
    for (int i = 0; i < 125; ++i) {
        accented += "\xc3\xa9";
    }
    for (const std::string& folder : {std::string(80, 'n'), std::string(250, 'w'), accented}) {
        fs::copy(builtinSkins() / "Brivex", skins() / folder, fs::copy_options::recursive);
        EXPECT_EQ(size(loadForm(folder + "\\")), usual) << folder.size() << " bytes";
        // The dialog goes before the folder of its skin is removed. Removing the folder leaves a
        // single long name in the lists at each turn.
        form_.reset();
        fs::remove_all(skins() / folder);
    }
}

// The last row (start with the desktop, the Meter list and its zero) keeps to the boxes the
// layout gives it, at the usual resolution and a high one: it ends where the OK button above it
// ends, and leaves the dialog's first row's margin below it.
TEST_F(Form2Test, TheLastRowKeepsInsideTheDialogsMargins) {
    // There are 1440 twips to an inch, so 15 twips a pixel is 96 dpi and 10 is 144 dpi.
    for (const float tpp : {15.0f, 10.0f}) {
        Form2& form = loadForm("Brivex\\", tpp);
        form.show();
        // Allocations are made only once the toolkit has laid out the shown window.
        spinFor(0.2);
        const Gtk::Allocation dialog = form.get_child()->get_allocation();
        const Gtk::Allocation above = form.Command3.get_allocation();
        // This slider stands in the first row, so its distance from the top is the margin the last
        // row has to leave at the bottom.
        const int margin = form.Slider2[1].get_allocation().get_y();
        for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{
                 &form.startWithDesktop, &form.meterList, &form.meterZero, &form.meterReadout,
                 &form.sourceList}) {
            int width = 0;
            int height = 0;
            // The size request is the box the layout asked for. GTK gives a widget more when its
            // own minimum is larger, and a larger allocation below reveals just that.
            control->get_size_request(width, height);
            const Gtk::Allocation box = control->get_allocation();
            const std::string name = gtk_widget_get_name(control->gobj()) + std::string(" at ") +
                                     std::to_string(box.get_x()) + "," +
                                     std::to_string(box.get_y()) + ", " + std::to_string(tpp) +
                                     " twips a pixel";
            EXPECT_LE(box.get_width(), width) << name;
            EXPECT_LE(box.get_height(), height) << name;
            EXPECT_LE(box.get_x() + box.get_width(), above.get_x() + above.get_width()) << name;
            EXPECT_LE(box.get_y() + box.get_height(), dialog.get_height() - margin) << name;
        }
        form_.reset();
    }
}

TEST_F(Form2Test, DISABLED_Screenshot) {
    // The real resolution of the screen, where the other tests use a fixed one.
    const float tpp = static_cast<float>(sorvane::twipsPerPixelX());
    Form2& form = loadForm("Brivex\\", tpp);
    form.setLeft(100 * tpp);
    form.setTop(100 * tpp);
    form.show();
    const int dpi = static_cast<int>(std::lround(1440 / tpp));
    fs::create_directories("/tmp/form2-shots");
    const auto shoot = [&](const std::string& name) {
        // A full second, so that the window is mapped, placed and drawn before the picture is
        // taken.
        spinFor(1.0);
        GdkRectangle frame{};
        // The frame extents include the window manager's title bar and borders, so the picture
        // shows the dialog as the user sees it.
        gdk_window_get_frame_extents(form.get_window()->gobj(), &frame);
        const std::string file =
            "/tmp/form2-shots/form2-" + std::to_string(dpi) + "dpi" + name + ".png";
        const std::string command = "import -window root -crop " + std::to_string(frame.width) +
                                    "x" + std::to_string(frame.height) + "+" +
                                    std::to_string(frame.x) + "+" + std::to_string(frame.y) + " " +
                                    file;
        // Inside a lambda a failed ASSERT returns from the lambda only, so the second picture is
        // still tried when the first fails.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::printf("screenshot: %s (%dx%d frame)\n", file.c_str(), frame.width, frame.height);
    };
    shoot("");
    // A sub-skin, and the controls that start hidden.
    form.Combo2.set_active(2);
    form.Check11.set_active(true);
    form.Check13.set_active(true);
    shoot("-shown");
}

// The Meter list applies a type at once and shows its zero; the level field changes the
// reference of a VU, the alignment of a PPM, and is off for a type with a zero of its own.
// Cancel puts back what the dialog opened with, OK keeps the choice in vu.ini.
TEST_F(Form2Test, TheMeterListAndItsZeroApplyAtOnceAndOnlyOKKeepsThem) {
    Form2& form = loadForm("Brivex\\");
    // Set directly on the fake, which logs nothing, and before show(), as the dialog takes these
    // settings when it opens. The values are type, reference, alignment and readout.
    meter_->meter_ = {MeterType::Vu, -18, -20, false};
    form.show();
    EXPECT_EQ(form.meterList.get_active_text(), "VU");
    EXPECT_EQ(form.meterZero.get_value(), -18);
    form.meterZero.set_value(-20.5);
    EXPECT_EQ(meter_->meter_.referenceDbfs, -20.5);
    form.meterList.set_active_text("PPM Nordic");
    EXPECT_EQ(meter_->meter_.type, MeterType::PpmNordic);
    // The field switches from the reference, now -20.5, to the alignment, still at its first -20:
    // the two levels are kept apart.
    EXPECT_EQ(form.meterZero.get_value(), -20) << "a PPM shows its alignment";
    form.meterZero.set_value(-14);
    EXPECT_EQ(meter_->meter_.alignmentDbfs, -14);
    // Editing the alignment must leave the reference alone, so that going back to a VU finds its
    // own zero again.
    EXPECT_EQ(meter_->meter_.referenceDbfs, -20.5);
    form.meterList.set_active_text("K-14");
    EXPECT_FALSE(form.meterZero.get_sensitive());
    EXPECT_EQ(form.meterZero.get_value(), -14);

    form.Command10.clicked();
    // Cancel restores type and levels together, to the state at opening and not to the one before
    // the last edit.
    EXPECT_EQ(meter_->meter_.type, MeterType::Vu);
    EXPECT_EQ(meter_->meter_.referenceDbfs, -18);
    const fs::path ini = meter_->settingsFile();
    // ReadINI gives an empty text for a missing key, so nothing was saved while the choices were
    // being tried.
    EXPECT_EQ(ReadINI("Meter", "Type", ini), "");

    form.show();
    form.meterList.set_active_text("PPM DIN");
    form.meterZero.set_value(-9);
    form.Command3.clicked();
    EXPECT_EQ(ReadINI("Meter", "Type", ini), "PPM DIN");
    EXPECT_EQ(ReadINI("Meter", "Alignment", ini), "-9");
    // Both levels are stored whatever the type: -9 went to the alignment, and the reference is
    // back at the -18 that Cancel restored.
    EXPECT_EQ(ReadINI("Meter", "Reference", ini), "-18");
}

// The readout box turns the gauges' digits on at once, Cancel takes them off again, OK keeps
// them in vu.ini beside the type.
TEST_F(Form2Test, TheReadoutBoxAppliesAtOnceAndOnlyOKKeepsIt) {
    Form2& form = loadForm("Brivex\\");
    meter_->meter_ = {MeterType::Vu, -18, -20, false};
    form.show();
    EXPECT_FALSE(form.meterReadout.get_active());
    form.meterReadout.set_active(true);
    EXPECT_TRUE(meter_->meter_.readout);
    // The readout is one field of the same settings as the type, so changing it must carry the
    // others over unchanged.
    EXPECT_EQ(meter_->meter_.type, MeterType::Vu);
    form.Command10.clicked();
    // The box was applied at once, so Cancel has to take it back in the running meter and not
    // merely leave it unsaved.
    EXPECT_FALSE(meter_->meter_.readout);
    const fs::path ini = meter_->settingsFile();
    EXPECT_EQ(ReadINI("Meter", "Readout", ini), "");

    form.show();
    form.meterReadout.set_active(true);
    // Changes the type after the readout, the reverse of the check above: the new settings must
    // start from those in force, or the digits would go off with each choice in the list.
    form.meterList.set_active_text("K-20");
    EXPECT_TRUE(meter_->meter_.readout) << "another type keeps the readout";
    form.Command3.clicked();
    EXPECT_EQ(ReadINI("Meter", "Readout", ini), "1");
    EXPECT_EQ(ReadINI("Meter", "Type", ini), "K-20");
}

} // namespace
} // namespace sorvane::testing
