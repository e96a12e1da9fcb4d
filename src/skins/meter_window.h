#pragma once

#include "meters/meter_settings.h"
#include "page/page_access.h"
#include "platform/sound_source.h"

#include <filesystem>
#include <string>

namespace sorvane {

// What the options dialog and the skin code need of the meter window. The meter window
// implements it; tests use a fake.
class MeterWindow {
public:
    virtual ~MeterWindow() = default;

    virtual PageAccess& page() = 0;
    virtual std::filesystem::path programFolder() const = 0;
    virtual std::filesystem::path settingsFile() const { return programFolder() / "vu.ini"; }
    std::filesystem::path skinsFolder() const { return programFolder() / "skins"; }

    // Whether the page's load has been completed, its completion handling included.
    virtual bool pageCompleted() const { return true; }
    // Lays the view out for the window's size and pokes the page's scale.
    virtual void resizeHandling() = 0;
    // Applies "Always on top" and the z-order of the dialog and the burn-in guard.
    virtual void ontopchange() = 0;
    // The window's opacity, 25 to 255 (255: whole). The color key needs no call: the page
    // leaves key-colored pixels clear.
    virtual void applyOpacity(int alpha) = 0;
    // Lets every pointer event pass through the window from now on.
    virtual void ClickThru(bool enabled) = 0;
    // Sets the window width (twips) and moves the window so its bottom edge stays put.
    virtual void setWidthKeepingBottom(float widthTwips) = 0;
    // Redraws both needles at their current values.
    virtual void forcevudraw() = 0;
    // Paints the page's body in the mask color ("#RRGGBB"), so the page's background is
    // exactly the key color the window makes see-through.
    virtual void setPageBackground(const std::string& hex) = 0;
    // Screen width in twips (the Size slider's maximum) and the twips-per-pixel factors.
    virtual float screenWidthTwips() const = 0;
    virtual float twipsPerPixelX() const = 0;
    virtual float twipsPerPixelY() const = 0;
    // Caption margin in twips, for the dialog's default position.
    virtual int captionMargin() const = 0;
    // The burn-in guard window: shown while "Screen Saver" is checked.
    virtual void showBurnInGuard(bool shown) = 0;
    // What the needles follow and the volume wheel changes; a change applies at once.
    virtual SoundSource soundSource() const = 0;
    virtual void setSoundSource(const SoundSource& source) = 0;
    // Whether the desktop session starts this meter when it starts, and a change of it.
    virtual bool startsWithDesktop() const { return false; }
    virtual void setStartsWithDesktop(bool) {}
    // The meter type the needles follow and its zero; a change applies at once.
    virtual MeterSettings meterSettings() const { return {}; }
    virtual void setMeterSettings(const MeterSettings&) {}
};

} // namespace sorvane
