#pragma once

#include "page/page_access.h"
#include "platform/media_keys.h"

#include <string_view>

namespace sorvane {

// What the pointer handling needs of the meter window. Geometry is in twips. A method may
// throw std::exception when what it reaches is not there (the options dialog not created
// yet); the pointer handling counts that as a failed step.
class PointerHost {
public:
    virtual ~PointerHost() = default;

    virtual float Left() const = 0;
    virtual float Top() const = 0;
    virtual float Width() const = 0;
    virtual float Height() const = 0;
    // Moves the window; the size stays.
    virtual void setLeft(float twips) = 0;
    virtual void setTop(float twips) = 0;

    // The caption and sizing border are shown.
    virtual bool sizingFrame() const = 0;
    // Shows the frame around the gauges, which stay where they are on the screen, and runs
    // the resize handling.
    virtual void showFrame() = 0;
    // Removes the frame if it is shown (the document's focus-out handling).
    virtual void focusOutHandling() = 0;
    // Recomputes the taskbar allowance (twips) and returns it; where it cannot be computed
    // the previous value is returned.
    virtual int GetTaskBarSize() = 0;

    virtual float screenWidthTwips() const = 0;
    virtual float screenHeightTwips() const = 0;
    virtual float twipsPerPixelX() const = 0;
    virtual float twipsPerPixelY() const = 0;

    virtual PageAccess& page() = 0;
    // Sets one style property of a page element; false when the page or element is missing.
    virtual bool setPageStyle(std::string_view id, std::string_view property,
                              std::string_view value) = 0;

    // The options dialog (not modal).
    virtual bool optionsVisible() const = 0;
    virtual void showOptions() = 0;
    virtual void hideOptions() = 0;
    // The play controls show in the center when the pointer comes near.
    virtual bool playControls() const = 0;
    // The size option: the window width in twips, within its minimum and maximum.
    virtual int meterSize() const = 0;
    virtual int meterSizeMin() const = 0;
    virtual int meterSizeMax() const = 0;
    // Sets the size option, which sets the width keeping the bottom edge; a size outside the
    // range changes nothing.
    virtual void setMeterSize(int twips) = 0;

    virtual void ontopchange() = 0;
    // [Position] Top, Left, Width, Height in pixels, in that order.
    virtual void savePosition() = 0;
    // [Position] ScaleDouble: "1" or "0".
    virtual void writeScaleDouble(bool doubleSize) = 0;
    virtual bool doubleSize() const = 0;
    virtual void setDoubleSize(bool doubleSize) = 0;

    // The volume level 0 to 100; a different value runs the volume change handling.
    virtual void setVolumeLevel(int level) = 0;
    virtual bool sendMediaKey(MediaKey key) = 0;
    // A click on the right gauge's line of digits: restarts the integrated loudness where it
    // shows there; false where it does not, and the click is an ordinary one.
    virtual bool resetIntegratedLoudness() = 0;
    // Puts the system pointer at a screen position in pixels.
    virtual void setCursorPos(int x, int y) = 0;
};

} // namespace sorvane
