#include "host/pointer_handler.h"

#include "platform/pixel_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

namespace sorvane {

namespace {

constexpr const char* kPlayControls[] = {"playpause", "prev", "next"};

// Rounding to an integer is half to even throughout the window code.
std::int64_t roundEven(double value) {
    return static_cast<std::int64_t>(std::nearbyint(value));
}

std::string pixelsText(float pixels) {
    return formatPixelMeasure(pixels) + "px";
}

// A page input read as an integer, as the wheel handling reads the page's own writes.
std::optional<std::int64_t> pageInteger(PageAccess& page, const char* id) {
    const auto text = page.value(id);
    if (!text) {
        return std::nullopt;
    }
    const auto number = parsePixelMeasure(*text);
    // The page writes small integers; anything huge is garbage, not a size or volume step.
    if (!number || std::fabs(*number) > 1e9f) {
        return std::nullopt;
    }
    return roundEven(*number);
}

bool strictlyBetween(double value, double low, double high) {
    return low < value && value < high;
}

} // namespace

PointerHandler::PointerHandler(PointerHost& host) : host_(host) {}

void PointerHandler::handle(const DocumentEvent& event) {
    try {
        const std::string& kind = event.kind;
        if (kind == "mousedown") {
            press(event);
        } else if (kind == "dragstart") {
            dragStart(event);
        } else if (kind == "mousemove") {
            move(event);
        } else if (kind == "mouseup") {
            release(event);
        } else if (kind == "focusout") {
            focusOut();
        } else if (kind == "dblclick") {
            doubleClick();
        } else if (kind == "contextmenu") {
            contextMenu(event);
        } else if (kind == "mouseout") {
            pointerOut();
        } else if (kind == "mousewheel") {
            wheel(event);
        }
    } catch (const std::exception& error) {
        // The handlers without a step-by-step rule end at their first failure.
        stepFailed(event.kind.c_str(), error.what());
    }
}

void PointerHandler::step(const char* name, const std::function<bool()>& body) {
    try {
        if (body()) {
            failing_.erase(name);
        } else {
            stepFailed(name, "the page or control is not there");
        }
    } catch (const std::exception& error) {
        stepFailed(name, error.what());
    }
}

void PointerHandler::stepFailed(const char* name, const char* why) {
    if (failing_.insert(name).second) {
        std::fprintf(stderr, "sorvane: warning: pointer handling: '%s' skipped: %s\n", name, why);
    }
}

void PointerHandler::press(const DocumentEvent& event) {
    buttonDown_ = true;
    swallowRelease_ = false;
    pressX_ = roundEven(event.screenX * host_.twipsPerPixelX());
    pressY_ = roundEven(event.screenY * host_.twipsPerPixelY());
    pressLeft_ = host_.Left();
    pressTop_ = host_.Top();
}

void PointerHandler::dragStart(const DocumentEvent& event) {
    // The view never drags the page's images itself; a drag is a press that moves.
    press(event);
}

void PointerHandler::move(const DocumentEvent& event) {
    step("play controls", [this] {
        if (host_.playControls()) {
            placePlayControls();
        }
        return true;
    });
    if (!buttonDown_) {
        return;
    }
    const double dx = event.screenX * host_.twipsPerPixelX() - static_cast<double>(pressX_);
    const double dy = event.screenY * host_.twipsPerPixelY() - static_cast<double>(pressY_);
    // A move to the press point is no drag, unless the drag has already moved the window away
    // from there.
    if (dx == 0 && dy == 0 && !moved_) {
        return;
    }
    moved_ = true;
    step("drag horizontally", [this, dx] {
        dragHorizontally(dx);
        return true;
    });
    step("taskbar size", [this] {
        taskBarAllowance_ = host_.GetTaskBarSize();
        return true;
    });
    step("drag vertically", [this, dy] {
        dragVertically(dy);
        return true;
    });
}

void PointerHandler::placePlayControls() {
    const float w = host_.Width() / host_.twipsPerPixelX();
    const float h = host_.Height() / host_.twipsPerPixelY();
    // The controls' sizes and offsets are pixels of a 96-dpi screen, like every other pixel
    // constant, so they keep their size on the screen at any resolution.
    const float px = 15 / host_.twipsPerPixelX();
    const std::string top = pixelsText(h / 2 - 12 * px);
    // Next starts 20 pixels right of the centre, not 25, overlapping play/pause by five
    // pixels: that is the controls' established layout, not a slip.
    const struct {
        const char* id;
        float left;
        float width;
    } placements[] = {{"playpause", w / 2 - 25 * px, 50 * px},
                      {"prev", w / 2 - 50 * px, 25 * px},
                      {"next", w / 2 + 20 * px, 25 * px}};
    for (const auto& placement : placements) {
        step(placement.id, [&] {
            // Positioned and sized before it shows, so it never flashes at its old place.
            return host_.setPageStyle(placement.id, "left", pixelsText(placement.left)) &&
                   host_.setPageStyle(placement.id, "top", top) &&
                   host_.setPageStyle(placement.id, "width", pixelsText(placement.width)) &&
                   host_.setPageStyle(placement.id, "height", pixelsText(25 * px)) &&
                   host_.setPageStyle(placement.id, "display", "block");
        });
    }
}

void PointerHandler::dragHorizontally(double dx) {
    if (!unlockX_ && !(std::fabs(dx) > kDragDeadZone)) {
        return;
    }
    unlockX_ = true;
    const double screenW = host_.screenWidthTwips();
    const double width = host_.Width();
    const double left = pressLeft_ + dx;
    const double rightDock = screenW - width + 30;
    if (strictlyBetween(left, -kSnapDistance, kSnapDistance)) {
        host_.setLeft(0);
    } else if (strictlyBetween(left, rightDock - kSnapDistance, rightDock + kSnapDistance)) {
        // Docked right, the window's edge sits 45 twips past the screen's.
        host_.setLeft(static_cast<float>(screenW - width + 45));
    } else {
        host_.setLeft(static_cast<float>(left));
    }
}

void PointerHandler::dragVertically(double dy) {
    if (!unlockY_ && !(std::fabs(dy) > kDragDeadZone)) {
        return;
    }
    unlockY_ = true;
    const double screenH = host_.screenHeightTwips();
    const double height = host_.Height();
    const double top = pressTop_ + dy;
    // The taskbar dock comes first: when the two overlap the window rests above the taskbar.
    const double aboveTaskbar = screenH - taskBarAllowance_ - height - 165;
    const double screenBottom = screenH - height + 65;
    if (strictlyBetween(top, aboveTaskbar - kSnapDistance, aboveTaskbar + kSnapDistance)) {
        host_.setTop(static_cast<float>(aboveTaskbar));
    } else if (strictlyBetween(top, screenBottom - kSnapDistance, screenBottom + kSnapDistance)) {
        host_.setTop(static_cast<float>(screenBottom));
    } else if (strictlyBetween(top, -kSnapDistance, kSnapDistance)) {
        host_.setTop(0);
    } else {
        host_.setTop(static_cast<float>(top));
    }
}

void PointerHandler::release(const DocumentEvent& event) {
    buttonDown_ = false;
    unlockX_ = false;
    unlockY_ = false;
    if (swallowRelease_) {
        // The release of a press whose context menu was already handled: the context menu did
        // what a release would have, except for a drag made with the button still down.
        swallowRelease_ = false;
        if (moved_) {
            hideFrameAndSavePosition();
        }
        moved_ = false;
        return;
    }
    const std::string& id = event.sourceId;
    std::optional<MediaKey> key;
    if (id == "playpause") {
        key = MediaKey::PlayPause;
    } else if (id == "prev") {
        key = MediaKey::Previous;
    } else if (id == "next") {
        key = MediaKey::Next;
    }
    if (key && !moved_) {
        // The sender reports its own failures.
        step("media key", [this, &key] {
            host_.sendMediaKey(*key);
            return true;
        });
    } else if (id == "readoutright" && !moved_ && !host_.sizingFrame() &&
               host_.resetIntegratedLoudness()) {
        // The click meant the loudness it landed on, not the window.
    } else if (moved_ || host_.sizingFrame()) {
        hideFrameAndSavePosition();
    } else {
        step("show frame", [this] {
            host_.showFrame();
            return true;
        });
        step("position", [this] {
            host_.savePosition();
            return true;
        });
    }
    moved_ = false;
}

void PointerHandler::hideFrameAndSavePosition() {
    step("focus out", [this] {
        host_.focusOutHandling();
        return true;
    });
    step("position", [this] {
        host_.savePosition();
        return true;
    });
}

void PointerHandler::focusOut() {
    step("focus out", [this] {
        host_.focusOutHandling();
        return true;
    });
}

void PointerHandler::setSize(long long twips) {
    const long long low = host_.meterSizeMin();
    const long long high = host_.meterSizeMax();
    // A step past the slider's range stops at its end instead of failing.
    host_.setMeterSize(static_cast<int>(std::clamp(twips, std::min(low, high), high)));
}

void PointerHandler::doubleClick() {
    focusOut();
    if (host_.doubleSize()) {
        step("double-size flag", [this] {
            host_.setDoubleSize(false);
            return true;
        });
        const bool nearRightEdge = host_.Left() + host_.Width() > host_.screenWidthTwips() - 500;
        step("size", [this] {
            setSize(roundEven(host_.meterSize() / 2.0));
            return true;
        });
        if (nearRightEdge) {
            // Still docked at the right with its new width.
            step("dock right", [this] {
                host_.setLeft(host_.screenWidthTwips() - host_.Width());
                return true;
            });
        }
    } else {
        step("size", [this] {
            setSize(static_cast<long long>(host_.meterSize()) * 2);
            return true;
        });
        step("double-size flag", [this] {
            host_.setDoubleSize(true);
            return true;
        });
    }
    step("keep on screen", [this] {
        keepOnScreen();
        return true;
    });
    step("ScaleDouble", [this] {
        host_.writeScaleDouble(host_.doubleSize());
        return true;
    });
    step("position", [this] {
        host_.savePosition();
        return true;
    });
}

void PointerHandler::keepOnScreen() {
    const float screenW = host_.screenWidthTwips();
    const float screenH = host_.screenHeightTwips();
    // Half the window may hang off the left edge, nothing off the right, and the bottom edge
    // may sit 65 twips below the screen as the bottom dock puts it.
    if (host_.Left() < -host_.Width() / 2) {
        host_.setLeft(-host_.Width() / 2);
    }
    if (host_.Left() + host_.Width() > screenW) {
        host_.setLeft(screenW - host_.Width());
    }
    if (host_.Top() + host_.Height() > screenH + 65) {
        host_.setTop(screenH - host_.Height() + 65);
    }
    if (host_.Top() < 0) {
        host_.setTop(0);
    }
}

void PointerHandler::contextMenu(const DocumentEvent& event) {
    // The view reports the context menu at the press, before the release; the release that
    // follows then belongs to this context menu and must not show the sizing frame.
    const bool atPress = buttonDown_;
    swallowRelease_ = false;
    struct SwallowAfter {
        PointerHandler& handler;
        bool atPress;
        ~SwallowAfter() { handler.swallowRelease_ = atPress; }
    } swallowAfter{*this, atPress};

    if (host_.sizingFrame()) {
        release(event);
    } else {
        host_.savePosition();
    }
    if (host_.optionsVisible()) {
        host_.hideOptions();
    } else {
        host_.showOptions();
    }
    // Also keeps the dialog above the meter.
    host_.ontopchange();
}

void PointerHandler::pointerOut() {
    for (const char* id : kPlayControls) {
        if (!host_.setPageStyle(id, "display", "none")) {
            stepFailed("hide play controls", "the page or element is not there");
            return;
        }
    }
    failing_.erase("hide play controls");
}

void PointerHandler::wheel(const DocumentEvent& event) {
    if (event.ctrlKey) {
        step("cursor", [this] {
            const double x = (host_.Left() + 300) / host_.twipsPerPixelX();
            const double y = (host_.Top() + host_.Height() - 500) / host_.twipsPerPixelY();
            host_.setCursorPos(static_cast<int>(roundEven(x)), static_cast<int>(roundEven(y)));
            return true;
        });
        // The page has already set scrolldelta for this notch: 1 away from the user, -1 toward.
        step("size", [this] {
            const auto delta = pageInteger(host_.page(), "scrolldelta");
            if (!delta) {
                return false;
            }
            setSize(host_.meterSize() + kWheelSizeStep * *delta);
            return true;
        });
        return;
    }
    const float halfWidth = host_.Width() / host_.twipsPerPixelX() / 2;
    if (event.clientX < halfWidth) {
        // The page has already moved volumelevel one step for this notch.
        step("volume", [this] {
            const auto level = pageInteger(host_.page(), "volumelevel");
            if (!level) {
                return false;
            }
            host_.setVolumeLevel(static_cast<int>(std::clamp<std::int64_t>(*level, 0, 100)));
            return true;
        });
    }
    // Over the right half the page changes the gain on its own.
}

} // namespace sorvane
