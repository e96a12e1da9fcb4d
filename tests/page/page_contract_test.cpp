// The page as the host reaches it: inputs by id, clicks that run their handlers before they
// return, styles, the view's pointer and wheel events, and the page's own timers.

#include "page_fixture.h"

#include <cmath>
#include <map>

namespace sorvane::testing {
namespace {

using PageContractTest = PageTest;

// Every page input with its value when the page has loaded.
// clang-format off
const std::map<std::string, std::string> kInitialInputs = {
    {"VU", ""}, {"VU2", ""}, {"VUScale", "0.5"}, {"scrolldelta", "0"},
    {"VUPNGnwheight", "50"}, {"VUPNGnw", "50"}, {"VUPNGgw", "928"}, {"VUPNGgh", "479"},
    {"changeskin", ""}, {"forceautogainrecalc", ""}, {"showscreensaver", "1"}, {"showdate", "1"},
    {"showguage", "1"}, {"showflash", "1"}, {"showneedle", "1"}, {"showneedleaverage", "0"},
    {"showpeakdrop", "1"}, {"showbarsinner", "1"}, {"showbarsouter", "0"}, {"showbarsfill", "0"},
    {"showpeakwave", "1"}, {"showmask", "0"}, {"showinterlacedsmooth", ""},
    {"showinterlaced", "0"}, {"isminimized", "1"}, {"flashcolor", "255, 0, 0"},
    {"datecolor", "255, 255, 255"}, {"peakdropcolor", "255, 255, 255"},
    {"barscolor1", "255, 0, 0"}, {"barscolor2", "255,255,0"}, {"barscolor3", "0,255, 0"},
    {"showbarsfillcolor", "0"}, {"peakwavecolor", "255, 255, 255"}, {"maskcolor", "#00B140"},
    {"maskcolorrgb", "1"}, {"showneedlewidth", "100"}, {"showneedleheight", "100"},
    {"vibratepixels", "50"}, {"barswidth", "26"}, {"peakwavewidth", "15"}, {"autogain", "0"},
    {"volumelevel", "50"}, {"standardneedle", "0"}, {"overloadlamp", ""},
    {"readoutleft", ""}, {"readoutright", ""}, {"readoutplace", ""}, {"readoutcolor", ""},
    {"lampplace", ""}, {"smoothimages", "0"}};
// clang-format on

TEST_F(PageContractTest, EveryInputStartsWithItsValueAndRoundTrips) {
    for (const auto& [id, initial] : kInitialInputs) {
        EXPECT_EQ(page().value(id), initial) << id;
    }
    // Only these are inputs: nothing extra that the host could poke by mistake.
    EXPECT_EQ(kPageInputs.size(), kInitialInputs.size());
    // The form's eight inputs, the ones the host pokes most, come last in this order.
    std::string form;
    for (std::size_t i = kPageInputs.size() - 8; i < kPageInputs.size(); ++i) {
        form += std::string(kPageInputs[i].id) + ",";
    }
    EXPECT_EQ(form, "VU,VU2,VUScale,scrolldelta,VUPNGnwheight,VUPNGnw,VUPNGgw,VUPNGgh,");

    // Values are kept byte for byte, whatever they hold.
    using namespace std::string_literals;
    const std::string tricky = "a\"b\\c'</script>\n\xe2\x82\xac\0z"s;
    for (const auto& [id, initial] : kInitialInputs) {
        ASSERT_TRUE(page().setValue(id, tricky + id));
    }
    for (const auto& [id, initial] : kInitialInputs) {
        EXPECT_EQ(page().value(id), tricky + id) << id;
    }
    // Ids are case-sensitive; an unknown one answers nothing and changes nothing.
    for (const char* id : {"nosuchinput", "vu", "VU ", ""}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(page().setValue(id, "1"));
        EXPECT_FALSE(page().value(id).has_value());
        EXPECT_FALSE(page().click(id));
        EXPECT_FALSE(page().poke(id, "1"));
        EXPECT_FALSE(page().setStyle(id, "display", "block"));
    }
}

TEST_F(PageContractTest, NothingAnswersBeforeThePageHasLoaded) {
    PageClock clock;
    MeterPage unloaded(folder(), clock);
    EXPECT_FALSE(unloaded.isLoaded());
    EXPECT_FALSE(unloaded.setValue("VU", "1"));
    EXPECT_FALSE(unloaded.value("VU").has_value());
    EXPECT_FALSE(unloaded.click("VU"));
    EXPECT_FALSE(unloaded.setStyle("playpause", "display", "block"));
    EXPECT_FALSE(unloaded.setBodyBackground("#FF0000"));
    int navigations = 0;
    unloaded.onNavigation = [&navigations](const std::string&) { ++navigations; };
    unloaded.navigate("file:///elsewhere.html");
    EXPECT_EQ(navigations, 0);
    EXPECT_FALSE(clock.nextDue().has_value());
}

TEST_F(PageContractTest, ClickRunsItsHandlerBeforeTheNextOperation) {
    // The gauge width only shows through the next scale click, so the canvas width proves
    // the first click ran before the second value was written.
    ASSERT_TRUE(page().poke("VUPNGgw", "990"));
    ASSERT_TRUE(page().poke("VUPNGgh", "540"));
    ASSERT_TRUE(page().poke("VUScale", "0.25"));
    ASSERT_TRUE(page().setValue("VUScale", "2"));
    EXPECT_DOUBLE_EQ(g().Gaugewidth, 990);
    EXPECT_DOUBLE_EQ(g().Gaugeheight, 540);
    EXPECT_DOUBLE_EQ(g().vuscale, 0.25);
    EXPECT_EQ(canvas(0).width(), 247);
    EXPECT_EQ(canvas(0).height(), 135);

    ASSERT_TRUE(page().poke("VUPNGnw", "100"));
    ASSERT_TRUE(page().poke("VUPNGnwheight", "500"));
    EXPECT_DOUBLE_EQ(g().needlewidth, 100);
    EXPECT_DOUBLE_EQ(g().needleheight, 500);

    // Each of the seven images comes from its own file of the new folder.
    const std::filesystem::path red = folder() / "skins" / "Brivex" / "Red";
    std::filesystem::create_directories(red);
    const char* names[] = {"Gauge.png",  "GaugeRight.png", "GaugeHit.png", "GaugeHitRight.png",
                           "Needle.png", "mask.png",       "maskRight.png"};
    for (int i = 0; i < 7; ++i) {
        writePng(red / names[i], 3, 2, [i](cairo_t* cr) {
            fillRect(cr, {10 * (i + 1), 255, 0, 255}, 0, 0, 3, 2);
        });
    }
    ASSERT_TRUE(page().poke("changeskin", "skins\\Brivex\\Red\\"));
    const SurfacePtr* images[] = {&page().images.gauge,    &page().images.gaugeRight,
                                  &page().images.gaugeHit, &page().images.gaugeHitRight,
                                  &page().images.needle,   &page().images.mask,
                                  &page().images.maskRight};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(*images[i]);
        EXPECT_EQ(surfacePixel(images[i]->get(), 1, 1, 3, 2), (Rgba{10 * (i + 1), 255, 0, 255}));
    }

    ASSERT_TRUE(page().poke("VU", "42.5"));
    ASSERT_TRUE(page().poke("VU2", "7"));
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 42.5);
    EXPECT_DOUBLE_EQ(meter(1).fpsMeterTargetValue, 7);
    EXPECT_DOUBLE_EQ(g().reallefttarget, 42.5);
    EXPECT_DOUBLE_EQ(g().realrighttarget, 7);

    g().fpsMeterMaxValue = 37;
    ASSERT_TRUE(page().click("forceautogainrecalc"));
    EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 1);

    int controlChanges = 0;
    page().onPlayControlsChanged = [&controlChanges] { ++controlChanges; };
    ASSERT_TRUE(page().setStyle("playpause", "display", "block"));
    EXPECT_TRUE(page().playControls()[0].displayed);
    EXPECT_EQ(controlChanges, 1);
    ASSERT_TRUE(page().setBodyBackground("#FF0000"));
    EXPECT_EQ(page().bodyBackground(), "#FF0000");
    // The key color is compared without regard to case.
    EXPECT_EQ(page().keyColor(), "#ff0000");
}

TEST_F(PageContractTest, HostileValuesLoseOnlyTheirOwnStep) {
    ASSERT_TRUE(page().poke("VU", "40"));
    const double current = meter(0).fpsMeterCurrentValue;
    const int framesBefore = framesDrawn();
    // A level that is no number draws no frame and changes no gauge state.
    for (const char* level : {"abc", "1,5", "0x", "NaN", "--1"}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(page().poke("VU", level));
        EXPECT_EQ(framesDrawn(), framesBefore);
        EXPECT_DOUBLE_EQ(meter(0).fpsMeterCurrentValue, current);
        EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 40);
    }
    // An empty level is 0, as the page's own conversion has it.
    ASSERT_TRUE(page().poke("VU", ""));
    EXPECT_EQ(framesDrawn(), framesBefore + 1);
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 0);

    // Sizes that do not convert keep the last good one.
    ASSERT_TRUE(page().poke("VUPNGnwheight", "480"));
    for (const char* size : {"abc", "NaN", "Infinity", "1e999", "12px"}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(page().poke("VUPNGgw", size));
        ASSERT_TRUE(page().poke("VUPNGnwheight", size));
        EXPECT_DOUBLE_EQ(g().Gaugewidth, 928);
        EXPECT_DOUBLE_EQ(g().needleheight, 480);
    }
    // A scale that does not convert or is negative leaves the gauges as they are.
    const FPSMeter* left = page().fpsMeter.get();
    for (const char* scale : {"abc", "-1", "NaN", "Infinity"}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(page().poke("VUScale", scale));
        EXPECT_EQ(page().fpsMeter.get(), left);
        EXPECT_DOUBLE_EQ(g().vuscale, 0.5);
        EXPECT_EQ(canvas(0).width(), 464);
    }
    // A zero scale gives empty canvases that draw nothing and break nothing.
    ASSERT_TRUE(page().poke("VUScale", "0"));
    EXPECT_EQ(canvas(0).width(), 0);
    ASSERT_TRUE(page().poke("VU", "50"));
    ASSERT_TRUE(page().poke("VUScale", "0.5"));
    EXPECT_EQ(canvas(0).width(), 464);

    // Bad colors lose their layers, not the frame.
    for (const char* color : {"red", "1, 2", "1, 2, 3, 4", "", "#zzz", "1e400, 0, 0"}) {
        SCOPED_TRACE(color);
        for (const char* id : {"flashcolor", "datecolor", "peakdropcolor", "barscolor1",
                               "showbarsfillcolor", "peakwavecolor", "maskcolorrgb"}) {
            page().setValue(id, color);
        }
        page().setValue("maskcolor", color);
        page().setValue("showinterlacedsmooth", "1");
        page().setValue("showbarsfill", "1");
        const int before = framesDrawn();
        ASSERT_TRUE(page().poke("VU", "70"));
        ASSERT_TRUE(page().poke("VU", "20"));
        EXPECT_EQ(framesDrawn(), before + 2);
        EXPECT_DOUBLE_EQ(meter(0).lastpeak, 69.3);
    }

    // Needle sizes and widths that do not convert leave the needle and the wave out.
    page().setValue("showneedlewidth", "wide");
    page().setValue("peakwavewidth", "thick");
    page().setValue("vibratepixels", "lots");
    page().setValue("barswidth", "");
    const int before = framesDrawn();
    ASSERT_TRUE(page().poke("VU", "30"));
    EXPECT_EQ(framesDrawn(), before + 1);
}

TEST_F(PageContractTest, StyleWritesPlaceShowAndHideThePlayControls) {
    int changes = 0;
    page().onPlayControlsChanged = [&changes] { ++changes; };
    ASSERT_TRUE(page().setStyle("next", "left", "120px"));
    ASSERT_TRUE(page().setStyle("next", "top", "30"));
    // A length that does not parse is ignored, as a style would ignore it.
    ASSERT_TRUE(page().setStyle("next", "top", "lots"));
    ASSERT_TRUE(page().setStyle("next", "left", "NaNpx"));
    const PlayControl& next = page().playControls()[2];
    EXPECT_EQ(next.id, "next");
    EXPECT_DOUBLE_EQ(next.left, 120);
    EXPECT_DOUBLE_EQ(next.top, 30);
    EXPECT_FALSE(next.displayed);
    EXPECT_EQ(changes, 4);
    // Hidden, it is not hit: the canvas below it is.
    EXPECT_EQ(page().elementAt(125, 35), "FPSCanvas");
    ASSERT_TRUE(page().setStyle("next", "display", "block"));
    EXPECT_EQ(page().elementAt(125, 35), "next");
    EXPECT_EQ(page().elementAt(145, 35), "FPSCanvas");
    ASSERT_TRUE(page().setStyle("next", "display", "none"));
    EXPECT_EQ(page().elementAt(125, 35), "FPSCanvas");
    // Styles of the inputs and canvases are taken and change nothing.
    EXPECT_TRUE(page().setStyle("VU", "display", "block"));
    EXPECT_TRUE(page().setStyle("FPSCanvas2", "left", "4px"));
    EXPECT_EQ(changes, 6);

    // The canvases lie side by side while both fit the view, the right one below otherwise.
    EXPECT_EQ(page().elementAt(470, 10), "FPSCanvas2");
    EXPECT_EQ(page().elementAt(10, 300), "");
    page().setViewport(900, 600);
    EXPECT_EQ(page().elementAt(470, 10), "");
    EXPECT_EQ(page().elementAt(10, 245), "FPSCanvas2");
    EXPECT_DOUBLE_EQ(page().canvasRect(1).y, 243);
}

TEST_F(PageContractTest, ReadsSeeThePagesLatestWrite) {
    page().write(In::autogain, "38");
    EXPECT_EQ(page().value("autogain"), "38");

    // A wheel notch over the left half: by the time the host hears of it, the page's new
    // volume is what the host reads.
    std::string volumeSeenByHost;
    page().onDocumentEvent = [this, &volumeSeenByHost](const DocumentEvent& event) {
        if (event.kind == "mousewheel") {
            volumeSeenByHost = page().value("volumelevel").value_or("?");
        }
    };
    page().dispatch({"mousewheel", "", 5, 0, false, -100});
    EXPECT_EQ(volumeSeenByHost, "51");

    volumeSeenByHost.clear();
    page().dispatch({"mousewheel", "", 5, 0, true, 100});
    EXPECT_EQ(page().value("scrolldelta"), "-1");
    EXPECT_EQ(volumeSeenByHost, "51");
}

// The metering loop hands its levels as numbers and reads the ceiling back as one: the gauges
// must end where the same levels poked as text leave them, and the ceiling read must be the
// autogain input's, which the gauges write only when they raise or set it.
TEST_F(PageContractTest, LevelsHandedAsNumbersDoWhatTheirPokesDo) {
    PageClock pokedClock;
    pokedClock.setWallTime(kReferenceWallMs);
    MeterPage poked(folder(), pokedClock);
    poked.setViewport(1000, 600);
    poked.load();
    const float levels[] = {12.5f, 33.333332f, 100.0f / 3, 0.0078125f, 0, 0,
                            0,     250,        61.7f,      -4,         0, 0};
    for (const float level : levels) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(page().showLevel(0, level));
        ASSERT_TRUE(page().showLevel(1, level / 2));
        ASSERT_TRUE(poked.poke("VU", levelText(level)));
        ASSERT_TRUE(poked.poke("VU2", levelText(level / 2)));
        for (int gauge = 0; gauge < 2; ++gauge) {
            EXPECT_EQ(meter(gauge).fpsMeterTargetValue, poked.gauge(gauge)->fpsMeterTargetValue);
            EXPECT_EQ(meter(gauge).fpsMeterCurrentValue, poked.gauge(gauge)->fpsMeterCurrentValue);
        }
        EXPECT_EQ(g().fpsMeterMaxValue, poked.globals.fpsMeterMaxValue);
        EXPECT_EQ(page().value("VU"), poked.value("VU"));
        EXPECT_EQ(page().value("autogain"), poked.value("autogain"));
        EXPECT_EQ(page().gainCeiling(), inputNumber(*poked.value("autogain")));
    }
    // Silence let the ceiling start again from 1, which the input does not show.
    EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 1);
    EXPECT_EQ(page().gainCeiling(), 100);
    // The host's own write of the ceiling is read back as it wrote it.
    ASSERT_TRUE(page().setValue("autogain", " 25 "));
    EXPECT_EQ(page().gainCeiling(), 25);
    ASSERT_TRUE(page().setValue("autogain", "25x"));
    EXPECT_EQ(page().gainCeiling(), std::nullopt);
}

TEST_F(PageContractTest, WheelHalvesSetVolumeOrGainAndCtrlWheelOnlyScrolls) {
    const auto wheel = [this](double x, double delta, bool ctrl = false) {
        page().dispatch({"mousewheel", "", x, 10, ctrl, delta});
    };
    // Left half: the volume, a step a notch, held within 0 and 100.
    const struct {
        const char* from;
        double delta;
        const char* to;
    } volumes[] = {{"50", -100, "51"}, {"50", 100, "49"}, {"99", -1, "100"},  {"100", -1, "100"},
                   {"1", 1, "0"},      {"0", 1, "0"},     {"42.9", -1, "43"}, {"abc", -1, "NaN"}};
    for (const auto& v : volumes) {
        SCOPED_TRACE(std::string(v.from) + " " + std::to_string(v.delta));
        page().setValue("volumelevel", v.from);
        g().showvolchange = false;
        wheel(499, v.delta);
        EXPECT_EQ(page().value("volumelevel"), v.to);
        EXPECT_TRUE(g().showvolchange);
    }
    // A volume notch requests no ceiling: the gain stays where the level has put it.
    g().fpsMeterMaxValue = 60;
    wheel(499, -1);
    EXPECT_DOUBLE_EQ(g().requestedfpsMeterMaxValue, 0);
    ASSERT_TRUE(page().poke("VU", "30"));
    EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, 60);

    // Right half: a gain request a step from the ceiling, the step its logarithm above 20.
    const struct {
        double ceiling;
        double delta;
        double requested;
        bool gainOff;
    } gains[] = {{1, -1, 1, false},
                 {1, 1, 2, true},
                 {10, -1, 9, false},
                 {50, -1, 50 - std::log(50), false},
                 {50, 1, 50 + std::log(50), true},
                 {99, 1, 100, true}};
    for (const auto& c : gains) {
        SCOPED_TRACE(std::to_string(c.ceiling) + " " + std::to_string(c.delta));
        g().fpsMeterMaxValue = c.ceiling;
        g().showboostchange = false;
        page().setValue("volumelevel", "50");
        wheel(500, c.delta);
        EXPECT_DOUBLE_EQ(g().requestedfpsMeterMaxValue, c.requested);
        EXPECT_EQ(g().requestgainoff, c.gainOff);
        EXPECT_TRUE(g().showboostchange);
        EXPECT_EQ(page().value("volumelevel"), "50");
        // The next frame takes the request.
        ASSERT_TRUE(page().poke("VU", "0.5"));
        EXPECT_DOUBLE_EQ(g().fpsMeterMaxValue, c.requested);
    }

    // Ctrl: only the scroll direction is written.
    g().requestedfpsMeterMaxValue = 0;
    g().showvolchange = g().showboostchange = false;
    wheel(10, -3, true);
    EXPECT_EQ(page().value("scrolldelta"), "1");
    wheel(900, 3, true);
    EXPECT_EQ(page().value("scrolldelta"), "-1");
    EXPECT_EQ(page().value("volumelevel"), "50");
    EXPECT_DOUBLE_EQ(g().requestedfpsMeterMaxValue, 0);
    EXPECT_FALSE(g().showvolchange || g().showboostchange);
    // Every wheel event reaches the host after the page's own handler.
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back().kind, "mousewheel");
    EXPECT_TRUE(events_.back().ctrlKey);
}

TEST_F(PageContractTest, DocumentEventsReachTheHostWithTheirElement) {
    ASSERT_TRUE(page().setStyle("next", "left", "100px"));
    ASSERT_TRUE(page().setStyle("next", "top", "10px"));
    ASSERT_TRUE(page().setStyle("next", "display", "block"));
    ASSERT_TRUE(page().setStyle("prev", "left", "200px"));
    ASSERT_TRUE(page().setStyle("prev", "display", "block"));
    page().dispatch({"contextmenu", "", 12, 34, true, 0});
    for (const char* kind : {"dblclick", "mousedown", "mousemove", "mouseup"}) {
        page().dispatch({kind, "", 103, 14, false, 0});
    }
    page().dispatch({"mouseout", "", 0, 0, false, 0});
    ASSERT_EQ(events_.size(), 7U);
    EXPECT_EQ(events_[0].kind, "contextmenu");
    EXPECT_EQ(events_[0].sourceId, "FPSCanvas");
    EXPECT_EQ(events_[0].clientX, 12);
    EXPECT_EQ(events_[0].clientY, 34);
    EXPECT_TRUE(events_[0].ctrlKey);
    std::vector<std::string> kinds;
    for (std::size_t i = 1; i < events_.size(); ++i) {
        EXPECT_EQ(events_[i].sourceId, "next") << events_[i].kind;
        kinds.push_back(events_[i].kind);
    }
    // A move with the button down on a play control's image starts a drag of it, for the
    // host to cancel.
    EXPECT_EQ(kinds, (std::vector<std::string>{"dblclick", "mousedown", "dragstart", "mousemove",
                                               "mouseup", "mouseout"}));
    // A press and release on a play control is its click.
    EXPECT_TRUE(g().tempstopmouseani);
    clock().advance(5000);
    EXPECT_FALSE(g().tempstopmouseani);

    // The drag starts once; moving onto another element first leaves the one before.
    events_.clear();
    page().dispatch({"mousedown", "", 205, 5, false, 0});
    page().dispatch({"mousemove", "", 206, 6, false, 0});
    page().dispatch({"mousemove", "", 300, 100, false, 0});
    page().dispatch({"mouseup", "", 300, 100, false, 0});
    std::vector<std::string> seen;
    for (const DocumentEvent& event : events_) {
        seen.push_back(event.kind + " " + event.sourceId);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"mousedown prev", "dragstart prev", "mousemove prev",
                                              "mouseout prev", "mousemove FPSCanvas",
                                              "mouseup FPSCanvas"}));
    // A press and release on different elements is no click: no pause.
    EXPECT_FALSE(g().tempstopmouseani);
    // The view losing focus is passed on without an element; a mouseout with the pointer
    // already outside is not.
    events_.clear();
    page().dispatch({"focusout", "FPSCanvas", 0, 0, false, 0});
    page().dispatch({"mouseout", "", 0, 0, false, 0});
    page().dispatch({"mouseout", "", 0, 0, false, 0});
    ASSERT_EQ(events_.size(), 2U);
    EXPECT_EQ(events_[0].kind, "focusout");
    EXPECT_EQ(events_[0].sourceId, "");
    EXPECT_EQ(events_[1].sourceId, "FPSCanvas");
}

TEST_F(PageContractTest, HoveringAPlayControlShowsIt) {
    ASSERT_TRUE(page().setStyle("playpause", "display", "block"));
    int changes = 0;
    page().onPlayControlsChanged = [&changes] { ++changes; };
    page().dispatch({"mousemove", "", 10, 10, false, 0});
    EXPECT_TRUE(page().playControls()[0].hovered);
    EXPECT_EQ(changes, 1);
    page().dispatch({"mousemove", "", 20, 12, false, 0});
    EXPECT_EQ(changes, 1);
    page().dispatch({"mousemove", "", 60, 10, false, 0});
    EXPECT_FALSE(page().playControls()[0].hovered);
    page().dispatch({"mousemove", "", 10, 10, false, 0});
    page().dispatch({"mouseout", "", 0, 0, false, 0});
    EXPECT_FALSE(page().playControls()[0].hovered);
    EXPECT_EQ(changes, 4);
}

TEST_F(PageContractTest, LaterNavigationIsReportedAndThePageStays) {
    page().setValue("VU", "12");
    page().navigate("file:///nonexistent/elsewhere.html");
    ASSERT_EQ(navigations_.size(), 1U);
    EXPECT_EQ(navigations_[0], "file:///nonexistent/elsewhere.html");
    EXPECT_EQ(page().value("VU"), "12");
    EXPECT_TRUE(page().isLoaded());
}

// ---- the page's timers ----------------------------------------------------------------

TEST_F(PageContractTest, TheClockRefreshRedrawsEverySecondWhileTheDateShows) {
    page().setValue("VU", "30");
    page().setValue("VU2", "20");
    frames_ = {0, 0};
    clock().advance(999);
    EXPECT_EQ(framesDrawn(), 0);
    clock().advance(1);
    EXPECT_EQ(frames_, (std::array<int, 2>{1, 1}));
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 30);
    EXPECT_DOUBLE_EQ(meter(1).fpsMeterTargetValue, 20);
    clock().advance(3000);
    EXPECT_EQ(frames_, (std::array<int, 2>{4, 4}));
    // The texts follow the wall clock that runs with page time.
    EXPECT_EQ(page().clockTime(clock().wallTimeMs()), "9:26:57 AM");
    // Without the date, no refresh.
    page().setValue("showdate", "0");
    clock().advance(5000);
    EXPECT_EQ(frames_, (std::array<int, 2>{4, 4}));
    // Clicking the date input redraws at once, unless the meter is minimized.
    ASSERT_TRUE(page().click("showdate"));
    EXPECT_EQ(frames_, (std::array<int, 2>{4, 4}));
    page().setValue("isminimized", "0");
    ASSERT_TRUE(page().click("showdate"));
    EXPECT_EQ(frames_, (std::array<int, 2>{5, 5}));
    // While the idle animation runs it draws instead.
    page().setValue("showdate", "1");
    page().startscreensaverend();
    const int before = framesDrawn();
    clock().advance(1000);
    EXPECT_EQ(framesDrawn() - before, 2 * 64);
}

TEST_F(PageContractTest, TheIdleAnimationStartsASecondAfterSilenceAndSweepsBothNeedles) {
    page().setValue("isminimized", "0");
    page().setValue("showdate", "0");
    page().setValue("showscreensaver", "1");
    // Both gauges are silent since their creation: a silent frame asks for the animation.
    ASSERT_TRUE(page().poke("VU", "0"));
    clock().advance(999);
    EXPECT_FALSE(g().screensaverrunning);
    clock().advance(1);
    EXPECT_TRUE(g().screensaverrunning);
    frames_ = {0, 0};
    // Every tick of the platform's timer draws both gauges with the sweep's level: the wall
    // clock's milliseconds, rising.
    clock().advance(15.625);
    EXPECT_EQ(frames_, (std::array<int, 2>{1, 1}));
    const double expected = std::fmod(clock().wallTimeMs(), 1000.0) / 1000;
    EXPECT_NEAR(meter(0).fpsMeterTargetValue, expected, 0.0005);
    EXPECT_DOUBLE_EQ(meter(1).fpsMeterTargetValue, meter(0).fpsMeterTargetValue);
    clock().advance(1000 - 15.625);
    EXPECT_EQ(frames_, (std::array<int, 2>{64, 64}));
    // The sweep follows the wall clock's milliseconds, so it starts again from the bottom
    // at every whole second.
    double previous = g().screensaverlastval;
    bool fell = false;
    for (int i = 0; i < 64; ++i) {
        clock().advance(15.625);
        fell = fell || g().screensaverlastval < previous;
        previous = g().screensaverlastval;
    }
    EXPECT_TRUE(fell);
    // A level from the host ends it.
    ASSERT_TRUE(page().poke("VU", "40"));
    EXPECT_FALSE(g().screensaverrunning);
    frames_ = {0, 0};
    clock().advance(500);
    EXPECT_EQ(framesDrawn(), 0);

    // Turning the animation off: the next tick draws silence and stops it a second later.
    page().startscreensaverend();
    page().setValue("showscreensaver", "0");
    clock().advance(16);
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 0);
    clock().advance(1000);
    EXPECT_FALSE(g().screensaverrunning);
    // Clicking the input with 1 starts it again after a quarter second.
    page().setValue("showscreensaver", "1");
    ASSERT_TRUE(page().click("showscreensaver"));
    clock().advance(249);
    EXPECT_FALSE(g().screensaverrunning);
    clock().advance(1);
    EXPECT_TRUE(g().screensaverrunning);
}

TEST_F(PageContractTest, WhileMinimizedTheAnimationsDrawNothing) {
    page().setValue("showdate", "0");
    ASSERT_EQ(page().value("isminimized"), "1");
    ASSERT_TRUE(page().poke("VU", "0"));
    frames_ = {0, 0};
    clock().advance(3000);
    EXPECT_TRUE(g().screensaverrunning);
    EXPECT_EQ(framesDrawn(), 0);
    // The pointer does not move the needles either.
    page().dispatch({"mousemove", "", 100, 10, false, 0});
    EXPECT_EQ(framesDrawn(), 0);
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 0);
}

TEST_F(PageContractTest, InSilenceTheNeedlesFollowThePointer) {
    page().setValue("isminimized", "0");
    page().setValue("showdate", "0");
    // The left canvas is 464 pixels wide: the pointer's share of it is the level.
    page().dispatch({"mousemove", "", 116, 10, false, 0});
    EXPECT_TRUE(g().mousemoving);
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 0.25);
    EXPECT_DOUBLE_EQ(meter(1).fpsMeterTargetValue, 0.25);
    page().dispatch({"mousemove", "", 928, 10, false, 0});
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 2);
    // Silence from the host leaves the pointer in charge.
    ASSERT_TRUE(page().poke("VU", "0"));
    EXPECT_TRUE(g().mousemoving);
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 2);
    // Leaving the view hands over to the idle animation.
    page().dispatch({"mouseout", "", 0, 0, false, 0});
    EXPECT_FALSE(g().mousemoving);
    EXPECT_TRUE(g().screensaverrunning);
    // Sound, on either side, takes the needles back though the pointer came in again and stays.
    page().dispatch({"mousemove", "", 116, 10, false, 0});
    ASSERT_TRUE(g().mousemoving);
    ASSERT_TRUE(page().poke("VU2", "30"));
    EXPECT_FALSE(g().mousemoving);
    EXPECT_DOUBLE_EQ(meter(1).fpsMeterTargetValue, 30);
    // Once a level has come, the pointer no longer moves the needles.
    ASSERT_TRUE(page().poke("VU", "50"));
    page().dispatch({"mousemove", "", 116, 10, false, 0});
    EXPECT_FALSE(g().mousemoving);
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 50);
    EXPECT_FALSE(g().screensaverrunning);
}

TEST_F(PageContractTest, APlayControlClickPausesThePointerFollowForFiveSeconds) {
    page().setValue("isminimized", "0");
    page().setValue("showdate", "0");
    ASSERT_TRUE(page().setStyle("playpause", "display", "block"));
    page().dispatch({"mousedown", "", 10, 10, false, 0});
    page().dispatch({"mouseup", "", 10, 10, false, 0});
    EXPECT_TRUE(g().tempstopmouseani);
    EXPECT_TRUE(g().screensaverrunning);
    EXPECT_DOUBLE_EQ(g().reallefttarget, 0.1);
    g().reallefttarget = 0; // as if silence had come back
    page().dispatch({"mousemove", "", 116, 10, false, 0});
    EXPECT_FALSE(g().mousemoving);
    EXPECT_TRUE(g().screensaverrunning);
    // A click through the page's interface does the same and starts the five seconds again.
    clock().advance(3000);
    ASSERT_TRUE(page().click("prev"));
    clock().advance(4999);
    EXPECT_TRUE(g().tempstopmouseani);
    clock().advance(1);
    EXPECT_FALSE(g().tempstopmouseani);
    g().reallefttarget = 0;
    page().dispatch({"mousemove", "", 116, 10, false, 0});
    EXPECT_TRUE(g().mousemoving);
    EXPECT_DOUBLE_EQ(meter(0).fpsMeterTargetValue, 0.25);
}

TEST_F(PageContractTest, TimersDieWithThePage) {
    page().setValue("isminimized", "0");
    ASSERT_TRUE(page().click("playpause"));
    page().setValue("showscreensaver", "1");
    ASSERT_TRUE(page().click("showscreensaver"));
    ASSERT_TRUE(page().poke("VU", "0"));
    ASSERT_TRUE(clock().nextDue().has_value());
    page_.reset();
    // Whatever is still due finds no page.
    clock().advance(10000);
    EXPECT_FALSE(clock().nextDue().has_value());
}

} // namespace
} // namespace sorvane::testing
