// The options dialog's change handling, buttons and keyboard, on a fake page and meter window.

#include "form2_fixture.h"

#include "platform/screen_metrics.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

// After loading the built-in root skin: mask color 16711680 (blue), overlay off, interlace on,
// every layer on but "Avg.", needle 137 x 120 percent.
TEST_F(Form2Test, EachControlReachesItsPageInputOrWindowCall) {
    struct Case {
        const char* name;
        std::function<void(Form2&)> setup;
        std::function<void(Form2&)> action;
        Log expected;
    };
    const auto none = [](Form2&) {};
    const auto blue = [](int i) { return [i](Form2& f) { f.Picture1[i].setColor(0x00FF0000); }; };
    const auto click = [](int i) {
        return [i](Form2& f) { f.Picture1[i].signal_clicked().emit(); };
    };
    const std::vector<Case> cases{
        {"Flash", none, [](Form2& f) { f.Check8.set_active(false); }, {"set showflash 0"}},
        {"Avg.", none, [](Form2& f) { f.Check19.set_active(true); }, {"set showneedleaverage 1"}},
        {"Bars In", none, [](Form2& f) { f.Check6.set_active(false); }, {"set showbarsinner 0"}},
        {"Center", none, [](Form2& f) { f.Check20.set_active(false); }, {"set showbarsfill 0"}},
        {"Out", none, [](Form2& f) { f.Check10.set_active(false); }, {"set showbarsouter 0"}},
        {"Wave", none, [](Form2& f) { f.Check7.set_active(false); }, {"set showpeakwave 0"}},
        {"Peak drop", none, [](Form2& f) { f.Check4.set_active(false); }, {"set showpeakdrop 0"}},
        {"Gauge", none, [](Form2& f) { f.Check12.set_active(false); }, {"set showguage 0"}},
        {"Needle", none, [](Form2& f) { f.Check5.set_active(false); }, {"set showneedle 0"}},
        {"Clock",
         none,
         [](Form2& f) { f.Check2.set_active(false); },
         {"set showdate 0", "click showdate"}},
        {"Animate Silence",
         none,
         [](Form2& f) { f.Check3.set_active(false); },
         {"set showscreensaver 0", "click showscreensaver"}},
        {"Overlay",
         none,
         [](Form2& f) { f.Check13.set_active(true); },
         {"set showinterlacedsmooth 1", "set maskcolorrgb 1, 0,255", "set showinterlaced 1"}},
        {"Interlace",
         none,
         [](Form2& f) { f.Check18.set_active(false); },
         {"set maskcolorrgb 1, 0,255", "set showinterlaced 0"}},
        {"Mask Image off", none, [](Form2& f) { f.Check15.set_active(false); }, {"set showmask 0"}},
        {"Mask Image on",
         [](Form2& f) { f.Check15.set_active(false); },
         [](Form2& f) { f.Check15.set_active(true); },
         {"set maskcolor #0000FF", "background #0000FF", "set maskcolorrgb 1, 0,255",
          "opacity 16711680 255", "set showmask 1"}},
        {"Always on top", none, [](Form2& f) { f.Check14.set_active(false); }, {"ontop"}},
        {"Screen Saver", none, [](Form2& f) { f.Check16.set_active(true); }, {"guard 1"}},
        {"read by others",
         none,
         [](Form2& f) {
             f.Check9.set_active(false);
             f.Check17.set_active(false);
             f.Check1.set_active(false);
             f.Slider2[3].setValue(80);
         },
         {}},
        {"unchanged box", none, [](Form2& f) { f.Check8.set_active(true); }, {}},
        {"Vibrate", none, [](Form2& f) { f.Slider2[0].setValue(60); }, {"set vibratepixels 60"}},
        {"W",
         none,
         [](Form2& f) { f.Slider2[4].setValue(50); },
         {"set showneedlewidth 50", "set showneedleheight 120"}},
        {"H",
         none,
         [](Form2& f) { f.Slider2[5].setValue(130); },
         {"set showneedlewidth 137", "set showneedleheight 130"}},
        {"Size", none, [](Form2& f) { f.Slider2[6].setValue(3500); }, {"width 3500"}},
        {"Size outside its range", none, [](Form2& f) { f.Slider2[6].setValue(2500); }, {}},
        {"wave width", none, [](Form2& f) { f.Slider2[7].setValue(30); }, {"set peakwavewidth 30"}},
        {"bar width", none, [](Form2& f) { f.Slider2[8].setValue(40); }, {"set barswidth 40"}},
        {"Opacity", none, [](Form2& f) { f.Slider1.setValue(100); }, {"opacity 16711680 100"}},
        {"Cycle off",
         [](Form2& f) { f.Check11.set_active(true), f.Slider1.setValue(90); },
         [](Form2& f) { f.Check11.set_active(false); },
         {"opacity 16711680 255"}},
        {"mask swatch white",
         [](Form2& f) { f.Picture1[0].setColor(0x00FFFFFF); },
         click(0),
         {"set maskcolor #FFFFFF", "background #FFFFFF", "set maskcolorrgb 254, 255,255",
          "opacity 16777215 255"}},
        {"mask swatch design",
         [](Form2& f) { f.Picture1[0].setColor(0x0040B100); },
         click(0),
         {"set maskcolor #00B140", "background #00B140", "set maskcolorrgb 1, 177,64",
          "opacity 4239616 255"}},
        {"flash swatch", blue(1), click(1), {"set flashcolor 0, 0,255"}},
        {"wave swatch", blue(2), click(2), {"set peakwavecolor 0, 0,255"}},
        {"clock swatch", blue(3), click(3), {"set datecolor 0, 0,255"}},
        {"bottom bar swatch", blue(4), click(4), {"set barscolor3 0, 0,255"}},
        {"middle bar swatch", blue(5), click(5), {"set barscolor2 0, 0,255"}},
        {"top bar swatch", blue(6), click(6), {"set barscolor1 0, 0,255"}},
        {"peak drop swatch", blue(7), click(7), {"set peakdropcolor 0, 0,255"}},
        {"guard swatch", blue(8), click(8), {}},
        {"center fill swatch", blue(9), click(9), {"set showbarsfillcolor 0, 0,255"}},
        {"DL", none, [](Form2& f) { f.Command6.clicked(); }, {}},
    };
    for (const Case& c : cases) {
        Form2& form = loadForm("Brivex\\");
        c.setup(form);
        EXPECT_EQ(run([&] { c.action(form); }), c.expected) << c.name;
    }
}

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
        for (const bool on : {!box->get_active(), box->get_active()}) {
            box->set_active(on);
            for (Gtk::Widget* widget : widgets) {
                EXPECT_EQ(widget->get_visible(), on) << box->get_label();
            }
        }
    }
}

TEST_F(Form2Test, CycleBoundsDragEachOther) {
    Form2& form = loadForm("Brivex\\");
    form.Slider2[1].setValue(200);
    EXPECT_EQ(form.Slider2[2].value(), 255);
    form.Slider2[2].setValue(100); // below the lower bound: snaps back
    EXPECT_EQ(form.Slider2[2].value(), 200);
    form.Slider2[1].setValue(230); // above the upper bound: drags it along
    EXPECT_EQ(form.Slider2[2].value(), 230);
    form.Slider2[1].setValue(40);
    EXPECT_EQ(form.Slider2[2].value(), 230);
}

TEST_F(Form2Test, WaveOnlyThenAllRestoresTheNineLayers) {
    Form2& form = loadForm("Brivex\\");
    const std::vector<Gtk::CheckButton*> layers{&form.Check12, &form.Check5, &form.Check6,
                                                &form.Check10, &form.Check4, &form.Check2,
                                                &form.Check20, &form.Check15};
    form.Check7.set_active(false);
    form.Command7.clicked();
    EXPECT_TRUE(form.Check7.get_active());
    for (Gtk::CheckButton* layer : layers) {
        EXPECT_FALSE(layer->get_active()) << layer->get_label();
    }
    const Log all = run([&] { form.Command8.clicked(); });
    EXPECT_TRUE(form.Check7.get_active());
    for (Gtk::CheckButton* layer : layers) {
        EXPECT_TRUE(layer->get_active()) << layer->get_label();
    }
    for (const char* input : {"showguage", "showneedle", "showbarsinner", "showbarsouter",
                              "showpeakdrop", "showdate", "showbarsfill", "showmask"}) {
        EXPECT_EQ(meter_->page_.value(input), "1") << input;
    }
    // "Mask Image" pokes the mask color before it shows the mask.
    const auto mask = std::find(all.begin(), all.end(), "set maskcolor #0000FF");
    EXPECT_LT(mask, std::find(all.begin(), all.end(), "set showmask 1"));
}

TEST_F(Form2Test, OkStoresTheGlobalOptionsAndTheSkinsUserSettings) {
    Form2& form = loadForm("Brivex\\");
    form.setLeft(1500);
    form.setTop(3000);
    form.Check11.set_active(true);
    form.Slider1.setValue(100);
    form.Slider2[0].setValue(66);
    form.show();
    const Log log = run([&] { form.Command3.clicked(); });
    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(log, Log{"ontop"});
    EXPECT_EQ(readText(settingsFile()),
              "[Startup]\nSkin=Brivex\\\nOnTop=1\nPlayPause=1\nAnimateSilence=1\nScreenSaver=0\n"
              "ScreenSaverSlider=50\nScreenSaverwPeak=1\nScreenSaverwPeakColor=16744448\n"
              "Opacity=255\nOpacityCycle=1\nOpacityCyclewPeak=1\nOpacityCycleSlider1=128\n"
              "OpacityCycleSlider2=255\n[OptionsPosition]\nTop=200\nLeft=100\n");
    EXPECT_NE(readText(skins() / "Brivex" / "user.ini").find("Vibrate=66"), std::string::npos);
}

TEST_F(Form2Test, CancelRevertsTheSkinButKeepsOpacitySizeAndOnTop) {
    Form2& form = loadForm("Brivex\\");
    const std::string settings = readText(settingsFile());
    const std::string userIni = readText(skins() / "Brivex" / "user.ini");
    form.Slider1.setValue(100);
    form.Slider2[6].setValue(3500);
    form.Check14.set_active(false);
    form.Check7.set_active(false);
    form.Picture1[3].setColor(0x00000000);
    form.Picture1_Update(3);
    form.show();
    form.Command10.clicked();

    EXPECT_FALSE(form.get_visible());
    EXPECT_TRUE(form.Check7.get_active());
    EXPECT_EQ(form.Picture1[3].color(), 16774120);
    EXPECT_EQ(meter_->page_.value("datecolor"), "232, 243,255");
    EXPECT_EQ(form.Slider1.value(), 100);
    EXPECT_EQ(form.Slider2[6].value(), 3500);
    EXPECT_FALSE(form.Check14.get_active());
    EXPECT_EQ(readText(settingsFile()), settings);
    EXPECT_EQ(readText(skins() / "Brivex" / "user.ini"), userIni);
}

TEST_F(Form2Test, ClickThruAsksFirst) {
    Form2& form = loadForm("Brivex\\");
    std::string asked;
    bool answer = false;
    form.askYesNo = [&](const std::string& text, const std::string& title) {
        asked = title + "|" + text;
        return answer;
    };
    form.show();
    EXPECT_EQ(run([&] { form.Command4.clicked(); }), Log{});
    EXPECT_TRUE(form.get_visible());
    EXPECT_EQ(asked, "Start Click-Thru?|To restore close  by right clicking the taskbar icon and "
                     "then double click the desktop icon");

    answer = true;
    EXPECT_EQ(run([&] { form.Command4.clicked(); }), (Log{"clickthru", "ontop"}));
    EXPECT_FALSE(form.get_visible());
    EXPECT_NE(readText(settingsFile()).find("OnTop=1"), std::string::npos);
}

TEST_F(Form2Test, FilesOpensTheCurrentSkinFolder) {
    Form2& form = loadForm("Brivex\\Red\\");
    std::vector<std::string> opened;
    form.openFolder = [&](const std::string& uri) {
        opened.push_back(uri);
        return true;
    };
    form.Command2.clicked();
    EXPECT_EQ(opened,
              (std::vector<std::string>{"file://" + (skins() / "Brivex" / "Red").string()}));
}

TEST_F(Form2Test, WithoutThePageControlsStillTakeTheSkinsValues) {
    Form2& form = loadForm("Brivex\\");
    meter_->page_.loaded = false;
    const Log log = run([&] { form.Combo2.set_active(1); }); // Classic
    EXPECT_EQ(log, (Log{"resize", "forcevudraw", "forcevudraw"}));
    EXPECT_EQ(form.Slider2[0].value(), 32);
    EXPECT_FALSE(form.Check15.get_active());
    EXPECT_EQ(form.Picture1[0].color(), 2688511);
    form.Check13.set_active(true);
    EXPECT_TRUE(form.Check18.get_visible());
}

TEST_F(Form2Test, StartupOptionsRunTheHandlingOfTheirControls) {
    Form2& form = loadForm("Brivex\\");
    writeText(settingsFile(), "[Startup]\nSkin=Brivex\\\nOpacity=100\nScreenSaver=1\n"
                              "AnimateSilence=\nOnTop=0\nPlayPause=1\n");
    EXPECT_EQ(run([&] { form.applyStartupOptions(); }),
              (Log{"ontop", "set showscreensaver 0", "click showscreensaver", "guard 1",
                   "opacity 16711680 100"}));
    EXPECT_FALSE(form.Check3.get_active());
    EXPECT_TRUE(form.Check9.get_active());
}

TEST_F(Form2Test, EscapeCancels) {
    Form2& form = loadForm("Brivex\\");
    form.show();
    spinFor(0.2);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(form.get_window()->gobj()));
    event->key.keyval = GDK_KEY_Escape;
    const Log log = run([&] { gtk_widget_event(GTK_WIDGET(form.gobj()), event); });
    gdk_event_free(event);
    EXPECT_FALSE(form.get_visible());
    EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"resize", "forcevudraw"}));
}

TEST_F(Form2Test, TabReachesEveryControlAndMnemonicsAreUnique) {
    Form2& form = loadForm("Brivex\\");
    form.Check11.set_active(true);
    form.Check13.set_active(true);
    form.show();
    spinFor(0.2);
    form.present(gdk_x11_get_server_time(form.get_window()->gobj()));
    for (int wait = 0; wait < 100 && !form.is_active(); ++wait) {
        spinFor(0.02);
    }
    ASSERT_TRUE(form.is_active()) << "the window manager never activated the dialog";
    std::vector<Gtk::Widget*> controls{&form.Slider1, &form.Combo1, &form.Combo2};
    for (Gtk::CheckButton* box :
         {&form.Check1,  &form.Check2,  &form.Check3,  &form.Check4,  &form.Check5,
          &form.Check6,  &form.Check7,  &form.Check8,  &form.Check9,  &form.Check10,
          &form.Check11, &form.Check12, &form.Check13, &form.Check14, &form.Check15,
          &form.Check16, &form.Check17, &form.Check18, &form.Check19, &form.Check20}) {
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
        if (!moved) {
            continue;
        }
        for (Gtk::Widget* control : controls) {
            Gtk::Widget* focus = form.get_focus();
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

    std::multiset<guint> keys;
    const auto collect = [&keys](Gtk::Label* label) {
        if (label != nullptr && label->get_mnemonic_keyval() != GDK_KEY_VoidSymbol) {
            keys.insert(gdk_keyval_to_lower(label->get_mnemonic_keyval()));
        }
    };
    for (Gtk::Widget* control : controls) {
        if (auto* bin = dynamic_cast<Gtk::Bin*>(control)) {
            collect(dynamic_cast<Gtk::Label*>(bin->get_child()));
        }
    }
    for (Gtk::Label* label : {&form.Label1, &form.Label2, &form.Label3, &form.Label4, &form.Label5,
                              &form.Label7, &form.Label6[0], &form.Label6[1]}) {
        collect(label);
    }
    for (const guint key : keys) {
        EXPECT_EQ(keys.count(key), 1u) << gdk_keyval_name(key);
    }
    EXPECT_GE(keys.size(), 20u);
}

// Shows the dialog at the screen's resolution and saves a picture of it in
// /tmp/form2-shots/; run it by hand (--gtest_also_run_disabled_tests), under tests/env/run.
// The toolkit takes the resolution from Xft.dpi, so for another one set that resource too:
//   xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: 144"
// The skin lists cut a long name short: the dialog keeps its size whatever the skin is called.
TEST_F(Form2Test, LongSkinNamesLeaveTheDialogsSize) {
    const auto size = [](Form2& form) {
        int minimum = 0;
        int natural = 0;
        form.get_preferred_width(minimum, natural);
        return natural;
    };
    const int usual = size(loadForm("Brivex\\"));
    form_.reset();
    std::string accented; // 250 bytes of two-byte characters
    for (int i = 0; i < 125; ++i) {
        accented += "\xc3\xa9";
    }
    for (const std::string& folder : {std::string(80, 'n'), std::string(250, 'w'), accented}) {
        fs::copy(builtinSkins() / "Brivex", skins() / folder, fs::copy_options::recursive);
        EXPECT_EQ(size(loadForm(folder + "\\")), usual) << folder.size() << " bytes";
        form_.reset();
        fs::remove_all(skins() / folder);
    }
}

TEST_F(Form2Test, DISABLED_Screenshot) {
    const float tpp = static_cast<float>(sorvane::twipsPerPixelX());
    Form2& form = loadForm("Brivex\\", tpp);
    form.setLeft(100 * tpp);
    form.setTop(100 * tpp);
    form.show();
    const int dpi = static_cast<int>(std::lround(1440 / tpp));
    fs::create_directories("/tmp/form2-shots");
    const auto shoot = [&](const std::string& name) {
        spinFor(1.0);
        GdkRectangle frame{};
        gdk_window_get_frame_extents(form.get_window()->gobj(), &frame);
        const std::string file =
            "/tmp/form2-shots/form2-" + std::to_string(dpi) + "dpi" + name + ".png";
        const std::string command = "import -window root -crop " + std::to_string(frame.width) +
                                    "x" + std::to_string(frame.height) + "+" +
                                    std::to_string(frame.x) + "+" + std::to_string(frame.y) + " " +
                                    file;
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

} // namespace
} // namespace sorvane::testing
