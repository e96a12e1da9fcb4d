#pragma once

#include "audio/metering_loop.h"
#include "controls/uc_progress_bar.h"
#include "guard/burn_in_guard.h"
#include "host/input_shape.h"
#include "host/metering_side.h"
#include "host/page_view.h"
#include "host/pointer_handler.h"
#include "host/pointer_host.h"
#include "host/volume_mirror.h"
#include "host/window_placement.h"
#include "page/meter_page.h"
#include "page/page_clock.h"
#include "platform/window_frame.h"
#include "platform/window_timer.h"
#include "skins/form2.h"
#include "skins/meter_window.h"
#include "skins/option_effects.h"
#include "skins/options_model.h"
#include "skins/skin_choice.h"
#include "skins/skin_download_window.h"

#include <glibmm/main.h>
#include <gtkmm/layout.h>
#include <gtkmm/window.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

namespace sorvane {

class clsIAudioMeterInformation;

// The meter window: start-up, page-loaded handling and shutdown, and the window geometry the
// rest of the program works on. Geometry is held in twips, as the window code computes it;
// pixels appear only where GTK is called.
class Form1 : public Gtk::Window, public MeterWindow, public PointerHost {
    // The options the rest of the program reads; first, as the parts below read them.
    OptionsModel options_;

public:
    // A source given for this run replaces the stored one until the user chooses another.
    explicit Form1(std::filesystem::path programFolder,
                   std::optional<SoundSource> sourceForThisRun = std::nullopt);
    ~Form1() override;

    // Everything the window does before it first shows.
    void load();

    std::filesystem::path programFolder() const override { return programFolder_; }

    PageClock pageClock;
    PageClockDriver pageClockDriver;
    MeterPage meterPage;
    // The view of the meter page.
    PageView WebBrowser1;
    // The metering tick's host; its ticks are Timer1's.
    MeteringSide metering;
    MeteringLoop meteringLoop;
    WindowTimer Timer1;
    WindowTimer Timer3;
    WindowTimer Timer4;
    // Moves the metering to the default playback device when the user picks another one.
    WindowTimer outputWatchTimer_;
    // Keeps the pointer passing through the see-through parts as the picture changes.
    InputShape inputShape_;
    WindowTimer inputShapeTimer_;
    VolumeMirror volumeMirror;
    // Three level bars nothing drives, under the page.
    std::array<ucProgressBar, 3> pbPeak;

    float Left() const override { return bounds_.left; }
    float Top() const override { return bounds_.top; }
    float Width() const override { return bounds_.width; }
    float Height() const override { return bounds_.height; }
    void setBounds(const TwipRect& bounds);

    // Removes the sizing frame when it is shown (the page losing focus, and the load).
    void focusOutHandling() override;
    // Shows the caption and sizing border around the gauges, which stay where they are.
    void showFrame() override;
    bool sizingFrame() const override { return sizingFrame_; }
    // The taskbar allowance for snapping, in twips: the panel's height at the bottom.
    int GetTaskBarSize() override;

    // What the options dialog and the skin code use.
    PageAccess& page() override { return meterPage; }
    void resizeHandling() override;
    void ontopchange() override;
    void applyOpacity(int alpha) override;
    void ClickThru(bool enabled) override;
    void setWidthKeepingBottom(float widthTwips) override;
    void forcevudraw() override;
    float screenWidthTwips() const override;
    float twipsPerPixelX() const override { return tppx_; }
    float twipsPerPixelY() const override { return tppy_; }
    int captionMargin() const override { return captionMargin_; }
    void showBurnInGuard(bool shown) override;
    void setPageBackground(const std::string& hex) override { meterPage.setBodyBackground(hex); }
    SoundSource soundSource() const override { return source_; }
    void setSoundSource(const SoundSource& source) override;

    bool isMinimized() const;

    // What the pointer handling uses.
    void setLeft(float twips) override;
    void setTop(float twips) override;
    float screenHeightTwips() const override;
    bool setPageStyle(std::string_view id, std::string_view property,
                      std::string_view value) override;
    bool optionsVisible() const override;
    void showOptions() override;
    void hideOptions() override;
    bool playControls() const override { return options_.options().playControls; }
    int meterSize() const override { return options_.options().size; }
    int meterSizeMin() const override { return options_.sizeMin(); }
    int meterSizeMax() const override { return options_.sizeMax(); }
    void setMeterSize(int twips) override { options_.set(Setting::Size, twips); }
    void savePosition() override { writePosition(); }
    void writeScaleDouble(bool doubleSize) override;
    bool doubleSize() const override { return doubleSize_; }
    void setDoubleSize(bool doubleSize) override { doubleSize_ = doubleSize; }
    void setVolumeLevel(int level) override { volumeMirror.setLevel(level); }
    bool sendMediaKey(MediaKey key) override;
    void setCursorPos(int x, int y) override;

protected:
    bool on_delete_event(GdkEventAny* event) override;
    bool on_configure_event(GdkEventConfigure* event) override;
    bool on_window_state_event(GdkEventWindowState* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                               const Gtk::SelectionData& data, guint info, guint time) override;

private:
    // The options dialog, created (hidden) the first time it opens.
    Form2& dialog();
    void restoreOptionsPosition();
    void pageComplete();
    void navigationRequested(const std::string& uri);
    void closeRequest();
    [[noreturn]] void unload();
    void documentEvent(const DocumentEvent& event);
    void installEmbeddedResources();
    void restoreGeometry();
    void showFirstStartTip();
    void openHelpWhenSilent();
    void writePosition();
    void applyBoundsToWindow();
    void windowStateWatch();
    // Maximized, full-screen or minimized: the window manager holds the window's geometry.
    bool geometryHeld() const;
    void updateInputShape();
    void clipToGauges();
    // Takes the frame the window manager reports; a frame shown with a guess is corrected so
    // the gauges stay put.
    void adoptFrameExtents(FrameExtents extents);
    void watchFrame();
    void pageFocusOut();
    void followDefaultOutput();
    void readSoundSource();
    GuardReading burnInGuardReading() const;

    struct PixelRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const PixelRect&) const = default;
    };

    std::filesystem::path programFolder_;
    std::optional<PixelRect> requested_;
    gint64 requestedAt_ = 0;
    // The request was sent again after the manager framed the window inside it; once only.
    bool requestRepeated_ = false;
    Gtk::Layout layout_;
    TwipRect bounds_;
    float tppx_ = 15;
    float tppy_ = 15;

    bool doubleSize_ = false;
    bool sizingFrame_ = false;
    bool frameRemoved_ = false;
    bool wasMinimized_ = false;
    bool maximizeHandled_ = false;
    // The client area the window had before the window manager maximized or minimized it; it
    // gets it back when the manager lets go.
    std::optional<TwipRect> heldClient_;
    int captionMargin_ = 0;
    // The frame the sizing frame adds around the gauges: the window manager's own once it has
    // said, until then the caption margin above and seven pixels left and right.
    FrameTwips frame_;
    sigc::connection focusRecheck_;
    std::unique_ptr<FrameExtentsProbe> frameProbe_;
    std::optional<FrameExtentsWatch> frameWatch_;
    int taskBarAllowance_ = 0;
    // The options' effects on the page and this window.
    OptionEffects optionEffects_{options_, *this};
    SkinChoice skins_{*this, options_};
    std::unique_ptr<Form2> dialog_;
    // Where the dialog shows, in twips, until it is made.
    float dialogLeft_ = 0;
    float dialogTop_ = 0;
    // Skin downloads from links given to the meter, made when the first one comes.
    std::unique_ptr<SkinDownloadWindow> skinDownloads_;
    BurnInGuard burnInGuard_;
    bool clickThrough_ = false;
    // The page has drawn since the input shape was last taken from it.
    bool pageDrawn_ = true;
    // The window's outline while it is cut to the gauges; null while it is whole.
    cairo_region_t* clip_ = nullptr;
    unsigned documentCompleteSource_ = 0;
    PointerHandler pointer_{*this};
    std::unique_ptr<clsIAudioMeterInformation> endpointMeter_;
    std::optional<SoundSource> sourceForThisRun_;
    SoundSource source_;
};

} // namespace sorvane
