#pragma once

#include "page/gauge_canvas.h"
#include "page/gauge_readout.h"
#include "page/gauge_text.h"
#include "page/wave_strip.h"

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
    // One frame: ballistics, the shared gain ceiling, then every layer from scratch.
    void draw();

    // Where the line of digits shows, in the canvas's pixels; empty when it does not.
    OverlayBox readoutBox() const { return readout_.box(); }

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

    // The layers, public so tests can draw one alone.
    void drawFace(double T, double M);
    void drawWave(double T, double M);

private:
    void drawBars(double T, double C, double M, double B, bool inner, bool outer, double innerX,
                  double outerX);
    void drawPeak(double T, double M, double B, bool inner, bool outer, double innerX,
                  double outerX);
    void drawLamp();
    void drawReadout();
    void drawNeedle(double T, double C, double M);
    void drawOverlay();
    void drawTexts();
    void silence(double T);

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
