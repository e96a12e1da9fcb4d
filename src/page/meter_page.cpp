/*
 * Keeps the state of a page with two needle gauges and turns host calls, pointer events and timers
 * into needle targets. The host stores text with setValue and then acts on it with click; runClick
 * picks the handler, and levels end in levelLeft and levelRight, which set a target on an FPSMeter
 * and draw it. Pointer events enter through dispatch, which finds the element under the pointer
 * before passing them on. The sound level, the pointer and a timed idle sweep compete for the
 * needles through the flags and targets in globals. load() must run first: until then setValue,
 * click and dispatch do nothing.
 */
#include "page/meter_page.h"

#include "page/gauge_text.h"
#include "page/js_values.h"
#include "page/page_statistics.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sorvane {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which bytes
// above 127 can be.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// The page's relative paths are written with backslashes, as the host writes skin folders.
std::filesystem::path pagePath(const std::filesystem::path& folder, std::string_view relative) {
    std::string path(relative);
    std::replace(path.begin(), path.end(), '\\', '/');
    return folder / path;
}

// A CSS length as the host writes it ("12px" or "12").
std::optional<double> cssPixels(std::string_view text) {
    // The suffix goes only when something stands before it, so a bare "px" stays whole, converts
    // to NaN and yields nothing.
    std::string_view number = text;
    if (number.size() > 2 && number.substr(number.size() - 2) == "px") {
        number.remove_suffix(2);
    }
    const double value = jsNumber(number);
    // jsNumber reads empty text as 0, so emptiness needs its own test or a cleared length would
    // move a control to 0.
    if (!std::isfinite(value) || number.empty()) {
        return std::nullopt;
    }
    return value;
}

// Below a canvas that wrapped onto its own line lies the line's descent.
constexpr double kLineDescent = 4;

} // namespace

// Fills the inputs with their initial texts first, because the gain ceiling is then parsed from
// one of them. The order of the play controls also decides which one wins where they overlap:
// elementAt searches from the last to the first.
MeterPage::MeterPage(std::filesystem::path folder, PageClock& clock)
    : folder_(std::move(folder)), clock_(clock) {
    for (const InputSpec& spec : kPageInputs) {
        values_[static_cast<std::size_t>(spec.input)] = std::string(spec.initial);
    }
    gainCeiling_ = inputNumber(input(In::autogain));
    playControls_[0] = {"playpause", 50, 25, nullptr, 0, 0, false, false};
    playControls_[1] = {"prev", 25, 25, nullptr, 0, 0, false, false};
    playControls_[2] = {"next", 25, 25, nullptr, 0, 0, false, false};
}

// Timeouts whose handles are not kept hold a copy of alive_ and test it when they fire, so
// clearing the flag disarms them. The clock interval, the sweep and the mouse pause capture only
// this, so they must be cleared here or they would call into a destroyed page.
MeterPage::~MeterPage() {
    *alive_ = false;
    if (clockTimer_) {
        clock_.clear(*clockTimer_);
    }
    stopscreensaverend();
    if (globals.mouseanitoggletimer) {
        clock_.clear(*globals.mouseanitoggletimer);
    }
}

// Runs once; later calls return at once. The skin comes before the gauges so that they are built
// with its images in place, and loaded_ is set last, which opens the page to host calls.
void MeterPage::load() {
    if (loaded_) {
        return;
    }
    changeskinfunc(std::string("skins\\") + kPageDefaultSkin + "\\");
    createGauges();
    clockTimer_ = clock_.setInterval([this] { forceclockupdate(); }, 1000);
    for (PlayControl& control : playControls_) {
        control.image = loadSkinImage(folder_ / (control.id + ".png"));
    }
    loaded_ = true;
}

void MeterPage::navigate(const std::string& uri) {
    if (loaded_ && onNavigation) {
        onNavigation(uri);
    }
}

// Stores the text without running its action; that takes a click on the same id. The key color is
// shared with setBodyBackground, so whichever was called last decides it.
bool MeterPage::setValue(std::string_view id, std::string_view value) {
    const auto input = findInput(id);
    if (!loaded_ || !input) {
        return false;
    }
    write(*input, value);
    if (*input == In::maskcolor) {
        keyColor_ = lowered(value);
    }
    if (*input == In::smoothimages) {
        images.smooth = value == "1";
    }
    return true;
}

// Rewriting the same text returns early and costs no redraw. The ceiling is kept as a parsed
// number beside its text, and has to be refreshed here whenever that text changes.
void MeterPage::write(In id, std::string_view value) {
    std::string& stored = values_[static_cast<std::size_t>(id)];
    if (stored == value) {
        return;
    }
    stored = value;
    if (id == In::autogain) {
        gainCeiling_ = inputNumber(stored);
    }
    // A level shows only once its click steps the gauge, and the ceiling the gauges write
    // back shows through their state; every other input shows as it is written (the host's
    // lamps and readouts often while the needles rest).
    if (id != In::VU && id != In::VU2 && id != In::autogain) {
        invalidateGauges();
    }
}

// Either meter may be null, as both are before load() and while createGauges replaces them.
void MeterPage::invalidateGauges() {
    for (FPSMeter* meter : {fpsMeter.get(), fpsMeter2.get()}) {
        if (meter != nullptr) {
            meter->invalidate();
        }
    }
}

void MeterPage::paint() {
    for (FPSMeter* meter : {fpsMeter.get(), fpsMeter2.get()}) {
        if (meter != nullptr) {
            meter->paint();
        }
    }
}

// Returns whether the id names something clickable, not whether anything happened: the two
// canvases accept a click and do nothing with it.
bool MeterPage::click(std::string_view id) {
    if (!loaded_) {
        return false;
    }
    if (const auto input = findInput(id)) {
        runClick(*input);
        return true;
    }
    if (playControl(id) != nullptr) {
        endsilentvuani();
        return true;
    }
    return id == "FPSCanvas" || id == "FPSCanvas2";
}

std::optional<std::string> MeterPage::value(std::string_view id) const {
    const auto found = findInput(id);
    if (!loaded_ || !found) {
        return std::nullopt;
    }
    return input(*found);
}

// Inputs and canvases accept a style and ignore it; only the play controls keep one. For those the
// result is true and the change callback runs even when the property is unknown or the length was
// rejected.
bool MeterPage::setStyle(std::string_view id, std::string_view property, std::string_view value) {
    if (!loaded_) {
        return false;
    }
    PlayControl* control = playControl(id);
    if (control == nullptr) {
        return findInput(id).has_value() || id == "FPSCanvas" || id == "FPSCanvas2";
    }
    if (property == "left" || property == "top") {
        // A length that does not parse is ignored, as a style would ignore it.
        if (const auto pixels = cssPixels(value)) {
            (property == "left" ? control->left : control->top) = *pixels;
        }
    } else if (property == "width" || property == "height") {
        // Nor does a size take a negative length.
        if (const auto pixels = cssPixels(value); pixels && *pixels >= 0) {
            (property == "width" ? control->width : control->height) = *pixels;
        }
    } else if (property == "display") {
        // Any text but exactly "none" shows the control, the empty text included.
        control->displayed = value != "none";
    }
    if (onPlayControlsChanged) {
        onPlayControlsChanged();
    }
    return true;
}

bool MeterPage::setBodyBackground(std::string_view color) {
    if (!loaded_) {
        return false;
    }
    // The color is kept as given, and once more in lower case as the key color.
    bodyBackground_ = std::string(color);
    keyColor_ = lowered(color);
    // The interlaced rows erase where they are painted in the key color.
    invalidateGauges();
    return true;
}

void MeterPage::runClick(In input) {
    // A copy, so that a handler which ends up writing inputs cannot change the text it is still
    // reading.
    const std::string value = this->input(input);
    switch (input) {
    case In::VU:
        incrementVU(value);
        break;
    case In::VU2:
        incrementVU2(value);
        break;
    case In::VUScale:
        scaleVU(value);
        break;
    // A size that does not convert leaves the last good one.
    case In::VUPNGnw:
    case In::VUPNGnwheight:
    case In::VUPNGgw:
    case In::VUPNGgh: {
        const double number = jsNumber(value);
        if (!std::isfinite(number)) {
            break;
        }
        double& target = input == In::VUPNGnw         ? globals.needlewidth
                         : input == In::VUPNGnwheight ? globals.needleheight
                         : input == In::VUPNGgw       ? globals.Gaugewidth
                                                      : globals.Gaugeheight;
        target = number;
        invalidateGauges();
        break;
    }
    case In::changeskin:
        changeskinfunc(value);
        // The images a paint brings back for a new size are the same skin's; only a skin
        // chosen anew changes what the gauges show.
        invalidateGauges();
        break;
    case In::forceautogainrecalc:
        // 1 is also the lowest ceiling that wheel() can request.
        globals.fpsMeterMaxValue = 1;
        break;
    case In::showscreensaver:
        startscreensaverendin5if(value);
        break;
    case In::showdate:
        // This redraw does not look at the showdate value, so switching the date off refreshes the
        // gauges as well as switching it on.
        forceclockupdate2();
        break;
    default:
        break;
    }
}

void MeterPage::incrementVU(std::string_view pcent) {
    levelLeft(jsNumber(pcent));
}

// The order matters. A level above 0 must first end the pointer's hold, otherwise the test below
// would drop it; a level of 0 that arrives while the pointer leads is dropped. The remembered
// target is what mouseMove and mouseOut later read to tell whether the gauges are silent.
void MeterPage::levelLeft(double level) {
    countLevel(level);
    stopscreensaverend();
    soundEndsMouseFollow(level);
    if (!globals.mousemoving && fpsMeter) {
        globals.reallefttarget = level;
        fpsMeter->fpsMeterTargetValue = level;
        fpsMeter->draw();
    }
}

// The needles follow the pointer only while there is nothing to show: a pointer that came
// over the gauges in a silence (a pause, a stalled server) and stays there must not hold the
// music off them until it leaves.
void MeterPage::soundEndsMouseFollow(double level) {
    // NaN compares false here, so a level that did not convert leaves the pointer in charge.
    if (level > 0) {
        globals.mousemoving = false;
    }
}

// Does in one call what setValue and click do for a level. Gauge 0 is the left one and any other
// number the right.
bool MeterPage::showLevel(int gauge, float percent) {
    if (!loaded_) {
        return false;
    }
    // The input keeps the level's text for the clock's refresh and the host's reads; the
    // gauge takes the number that text stands for.
    const In input = gauge == 0 ? In::VU : In::VU2;
    write(input, levelText(percent));
    // Text that yields no number becomes NaN, not 0, so it cannot pass for silence.
    const double level = inputNumber(this->input(input)).value_or(NAN);
    if (gauge == 0) {
        levelLeft(level);
    } else {
        levelRight(level);
    }
    return true;
}

std::optional<double> MeterPage::gainCeiling() const {
    return loaded_ ? gainCeiling_ : std::nullopt;
}

// An onset is a level above 0 that follows one that was not. Levels 0, 0.3, 0.5, 0, 0.2 count as
// five pokes, three with sound and two onsets. The times lie in a ring of 64, so onset number 65
// overwrites the first, while the onset count itself keeps growing.
void MeterPage::countLevel(double level) {
    SorvanePageStatistics& statistics = *sorvane_page_statistics();
    statistics.levelPokes++;
    const bool sound = level > 0;
    if (sound) {
        statistics.soundPokes++;
        if (!lastLevelSound_) {
            statistics.onsetNanoseconds[statistics.onsets % 64] = statisticsClockNs();
            statistics.onsets++;
        }
    }
    lastLevelSound_ = sound;
}

void MeterPage::incrementVU2(std::string_view pcent) {
    levelRight(jsNumber(pcent));
}

// Mirrors levelLeft but leaves the statistics alone, so a left and right pair counts as one poke.
void MeterPage::levelRight(double level) {
    stopscreensaverend();
    soundEndsMouseFollow(level);
    if (!globals.mousemoving && fpsMeter2) {
        globals.realrighttarget = level;
        fpsMeter2->fpsMeterTargetValue = level;
        fpsMeter2->draw();
    }
}

// Builds both meters anew. The full-size images may have been released once the old meters had
// their layers, so they are brought back before the new ones are constructed.
void MeterPage::createGauges() {
    fpsMeter.reset();
    fpsMeter2.reset();
    restoreImages();
    fpsMeter = std::make_unique<FPSMeter>(*this, false);
    fpsMeter2 = std::make_unique<FPSMeter>(*this, true);
}

void MeterPage::scaleVU(std::string_view scaler) {
    const double scale = jsNumber(scaler);
    // A scale that does not convert would leave no gauge to draw on; the old ones stay.
    if (!std::isfinite(scale) || scale < 0) {
        return;
    }
    // Stored before the rebuild, so the new meters are constructed with the new scale already set.
    globals.vuscale = scale;
    createGauges();
}

// The path is joined to the file names as plain text, so it must end in a separator. The order of
// the names fixes the indexes used on the loaded list below.
void MeterPage::changeskinfunc(std::string_view path) {
    const char* const names[] = {"Gauge.png",         "GaugeRight.png", "GaugeHit.png",
                                 "GaugeHitRight.png", "Needle.png",     "mask.png",
                                 "maskRight.png"};
    std::vector<SkinImageFile> files;
    for (const char* name : names) {
        // The left face's size lays out both gauges (the host reads it from the same file).
        files.push_back({pagePath(folder_, std::string(path) + name), name == names[0]});
    }
    // The path may be a view of skinPath_ itself, as when restoreImages calls; building a separate
    // string first keeps the assignment from reading what it overwrites.
    skinPath_ = std::string(path);
    std::vector<SurfacePtr> loaded = imageCache_.load(files);
    images.released = false;
    images.gauge = loaded[0];
    images.gaugeRight = loaded[1];
    images.gaugeHit = loaded[2];
    images.gaugeHitRight = loaded[3];
    images.needle = loaded[4];
    // Without a needle image the box is an empty one, as opaqueBox is only given a real surface.
    images.needleBox = images.needle ? opaqueBox(images.needle.get()) : ImageBox{};
    images.mask = loaded[5];
    images.maskRight = loaded[6];
    // Decoding leaves the heap with the decoders' buffers freed but still mapped; the meter
    // runs for days, so they go back to the system now.
    malloc_trim(0);
}

// Drops the full-size images once the meters have prepared their layers. The layers must come
// first, since the images are gone afterwards. The needle is not in the list and stays loaded.
void MeterPage::releaseScaledImages() {
    if (images.released || !fpsMeter || !fpsMeter2) {
        return;
    }
    fpsMeter->prepareLayers();
    fpsMeter2->prepareLayers();
    for (SurfacePtr* image : {&images.gauge, &images.gaugeRight, &images.gaugeHit,
                              &images.gaugeHitRight, &images.mask, &images.maskRight}) {
        // The cache is told while the pointer is still held; after the reset there would be
        // nothing left to name the image by.
        imageCache_.release(image->get());
        image->reset();
    }
    images.released = true;
    malloc_trim(0);
}

// Reloads from the remembered skin path, and does nothing while the images are still held.
void MeterPage::restoreImages() {
    if (images.released) {
        changeskinfunc(skinPath_);
    }
}

// Redraws by feeding the stored levels through the normal path again. That path stops the idle
// sweep, hence the test that none is running.
void MeterPage::forceclockupdate2() {
    if (!globals.screensaverrunning && input(In::isminimized) != "1") {
        const std::string left = input(In::VU);
        incrementVU(left);
        const std::string right = input(In::VU2);
        incrementVU2(right);
    }
}

// The one-second tick from load(). It replays the levels only while the date is shown, so a shown
// clock moves on even when the host sends nothing.
void MeterPage::forceclockupdate() {
    if (!globals.screensaverrunning && on(In::showdate)) {
        const std::string left = input(In::VU);
        incrementVU(left);
        const std::string right = input(In::VU2);
        incrementVU2(right);
    }
}

void MeterPage::stopscreensaverend() {
    if (globals.timerIntervalREF) {
        clock_.clear(*globals.timerIntervalREF);
        globals.timerIntervalREF.reset();
    }
    globals.screensaverrunning = false;
}

// Stops a running sweep first: a second interval would overwrite the stored handle and leave the
// earlier one beyond reach. The -2 asks for a position taken from the clock.
void MeterPage::startscreensaverend() {
    stopscreensaverend();
    globals.screensaverrunning = true;
    globals.timerIntervalREF = clock_.setInterval([this] { incrementVUScreensaver(-2); }, 1);
}

// Starts the sweep after 1000 ms. The handle is not kept, so the callback relies on its copy of
// alive_ to notice that the page is gone.
void MeterPage::startscreensaverendin5() {
    clock_.setTimeout(
        [this, alive = alive_] {
            if (*alive) {
                startscreensaverend();
            }
        },
        1000);
}

void MeterPage::stopscreensaverendin5() {
    clock_.setTimeout(
        [this, alive = alive_] {
            if (*alive) {
                stopscreensaverend();
            }
        },
        1000);
}

// Compares as a number, so "1", " 1 " and "1.0" all start the sweep, 250 ms later.
void MeterPage::startscreensaverendin5if(std::string_view val) {
    if (jsNumber(val) == 1) {
        clock_.setTimeout(
            [this, alive = alive_] {
                if (*alive) {
                    startscreensaverend();
                }
            },
            250);
    }
}

// Moves both needles to one position without touching the real targets, so the gauges still count
// as silent. A position from 0 up is used as it is, which is how mouseMove calls it; -2 derives
// one from the wall clock.
void MeterPage::incrementVUScreensaver(double pcent) {
    if (input(In::isminimized) == "1" || !fpsMeter || !fpsMeter2) {
        return;
    }
    if (pcent == -2) {
        if (globals.screensaverlastval <= 0) {
            globals.screenupon = true;
        }
        if (globals.screensaverlastval >= 1) {
            globals.screenupon = false;
        }
        const std::int64_t wall = clock_.wallTimeMs();
        // The second modulo keeps the result within 0 to 999 for times before the epoch: -1 gives
        // 999. At 250 ms into a second the position is 0.25 while rising and 0.75 while falling.
        const double m = static_cast<double>(((wall % 1000) + 1000) % 1000);
        pcent = globals.screenupon ? jsRoundTo(m / 1000, 3) : 1 - m / 1000;
    }
    // With the option off, the needles are sent to 0 and the sweep ends a second later. Pointer
    // positions come through here too, so they also become 0.
    if (!on(In::showscreensaver)) {
        pcent = 0;
        stopscreensaverendin5();
    }
    globals.screensaverlastval = pcent;
    fpsMeter->fpsMeterTargetValue = pcent;
    fpsMeter->draw();
    fpsMeter2->fpsMeterTargetValue = pcent;
    fpsMeter2->draw();
}

// Runs the sweep and ignores pointer movement for five seconds; another click within that time
// starts the five seconds over.
void MeterPage::endsilentvuani() {
    globals.tempstopmouseani = true;
    if (globals.mouseanitoggletimer) {
        clock_.clear(*globals.mouseanitoggletimer);
    }
    globals.mouseanitoggletimer = clock_.setTimeout(
        [this] {
            globals.tempstopmouseani = false;
            // Forgets the handle of the timer that just fired, so nobody clears it later.
            globals.mouseanitoggletimer.reset();
        },
        5000);
    startscreensaverend();
    // A target other than 0 keeps mouseMove from taking the needles and mouseOut from restarting
    // the sweep until a new left level replaces it.
    globals.reallefttarget = 0.1;
}

const std::string& MeterPage::clockDate(std::int64_t epochMs) {
    // Refreshes both texts together, so the date and the time belong to the same second across
    // midnight.
    clockTime(epochMs);
    return clockDate_;
}

const std::string& MeterPage::clockTime(std::int64_t epochMs) {
    // Rounds down for negative times too: -1 ms falls in second -1, where plain division would put
    // it in second 0. The locale texts are formatted again only when this number changes.
    const std::int64_t second = epochMs >= 0 ? epochMs / 1000 : (epochMs - 999) / 1000;
    if (second != clockSecond_) {
        clockSecond_ = second;
        clockDate_ = gaugeDateText(localeLongDate(epochMs));
        clockTime_ = localeTime(epochMs);
    }
    return clockTime_;
}

void MeterPage::setViewport(double width, double height) {
    viewportWidth_ = width;
    viewportHeight_ = height;
    viewportSet_ = true;
}

// Without a view the width is the right edge of the right canvas, which is both canvases side by
// side.
double MeterPage::viewportWidth() const {
    if (viewportSet_) {
        return viewportWidth_;
    }
    const PageRect right = canvasRect(1);
    return right.x + right.width;
}

PageRect MeterPage::canvasRect(int gauge) const {
    const FPSMeter* left = fpsMeter.get();
    const FPSMeter* right = fpsMeter2.get();
    const double leftWidth = left ? left->canvas().width() : 0;
    const double leftHeight = left ? left->canvas().height() : 0;
    if (gauge == 0) {
        return {0, 0, leftWidth, leftHeight};
    }
    const double rightWidth = right ? right->canvas().width() : 0;
    const double rightHeight = right ? right->canvas().height() : 0;
    // Without a view the canvases lie side by side, as the page console shows them.
    if (!viewportSet_ || leftWidth + rightWidth <= viewportWidth_) {
        return {leftWidth, 0, rightWidth, rightHeight};
    }
    return {0, leftHeight + kLineDescent, rightWidth, rightHeight};
}

PlayControl* MeterPage::playControl(std::string_view id) {
    for (PlayControl& control : playControls_) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// Returns the topmost element's id, or empty text over bare page. The order is play controls,
// digit readouts, then canvases.
std::string MeterPage::elementAt(double x, double y) const {
    // Later elements lie on top: the play controls over the canvases.
    for (auto it = playControls_.rbegin(); it != playControls_.rend(); ++it) {
        const PageRect box{it->left, it->top, it->width, it->height};
        if (it->displayed && box.contains(x, y)) {
            return it->id;
        }
    }
    // The lines of digits lie on their canvases; a click on one means what it shows.
    for (int gauge = 0; gauge < 2; ++gauge) {
        const PageRect canvas = canvasRect(gauge);
        // The readout box is relative to its canvas, so the canvas origin is subtracted first.
        if (const FPSMeter* meter = this->gauge(gauge);
            meter != nullptr && meter->readoutBox().contains(x - canvas.x, y - canvas.y)) {
            return gauge == 0 ? "readoutleft" : "readoutright";
        }
    }
    if (canvasRect(1).contains(x, y)) {
        return "FPSCanvas2";
    }
    if (canvasRect(0).contains(x, y)) {
        return "FPSCanvas";
    }
    return "";
}

// Updates all the controls before calling back, so one move gives at most one notification. With
// inside false the coordinates are ignored and each hover ends.
void MeterPage::hover(double x, double y, bool inside) {
    bool changed = false;
    const std::string over = inside ? elementAt(x, y) : std::string();
    for (PlayControl& control : playControls_) {
        const bool hovered = inside && control.displayed && control.id == over;
        changed = changed || hovered != control.hovered;
        control.hovered = hovered;
    }
    if (changed && onPlayControlsChanged) {
        onPlayControlsChanged();
    }
}

// Takes the event by value because it fills in sourceId itself. hoverId_ without a value means the
// pointer is outside the view, while empty text means it is inside but over no element.
void MeterPage::dispatch(DocumentEvent event) {
    if (!loaded_) {
        return;
    }
    const auto toHost = [this](const DocumentEvent& e) {
        if (onDocumentEvent) {
            onDocumentEvent(e);
        }
    };
    const std::string& kind = event.kind;
    if (kind == "mouseout") {
        // The pointer left the view: out of whatever element it was over.
        if (!hoverId_) {
            return;
        }
        event.sourceId = *hoverId_;
        hoverId_.reset();
        hover(0, 0, false);
        mouseOut();
        toHost(event);
        return;
    }
    if (kind == "focusout") {
        // Losing focus has no place on the page, so no element is looked up.
        event.sourceId.clear();
        toHost(event);
        return;
    }
    event.sourceId = elementAt(event.clientX, event.clientY);
    if (kind == "mousemove") {
        // Crossing from one element to another first reports leaving the old one, so the host sees
        // the mouseout before the move.
        if (hoverId_ && *hoverId_ != event.sourceId) {
            DocumentEvent out = event;
            out.kind = "mouseout";
            out.sourceId = *hoverId_;
            mouseOut();
            toHost(out);
        }
        hoverId_ = event.sourceId;
        hover(event.clientX, event.clientY, true);
        // At most one dragstart is sent for each press, however many moves follow.
        if (pressed_ && !dragging_ && playControl(pressedId_) != nullptr) {
            // Dragging a play control's image starts a drag of it, which the host cancels.
            dragging_ = true;
            DocumentEvent drag = event;
            drag.kind = "dragstart";
            drag.sourceId = pressedId_;
            toHost(drag);
        }
        mouseMove(event);
        toHost(event);
        return;
    }
    if (kind == "mousewheel") {
        wheel(event);
        toHost(event);
        return;
    }
    if (kind == "mousedown") {
        pressed_ = true;
        dragging_ = false;
        pressedId_ = event.sourceId;
        toHost(event);
        return;
    }
    if (kind == "mouseup") {
        // Must be worked out before the press state is cleared. Releasing over a different element
        // is no click.
        const bool clicked = pressed_ && pressedId_ == event.sourceId;
        pressed_ = false;
        dragging_ = false;
        toHost(event);
        if (clicked && playControl(event.sourceId) != nullptr) {
            endsilentvuani();
        }
        return;
    }
    toHost(event);
}

// With Ctrl only the scroll direction is stored. Otherwise the left half of the view turns the
// volume and the right half requests a gain ceiling.
void MeterPage::wheel(const DocumentEvent& event) {
    PageGlobals& g = globals;
    if (event.ctrlKey) {
        write(In::scrolldelta, event.deltaY < 0 ? "1" : "-1");
        return;
    }
    const bool overLeft = event.clientX < viewportWidth() / 2;
    // A standard meter has no ceiling to wheel: the host turns its reference instead.
    if (!overLeft && on(In::standardneedle)) {
        return;
    }
    // The step is 1 below a ceiling of 20 and its natural logarithm from there on. At 50 it is
    // about 3.91, so wheeling up requests 46.09 and wheeling down 53.91.
    double d = g.fpsMeterMaxValue < 20 ? 1 : std::log(g.fpsMeterMaxValue);
    if (d < 1) {
        d = 1;
    }
    g.differ = d;
    const double level = jsParseInt(input(In::volumelevel));
    if (event.deltaY < 0) {
        if (overLeft) {
            // Steps by one and stops at the ends: 98 becomes 99, 99 becomes 100, and 100 stays.
            write(In::volumelevel, jsNumberText(level > 98 ? 100 : level + 1));
            g.showvolchange = true;
        } else {
            g.requestedfpsMeterMaxValue = g.fpsMeterMaxValue - d;
            g.requestgainoff = false;
            g.showboostchange = true;
        }
    } else {
        if (overLeft) {
            write(In::volumelevel, jsNumberText(level < 2 ? 0 : level - 1));
            g.showvolchange = true;
        } else {
            g.requestedfpsMeterMaxValue = g.fpsMeterMaxValue + d;
            g.requestgainoff = true;
            g.showboostchange = true;
        }
    }
    // Only a gain notch requests a ceiling. Clamping the "no request" of a volume notch as
    // well would request a ceiling of 1: every volume step would throw the gain to its top.
    if (!overLeft) {
        // Keeps the request within 1 to 100: wheeling up at a ceiling of 1 gives 0, which becomes
        // 1 again.
        g.requestedfpsMeterMaxValue = jsMin(100, jsMax(1, g.requestedfpsMeterMaxValue));
    }
}

// Ends the sweep on any movement, but takes the needles only while both real targets are 0.
void MeterPage::mouseMove(const DocumentEvent& event) {
    if (globals.tempstopmouseani) {
        return;
    }
    stopscreensaverend();
    if (globals.reallefttarget == 0 && globals.realrighttarget == 0 && fpsMeter) {
        globals.mousemoving = true;
        // The left canvas width is full scale: x 150 on a canvas 300 wide gives 0.5. Further right
        // the value passes 1, as only the lower end is limited here.
        const double g = event.clientX / fpsMeter->canvas().width();
        incrementVUScreensaver(jsMax(0, g));
    }
}

// Also runs when the pointer moves between elements inside the view; the mouseMove that follows
// then takes the needles back.
void MeterPage::mouseOut() {
    globals.mousemoving = false;
    if (globals.reallefttarget == 0 && globals.realrighttarget == 0) {
        startscreensaverend();
    }
}

} // namespace sorvane
