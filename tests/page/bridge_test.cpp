// The page contract through the host's bridge, in the real view.

#include "page_fixture.h"

#include <map>

namespace sorvane::testing {
namespace {

using BridgeTest = PageTest;

// Every page input with its value when the page has loaded.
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
    {"volumelevel", "50"}};

// Each value is read over two paths, the host's accessor and, for the type, script run in the
// page. The table is also the complete list of inputs: one added to the page without an entry here
// fails the count.
TEST_F(BridgeTest, EveryInputStartsWithItsValueAndRoundTrips) {
    for (const auto& [id, initial] : kInitialInputs) {
        EXPECT_EQ(page().value(id), initial) << id;
        // A hidden input keeps line breaks in its value where a text input would strip them, so
        // the round trip of the value with a newline below depends on this type.
        EXPECT_EQ(eval("document.getElementById('" + id + "').type"), "hidden") << id;
    }
    // Only these are inputs: nothing extra that the host could poke by mistake.
    EXPECT_EQ(eval("document.getElementsByTagName('input').length"),
              std::to_string(kInitialInputs.size()));
    // The form holds exactly the eight inputs the host pokes most, in this order.
    EXPECT_EQ(eval("Array.from(document.forms[0].elements).map(e => e.id).join()"),
              "VU,VU2,VUScale,scrolldelta,VUPNGnwheight,VUPNGnw,VUPNGgw,VUPNGgh");

    // Values with characters that must not break out of the script the bridge sends.
    const std::string tricky = "a\"b\\c'</script>\n\xe2\x82\xac";
    // The id at the end makes each input's value unique. The second loop reads after all the
    // writes are done, so a write that landed in another input shows up as a foreign id.
    for (const auto& [id, initial] : kInitialInputs) {
        ASSERT_TRUE(page().setValue(id, tricky + id));
        EXPECT_EQ(page().value(id), tricky + id) << id;
    }
    // Compared inside the page against a literal: if writing and reading made matching mistakes,
    // the check above would still hold, but this one would not.
    for (const auto& [id, initial] : kInitialInputs) {
        EXPECT_EQ(eval("document.getElementById('" + id + "').value === " +
                       scriptString(tricky + id)),
                  "true")
            << id;
    }
    // An unknown id gives false from the write and an empty optional from the read, which keeps it
    // apart from an input whose value is an empty string.
    EXPECT_FALSE(page().setValue("nosuchinput", "1"));
    EXPECT_FALSE(page().value("nosuchinput").has_value());
}

// poke writes a value and clicks the input, setValue only writes. The test rests on that
// difference: a value set without a click must not reach the page's variables.
TEST_F(BridgeTest, ClickRunsItsHandlerBeforeTheNextOperation) {
    // The gauge width only shows through the next scale click, so the canvas width proves
    // the first click ran before the second value was written.
    ASSERT_TRUE(page().poke("VUPNGgw", "990"));
    ASSERT_TRUE(page().poke("VUPNGgh", "540"));
    ASSERT_TRUE(page().poke("VUScale", "0.25"));
    ASSERT_TRUE(page().setValue("VUScale", "2"));
    EXPECT_EQ(eval("Gaugewidth + ',' + Gaugeheight + ',' + vuscale"), "990,540,0.25");
    // 990 * 0.25 is 247.5, of which the canvas keeps 247, and 540 * 0.25 is 135. Had the click
    // seen the later value 2, this would be 1980x1080.
    EXPECT_EQ(eval("FPSCanvas.width + 'x' + FPSCanvas.height"), "247x135");

    ASSERT_TRUE(page().poke("VUPNGnw", "100"));
    ASSERT_TRUE(page().poke("VUPNGnwheight", "500"));
    EXPECT_EQ(eval("needlewidth + ',' + needleheight"), "100,500");

    ASSERT_TRUE(page().poke("changeskin", "skins\\Brivex\\Red\\"));
    // Only the last four parts of each address are kept, so it does not matter where the page was
    // loaded from. The backslashes of the poked folder must have become forward slashes.
    EXPECT_EQ(eval("[imgGauge, imgGaugeRight, imgGaugeHit, imgGaugeHitRight, imgNeedle, imgMask,"
                   " imgMaskRight].map(i => decodeURIComponent(i.src).split('/').slice(-4)"
                   ".join('/')).join()"),
              "skins/Brivex/Red/Gauge.png,skins/Brivex/Red/GaugeRight.png,skins/Brivex/Red/"
              "GaugeHit.png,skins/Brivex/Red/GaugeHitRight.png,skins/Brivex/Red/Needle.png,"
              "skins/Brivex/Red/mask.png,skins/Brivex/Red/maskRight.png");

    ASSERT_TRUE(page().poke("VU", "42.5"));
    ASSERT_TRUE(page().poke("VU2", "7"));
    EXPECT_EQ(eval("fpsMeter.fpsMeterTargetValue + ',' + fpsMeter2.fpsMeterTargetValue"),
              "42.5,7");
    EXPECT_EQ(eval("reallefttarget + ',' + realrighttarget"), "42.5,7");

    // An assignment evaluates to the assigned value, so this sets 37 and proves that it took. The
    // 1 expected after the click can then only come from the handler.
    ASSERT_TRUE(eval("fpsMeterMaxValue = 37") == "37");
    ASSERT_TRUE(page().click("forceautogainrecalc"));
    EXPECT_EQ(eval("fpsMeterMaxValue"), "1");

    ASSERT_TRUE(page().setStyle("playpause", "display", "block"));
    ASSERT_TRUE(page().setBodyBackground("#FF0000"));
    EXPECT_EQ(eval("playpause.style.display + ' ' + document.body.style.backgroundColor"),
              "block rgb(255, 0, 0)");
}

TEST_F(BridgeTest, ReadsSeeThePagesLatestWrite) {
    eval("document.getElementById('autogain').value = 38");
    ASSERT_TRUE(spinUntil([this] { return page().value("autogain") == "38"; }, 5));

    // A wheel notch over the left half: by the time the host hears of it, the page's new
    // volume is what the host reads.
    std::string volumeSeenByHost;
    // The read has to happen inside the callback: a read after the wait would succeed even if the
    // volume reached the host later than the event. The fallback is not empty, so a missing value
    // ends the wait and fails the comparison.
    browser_->onDocumentEvent = [this, &volumeSeenByHost](const DocumentEvent& event) {
        if (event.kind == "mousewheel") {
            volumeSeenByHost = page().value("volumelevel").value_or("?");
        }
    };
    eval("window.dispatchEvent(new WheelEvent('wheel', {deltaY: -100, clientX: 5}))");
    ASSERT_TRUE(spinUntil([&] { return !volumeSeenByHost.empty(); }, 5));
    EXPECT_EQ(volumeSeenByHost, "51");

    // Emptied first, or the answer to the first notch would satisfy the next wait at once.
    volumeSeenByHost.clear();
    eval("window.dispatchEvent(new WheelEvent('wheel', {deltaY: 100, clientX: 5, ctrlKey: true}))");
    ASSERT_TRUE(spinUntil([&] { return !volumeSeenByHost.empty(); }, 5));
    // With ctrl held the notch goes to scrolldelta and leaves the volume alone; taken as a plain
    // notch down it would have brought 51 back to 50.
    EXPECT_EQ(page().value("scrolldelta"), "-1");
    EXPECT_EQ(volumeSeenByHost, "51");
}

TEST_F(BridgeTest, DocumentEventsReachTheHostAndTheViewsOwnMenuAndDragAreCancelled) {
    // dispatchEvent returns false when a listener cancelled the event, which works only for an
    // event created as cancelable. Bubbling lets a listener further up the document see it.
    EXPECT_EQ(eval("document.getElementById('FPSCanvas').dispatchEvent(new MouseEvent("
                   "'contextmenu', {bubbles: true, cancelable: true, clientX: 12, clientY: 34,"
                   " ctrlKey: true}))"),
              "false");
    EXPECT_EQ(eval("document.getElementById('prev').dispatchEvent(new MouseEvent('dragstart', "
                   "{bubbles: true, cancelable: true}))"),
              "false");
    for (const char* kind : {"dblclick", "mousedown", "mousemove", "mouseup", "mouseout"}) {
        eval(std::string("document.getElementById('next').dispatchEvent(new MouseEvent('") + kind +
             "', {bubbles: true, clientX: 3, clientY: 4}))");
    }
    ASSERT_TRUE(spinUntil([this] { return events_.size() >= 7; }, 5));
    EXPECT_EQ(events_[0].kind, "contextmenu");
    EXPECT_EQ(events_[0].sourceId, "FPSCanvas");
    EXPECT_EQ(events_[0].clientX, 12);
    EXPECT_EQ(events_[0].clientY, 34);
    EXPECT_TRUE(events_[0].ctrlKey);
    EXPECT_EQ(events_[1].kind, "dragstart");
    std::vector<std::string> kinds;
    // Starts past the two events checked above and keeps only those from next, so extra events
    // from other elements do not disturb the comparison of the order.
    for (std::size_t i = 2; i < events_.size(); ++i) {
        if (events_[i].sourceId == "next") {
            kinds.push_back(events_[i].kind);
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"dblclick", "mousedown", "mousemove", "mouseup",
                                               "mouseout"}));
}

TEST_F(BridgeTest, LaterNavigationIsCancelledAndThePageStays) {
    // The 12 is a marker: a freshly loaded document would start with an empty VU again.
    page().setValue("VU", "12");
    eval("location.href = 'file:///nonexistent/elsewhere.html'");
    ASSERT_TRUE(spinUntil([this] { return !laterNavigations_.empty(); }, 5));
    EXPECT_EQ(laterNavigations_[0], "file:///nonexistent/elsewhere.html");
    // Give a navigation that slipped through time to replace the document.
    spinUntil([] { return false; }, 0.5);
    EXPECT_EQ(eval("document.getElementById('VU').value"), "12");
    EXPECT_EQ(completions_, 1);
}

} // namespace
} // namespace sorvane::testing
