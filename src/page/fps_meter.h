#pragma once

#include "page/gauge_canvas.h"
#include "page/gauge_readout.h"
#include "page/gauge_text.h"
#include "page/wave_strip.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvane {

class MeterPage;

// One gauge: its canvas, its needle and the layers it paints every frame.
class FPSMeter {
public:
    FPSMeter(MeterPage& page, bool isRight);
    ~FPSMeter();
    FPSMeter(const FPSMeter&) = delete;
    FPSMeter& operator=(const FPSMeter&) = delete;

    // Sizes the canvas for the page's current scale and draws.
    void resize();
    // One step of the gauge's state at the meter's rate: ballistics, the shared gain ceiling,
    // the held peak, the wave's trace. The layers are painted only if the step changed what
    // they show, at once or when the page's view asks (MeterPage::onPaintNeeded).
    void draw();
    // Paints every layer from the state of the latest step, if a step or an input changed it
    // since the last paint.
    void paint();
    // Something the layers read besides the state changed (an input, the skin's images): the
    // next paint is not skipped.
    void invalidate();

    // Where the line of digits shows, in the canvas's pixels; empty when it does not.
    OverlayBox readoutBox() const { return readout_.box(); }

    // The canvas as last painted.
    GaugeCanvas& canvas() { return canvas_; }
    const GaugeCanvas& canvas() const { return canvas_; }

    double width;
    double height;
    bool fpsMeterisRight;
    double fpsMeterTargetValue = 0;
    double fpsMeterCurrentValue = 0;
    double fpsMaxAngle = 1;
    double anileft = 0;
    double lastpeak = 0;
    std::vector<double> peakhistory;
    double lastlinex = 0;
    int quietcnt = 0;
    bool interlaceswitch = false;

    // The face, lit face and mask copies at this gauge's size, made when the skin, the size
    // or the smoothing changed.
    void prepareLayers();

    // The layers, public so tests can draw one alone. drawWave steps the trace, then strokes it.
    void drawFace(double T, double M);
    void drawWave(double T, double M);

private:
    // What the layers show of the state, so a step that leaves it as it was paints nothing.
    struct Look {
        double target = NAN;
        double current = NAN;
        double ceiling = NAN;
        double shake = NAN;
        double peak = NAN;
        bool peakFalling = false;
        bool interlace = false;
        bool showVolume = false;
        bool showGain = false;
        std::int64_t clockSecond = 0;
        std::string gainText;
        bool operator==(const Look&) const = default;
    };

    void stepPeak(double T, double M);
    // Where the held peak's marker lies on a ceiling.
    double peakY(double M) const;
    void stepWave(double T, double M);
    void strokeWave(double T, double M);
    Look look() const;
    void requestPaint();

    void drawBars(double T, double C, double M, double B, bool inner, bool outer, double innerX,
                  double outerX);
    void drawPeak(double M, double B, bool inner, bool outer, double innerX, double outerX);
    void drawLamp();
    void drawReadout();
    void drawNeedle(double T, double C, double M);
    void drawOverlay();
    void drawTexts();
    void silence(double T);

    // The state the latest step left for the layers: its target, needle and ceiling.
    double paintTarget_ = 0;
    double paintCurrent_ = 0;
    double paintCeiling_ = 1;
    bool peakFalling_ = false;
    // The trace's coverage as the latest step left it, and the trace last painted.
    cairo_surface_t* waveCoverage_ = nullptr;
    double paintedWaveStart_ = NAN;
    std::vector<double> paintedWave_;
    Look painted_;
    bool paintPending_ = false;

    MeterPage& page_;
    GaugeCanvas canvas_;
    GaugeLayerCache faceLayer_;
    GaugeLayerCache hitLayer_;
    GaugeLayerCache maskLayer_;
    GaugeText text_;
    GaugeReadout readout_;
    std::string volumeText_;
    std::unique_ptr<struct GaugePatterns> patterns_;
    WaveStrip waveStrip_;
    WaveTrace waveTrace_;
};

} // namespace sorvane
