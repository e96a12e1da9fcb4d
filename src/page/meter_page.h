#pragma once

#include "page/document_event.h"
#include "page/fps_meter.h"
#include "page/needle_blit.h"
#include "page/needle_sprites.h"
#include "page/page_access.h"
#include "page/page_clock.h"
#include "page/page_inputs.h"
#include "page/skin_image.h"

#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvane {

// The skin folder the page wears from its own load until the host chooses one.
inline constexpr const char* kPageDefaultSkin = "Brivex";

// The page-wide state both gauges and the page's handlers share.
struct PageGlobals {
    double vuscale = 0.5;
    double needlewidth = 100;
    double needleheight = 1000;
    double Gaugewidth = 928;
    double Gaugeheight = 479;

    double fpsMeterMaxValue = 1;
    double requestedfpsMeterMaxValue = 0;
    bool requestgainoff = false;
    bool showvolchange = false;
    bool showboostchange = false;
    int boostchangecnt = 0;
    // The gain text, or the bare gain number after an automatic rise.
    std::string gaintextval = "0";
    bool leftisquiet = true;
    bool rightisquiet = false;

    double reallefttarget = 0;
    double realrighttarget = 0;
    bool mousemoving = false;
    bool tempstopmouseani = false;
    std::optional<PageClock::TimerId> mouseanitoggletimer;
    std::optional<PageClock::TimerId> timerIntervalREF;
    bool screensaverrunning = false;
    double screensaverlastval = 0;
    bool screenupon = false;
    double differ = 4.605170185988092; // ln 100
};

// The seven images of the current skin; null where an image is missing or unusable.
struct SkinImages {
    SurfacePtr gauge;
    SurfacePtr gaugeRight;
    SurfacePtr gaugeHit;
    SurfacePtr gaugeHitRight;
    SurfacePtr needle;
    // Where the needle image has something in it.
    ImageBox needleBox;
    SurfacePtr mask;
    SurfacePtr maskRight;
    // The faces, lit faces and masks above were let go once both gauges held their
    // gauge-size copies; new gauges decode them again.
    bool released = false;
    // The skin asks for its faces, lit faces, masks and needle to be scaled with filtering.
    bool smooth = false;
    // The needle turned to the trail's angle steps, shared by both gauges.
    NeedleSprites needleSprites;
};

// One of the play-control images the host places and shows.
struct PlayControl {
    std::string id;
    double width = 0;
    double height = 0;
    SurfacePtr image;
    double left = 0;
    double top = 0;
    bool displayed = false;
    bool hovered = false;
};

// Where an element of the page lies, in page pixels.
struct PageRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool contains(double px, double py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// The meter page: its inputs, the page functions their clicks run, the two gauges, the
// page's own pointer, wheel and timer handling. It knows nothing of the host: the host reaches
// it through PageAccess and hands it the view's events; a click runs its handler before the
// call returns.
class MeterPage : public PageAccess {
public:
    MeterPage(std::filesystem::path folder, PageClock& clock);
    ~MeterPage() override;
    MeterPage(const MeterPage&) = delete;
    MeterPage& operator=(const MeterPage&) = delete;

    // The page's own load: the default skin, both gauges, the clock refresh. Navigation
    // requests after this one are reported through onNavigation.
    void load();
    // A navigation the user asked for (a dropped or pasted link); the page stays.
    void navigate(const std::string& uri);

    bool isLoaded() const override { return loaded_; }
    bool setValue(std::string_view id, std::string_view value) override;
    bool click(std::string_view id) override;
    std::optional<std::string> value(std::string_view id) const override;
    bool showLevel(int gauge, float percent) override;
    std::optional<double> gainCeiling() const override;
    bool setStyle(std::string_view id, std::string_view property, std::string_view value);
    bool setBodyBackground(std::string_view color);

    // Paints each gauge whose canvas has something new to show.
    void paint();

    // The view's events: the page's own handlers first, then the host's (onDocumentEvent).
    void dispatch(DocumentEvent event);
    // The id of the element under a point ("" for the page background).
    std::string elementAt(double x, double y) const;

    // The view's size, for the wheel's halves and the canvases' flow. Until a view gives its
    // size, the page is as wide as both canvases side by side.
    void setViewport(double width, double height);
    double viewportWidth() const;

    // Where each canvas lies: side by side when both fit the view's width, the right one
    // below the left one otherwise.
    PageRect canvasRect(int gauge) const;
    const FPSMeter* gauge(int index) const { return index == 0 ? fpsMeter.get() : fpsMeter2.get(); }
    FPSMeter* gauge(int index) { return index == 0 ? fpsMeter.get() : fpsMeter2.get(); }
    const std::array<PlayControl, 3>& playControls() const { return playControls_; }
    const std::string& bodyBackground() const { return bodyBackground_; }
    // The color the page paints to make holes: fills and strokes in it erase.
    const std::string& keyColor() const { return keyColor_; }

    // The page functions.
    void incrementVU(std::string_view pcent);
    void incrementVU2(std::string_view pcent);
    void scaleVU(std::string_view scaler);
    void changeskinfunc(std::string_view path);
    void forceclockupdate();
    void forceclockupdate2();
    void startscreensaverend();
    void stopscreensaverend();
    void startscreensaverendin5();
    void stopscreensaverendin5();
    void startscreensaverendin5if(std::string_view val);
    void incrementVUScreensaver(double pcent);
    void endsilentvuani();
    // Lets the full-size faces, lit faces and masks go once both gauges hold their copies,
    // and decodes them again when a gauge needs them.
    void releaseScaledImages();
    void restoreImages();

    // The date and time texts of the gauges; made at most once a second, as building them
    // costs more than drawing most layers.
    const std::string& clockDate(std::int64_t epochMs);
    const std::string& clockTime(std::int64_t epochMs);

    // Reads of inputs as the renderer takes them.
    const std::string& input(In id) const { return values_[static_cast<std::size_t>(id)]; }
    bool on(In id) const { return input(id) == "1"; }
    // A write that changes what the gauges show has them paint again.
    void write(In id, std::string_view value);

    PageGlobals globals;
    SkinImages images;
    std::unique_ptr<FPSMeter> fpsMeter;
    std::unique_ptr<FPSMeter> fpsMeter2;
    PageClock& clock() { return clock_; }

    // A gauge stepped its state (0 left, 1 right), or its canvas changed size.
    std::function<void(int gauge)> onFrame;
    // A gauge's canvas has something new to show. Once set, the gauges paint only when asked
    // (paint()), so a view paints them at its own frame rate; unset, each step that changes
    // what a gauge shows paints it at once.
    std::function<void(int gauge)> onPaintNeeded;
    std::function<void()> onCanvasResized;
    // A play control was shown, hidden, moved or hovered.
    std::function<void()> onPlayControlsChanged;
    std::function<void(const DocumentEvent&)> onDocumentEvent;
    std::function<void(const std::string& uri)> onNavigation;

private:
    void runClick(In input);
    // Something every layer may read changed: both gauges paint again at their next showing.
    void invalidateGauges();
    void createGauges();
    void wheel(const DocumentEvent& event);
    void mouseMove(const DocumentEvent& event);
    void mouseOut();
    void hover(double x, double y, bool inside);
    PlayControl* playControl(std::string_view id);
    void countLevel(double level);
    void soundEndsMouseFollow(double level);
    // A level for each gauge, as its input's click hands it.
    void levelLeft(double level);
    void levelRight(double level);

    std::filesystem::path folder_;
    PageClock& clock_;
    std::array<std::string, kInputCount> values_;
    // The autogain input's number, read by the metering loop every tick: parsed once when
    // written.
    std::optional<double> gainCeiling_;
    std::array<PlayControl, 3> playControls_;
    SkinImageCache imageCache_;
    // The skin folder the images came from, to decode them again for gauges of a new size.
    std::string skinPath_;
    std::string bodyBackground_ = "#00B140";
    std::string keyColor_ = "#00b140";
    double viewportWidth_ = 0;
    double viewportHeight_ = 0;
    bool viewportSet_ = false;
    bool loaded_ = false;
    std::optional<PageClock::TimerId> clockTimer_;
    std::string pressedId_;
    bool lastLevelSound_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    // The element under the pointer; none while the pointer is outside the view.
    std::optional<std::string> hoverId_;
    std::int64_t clockSecond_ = INT64_MIN;
    std::string clockDate_;
    std::string clockTime_;
    // Every pending one-shot of the page, so none outlives it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace sorvane
