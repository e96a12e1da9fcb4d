#pragma once

#include "audio/metering_loop.h"
#include "controls/uc_progress_bar.h"
#include "guard/burn_in_guard.h"
#include "host/input_shape.h"
#include "host/meter_launch.h"
#include "host/meter_placement.h"
#include "host/metering_side.h"
#include "host/page_view.h"
#include "host/pointer_handler.h"
#include "host/pointer_side.h"
#include "host/standard_needles.h"
#include "host/startup_files.h"
#include "host/volume_mirror.h"
#include "host/window_placement.h"
#include "page/meter_page.h"
#include "page/page_clock.h"
#include "platform/program_folder.h"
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

// The meter window: start-up, page-loaded handling and shutdown, the view's layout and the
// window's modes. Its placement and frame, and what the pointer handling asks of it, are parts
// of their own.
class Form1 : public Gtk::Window, public MeterWindow {
    // The options the rest of the program reads; first, as the parts below read them.
    OptionsModel options_;

public:
    // A source given for this run replaces the stored one until the user chooses another; a
    // named meter keeps settings of its own. The startup files' work is under way on its own
    // thread; the load waits for what it needs.
    Form1(RunFolder folder, StartupFiles& startupFiles, MeterLaunch launch);
    ~Form1() override;

    // Everything the window does before it first shows.
    void load();

    std::filesystem::path programFolder() const override { return folder_.path; }
    std::filesystem::path settingsFile() const override;

    // The meter started again: it comes to the front, shown if it was minimized, takes the
    // pointer again if Click-Thru let it through, and meters the source given with the start.
    void comeForward(const std::optional<SoundSource>& source);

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

    float Left() const { return placement_.bounds().left; }
    float Top() const { return placement_.bounds().top; }
    float Width() const { return placement_.bounds().width; }
    float Height() const { return placement_.bounds().height; }
    void setBounds(const TwipRect& bounds) { placement_.setBounds(bounds); }

    // Removes the sizing frame when it is shown (the page losing focus, and the load).
    void focusOutHandling() { placement_.removeFrame(); }

    // What the options dialog and the skin code use.
    PageAccess& page() override { return meterPage; }
    bool pageCompleted() const override { return pageCompleted_; }
    void resizeHandling() override;
    void ontopchange() override;
    void applyOpacity(int alpha) override;
    void ClickThru(bool enabled) override;
    void setWidthKeepingBottom(float widthTwips) override {
        placement_.setWidthKeepingBottom(widthTwips);
    }
    void forcevudraw() override;
    float screenWidthTwips() const override { return placement_.screenWidthTwips(); }
    float twipsPerPixelX() const override { return tppx_; }
    float twipsPerPixelY() const override { return tppy_; }
    int captionMargin() const override { return captionMargin_; }
    void showBurnInGuard(bool shown) override;
    void setPageBackground(const std::string& hex) override { meterPage.setBodyBackground(hex); }
    SoundSource soundSource() const override { return source_; }
    void setSoundSource(const SoundSource& source) override;
    bool startsWithDesktop() const override;
    void setStartsWithDesktop(bool starts) override;

    MeterSettings meterSettings() const override { return standardNeedles_.settings(); }
    void setMeterSettings(const MeterSettings& settings) override;

    bool isMinimized() const { return placement_.minimized(); }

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
    void restoreGeometry();
    void showFirstStartTip();
    void openHelpWhenSilent();
    void writePosition() { placement_.writePosition(settingsFile()); }
    void updateInputShape();
    void clipToGauges();
    void pageFocusOut();
    void followDefaultOutput();
    void readSoundSource();
    std::filesystem::path autostartFile() const;
    GuardReading burnInGuardReading() const;
    // Meters this source from now on, with the needles of the chosen type.
    void useMeter(std::unique_ptr<clsIAudioMeterInformation> meter);
    void restWhileUnseen();
    void readMeterSettings();
    void turnMeterZero(int notchesAway);

    const RunFolder folder_;
    StartupFiles& startupFiles_;
    Gtk::Layout layout_;
    float tppx_;
    float tppy_;
    MeterPlacement placement_{*this, tppx_, tppy_, [this] { resizeHandling(); }};

    int captionMargin_ = 0;
    sigc::connection focusRecheck_;
    // Ends the wheel's zero on the readout; a meter at rest in silence has no tick to end it.
    sigc::connection zeroShown_;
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
    // Started again while minimized: the focus is asked for again once it is restored.
    bool raiseWhenRestored_ = false;
    // The page has drawn since the input shape was last taken from it.
    bool pageDrawn_ = true;
    // The window's outline while it is cut to the gauges; null while it is whole.
    cairo_region_t* clip_ = nullptr;
    unsigned documentCompleteSource_ = 0;
    bool pageCompleted_ = false;
    // Minimized with nothing else needing the level: the ticks stopped and the recording rests.
    bool unseen_ = false;
    PointerSide pointerSide_{placement_,
                             *this,
                             meterPage,
                             options_,
                             volumeMirror,
                             {[this]() -> Gtk::Window* { return dialog_.get(); },
                              [this]() -> Gtk::Window& { return dialog(); }}};
    PointerHandler pointer_{pointerSide_};
    std::unique_ptr<clsIAudioMeterInformation> endpointMeter_;
    StandardNeedles standardNeedles_{meterPage, folder_.path};
    MeterLaunch launch_;
    SoundSource source_;
};

} // namespace sorvane
