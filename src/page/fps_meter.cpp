#include "page/fps_meter.h"

#include "page/bar_fill.h"
#include "page/js_values.h"
#include "page/meter_page.h"
#include "page/needle_blit.h"
#include "page/needle_sprites.h"
#include "page/page_statistics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

namespace sorvane {

namespace {

constexpr PageColor kShadeDark{0, 0, 0, 0.5};
constexpr double kMaxWaveHistory = 4 * kMaxCanvasSide;
constexpr PageColor kShadeClear{255, 255, 255, 0};

std::optional<PageColor> colorOf(const MeterPage& page, In input, double alpha) {
    return parseColorText(page.input(input), alpha);
}

// The gradients and colors of one gauge, kept while their inputs and geometry stay the same,
// so a frame creates a pattern only when those change.
struct PatternKey {
    std::string a;
    std::string b;
    std::string c;
    double x = NAN;
    double y = NAN;
    bool operator==(const PatternKey&) const = default;
};

} // namespace

struct GaugePatterns {
    PatternKey barsKey;
    PatternPtr bars;
    PatternKey innerShadeKey;
    PatternPtr innerShade;
    PatternKey outerShadeKey;
    PatternPtr outerShade;
    PatternKey fillKey;
    PatternPtr fill;
    BarFill innerBarFill;
    BarFill outerBarFill;
    BarFill innerShadeFill;
    BarFill outerShadeFill;
    BarFill centerFill;
    PatternKey waveKey;
    PatternPtr wave;
};

namespace {

// A cached pattern: made again only when its key changes.
template <typename Make>
cairo_pattern_t* cached(PatternKey& key, PatternPtr& pattern, const PatternKey& wanted, Make make) {
    if (!(key == wanted)) {
        key = wanted;
        pattern = make();
    }
    return pattern.get();
}

} // namespace

FPSMeter::FPSMeter(MeterPage& page, bool isRight)
    : width(page.globals.Gaugewidth * page.globals.vuscale),
      height(page.globals.Gaugeheight * page.globals.vuscale), fpsMeterisRight(isRight),
      page_(page), patterns_(std::make_unique<GaugePatterns>()) {
    resize();
    draw();
}

FPSMeter::~FPSMeter() = default;

void FPSMeter::resize() {
    canvas_.resize(width, height);
    // The wave never holds more than one entry per pixel of width, plus the newest.
    if (std::isfinite(width) && width > 0) {
        const auto entries = static_cast<std::size_t>(std::min(width, kMaxWaveHistory)) + 2;
        peakhistory.reserve(entries);
        paintedWave_.reserve(entries);
    }
    // The resized canvas holds nothing yet.
    invalidate();
    if (page_.onCanvasResized) {
        page_.onCanvasResized();
    }
    draw();
}

void FPSMeter::draw() {
    PageGlobals& g = page_.globals;
    const double s = g.vuscale;
    const double T = fpsMeterTargetValue;
    // A target that does not convert ends the frame before it changes anything.
    if (std::isnan(T)) {
        return;
    }

    // A needle drawn longer than its image swings through a proportionally smaller angle.
    const double heightPercent = jsParseInt(page_.input(In::showneedleheight));
    fpsMaxAngle = heightPercent > 100 ? 100 / heightPercent : 1;

    // A standard meter's needle comes with its ballistics applied and placed on the face's
    // printed scale: drawn where it points, against full deflection.
    const bool standard = page_.on(In::standardneedle);
    const double C = standard ? T : fpsMeterCurrentValue + (T - fpsMeterCurrentValue) * 0.3;
    fpsMeterCurrentValue = C;

    // The shared gain ceiling: a wheel request wins; otherwise it only ever rises to a louder
    // target. A request of exactly 100 (gain off) is kept so it returns after silence.
    const double R = g.requestedfpsMeterMaxValue;
    if (!standard && ((R > 0 && R != g.fpsMeterMaxValue) || jsRoundTo(T, 2) > g.fpsMeterMaxValue)) {
        if (R > 0) {
            g.fpsMeterMaxValue = R;
            page_.write(In::autogain, jsNumberText(g.fpsMeterMaxValue));
            if (R != 100) {
                g.requestedfpsMeterMaxValue = 0;
                g.showboostchange = true;
            }
        } else {
            g.fpsMeterMaxValue = jsRound(T);
            page_.write(In::autogain, jsNumberText(g.fpsMeterMaxValue));
            g.gaintextval = jsToFixed((110 - g.fpsMeterMaxValue) / 10, 1);
        }
        g.boostchangecnt = 0;
    } else {
        g.boostchangecnt++;
        if (g.boostchangecnt > 200) {
            g.showboostchange = false;
            g.showvolchange = false;
            g.boostchangecnt = 0;
        }
    }
    if (g.fpsMeterMaxValue > 100 || (standard && g.fpsMeterMaxValue != 100)) {
        g.fpsMeterMaxValue = 100;
        page_.write(In::autogain, "100");
    }
    const double M = g.fpsMeterMaxValue;

    // The face shakes while the needle falls, harder the faster it falls.
    const double V = jsNumber(page_.input(In::vibratepixels)) * s;
    if (C > T) {
        anileft = jsMin(V * jsRoundTo(std::fabs(C - T) / M, 2), V / 2);
    }
    paintTarget_ = T;
    paintCurrent_ = C;
    paintCeiling_ = M;
    stepPeak(T, M);
    if (page_.on(In::showpeakwave)) {
        stepWave(T, M);
    }
    // The interlaced rows alternate from frame to frame of the meter.
    if (page_.input(In::showinterlacedsmooth) == "1") {
        interlaceswitch = !interlaceswitch;
    }

    silence(T);

    if (g.showvolchange || g.showboostchange) {
        const std::string gain = jsToFixed((110 - g.fpsMeterMaxValue) / 10, 1);
        if (jsNumber(gain) == 1) {
            g.gaintextval = g.requestgainoff ? "Gain OFF " : "Gain +1.0";
        } else {
            g.gaintextval = "Gain +" + gain;
        }
    }
    // The gauges' copies hold all a still face needs: the full-size images go after the
    // first step of both gauges, which makes the copies first.
    page_.releaseScaledImages();
    SorvanePageStatistics& statistics = *sorvane_page_statistics();
    statistics.steps[fpsMeterisRight ? 1 : 0]++;
    if (look() != painted_ || waveTrace_.start != paintedWaveStart_ ||
        waveTrace_.heights != paintedWave_) {
        requestPaint();
    }
    if (page_.onFrame) {
        page_.onFrame(fpsMeterisRight ? 1 : 0);
    }
}

FPSMeter::Look FPSMeter::look() const {
    const PageGlobals& g = page_.globals;
    Look look;
    look.target = paintTarget_;
    look.current = paintCurrent_;
    look.ceiling = paintCeiling_;
    look.shake = anileft;
    // The held peak falls on for ever once it is out of sight above or below the bars.
    const bool bars = page_.on(In::showbarsinner) || page_.on(In::showbarsouter);
    const double y = peakY(paintCeiling_);
    const double reach = 10 * g.vuscale;
    if (peakFalling_ && bars && page_.on(In::showpeakdrop) && y > -reach && y < height + reach) {
        look.peak = lastpeak;
        look.peakFalling = true;
    } else {
        look.peak = 0;
    }
    look.interlace = interlaceswitch;
    look.showVolume = g.showvolchange;
    look.showGain = g.showboostchange;
    // The clock's texts change once a second; the page's wall clock is read only where one
    // shows.
    if (g.showvolchange || page_.on(In::showdate)) {
        const std::int64_t wall = page_.clock().wallTimeMs();
        look.clockSecond = wall >= 0 ? wall / 1000 : (wall - 999) / 1000;
    }
    if (g.showvolchange || g.showboostchange) {
        look.gainText = g.gaintextval;
    }
    return look;
}

void FPSMeter::invalidate() {
    painted_ = Look{};
    // Without a view to tell, the next step paints.
    if (page_.onPaintNeeded && !paintPending_) {
        paintPending_ = true;
        page_.onPaintNeeded(fpsMeterisRight ? 1 : 0);
    }
}

// A view that shows the canvas is told and paints it when it next draws, however many steps
// come before; without one, the step paints at once.
void FPSMeter::requestPaint() {
    if (!page_.onPaintNeeded) {
        paintPending_ = true;
        paint();
        return;
    }
    if (!paintPending_) {
        paintPending_ = true;
        page_.onPaintNeeded(fpsMeterisRight ? 1 : 0);
    }
}

void FPSMeter::paint() {
    if (!paintPending_) {
        return;
    }
    paintPending_ = false;
    painted_ = look();
    paintedWaveStart_ = waveTrace_.start;
    paintedWave_ = waveTrace_.heights;
    const std::int64_t started = statisticsClockNs();
    const double W = width;
    const double H = height;
    const double s = page_.globals.vuscale;
    const double T = paintTarget_;
    const double C = paintCurrent_;
    const double M = paintCeiling_;

    canvas_.clear();
    prepareLayers();

    const bool showGauge = page_.on(In::showguage);
    if (showGauge) {
        drawFace(T, M);
    }
    const bool inner = page_.on(In::showbarsinner);
    const bool outer = page_.on(In::showbarsouter);
    const double B = jsNumber(page_.input(In::barswidth)) * s;
    const double innerX = fpsMeterisRight ? 0 : W - B;
    const double outerX = fpsMeterisRight ? W - B : 0;
    drawBars(T, C, M, B, inner, outer, innerX, outerX);
    drawPeak(M, B, inner, outer, innerX, outerX);
    drawNeedle(T, C, M);

    // The flash is a wash whose strength is the needle's lag behind its target.
    const double flash = jsMin(0.1, jsMax(0, jsRoundTo(std::fabs(C - T) / M, 2)));
    if (page_.on(In::showpeakwave)) {
        strokeWave(T, M);
    }
    if (showGauge && page_.on(In::showflash) && flash > 0) {
        if (const auto color = colorOf(page_, In::flashcolor, flash)) {
            canvas_.fillRect(0, 0, W, H, *color);
        }
    }
    if (page_.input(In::showinterlacedsmooth) == "1") {
        drawOverlay();
    }
    drawTexts();
    if (page_.input(In::showmask) == "1") {
        maskLayer_.draw(canvas_, 0);
    }

    drawLamp();
    drawReadout();

    SorvanePageStatistics& statistics = *sorvane_page_statistics();
    statistics.frames[fpsMeterisRight ? 1 : 0]++;
    statistics.drawNanoseconds += static_cast<std::uint64_t>(statisticsClockNs() - started);
}

// Silence: after two silent frames the needle drops to rest, and once both gauges are silent
// the ceiling starts again from 1 so the next sound sets it afresh.
void FPSMeter::silence(double T) {
    PageGlobals& g = page_.globals;
    if (T < 0.00000001) {
        quietcnt++;
        if (page_.on(In::showscreensaver) && g.leftisquiet && g.rightisquiet) {
            page_.startscreensaverendin5();
        }
        if (quietcnt > 1) {
            quietcnt = 31;
            bool otherQuiet = false;
            if (fpsMeterisRight) {
                g.rightisquiet = true;
                otherQuiet = g.leftisquiet;
            } else {
                g.leftisquiet = true;
                otherQuiet = g.rightisquiet;
            }
            if (otherQuiet) {
                g.fpsMeterMaxValue = 1;
                g.showboostchange = false;
                if (g.requestedfpsMeterMaxValue != 100) {
                    g.requestedfpsMeterMaxValue = 0;
                }
            }
            if (fpsMeterCurrentValue > 0) {
                fpsMeterCurrentValue = 0.001;
            }
        }
    } else {
        quietcnt = 0;
        if (fpsMeterisRight) {
            g.rightisquiet = false;
        } else {
            g.leftisquiet = false;
        }
    }
}

void FPSMeter::prepareLayers() {
    const bool shakes = jsNumber(page_.input(In::vibratepixels)) * page_.globals.vuscale > 0;
    const SkinImages& images = page_.images;
    if (faceLayer_.needsImage(images.smooth, shakes) ||
        hitLayer_.needsImage(images.smooth, shakes) ||
        maskLayer_.needsImage(images.smooth, false)) {
        page_.restoreImages();
    }
    const bool right = fpsMeterisRight;
    const auto prepare = [&](GaugeLayerCache& layer, const SurfacePtr& image, bool shaking) {
        layer.prepare(canvas_, image, width, height, images.smooth, images.released, shaking);
    };
    prepare(faceLayer_, right ? images.gaugeRight : images.gauge, shakes);
    prepare(hitLayer_, right ? images.gaugeHitRight : images.gaugeHit, shakes);
    prepare(maskLayer_, right ? images.maskRight : images.mask, false);
}

void FPSMeter::drawFace(double T, double M) {
    const double grow = anileft;
    const double glow = jsMin(1, jsRoundTo(std::fabs(T) / M, 2));
    const bool blended = glow > 0 && faceLayer_.drawable() && hitLayer_.drawable();
    cairo_surface_t* face = faceLayer_.copyFor(canvas_, grow, blended);
    if (!(glow > 0)) {
        faceLayer_.paint(canvas_, face, grow);
        return;
    }
    cairo_surface_t* lit = hitLayer_.copyFor(canvas_, grow, blended);
    // Both from their gauge-size copies, the two layers are composited in one pass.
    if (face != nullptr && lit != nullptr) {
        canvas_.paintCopies(face, lit, glow);
        return;
    }
    faceLayer_.paint(canvas_, face, grow);
    canvas_.globalAlpha = glow;
    hitLayer_.paint(canvas_, lit, grow);
    canvas_.globalAlpha = 1;
}

// The bars follow the target; the center fill follows the smoothed needle.
void FPSMeter::drawBars(double T, double C, double M, double B, bool inner, bool outer,
                        double innerX, double outerX) {
    const bool fill = page_.on(In::showbarsfill);
    if (!inner && !outer && !fill) {
        return;
    }
    const double W = width;
    const double H = height;
    GaugePatterns& p = *patterns_;
    const double top = H * (M - jsMin(T, M)) / M;
    cairo_pattern_t* bars = nullptr;
    if (inner || outer) {
        const PatternKey key{page_.input(In::barscolor1), page_.input(In::barscolor2),
                             page_.input(In::barscolor3), H, 0};
        bars = cached(p.barsKey, p.bars, key, [&]() -> PatternPtr {
            const auto c1 = colorOf(page_, In::barscolor1, 1);
            const auto c2 = colorOf(page_, In::barscolor2, 1);
            const auto c3 = colorOf(page_, In::barscolor3, 1);
            if (!c1 || !c2 || !c3) {
                return nullptr;
            }
            const PatternPtr down = linearPattern(0, 0, 0, H, {{0, *c1}, {0.5, *c2}, {1, *c3}});
            return columnPattern(down.get(), canvas_.height());
        });
    }
    // Each fill keeps its rows below the top made once; see BarFill.
    const auto bar = [&](BarFill& fill, double x) {
        if (bars != nullptr) {
            fill.prepare(p.bars, x, B, canvas_);
            fill.fill(canvas_, top, H);
        }
    };
    const auto shade = [&](bool isInner, double x) {
        PatternKey& key = isInner ? p.innerShadeKey : p.outerShadeKey;
        PatternPtr& pattern = isInner ? p.innerShade : p.outerShade;
        cached(key, pattern, PatternKey{"", "", "", x, B}, [&] {
            const PatternPtr across = linearPattern(
                x, 0, x + B, 0, {{0, kShadeDark}, {0.5, kShadeClear}, {1, kShadeDark}});
            return rowPattern(across.get(), canvas_.width());
        });
        BarFill& fill = isInner ? p.innerShadeFill : p.outerShadeFill;
        fill.prepare(pattern, x, B, canvas_);
        fill.fill(canvas_, top, H);
    };
    if (inner) {
        bar(p.innerBarFill, innerX);
        shade(true, innerX);
    }
    if (outer) {
        bar(p.outerBarFill, outerX);
    }
    if (fill) {
        const PatternKey key{page_.input(In::showbarsfillcolor), "", "", W, 0};
        cairo_pattern_t* fillPattern = cached(p.fillKey, p.fill, key, [&]() -> PatternPtr {
            const auto edge = colorOf(page_, In::showbarsfillcolor, 0.3);
            const auto middle = colorOf(page_, In::showbarsfillcolor, 0.1);
            if (!edge || !middle) {
                return nullptr;
            }
            const PatternPtr across =
                linearPattern(0, 0, W, 0, {{0, *edge}, {0.5, *middle}, {1, *edge}});
            return rowPattern(across.get(), canvas_.width());
        });
        if (fillPattern != nullptr) {
            const double fillTop = H * (M - jsMin(C, M)) / M;
            double left = 0;
            double right = W;
            if (fpsMeterisRight) {
                left = inner ? B : 0;
                right = outer ? W - B : W;
            } else {
                left = outer ? B : 0;
                right = inner ? W - B : W;
            }
            p.centerFill.prepare(p.fill, left, right - left, canvas_);
            p.centerFill.fill(canvas_, fillTop, H);
        }
    }
    if (outer) {
        shade(false, outerX);
    }
}

// A standard meter's clip lamp where the skin puts it, else in the gauge's upper inner corner:
// bright while lit, a dark lens otherwise.
void FPSMeter::drawLamp() {
    const std::string& lamps = page_.input(In::overloadlamp);
    if (lamps.size() != 2) {
        return;
    }
    const bool lit = lamps[fpsMeterisRight ? 1 : 0] == '1';
    const LampPlace place = parseLampPlace(page_.input(In::lampplace)).value_or(LampPlace{});
    const OverlayBox square = lampSquare(place, fpsMeterisRight, width, height);
    canvas_.fillRect(square.left, square.top, square.width, square.height,
                     lit ? PageColor{255, 40, 30, 1} : PageColor{70, 10, 10, 0.7});
}

// The host's line of digits where the skin puts it, else below the face's lettering; in the
// skin's readout color or the clock's, a third of the clock's size.
void FPSMeter::drawReadout() {
    const std::string& text = page_.input(fpsMeterisRight ? In::readoutright : In::readoutleft);
    const double fontPixels = 20 * page_.globals.vuscale * 4 / 3;
    // As for the clock: a text taller than its gauge cannot show there.
    if (text.empty() || fontPixels > height / 4) {
        readout_.draw(canvas_.context(), {}, 0, {}, {}, false, 0, 0, nullptr);
        return;
    }
    const In colorInput = page_.input(In::readoutcolor).empty() ? In::datecolor : In::readoutcolor;
    const auto color = colorOf(page_, colorInput, 0.9);
    const ReadoutPlace place =
        parseReadoutPlace(page_.input(In::readoutplace)).value_or(ReadoutPlace{});
    canvas_.pixelsChanged();
    readout_.draw(canvas_.context(), text, fontPixels, color.value_or(PageColor{255, 255, 255, 1}),
                  place, fpsMeterisRight, width, height,
                  (fpsMeterisRight ? page_.images.gaugeRight : page_.images.gauge).get());
}

// The held peak falls by a hundredth of the ceiling per frame and shows only while falling.
void FPSMeter::stepPeak(double T, double M) {
    peakFalling_ = T < lastpeak;
    if (peakFalling_) {
        lastpeak = lastpeak - M / 100;
    } else {
        lastpeak = T;
    }
}

double FPSMeter::peakY(double M) const {
    return (height + M / 100) * (M - lastpeak) / M;
}

void FPSMeter::drawPeak(double M, double B, bool inner, bool outer, double innerX, double outerX) {
    const bool falling = peakFalling_;
    // While the peak holds the marker is fully transparent, so nothing is stroked.
    if (!falling || (!inner && !outer) || !page_.on(In::showpeakdrop)) {
        return;
    }
    const auto color = colorOf(page_, In::peakdropcolor, 0.4);
    if (!color) {
        return;
    }
    const double y = peakY(M);
    canvas_.setLineWidth(10 * page_.globals.vuscale);
    canvas_.beginPath();
    if (inner) {
        canvas_.moveTo(innerX, y);
        canvas_.lineTo(innerX + B, y);
    }
    if (outer) {
        canvas_.moveTo(outerX, y);
        canvas_.lineTo(outerX + B, y);
    }
    canvas_.stroke(*color);
}

// With trails the solid needle ends on the target every frame and the ballistics only shape
// the fading ghosts behind it; "Avg." shows the smoothed needle alone.
void FPSMeter::drawNeedle(double T, double C, double M) {
    const SurfacePtr& needle = page_.images.needle;
    if (!page_.on(In::showneedle) || !needle) {
        return;
    }
    const PageGlobals& g = page_.globals;
    const double s = g.vuscale;
    RotatedImage place;
    place.width = g.needlewidth * (jsParseInt(page_.input(In::showneedlewidth)) / 100) * s;
    place.height = g.needleheight * (jsParseInt(page_.input(In::showneedleheight)) / 100) * s;
    place.pivotX = width / 2;
    place.pivotY = place.height;
    place.left = place.pivotX - place.width / 2;
    place.top = 0;
    const double max = fpsMaxAngle;
    // Levels come from pokes, so a negative one is as possible as one beyond the ceiling; the
    // trail steps from one angle to the other, and an unbounded angle would step for ever.
    const auto swing = [max](double level) { return std::clamp(level * 2 * max - max, -max, max); };
    const double current = swing(C / M);
    const double targetAngle = swing(T / M);
    if (!std::isfinite(current)) {
        return;
    }
    place.angle = current;
    cairo_surface_t* target = canvas_.beginPixels();
    if (target == nullptr) {
        return;
    }
    place.smooth = page_.images.smooth;
    NeedleSprites& sprites = page_.images.needleSprites;
    sprites.prepare(needle, page_.images.needleBox, place);
    if (!page_.on(In::showneedleaverage) && std::isfinite(targetAngle)) {
        double angle = current;
        double alpha = 0;
        const double step =
            current < targetAngle ? NeedleSprites::kGhostSpacing : -NeedleSprites::kGhostSpacing;
        // The whole trail rounds to the sprites' steps together, so its ghosts stay evenly
        // spaced wherever the needle stands.
        long spriteStep = sprites.stepOf(current);
        const long perGhost = step > 0 ? sprites.stepsPerGhost() : -sprites.stepsPerGhost();
        while (step > 0 ? angle < targetAngle : angle > targetAngle) {
            // The solid needle ends where the last ghost stands, on the target.
            place.angle += step;
            angle += step;
            spriteStep += perGhost;
            alpha = std::min(0.3, std::max(0.1, alpha + 0.01));
            sprites.draw(target, spriteStep, alpha);
        }
    }
    place.alpha = 1;
    sprites.drawNeedle(target, place);
    canvas_.endPixels();
}

// The newest level sits at the inner edge and older ones follow every 50 s + 1 pixels toward
// the outer edge, so the trace scrolls away from the middle by one step per frame.
void FPSMeter::drawWave(double T, double M) {
    stepWave(T, M);
    strokeWave(T, M);
}

void FPSMeter::stepWave(double T, double M) {
    const double W = width;
    const double H = height;
    const bool isRight = fpsMeterisRight;
    if (lastlinex > W) {
        lastlinex = 0;
    }
    const double y = jsMax(0, H - (T / M) * H);
    peakhistory.push_back(y);
    // The stroke's width as the paint sets it; one that does not convert leaves the canvas's
    // last one.
    const double waveWidth = jsNumber(page_.input(In::peakwavewidth)) * page_.globals.vuscale;
    const bool usable = std::isfinite(waveWidth) && waveWidth > 0;
    WaveTrace& trace = waveTrace_;
    trace.width = canvas_.width();
    trace.height = canvas_.height();
    trace.isRight = isRight;
    trace.lineWidth = usable ? waveWidth : canvas_.lineWidth();
    trace.start = lastlinex;
    trace.spacing = 50 * page_.globals.vuscale + 1;
    trace.heights.clear();
    trace.heights.push_back(y);
    const std::size_t last = peakhistory.size() - 1;
    // The trace runs outward from the middle, so once a point lies further beyond the canvas
    // than any line join can reach back, the rest of the trace is out of sight and only
    // moves the next frame's start.
    const double reach = W + trace.lineWidth * 10;
    bool tracing = true;
    // The history holds one entry per pixel of width; a gauge of absurd width (its canvas is
    // cut to a sane size anyway) must not make it grow without end.
    const double historyLimit = std::min(W, kMaxWaveHistory);
    // Entries leave from the front while the walk goes on toward it, so an index names a
    // newer entry after each removal: the page's own loop reads the trace that way.
    for (std::size_t i = last; i >= 1; --i) {
        if (i != last) {
            lastlinex += trace.spacing;
        }
        if (tracing) {
            trace.heights.push_back(peakhistory[i]);
            tracing = lastlinex <= reach;
        }
        if (static_cast<double>(i) > historyLimit) {
            peakhistory.erase(peakhistory.begin());
        }
    }
    // The kept coverage scrolls with every step, so a paint that comes only every few steps
    // shows it as painting at every step would.
    waveCoverage_ = waveStrip_.update(trace);
}

void FPSMeter::strokeWave(double T, double M) {
    const double W = width;
    const bool isRight = fpsMeterisRight;
    const double A = 0.5 + T / (3 * M);
    GaugePatterns& p = *patterns_;
    const PatternKey key{page_.input(In::peakwavecolor), "", "", W, A};
    cairo_pattern_t* style = cached(p.waveKey, p.wave, key, [&]() -> PatternPtr {
        const auto faint = colorOf(page_, In::peakwavecolor, 0.1);
        const auto strong = colorOf(page_, In::peakwavecolor, A);
        const auto none = colorOf(page_, In::peakwavecolor, 0);
        if (!faint || !strong || !none) {
            return nullptr;
        }
        PatternPtr gradient =
            isRight ? linearPattern(W, 0, 0, 0, {{0, *faint}, {0.9, *strong}, {1, *none}})
                    : linearPattern(W, 0, 0, 0, {{0, *none}, {0.1, *strong}, {1, *faint}});
        // The gradient varies across only: one row of it, repeated down, composites far
        // faster than a gradient evaluated at every pixel the stroke's extents cover.
        return rowPattern(gradient.get(), canvas_.width());
    });
    canvas_.setLineWidth(jsNumber(page_.input(In::peakwavewidth)) * page_.globals.vuscale);
    const WaveTrace& trace = waveTrace_;
    // The trace's first point is where it starts, twice: once to begin, once as its own end.
    if (waveCoverage_ == nullptr || style == nullptr || !std::isfinite(trace.start) ||
        !std::isfinite(trace.spacing)) {
        return;
    }
    canvas_.pixelsChanged();
    cairo_t* cr = canvas_.context();
    cairo_save(cr);
    cairo_set_source(cr, style);
    cairo_mask_surface(cr, waveCoverage_, 0, 0);
    cairo_restore(cr);
}

} // namespace sorvane

namespace sorvane {

// Interlace paints every other 2-pixel row in the key color (see-through), alternating from
// frame to frame; without it 10-pixel rows wash the gauge in the nudged key color.
void FPSMeter::drawOverlay() {
    const double W = width;
    const bool interlaced = page_.on(In::showinterlaced);
    double lineWidth = 2;
    std::optional<PageColor> color = parseHexColor(page_.input(In::maskcolor));
    bool erase = false;
    if (!interlaced) {
        lineWidth = 10;
        color = colorOf(page_, In::maskcolorrgb, 0.5);
    } else {
        const std::string& text = page_.input(In::maskcolor);
        const std::string& key = page_.keyColor();
        erase = std::equal(text.begin(), text.end(), key.begin(), key.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
        });
    }
    // The step turned the switch on for the frames that start with a skipped row.
    int e = interlaceswitch ? 1 : 0;
    if (!color) {
        return;
    }
    canvas_.beginPath();
    for (double y = height + lineWidth; y > 0; y -= lineWidth) {
        if (e > 0 && interlaced) {
            e = 0;
        } else {
            e += 1;
            canvas_.moveTo(0, y);
            canvas_.lineTo(W, y);
        }
    }
    canvas_.setLineWidth(lineWidth);
    canvas_.stroke(*color, erase);
}

// Left gauge: the date, or the volume while a volume or gain change is on display. Right
// gauge: the gain text while a change is on display, otherwise the time.
void FPSMeter::drawTexts() {
    const PageGlobals& g = page_.globals;
    // The texts are the page's own (clock, gain) or made only while a change is on display:
    // a frame copies none of them.
    const std::string* text = nullptr;
    const auto clockNow = [this] { return page_.clock().wallTimeMs(); };
    if (!fpsMeterisRight) {
        if (g.showvolchange || page_.on(In::showdate)) {
            text = &page_.clockDate(clockNow());
        }
        if (g.showvolchange || g.showboostchange) {
            volumeText_ = "Volume" + pad(3, page_.input(In::volumelevel), " ") + "%";
            text = &volumeText_;
        }
    } else if ((g.showboostchange || g.showvolchange) && std::isnan(jsNumber(g.gaintextval))) {
        text = &g.gaintextval;
    } else if (page_.on(In::showdate)) {
        text = &page_.clockTime(clockNow());
    }
    if (text == nullptr) {
        return;
    }
    const auto color = colorOf(page_, In::datecolor, 0.7);
    // 60 points of the page's font at this scale, in pixels.
    const double fontPixels = 60 * g.vuscale * 4 / 3;
    // A text in a font taller than its gauge cannot show there. A tiny face scales the texts
    // far beyond the gauge, and their pictures then cost hundreds of megabytes, made afresh
    // every second for the clock.
    if (fontPixels > height) {
        return;
    }
    canvas_.pixelsChanged();
    text_.draw(canvas_.context(), *text, fontPixels, color.value_or(PageColor{0, 0, 0, 0}),
               width / 2, height - 100 * g.vuscale);
}

} // namespace sorvane
