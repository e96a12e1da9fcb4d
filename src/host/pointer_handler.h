#pragma once

#include "host/pointer_host.h"
#include "page/document_event.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace sorvane {

// The meter window's reaction to the page's pointer, wheel and context-menu events: dragging
// with snapping, the sizing frame, double size, the options dialog, the volume and size wheel
// and the play controls.
class PointerHandler {
public:
    // Distances in twips.
    static constexpr double kDragDeadZone = 750;
    static constexpr double kSnapDistance = 200;
    static constexpr int kWheelSizeStep = 600;

    explicit PointerHandler(PointerHost& host);

    // Dispatches on the event's kind. Never throws.
    void handle(const DocumentEvent& event);

    void press(const DocumentEvent& event);
    void dragStart(const DocumentEvent& event);
    void move(const DocumentEvent& event);
    void release(const DocumentEvent& event);
    void focusOut();
    void doubleClick();
    void contextMenu(const DocumentEvent& event);
    void pointerOut();
    void wheel(const DocumentEvent& event);

    bool buttonDown() const { return buttonDown_; }
    bool moved() const { return moved_; }

private:
    // Runs one step of a handler whose steps run on their own: a failing step (false or an
    // exception) is reported once and skipped.
    void step(const char* name, const std::function<bool()>& body);
    void stepFailed(const char* name, const char* why);
    void hideFrameAndSavePosition();

    void placePlayControls();
    // dx, dy: how far the pointer is from the press, in twips.
    void dragHorizontally(double dx);
    void dragVertically(double dy);
    void setSize(long long twips);
    void keepOnScreen();

    PointerHost& host_;
    bool buttonDown_ = false;
    // The press on the screen, and where the window was asked to be then, in twips. The drag
    // is measured from these rather than from the pointer's place on the page, which is
    // relative to wherever the window manager has put the window so far: a manager that is
    // one move behind would have the last step counted twice.
    std::int64_t pressX_ = 0;
    std::int64_t pressY_ = 0;
    double pressLeft_ = 0;
    double pressTop_ = 0;
    bool moved_ = false;
    bool unlockX_ = false;
    bool unlockY_ = false;
    int taskBarAllowance_ = 0;
    bool swallowRelease_ = false;
    // Steps whose failure has been reported and that have not succeeded since, so a failure
    // repeated on every pointer move prints one line.
    std::set<std::string> failing_;
};

} // namespace sorvane
