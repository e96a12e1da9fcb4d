// Media keys reach the X server as one press and release of the right key: a client of its own
// grabs the keys on the root window and records what arrives.

#include "platform/media_keys.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

int xErrors = 0;

int countError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

struct KeyEvent {
    int type;
    unsigned code;
    bool operator==(const KeyEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeyEvent& e) {
    return out << (e.type == KeyPress ? "press " : "release ") << e.code;
}

class MediaKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SORVANE_ENV") == nullptr || std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs the X server of tests/env/run";
        }
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        previousHandler_ = XSetErrorHandler(countError);
        xErrors = 0;
        root_ = DefaultRootWindow(display_);
    }

    void TearDown() override {
        if (display_ == nullptr) {
            return;
        }
        for (unsigned code : grabbed_) {
            XUngrabKey(display_, static_cast<int>(code), AnyModifier, root_);
        }
        for (const auto& [code, row] : savedRows_) {
            XChangeKeyboardMapping(display_, static_cast<int>(code), static_cast<int>(row.size()),
                                   const_cast<KeySym*>(row.data()), 1);
        }
        XSync(display_, False);
        XSetErrorHandler(previousHandler_);
        XCloseDisplay(display_);
    }

    // The server's keyboard map: one row of symbols per keycode.
    std::vector<std::vector<KeySym>> keyboardMap() {
        XDisplayKeycodes(display_, &firstCode_, &lastCode_);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(firstCode_),
                                          lastCode_ - firstCode_ + 1, &perCode);
        std::vector<std::vector<KeySym>> rows;
        for (int code = firstCode_; code <= lastCode_; ++code) {
            const KeySym* row = map + static_cast<long>(code - firstCode_) * perCode;
            rows.emplace_back(row, row + perCode);
        }
        XFree(map);
        return rows;
    }

    unsigned codeOf(KeySym sym) {
        const auto rows = keyboardMap();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i][0] == sym) {
                return static_cast<unsigned>(firstCode_) + static_cast<unsigned>(i);
            }
        }
        return 0;
    }

    KeySym symbolOf(unsigned code) {
        return keyboardMap()[code - static_cast<unsigned>(firstCode_)][0];
    }

    // Takes every symbol off the key; the old row goes back at the end of the test.
    void unmap(unsigned code) {
        auto row = keyboardMap()[code - static_cast<unsigned>(firstCode_)];
        savedRows_.emplace_back(code, row);
        std::vector<KeySym> empty(row.size(), NoSymbol);
        XChangeKeyboardMapping(display_, static_cast<int>(code), static_cast<int>(empty.size()),
                               empty.data(), 1);
        XSync(display_, False);
    }

    void grab(unsigned code) {
        XGrabKey(display_, static_cast<int>(code), AnyModifier, root_, True, GrabModeAsync,
                 GrabModeAsync);
        grabbed_.push_back(code);
        XSync(display_, False);
        ASSERT_EQ(xErrors, 0) << "another client holds key " << code;
    }

    // The key events that arrive: waits for a press and a release, then takes whatever else
    // the server has sent by the time it answers one more round trip.
    std::vector<KeyEvent> received() {
        std::vector<KeyEvent> events;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const auto drain = [&] {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == KeyPress || event.type == KeyRelease) {
                    events.push_back({event.type, event.xkey.keycode});
                }
            }
        };
        while (events.size() < 2 && std::chrono::steady_clock::now() < limit) {
            XSync(display_, False);
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XSync(display_, False);
        drain();
        return events;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    XErrorHandler previousHandler_ = nullptr;
    int firstCode_ = 0;
    int lastCode_ = 0;
    std::vector<unsigned> grabbed_;
    std::vector<std::pair<unsigned, std::vector<KeySym>>> savedRows_;
};

const std::pair<MediaKey, KeySym> kKeys[] = {{MediaKey::PlayPause, XF86XK_AudioPlay},
                                             {MediaKey::Previous, XF86XK_AudioPrev},
                                             {MediaKey::Next, XF86XK_AudioNext}};

TEST_F(MediaKeysTest, EachKeyIsOnePressAndReleaseOfItsSymbol) {
    for (const auto& [key, sym] : kKeys) {
        const unsigned code = codeOf(sym);
        ASSERT_NE(code, 0u) << "the server's keyboard map lacks " << XKeysymToString(sym);
        grab(code);
    }
    for (const auto& [key, sym] : kKeys) {
        SCOPED_TRACE(XKeysymToString(sym));
        const unsigned code = codeOf(sym);
        EXPECT_TRUE(sendMediaKey(key));
        EXPECT_EQ(received(), (std::vector<KeyEvent>{{KeyPress, code}, {KeyRelease, code}}));
    }
}

TEST_F(MediaKeysTest, AMissingSymbolGoesOntoASpareKeycode) {
    ASSERT_NE(codeOf(XF86XK_AudioNext), 0u);
    while (const unsigned code = codeOf(XF86XK_AudioNext)) {
        unmap(code);
    }
    // Whichever spare keycode the sender picks, this client holds it.
    const auto rows = keyboardMap();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bool unused = true;
        for (KeySym sym : rows[i]) {
            unused = unused && sym == NoSymbol;
        }
        if (unused) {
            grab(static_cast<unsigned>(firstCode_) + static_cast<unsigned>(i));
        }
    }

    ASSERT_TRUE(sendMediaKey(MediaKey::Next));
    const auto events = received();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, KeyPress);
    EXPECT_EQ(events[1], (KeyEvent{KeyRelease, events[0].code}));
    EXPECT_EQ(symbolOf(events[0].code), static_cast<KeySym>(XF86XK_AudioNext));
    // The program leaves the symbol there; this test clears it again, so it can run twice.
    savedRows_.emplace_back(events[0].code, std::vector<KeySym>(rows[0].size(), NoSymbol));

    // The symbol stays there: the next key uses the same keycode and maps nothing more.
    ASSERT_TRUE(sendMediaKey(MediaKey::Next));
    EXPECT_EQ(received(), events);
}

// Last in this file: once the toolkit runs, keys go through its display connection.
TEST_F(MediaKeysTest, ThroughTheToolkitsDisplay) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const unsigned code = codeOf(XF86XK_AudioPlay);
    grab(code);
    EXPECT_TRUE(sendMediaKey(MediaKey::PlayPause));
    EXPECT_EQ(received(), (std::vector<KeyEvent>{{KeyPress, code}, {KeyRelease, code}}));
}

} // namespace
} // namespace sorvane
