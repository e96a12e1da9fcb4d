#include "host/form1.h"

#include "audio/audio_meter_information.h"
#include "audio/current_level.h"
#include "host/input_shape.h"
#include "host/settings_store.h"
#include "platform/autostart_entry.h"
#include "platform/guarded.h"
#include "platform/ini_file.h"
#include "platform/message_pump.h"
#include "platform/program_folder.h"
#include "platform/resource_writer.h"
#include "platform/screen_metrics.h"
#include "platform/uri_opener.h"
#include "platform/window_raise.h"
#include "skins/option_files.h"

#include <gtkmm/icontheme.h>
#include <gtkmm/messagedialog.h>

#include <glib.h>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "Sorvane - Brivex";
constexpr const char* kTitle = "Sorvane";
constexpr const char* kTip =
    "Tip: Double click to size 2X. Right click for options. Use the mouse scroll wheel over the "
    "left to adjust the volume and the right to adjust the gain. Hold Ctrl and use wheel to "
    "scale.";

bool fileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(file, error);
}

// Long enough for a window manager to name the window it gave the focus to.
constexpr unsigned kFocusRecheckMs = 200;

} // namespace

Form1::Form1(RunFolder folder, StartupFiles& startupFiles, MeterLaunch launch)
    : pageClockDriver(pageClock), meterPage(folder.path, pageClock), WebBrowser1(meterPage),
      metering(
          options_, Timer1, [this] { meteringLoop.tick(); }, [this] { return isMinimized(); }),
      meteringLoop(meterPage, metering), Timer1(1, false, [this] { meteringLoop.tick(); }),
      Timer3(1000, true, [this] { placement_.watchMaximized(); }),
      Timer4(1000, true, [this] { volumeMirror.sync(); }),
      outputWatchTimer_(1000, true, [this] { followDefaultOutput(); }), inputShape_(*this),
      inputShapeTimer_(250, true, [this] { updateInputShape(); }),
      volumeMirror(
          meterPage, [this](bool enabled) { Timer4.setEnabled(enabled); },
          VolumeMirror::endpointFactory([this] { return source_; })),
      folder_(std::move(folder)), startupFiles_(startupFiles),
      // The screen's factors, not this window's accessors, which return these very members.
      tppx_(static_cast<float>(sorvane::twipsPerPixelX())),
      tppy_(static_cast<float>(sorvane::twipsPerPixelY())),
      burnInGuard_([this] { return burnInGuardReading(); }, [this] { ontopchange(); }),
      launch_(std::move(launch)) {
    set_title(launch_.title(kCaption));
    pointerSide_.resetLoudness = [this] {
        if (!standardNeedles_.resetIntegrated()) {
            return false;
        }
        // A loop resting in silence would leave the old value on the readout.
        metering.resumeTicks();
        return true;
    };
    // The installed icon; a build folder has none in the theme.
    set_icon_name(Gtk::IconTheme::get_default()->has_icon("sorvane") ? "sorvane"
                                                                     : "audio-volume-high");
    // An alpha channel for the see-through parts; without a compositor they show black.
    if (auto visual = get_screen()->get_rgba_visual()) {
        gtk_widget_set_visual(GTK_WIDGET(gobj()), visual->gobj());
    }
    if (!get_screen()->is_composited()) {
        std::fprintf(stderr, "sorvane: warning: no compositing manager runs; the meter's "
                             "background cannot be see-through\n");
    }
    set_app_paintable(true);
    signal_draw().connect(
        [](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->save();
            cr->set_operator(Cairo::OPERATOR_SOURCE);
            cr->set_source_rgba(0, 0, 0, 0);
            cr->paint();
            cr->restore();
            return false;
        },
        false);
    add(layout_);
    // Below the page and never mapped: where the page is see-through they would show.
    constexpr int kLevelBarLeftTwips[] = {240, 3000, 3600};
    for (std::size_t i = 0; i < pbPeak.size(); ++i) {
        pbPeak[i].ReadProperties({.Orientation = 1});
        pbPeak[i].set_size_request(pixels(255, tppx_), pixels(2535, tppy_));
        pbPeak[i].set_no_show_all(true);
        layout_.put(pbPeak[i], pixels(kLevelBarLeftTwips[i], tppx_), pixels(240, tppy_));
    }
    // The view sits one pixel left of and two above the client area and is made larger than
    // the window, so its border and scroll-bar area stay out of sight.
    const ViewMargins view = viewMargins(tppx_, tppy_);
    layout_.put(WebBrowser1, pixels(view.left, tppx_), pixels(view.top, tppy_));
    layout_.show_all();

    PageView::acceptDrops(*this);
    // The burn-in guard can show before the meter does, and the window manager stacks the
    // meter as it takes it in, after the meter has seen itself mapped.
    signal_map_event().connect([this](GdkEventAny*) {
        if (burnInGuard_.showing()) {
            Glib::signal_timeout().connect_once([this] { ontopchange(); }, kStackingSettleMs);
        }
        return false;
    });
    meterPage.onDocumentEvent = [this](const DocumentEvent& event) { documentEvent(event); };
    meterPage.onNavigation = [this](const std::string& uri) { navigationRequested(uri); };
    // The view paints the canvases as it draws; the input shape follows at its own pace.
    WebBrowser1.onPainted = [this] { pageDrawn_ = true; };

    // Created with a caption and sizing border, as the load expects.
    set_decorated(true);
    placement_.place({0, 0, kDefaultWidthTwips, kDefaultHeightTwips});
}

Form1::~Form1() {
    if (clip_ != nullptr) {
        cairo_region_destroy(clip_);
    }
    if (documentCompleteSource_ != 0) {
        g_source_remove(documentCompleteSource_);
    }
    focusRecheck_.disconnect();
    zeroShown_.disconnect();
}

void Form1::load() {
    guarded("double size", [this] {
        const std::string scaleDouble = ReadINI("Position", "ScaleDouble", settingsFile());
        pointerSide_.setDoubleSize(scaleDouble == "1" || scaleDouble.empty());
    });
    placement_.startFramed();
    guarded("caption margin", [this] {
        captionMargin_ = captionMarginTwips(tppy_, captionHeightPixels());
        placement_.guessFrame({7 * tppy_, static_cast<float>(captionMargin_), 7 * tppy_, 0});
    });
    guarded("frame", [this] { placement_.watchFrame(); });
    guarded("sound source", [this] { readSoundSource(); });
    guarded("endpoint meter",
            [this] { useMeter(std::make_unique<clsIAudioMeterInformation>(source_)); });
    guarded("play-control images", [this] {
        const std::pair<const char*, const char*> images[] = {
            {"playpause.png", "PLAYPAUSE.PNG"}, {"prev.png", "PREV.PNG"}, {"next.png", "NEXT.PNG"}};
        for (const auto& [file, resource] : images) {
            if (!fileExists(folder_.path / file)) {
                writeResource(folder_.path / file, resource);
            }
        }
    });
    guarded("navigate", [this] {
        startupFiles_.waitForSkin(kPageDefaultSkin);
        // The page's own load is the first navigation; its completion is raised from the main
        // loop, as a view reports a loaded document after the load has returned.
        meterPage.load();
        documentCompleteSource_ = g_idle_add(
            +[](gpointer self) -> gboolean {
                auto* form = static_cast<Form1*>(self);
                form->documentCompleteSource_ = 0;
                form->pageComplete();
                return G_SOURCE_REMOVE;
            },
            this);
    });
    // Layering with the color key and full opacity plugs in here.
    guarded("focus out", [this] { focusOutHandling(); });
    guarded("geometry", [this] { restoreGeometry(); });
    guarded("skin", [this] {
        startupFiles_.waitForAll();
        skins_.loadskins();
        // The stored size is the one the skin's gauges give the placed window.
        writePosition();
    });
    guarded("options position", [this] { restoreOptionsPosition(); });
    // The start's decoding and unpacking threads freed their buffers into arenas of their
    // own, which keep the pages (about a megabyte) for the whole run unless handed back.
    malloc_trim(0);
}

Form2& Form1::dialog() {
    if (!dialog_) {
        dialog_ = std::make_unique<Form2>(*this, options_, skins_);
        dialog_->setLeft(dialogLeft_);
        dialog_->setTop(dialogTop_);
    }
    return *dialog_;
}

void Form1::restoreOptionsPosition() {
    const fs::path ini = settingsFile();
    const float screenWidth = screenWidthTwips();
    const float screenHeight = placement_.screenHeightTwips();
    float left = Left() + Form2::Width() / 2;
    float top = Top() - Form2::Height() + static_cast<float>(captionMargin_);
    if (const auto stored = parsePixelMeasure(ReadINI("OptionsPosition", "Left", ini))) {
        left = *stored * tppx_;
    }
    if (const auto stored = parsePixelMeasure(ReadINI("OptionsPosition", "Top", ini))) {
        top = *stored * tppy_;
    }
    if (left < 0) {
        left = 0;
    }
    if (left + Form2::Width() > screenWidth) {
        left = screenWidth - Form2::Width();
    }
    if (top + Form2::Height() > screenHeight) {
        top = screenHeight - Form2::Height() - static_cast<float>(captionMargin_);
    }
    if (top < 0) {
        top = 0;
    }
    dialogLeft_ = left;
    dialogTop_ = top;
}

void Form1::restoreGeometry() {
    const auto storedIn = [](const fs::path& ini) {
        StoredGeometry stored;
        stored.widthPx = parsePixelMeasure(ReadINI("Position", "Width", ini));
        stored.heightPx = parsePixelMeasure(ReadINI("Position", "Height", ini));
        stored.leftPx = parsePixelMeasure(ReadINI("Position", "Left", ini));
        stored.topPx = parsePixelMeasure(ReadINI("Position", "Top", ini));
        return stored;
    };
    const fs::path ini = settingsFile();
    StoredGeometry stored = storedIn(ini);
    if (ReadINI("Position", "Left", ini).empty()) {
        if (launch_.name.empty()) {
            // A folder that keeps nothing would have every start be the first.
            if (folder_.kept) {
                showFirstStartTip();
                openHelpWhenSilent();
            }
        } else if (const auto beside =
                       besideMeter(storedIn(sorvane::settingsFile(folder_.path, "")),
                                   placement_.screenWidthTwips() / tppx_)) {
            // A new named meter is started by someone who knows the meter already; it comes
            // up beside the default one instead of over it.
            stored = *beside;
        }
    }
    ScreenTwips screen;
    screen.tppx = tppx_;
    screen.tppy = tppy_;
    screen.width = placement_.screenWidthTwips();
    screen.height = placement_.screenHeightTwips();
    screen.captionMargin = captionMargin_;
    setBounds(placeMeterWindow(stored, screen));
    writePosition();
}

void Form1::showFirstStartTip() {
    // The meter is not shown yet, so the tip is all there is of the program: it keeps an entry
    // in the panel, from which it comes back when minimized. Panels leave out a window transient
    // for another, and a message dialog asks to be left out.
    Gtk::MessageDialog tip(kTip, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
    tip.set_skip_taskbar_hint(false);
    tip.set_title(kTitle);
    tip.set_icon_name(get_icon_name());
    tip.run();
}

void Form1::openHelpWhenSilent() {
    if (endpointMeter_ &&
        (endpointMeter_->GetChannelPeak(0) != 0.0f || endpointMeter_->GetChannelPeak(1) != 0.0f)) {
        return;
    }
    // The help ships inside the program and is written where the user's cache lives, so the
    // program folder holds only the program's own files.
    const fs::path folder = xdgHome(XdgHome::Cache) / "sorvane";
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path help = folder / "help.html";
    fs::remove(help, error);
    if (!writeResource(help, "HELP.HTML")) {
        return;
    }
    gchar* uri = g_filename_to_uri(help.c_str(), nullptr, nullptr);
    if (uri != nullptr) {
        openUri(uri);
        g_free(uri);
    }
}

void Form1::pageComplete() {
    guarded("stored options", [this] {
        options_.setAll(readOptions(IniDocument(settingsFile()), OptionFile::Settings));
    });
    guarded("volume", [this] { volumeMirror.pageLoaded(); });
    guarded("meter type", [this] { readMeterSettings(); });
    guarded("metering", [this] { metering.start(); });
    guarded("resize", [this] { resizeHandling(); });
    guarded("on top", [this] { ontopchange(); });
    pageCompleted_ = true;
    restWhileUnseen();
}

fs::path Form1::settingsFile() const {
    return sorvane::settingsFile(folder_.path, launch_.name);
}

void Form1::readSoundSource() {
    if (launch_.source) {
        source_ = *launch_.source;
        return;
    }
    const std::string stored = ReadINI("Audio", "Source", settingsFile());
    if (const auto source = parseSoundSource(stored)) {
        source_ = *source;
    } else {
        std::fprintf(stderr,
                     "sorvane: warning: %s: unknown sound source '%s'; metering the default "
                     "output\n",
                     settingsFile().filename().c_str(), stored.c_str());
    }
}

void Form1::setSoundSource(const SoundSource& source) {
    if (source == source_) {
        return;
    }
    source_ = source;
    if (!endpointMeter_) {
        return;
    }
    useMeter(std::make_unique<clsIAudioMeterInformation>(source_));
    // The page shows the new source's volume at once, not at the next sync.
    volumeMirror.sync();
    // A loop resting in silence waited for the old source's sound.
    metering.resumeTicks();
}

void Form1::useMeter(std::unique_ptr<clsIAudioMeterInformation> meter) {
    // The needles leave the old source before it goes.
    standardNeedles_.meter(meter.get());
    endpointMeter_ = std::move(meter);
    if (endpointMeter_) {
        endpointMeter_->setPaused(unseen_);
    }
    meteringLoop.setMeter(standardNeedles_.peakSource());
}

// Minimized, nobody sees the gauges: a tick would only draw for nobody, and the sound server
// would keep waking both processes to deliver sound nobody looks at. The burn-in guard is the
// exception, as it takes its tint from the level while the meter is minimized.
void Form1::restWhileUnseen() {
    const bool unseen =
        isMinimized() && !options_.options().screenSaver && (metering.running() || unseen_);
    if (unseen == unseen_) {
        return;
    }
    unseen_ = unseen;
    if (endpointMeter_) {
        endpointMeter_->setPaused(unseen);
    }
    if (unseen) {
        metering.stop();
    } else {
        metering.start();
    }
}

void Form1::readMeterSettings() {
    standardNeedles_.apply(chosenFor(storedMeterSettings(settingsFile()), launch_.meter));
    meteringLoop.setMeter(standardNeedles_.peakSource());
}

void Form1::comeForward(const std::optional<SoundSource>& source) {
    if (source) {
        launch_.source = source;
        setSoundSource(*source);
    }
    ClickThru(false);
    if (isMinimized()) {
        // A manager may take the focus request of a window it still has minimized as a mere
        // restore; asked again once the window is back, it gives the focus.
        raiseWhenRestored_ = true;
        deiconify();
    }
    raiseWindow(gobj());
}

fs::path Form1::autostartFile() const {
    return autostartEntryFile(g_get_user_config_dir(), launch_.name);
}

bool Form1::startsWithDesktop() const {
    return fileExists(autostartFile());
}

void Form1::setStartsWithDesktop(bool starts) {
    if (!starts) {
        removeAutostartEntry(autostartFile());
        return;
    }
    writeAutostartEntry(autostartFile(), launch_.command(source_, standardNeedles_.settings()),
                        launch_.name);
}

void Form1::followDefaultOutput() {
    if (!metering.running() || !endpointMeter_ || !endpointMeter_->defaultMovedAway()) {
        return;
    }
    // A meter object stays on its device for good; the current default takes a new one.
    useMeter(std::make_unique<clsIAudioMeterInformation>());
    // A loop resting in silence waited for the old device's sound.
    metering.resumeTicks();
}

void Form1::documentEvent(const DocumentEvent& event) {
    pointer_.handle(event);
    // A standard meter has no gain: the wheel over the right gauge turns its zero instead.
    if (event.kind == "mousewheel" && !event.ctrlKey && standardNeedles_.standard() &&
        event.clientX >= Width() / tppx_ / 2) {
        guarded("meter zero", [this, &event] { turnMeterZero(event.deltaY < 0 ? 1 : -1); });
    }
}

void Form1::setMeterSettings(const MeterSettings& settings) {
    standardNeedles_.apply(settings);
    meteringLoop.setMeter(standardNeedles_.peakSource());
    // A loop resting in silence waited for the other reading's sound.
    metering.resumeTicks();
}

void Form1::turnMeterZero(int notchesAway) {
    const MeterSettings turned = withZeroTurned(standardNeedles_.settings(), notchesAway);
    const auto key = zeroKey(turned.type);
    if (!key) {
        return;
    }
    setMeterSettings(turned);
    const double zero = *key == "Alignment" ? turned.alignmentDbfs : turned.referenceDbfs;
    standardNeedles_.showZero(zero);
    zeroShown_.disconnect();
    zeroShown_ = Glib::signal_timeout().connect(
        [this] {
            standardNeedles_.endZero();
            metering.resumeTicks();
            return false;
        },
        kZeroShownMs);
    char text[16];
    std::snprintf(text, sizeof text, "%g", zero);
    writeini("Meter", *key, text, settingsFile());
}

void Form1::navigationRequested(const std::string& uri) {
    // The page stays whatever the link: a forum skin is downloaded, anything else only
    // refreshes the skin lists.
    if (!skinDownloads_) {
        skinDownloads_ = std::make_unique<SkinDownloadWindow>(*this, *this, skins_);
    }
    skinDownloads_->navigationRequested(uri);
}

bool Form1::on_focus_out_event(GdkEventFocus* event) {
    const bool handled = Gtk::Window::on_focus_out_event(event);
    // The meter losing the focus is the page's focus-out too. A window manager that moves or
    // resizes the window through its frame takes the keyboard for the drag but keeps the
    // window active: the focus has gone nowhere, and the frame must stay for the drag. A
    // manager giving the focus to another window may say so only after the window has seen
    // it go, so a window still active is asked again a moment later.
    if (!isActiveWindow(get_window()->gobj())) {
        pageFocusOut();
    } else {
        focusRecheck_.disconnect();
        focusRecheck_ = Glib::signal_timeout().connect(
            [this] {
                if (!has_toplevel_focus() && !isActiveWindow(get_window()->gobj())) {
                    pageFocusOut();
                }
                return false;
            },
            kFocusRecheckMs);
    }
    return handled;
}

void Form1::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                                  const Gtk::SelectionData& data, guint, guint time) {
    WebBrowser1.dropped(context, data, time);
}

void Form1::pageFocusOut() {
    meterPage.dispatch(DocumentEvent{"focusout", "", 0, 0, false, 0});
}

bool Form1::on_key_press_event(GdkEventKey* event) {
    if ((event->state & GDK_CONTROL_MASK) != 0 &&
        (event->keyval == GDK_KEY_v || event->keyval == GDK_KEY_V)) {
        WebBrowser1.pasteLink();
        return true;
    }
    return Gtk::Window::on_key_press_event(event);
}

void Form1::resizeHandling() {
    MeterPage& page = meterPage;
    // With the frame shown the view keeps the width it has without it, over the client area
    // alone: the gauges keep their scale, and with it every pixel, while the frame shows.
    const ViewMargins view = viewMargins(tppx_, tppy_);
    placement_.reframeWhileMinimized();
    const TwipRect& bounds = placement_.bounds();
    float viewWidth = withoutFrame(bounds, placement_.frame()).width + view.extraWidth;
    float viewHeight = bounds.height + view.extraHeightFramed;
    // The page's gauge size; 0 while the page cannot be read, which skips the steps that
    // divide by it.
    float gw = 0;
    const auto pageNumber = [&page](const char* id) {
        return parsePixelMeasure(page.value(id).value_or("")).value_or(0.0f);
    };
    if (!placement_.sizingFrame()) {
        gw = std::fabs(pageNumber("VUPNGgw"));
        const float gh = pageNumber("VUPNGgh");
        if (gw > 0 && gh > 0) {
            placement_.place(sizedToFace(bounds, gw, gh, placement_.screenHeightTwips()));
        }
        viewWidth = bounds.width + view.extraWidth;
        viewHeight = bounds.height + 7 * tppx_;
    } else {
        gw = std::fabs(pageNumber("VUPNGgw"));
    }
    WebBrowser1.set_size_request(std::max(1, pixels(viewWidth, tppx_)),
                                 std::max(1, pixels(viewHeight, tppy_)));
    if (gw > 0) {
        const float scale = gaugeWidthPixels(viewWidth, bounds.width > bounds.height, tppx_) / gw;
        page.setValue("VUScale", formatPixelMeasure(scale));
    }
    const bool minimized = isMinimized();
    placement_.followMinimized(minimized);
    page.click("VUScale");
    page.setValue("isminimized", minimized ? "1" : "0");
    guarded("size", [this] {
        options_.setSizeMax(static_cast<int>(screenWidthTwips()));
        options_.set(Setting::Size, static_cast<int>(Width()));
    });
    guarded("on top", [this] { ontopchange(); });
}

void Form1::ontopchange() {
    const bool onTop = options_.options().onTop;
    burnInGuard_.makeTopmost();
    set_keep_above(onTop);
    // Both kept above: the meter goes over the guard; otherwise the guard covers it.
    if (onTop) {
        burnInGuard_.stackUnder(*this);
    }
    if (dialog_ && dialog_->get_visible()) {
        dialog_->set_keep_above(true);
        burnInGuard_.stackUnder(*dialog_);
    }
}

void Form1::showBurnInGuard(bool shown) {
    burnInGuard_.setOn(shown);
    restWhileUnseen();
}

GuardReading Form1::burnInGuardReading() const {
    const Options& options = options_.options();
    return {options.screenSaverLevel, options.screenSaverWithPeak, options.screenSaverPeakColor,
            currentLevel()};
}

void Form1::applyOpacity(int alpha) {
    // An opacity outside the option's range never makes the window vanish or throws.
    set_opacity(std::clamp(alpha, 25, 255) / 255.0);
}

void Form1::ClickThru(bool enabled) {
    clickThrough_ = enabled;
    if (enabled) {
        inputShape_.passAll();
    } else {
        updateInputShape();
    }
}

void Form1::clipToGauges() {
    // Without a compositor the window's clear pixels show black, and the gauges, cut to
    // whole pixels, leave a strip of them along the right and bottom edges: the borderless
    // window is cut to the gauges instead. Framed, or composited, it stays whole.
    cairo_region_t* clip = nullptr;
    if (!placement_.sizingFrame() && !get_screen()->is_composited()) {
        const ViewMargins view = viewMargins(tppx_, tppy_);
        clip = pageCanvasRegion(meterPage, pixels(view.left, tppx_), pixels(view.top, tppy_));
        if (cairo_region_is_empty(clip)) {
            cairo_region_destroy(clip);
            return;
        }
    }
    const bool same =
        clip == nullptr ? clip_ == nullptr : clip_ != nullptr && cairo_region_equal(clip, clip_);
    if (same || !get_window()) {
        if (clip != nullptr) {
            cairo_region_destroy(clip);
        }
        return;
    }
    gdk_window_shape_combine_region(get_window()->gobj(), clip, 0, 0);
    if (clip_ != nullptr) {
        cairo_region_destroy(clip_);
    }
    clip_ = clip;
}

void Form1::updateInputShape() {
    clipToGauges();
    if (clickThrough_) {
        inputShape_.passAll();
    } else if (!placement_.sizingFrame()) {
        // Taken from the canvases only after the page has drawn: between frames the shape
        // cannot have changed.
        if (pageDrawn_ || inputShape_.fixed()) {
            pageDrawn_ = false;
            const ViewMargins view = viewMargins(tppx_, tppy_);
            inputShape_.follow(
                pageOpaqueRegion(meterPage, pixels(view.left, tppx_), pixels(view.top, tppy_)));
        }
    } else {
        // With the frame shown the whole window is grabbable, to move and resize it.
        inputShape_.takeAll();
    }
}

void Form1::forcevudraw() {
    sorvane::forcevudraw(page());
}

bool Form1::on_window_state_event(GdkEventWindowState* event) {
    const bool handled = Gtk::Window::on_window_state_event(event);
    const bool released = placement_.stateChanged(*event);
    // Minimizing and restoring are size changes to the resize handling, which tracks them.
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 || released) {
        resizeHandling();
        restWhileUnseen();
    }
    if (raiseWhenRestored_ && (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) == 0) {
        raiseWhenRestored_ = false;
        raiseWindow(gobj());
    }
    return handled;
}

bool Form1::on_configure_event(GdkEventConfigure* event) {
    const bool handled = Gtk::Window::on_configure_event(event);
    placement_.configured(*event);
    return handled;
}

bool Form1::on_delete_event(GdkEventAny*) {
    closeRequest();
    unload();
}

void Form1::closeRequest() {
    guarded("focus out", [this] { focusOutHandling(); });
    guarded("position", [this] { writePosition(); });
    metering.stop();
    unseen_ = false;
    processPendingMessages();
    useMeter(nullptr);
}

void Form1::unload() {
    // The guard goes before the process does, so the screen is never left tinted while it
    // ends. Unloading the options dialog plugs in here.
    burnInGuard_.setOn(false);
    endRun(folder_);
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker runs from the exit handlers, which _Exit skips: the sanitizer build
    // checks here instead, and a leak ends the process with the checker's failing status.
    __lsan_do_leak_check();
#endif
    std::_Exit(0);
}

} // namespace sorvane
