#include "platform/media_keys.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

namespace sorvane {

namespace {

KeySym keysymOf(MediaKey key) {
    switch (key) {
    case MediaKey::PlayPause:
        return XF86XK_AudioPlay;
    case MediaKey::Previous:
        return XF86XK_AudioPrev;
    case MediaKey::Next:
        return XF86XK_AudioNext;
    }
    return NoSymbol;
}

void warn(const char* what) {
    std::fprintf(stderr, "sorvane: warning: media key not sent: %s\n", what);
}

int recordedErrors = 0;

int recordError(Display*, XErrorEvent*) {
    ++recordedErrors;
    return 0;
}

// The X connection a key goes through: GDK's own when the toolkit runs on X11, so the key is
// ordered with everything else the program sends, else one opened for this key alone. X errors
// are trapped either way: an untrapped one would end the program.
class XConnection {
public:
    XConnection() {
        GdkDisplay* gdk = gdk_display_get_default();
        if (gdk != nullptr && GDK_IS_X11_DISPLAY(gdk)) {
            gdk_ = gdk;
            display_ = gdk_x11_display_get_xdisplay(gdk);
            gdk_x11_display_error_trap_push(gdk_);
        } else {
            display_ = XOpenDisplay(nullptr);
            if (display_ != nullptr) {
                recordedErrors = 0;
                previousHandler_ = XSetErrorHandler(recordError);
            }
        }
    }

    ~XConnection() { finish(); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return display_; }

    // Waits until the server has handled every request; true when none of them failed.
    bool finish() {
        if (display_ == nullptr) {
            return false;
        }
        bool ok = false;
        if (gdk_ != nullptr) {
            ok = gdk_x11_display_error_trap_pop(gdk_) == 0;
        } else {
            XSync(display_, False);
            ok = recordedErrors == 0;
            XSetErrorHandler(previousHandler_);
            XCloseDisplay(display_);
        }
        display_ = nullptr;
        return ok;
    }

private:
    GdkDisplay* gdk_ = nullptr;
    Display* display_ = nullptr;
    XErrorHandler previousHandler_ = nullptr;
};

// The keycode whose unshifted symbol is `sym`, or one newly given that symbol, or 0. The map
// is asked of the server each time rather than taken from Xlib's cache, which another client's
// change to the keyboard map would leave stale until its notification is processed.
KeyCode keycodeFor(Display* display, KeySym sym) {
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perCode = 0;
    KeySym* map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perCode);
    if (map == nullptr || perCode < 1) {
        return 0;
    }
    KeyCode found = 0;
    KeyCode spare = 0;
    for (int code = first; code <= last && found == 0; ++code) {
        const KeySym* row = map + static_cast<long>(code - first) * perCode;
        if (row[0] == sym) {
            found = static_cast<KeyCode>(code);
        }
        bool unused = true;
        for (int column = 0; column < perCode; ++column) {
            unused = unused && row[column] == NoSymbol;
        }
        if (unused && spare == 0) {
            spare = static_cast<KeyCode>(code);
        }
    }
    XFree(map);
    if (found != 0 || spare == 0) {
        return found;
    }
    // The spare keycode keeps the media symbol for good. That is safe: no key of the keyboard
    // sends a keycode that had no symbol, so nothing the user types changes meaning, and the
    // next key of this kind finds the symbol and maps nothing more. Putting the old map back
    // right after the press would be wrong: the receiving client translates the keycode when
    // it reads the event, possibly after such a restore, and would then see no symbol at all.
    KeySym symbol = sym;
    XChangeKeyboardMapping(display, spare, 1, &symbol, 1);
    return spare;
}

} // namespace

bool sendMediaKey(MediaKey key) {
    XConnection connection;
    Display* display = connection.display();
    if (display == nullptr) {
        warn("no X display");
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        connection.finish();
        warn("the X server has no XTest extension");
        return false;
    }
    const KeyCode code = keycodeFor(display, keysymOf(key));
    if (code == 0) {
        connection.finish();
        warn("the keyboard map has no free keycode for it");
        return false;
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (!connection.finish()) {
        warn("the X server refused it");
        return false;
    }
    return true;
}

} // namespace sorvane
