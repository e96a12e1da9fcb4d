#include "host/form1.h"

#include "audio/audio_meter_information.h"
#include "audio/current_level.h"
#include "host/input_shape.h"
#include "host/settings_store.h"
#include "platform/font_registration.h"
#include "platform/guarded.h"
#include "platform/ini_file.h"
#include "platform/message_pump.h"
#include "platform/resource_writer.h"
#include "platform/screen_metrics.h"
#include "platform/uri_opener.h"
#include "skins/option_files.h"
#include "skins/skin_installer.h"

#include <gtkmm/icontheme.h>
#include <gtkmm/messagedialog.h>

#include <glib.h>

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
// The built-in skins: one archive per top-level skin, named in the skins folder as the
// installer expects and in the bundle as it carries them. A first start shows the first name
// in the skin list, so the others' names sort after Brivex.
constexpr std::pair<const char*, const char*> kBuiltInSkinArchives[] = {
    {"Brivex.zip", "BRIVEX.ZIP"}, {"Ember.zip", "EMBER.ZIP"}, {"Studio.zip", "STUDIO.ZIP"}};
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

Form1::Form1(fs::path programFolder, std::optional<SoundSource> sourceForThisRun)
    : pageClockDriver(pageClock), meterPage(programFolder, pageClock), WebBrowser1(meterPage),
      metering(
          options_, Timer1, [this] { meteringLoop.tick(); }, [this] { return isMinimized(); }),
      meteringLoop(meterPage, metering), Timer1(1, false, [this] { meteringLoop.tick(); }),
      Timer3(1000, true, [this] { windowStateWatch(); }),
      Timer4(1000, true, [this] { volumeMirror.sync(); }),
      outputWatchTimer_(1000, true, [this] { followDefaultOutput(); }), inputShape_(*this),
      inputShapeTimer_(250, true, [this] { updateInputShape(); }),
      volumeMirror(
          meterPage, [this](bool enabled) { Timer4.setEnabled(enabled); },
          VolumeMirror::endpointFactory([this] { return source_; })),
      programFolder_(std::move(programFolder)),
      burnInGuard_([this] { return burnInGuardReading(); }, [this] { ontopchange(); }),
      sourceForThisRun_(std::move(sourceForThisRun)) {
    set_title(kCaption);
    // The installed icon; a build folder has none in the theme.
    set_icon_name(Gtk::IconTheme::get_default()->has_icon("sorvane") ? "sorvane"
                                                                     : "audio-volume-high");
    // The screen's factors, not this window's accessors, which return these very members.
    tppx_ = static_cast<float>(sorvane::twipsPerPixelX());
    tppy_ = static_cast<float>(sorvane::twipsPerPixelY());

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
    // The view's own repaint follows every frame; the input shape follows at its own pace.
    const auto viewFrame = meterPage.onFrame;
    meterPage.onFrame = [this, viewFrame](int gauge) {
        pageDrawn_ = true;
        viewFrame(gauge);
    };

    // Created with a caption and sizing border, as the load expects.
    set_decorated(true);
    bounds_ = {0, 0, kDefaultWidthTwips, kDefaultHeightTwips};
    applyBoundsToWindow();
}

Form1::~Form1() {
    if (clip_ != nullptr) {
        cairo_region_destroy(clip_);
    }
    if (documentCompleteSource_ != 0) {
        g_source_remove(documentCompleteSource_);
    }
    focusRecheck_.disconnect();
}

void Form1::load() {
    guarded("double size", [this] {
        const std::string scaleDouble = ReadINI("Position", "ScaleDouble", settingsFile());
        doubleSize_ = scaleDouble == "1" || scaleDouble.empty();
    });
    sizingFrame_ = true;
    guarded("caption margin", [this] {
        captionMargin_ = captionMarginTwips(tppy_, captionHeightPixels());
        frame_ = {7 * tppy_, static_cast<float>(captionMargin_), 7 * tppy_, 0};
    });
    guarded("frame", [this] { watchFrame(); });
    guarded("sound source", [this] { readSoundSource(); });
    guarded("endpoint meter", [this] {
        endpointMeter_ = std::make_unique<clsIAudioMeterInformation>(source_);
        meteringLoop.setMeter(endpointMeter_.get());
    });
    guarded("embedded resources", [this] { installEmbeddedResources(); });
    guarded("skin installer", [this] { installSkins(skinsFolder()); });
    guarded("play-control images", [this] {
        const std::pair<const char*, const char*> images[] = {
            {"playpause.png", "PLAYPAUSE.PNG"}, {"prev.png", "PREV.PNG"}, {"next.png", "NEXT.PNG"}};
        for (const auto& [file, resource] : images) {
            if (!fileExists(programFolder_ / file)) {
                writeResource(programFolder_ / file, resource);
            }
        }
    });
    guarded("navigate", [this] {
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
        skins_.loadskins();
        // The stored size is the one the skin's gauges give the placed window.
        writePosition();
    });
    guarded("options position", [this] { restoreOptionsPosition(); });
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
    const float screenHeight = screenHeightTwips();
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

void Form1::installEmbeddedResources() {
    if (fileExists(skinsFolder())) {
        return;
    }
    fs::create_directory(skinsFolder());
    const fs::path font = skinsFolder() / "digital-7 (mono).ttf";
    if (writeResource(font, "FONT")) {
        registerFont(font);
    }
    for (const auto& [file, resource] : kBuiltInSkinArchives) {
        writeResource(skinsFolder() / file, resource);
    }
}

void Form1::restoreGeometry() {
    const fs::path ini = settingsFile();
    StoredGeometry stored;
    stored.widthPx = parsePixelMeasure(ReadINI("Position", "Width", ini));
    stored.heightPx = parsePixelMeasure(ReadINI("Position", "Height", ini));
    stored.leftPx = parsePixelMeasure(ReadINI("Position", "Left", ini));
    stored.topPx = parsePixelMeasure(ReadINI("Position", "Top", ini));
    if (ReadINI("Position", "Left", ini).empty()) {
        showFirstStartTip();
        openHelpWhenSilent();
    }
    ScreenTwips screen;
    screen.tppx = tppx_;
    screen.tppy = tppy_;
    screen.width = static_cast<float>(screenWidthPixels()) * tppx_;
    screen.height = static_cast<float>(screenHeightPixels()) * tppy_;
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
    const fs::path folder = fs::path(g_get_user_cache_dir()) / "sorvane";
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
    guarded("metering", [this] { metering.start(); });
    guarded("resize", [this] { resizeHandling(); });
    guarded("on top", [this] { ontopchange(); });
}

void Form1::readSoundSource() {
    if (sourceForThisRun_) {
        source_ = *sourceForThisRun_;
        return;
    }
    const std::string stored = ReadINI("Audio", "Source", settingsFile());
    if (const auto source = parseSoundSource(stored)) {
        source_ = *source;
    } else {
        std::fprintf(stderr,
                     "sorvane: warning: vu.ini: unknown sound source '%s'; metering the default "
                     "output\n",
                     stored.c_str());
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
    auto meter = std::make_unique<clsIAudioMeterInformation>(source_);
    meteringLoop.setMeter(meter.get());
    endpointMeter_ = std::move(meter);
    // The page shows the new source's volume at once, not at the next sync.
    volumeMirror.sync();
    // A loop resting in silence waited for the old source's sound.
    metering.resumeTicks();
}

void Form1::followDefaultOutput() {
    if (!metering.running() || !endpointMeter_ || !endpointMeter_->defaultMovedAway()) {
        return;
    }
    // A meter object stays on its device for good; the current default takes a new one.
    auto meter = std::make_unique<clsIAudioMeterInformation>();
    meteringLoop.setMeter(meter.get());
    endpointMeter_ = std::move(meter);
    // A loop resting in silence waited for the old device's sound.
    metering.resumeTicks();
}

void Form1::documentEvent(const DocumentEvent& event) {
    pointer_.handle(event);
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

void Form1::focusOutHandling() {
    if (!sizingFrame_) {
        return;
    }
    set_decorated(false);
    sizingFrame_ = false;
    frameRemoved_ = true;
    setBounds(withoutFrame(bounds_, frame_));
    resizeHandling();
}

void Form1::watchFrame() {
    realize();
    frameProbe_ = std::make_unique<FrameExtentsProbe>([this](FrameExtents extents) {
        adoptFrameExtents(extents);
        // Answered once; the window's own reports take over from here.
        Glib::signal_idle().connect_once([this] { frameProbe_.reset(); });
    });
    frameWatch_.emplace(get_window()->gobj(), false,
                        [this](FrameExtents extents) { adoptFrameExtents(extents); });
}

void Form1::adoptFrameExtents(FrameExtents extents) {
    // A frameless window reports an empty frame, and so does a framed one while the manager
    // is between two framings: neither says what the sizing frame will look like. Nor does the
    // frame of a maximized window, which has no borders.
    if (extents.empty() || geometryHeld()) {
        return;
    }
    const FrameTwips frame{
        static_cast<float>(extents.left) * tppx_, static_cast<float>(extents.top) * tppy_,
        static_cast<float>(extents.right) * tppx_, static_cast<float>(extents.bottom) * tppy_};
    if (frame.left == frame_.left && frame.top == frame_.top && frame.right == frame_.right &&
        frame.bottom == frame_.bottom) {
        return;
    }
    const TwipRect client = withoutFrame(bounds_, frame_);
    frame_ = frame;
    if (sizingFrame_ && get_mapped()) {
        setBounds(withFrame(client, frame_));
    }
}

void Form1::resizeHandling() {
    MeterPage& page = meterPage;
    // With the frame shown the view keeps the width it has without it, over the client area
    // alone: the gauges keep their scale, and with it every pixel, while the frame shows.
    const ViewMargins view = viewMargins(tppx_, tppy_);
    if (!sizingFrame_ && frameRemoved_ && isMinimized()) {
        // Minimized after the frame was removed: the frame comes back around the same client
        // area, out of sight; the first resize after restoring removes it again.
        sizingFrame_ = true;
        set_decorated(true);
        bounds_ = withFrame(bounds_, frame_);
        applyBoundsToWindow();
    }
    float viewWidth = withoutFrame(bounds_, frame_).width + view.extraWidth;
    float viewHeight = bounds_.height + view.extraHeightFramed;
    // The page's gauge size; 0 while the page cannot be read, which skips the steps that
    // divide by it.
    float gw = 0;
    const auto pageNumber = [&page](const char* id) {
        return parsePixelMeasure(page.value(id).value_or("")).value_or(0.0f);
    };
    if (!sizingFrame_) {
        viewWidth = bounds_.width + view.extraWidth;
        gw = std::fabs(pageNumber("VUPNGgw"));
        const float gh = pageNumber("VUPNGgh");
        if (gw > 0 && gh > 0) {
            TwipRect r = bounds_;
            r.height = r.width > r.height ? (r.width / 2) / gw * gh : r.width / gw * gh * 2;
            bounds_ = r;
            applyBoundsToWindow();
        }
        viewHeight = bounds_.height + 7 * tppx_;
    } else {
        gw = std::fabs(pageNumber("VUPNGgw"));
    }
    WebBrowser1.set_size_request(std::max(1, pixels(viewWidth, tppx_)),
                                 std::max(1, pixels(viewHeight, tppy_)));
    if (gw > 0) {
        const float scale = gaugeWidthPixels(viewWidth, bounds_.width > bounds_.height, tppx_) / gw;
        page.setValue("VUScale", formatPixelMeasure(scale));
    }
    const bool minimized = isMinimized();
    if (minimized && !wasMinimized_) {
        wasMinimized_ = true;
    } else if (!minimized && wasMinimized_) {
        wasMinimized_ = false;
        if (frameRemoved_) {
            focusOutHandling();
        }
        frameRemoved_ = false;
    }
    page.click("VUScale");
    page.setValue("isminimized", minimized ? "1" : "0");
    guarded("size", [this] {
        options_.setSizeMax(static_cast<int>(screenWidthTwips()));
        options_.set(Setting::Size, static_cast<int>(bounds_.width));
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
}

GuardReading Form1::burnInGuardReading() const {
    const Options& options = options_.options();
    return {options.screenSaverLevel, options.screenSaverWithPeak, options.screenSaverPeakColor,
            currentLevel()};
}

void Form1::showFrame() {
    set_decorated(true);
    sizingFrame_ = true;
    setBounds(withFrame(bounds_, frame_));
    resizeHandling();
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
    if (!sizingFrame_ && !get_screen()->is_composited()) {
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
    } else if (!sizingFrame_) {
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

void Form1::setWidthKeepingBottom(float widthTwips) {
    const float h0 = bounds_.height;
    TwipRect r = bounds_;
    r.width = widthTwips;
    setBounds(r);
    r = bounds_;
    r.top = r.top + h0 - bounds_.height;
    setBounds(r);
}

void Form1::forcevudraw() {
    sorvane::forcevudraw(page());
}

void Form1::setLeft(float twips) {
    TwipRect r = bounds_;
    r.left = twips;
    setBounds(r);
}

void Form1::setTop(float twips) {
    TwipRect r = bounds_;
    r.top = twips;
    setBounds(r);
}

float Form1::screenHeightTwips() const {
    return static_cast<float>(screenHeightPixels()) * tppy_;
}

bool Form1::setPageStyle(std::string_view id, std::string_view property, std::string_view value) {
    return meterPage.setStyle(id, property, value);
}

bool Form1::optionsVisible() const {
    if (!dialog_ || !dialog_->get_visible()) {
        return false;
    }
    // Minimized by a window manager that offers it anyway: not on show, so the next
    // right-click brings it back instead of withdrawing it for good.
    const auto window = dialog_->get_window();
    return !window || (window->get_state() & Gdk::WINDOW_STATE_ICONIFIED) == Gdk::WindowState(0);
}
void Form1::showOptions() {
    Form2& form = dialog();
    const auto window = form.get_window();
    if (form.get_visible() && window &&
        (window->get_state() & Gdk::WINDOW_STATE_ICONIFIED) != Gdk::WindowState(0)) {
        // A minimized window is mapped again minimized unless the toolkit forgets the state
        // first, which it does only for a window that is not mapped.
        form.hide();
        form.deiconify();
    }
    form.present(gtk_get_current_event_time());
}
void Form1::hideOptions() {
    if (dialog_) {
        dialog_->hide();
    }
}

void Form1::writeScaleDouble(bool doubleSize) {
    writeini("Position", "ScaleDouble", doubleSize ? "1" : "0", settingsFile());
}

bool Form1::sendMediaKey(MediaKey key) {
    return ::sorvane::sendMediaKey(key);
}

void Form1::setCursorPos(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr) {
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
    }
}

float Form1::screenWidthTwips() const {
    return static_cast<float>(screenWidthPixels()) * tppx_;
}

int Form1::GetTaskBarSize() {
    const int bottomStrip = screenHeightPixels() - workAreaBottomPixels();
    if (bottomStrip <= 0) {
        // No panel along the bottom: the allowance keeps its previous value.
        return taskBarAllowance_;
    }
    const double t = std::nearbyint(tppy_ * bottomStrip);
    taskBarAllowance_ = static_cast<int>(std::nearbyint(t - captionMargin_ / 2.0 + 30));
    return taskBarAllowance_;
}

void Form1::windowStateWatch() {
    auto window = get_window();
    const bool maximized =
        window && (window->get_state() & Gdk::WINDOW_STATE_MAXIMIZED) != Gdk::WindowState(0);
    if (!maximized) {
        maximizeHandled_ = false;
    } else if (sizingFrame_ && !maximizeHandled_) {
        maximizeHandled_ = true;
        focusOutHandling();
    }
}

bool Form1::geometryHeld() const {
    auto window = const_cast<Form1*>(this)->get_window();
    const auto held =
        Gdk::WINDOW_STATE_MAXIMIZED | Gdk::WINDOW_STATE_FULLSCREEN | Gdk::WINDOW_STATE_ICONIFIED;
    return window && (window->get_state() & held) != Gdk::WindowState(0);
}

bool Form1::on_window_state_event(GdkEventWindowState* event) {
    const bool handled = Gtk::Window::on_window_state_event(event);
    constexpr int held =
        GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED;
    const bool wasHeld = ((event->new_window_state ^ event->changed_mask) & held) != 0;
    const bool isHeld = (event->new_window_state & held) != 0;
    if (!wasHeld && isHeld) {
        // A request the manager now overrides is never granted: waiting for it would drop
        // what the manager reports.
        heldClient_ = sizingFrame_ ? withoutFrame(bounds_, frame_) : bounds_;
        requested_.reset();
    } else if (wasHeld && !isHeld && heldClient_) {
        const TwipRect client = *heldClient_;
        heldClient_.reset();
        requested_.reset();
        bounds_ = sizingFrame_ ? withFrame(client, frame_) : client;
        applyBoundsToWindow();
    }
    // Minimizing and restoring are size changes to the resize handling, which tracks them.
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 || (wasHeld != isHeld && !isHeld)) {
        resizeHandling();
    }
    return handled;
}

bool Form1::isMinimized() const {
    auto window = const_cast<Form1*>(this)->get_window();
    return window && (window->get_state() & Gdk::WINDOW_STATE_ICONIFIED) != Gdk::WindowState(0);
}

void Form1::setBounds(const TwipRect& bounds) {
    const bool resized = bounds.width != bounds_.width || bounds.height != bounds_.height;
    bounds_ = bounds;
    applyBoundsToWindow();
    if (resized) {
        resizeHandling();
    }
}

void Form1::applyBoundsToWindow() {
    if (geometryHeld()) {
        // The manager would not grant it; the window gets its place back when it lets go.
        return;
    }
    // The window's place is its frame's, its size the client area's.
    const TwipRect client = sizingFrame_ ? withoutFrame(bounds_, frame_) : bounds_;
    const PixelRect wanted{pixels(bounds_.left, tppx_), pixels(bounds_.top, tppy_),
                           std::max(1, pixels(client.width, tppx_)),
                           std::max(1, pixels(client.height, tppy_))};
    requested_ = wanted;
    requestedAt_ = g_get_monotonic_time();
    requestRepeated_ = false;
    move(wanted.x, wanted.y);
    resize(wanted.width, wanted.height);
}

bool Form1::on_configure_event(GdkEventConfigure* event) {
    const bool handled = Gtk::Window::on_configure_event(event);
    int x = 0;
    int y = 0;
    get_position(x, y);
    const PixelRect seen{x, y, event->width, event->height};
    // X answers requests late: until the window shows what was last asked for, reports are
    // of older states and must not undo the model. A request the window manager never
    // grants stops counting after three seconds: a loaded desktop can take well over half a
    // second to place a new window, and a stale report taken for a move puts it at (0, 0).
    constexpr gint64 kRequestPatienceUs = 3000000;
    if (requested_) {
        const bool granted = seen == *requested_;
        const bool expired = g_get_monotonic_time() - requestedAt_ > kRequestPatienceUs;
        // Showing the frame, a manager may frame the window inside the rectangle it had and
        // cut the gauges' bottom off, and hiding it, leave the window the frame's size larger;
        // asked again, it sizes the client area as asked. The toolkit would not ask again for
        // the size it asked for last, so the window does.
        if (!granted && !expired && !requestRepeated_ &&
            outerSizeKept(requested_->width, requested_->height, seen.width, seen.height,
                          pixels(frame_.left + frame_.right, tppx_),
                          pixels(frame_.top + frame_.bottom, tppy_))) {
            requestRepeated_ = true;
            get_window()->resize(requested_->width, requested_->height);
            return handled;
        }
        if (granted || expired) {
            requested_.reset();
        }
        if (granted || !expired) {
            return handled;
        }
    }
    // A move or resize by the user or the window manager. Only the manager's own reports
    // (synthetic ones) say where the client area lies on the screen. The server's reports give
    // a place within the frame, which the toolkit turns into a place on the screen when it reads
    // them, possibly while the manager is between two framings and the frame stands anywhere
    // ((0, 0) among others). Nor does a maximized or minimized window have a place of its own.
    const FrameTwips frame = sizingFrame_ ? frame_ : FrameTwips{};
    TwipRect r = bounds_;
    if (event->send_event != 0 && !geometryHeld()) {
        const float left = static_cast<float>(event->x) * tppx_ - frame.left;
        const float top = static_cast<float>(event->y) * tppy_ - frame.top;
        if (pixels(left, tppx_) != pixels(bounds_.left, tppx_) ||
            pixels(top, tppy_) != pixels(bounds_.top, tppy_)) {
            r.left = static_cast<float>(pixels(left, tppx_)) * tppx_;
            r.top = static_cast<float>(pixels(top, tppy_)) * tppy_;
        }
    }
    const TwipRect client = sizingFrame_ ? withoutFrame(bounds_, frame_) : bounds_;
    const bool resized =
        seen.width != pixels(client.width, tppx_) || seen.height != pixels(client.height, tppy_);
    if (resized) {
        r.width = static_cast<float>(seen.width) * tppx_ + frame.left + frame.right;
        r.height = static_cast<float>(seen.height) * tppy_ + frame.top + frame.bottom;
    }
    bounds_ = r;
    if (resized) {
        resizeHandling();
    }
    return handled;
}

void Form1::writePosition() {
    writePositionKeys(settingsFile(), bounds_.top / tppy_, bounds_.left / tppx_,
                      bounds_.width / tppx_, bounds_.height / tppy_);
}

bool Form1::on_delete_event(GdkEventAny*) {
    closeRequest();
    unload();
}

void Form1::closeRequest() {
    guarded("focus out", [this] { focusOutHandling(); });
    guarded("position", [this] { writePosition(); });
    metering.stop();
    processPendingMessages();
    meteringLoop.setMeter(nullptr);
    endpointMeter_.reset();
}

void Form1::unload() {
    // The guard goes before the process does, so the screen is never left tinted while it
    // ends. Unloading the options dialog plugs in here.
    burnInGuard_.setOn(false);
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace sorvane
