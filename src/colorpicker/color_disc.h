#pragma once

#include "colorpicker/color_conversions.h"

#include <cairomm/surface.h>

#include <cstdint>
#include <vector>

namespace sorvane {

// How the disc is colored now: the selection parameter's drawing value comes from the current
// color unless the disc is drawn with the parameter's fixed value.
struct DiscColoring {
    int selection = 1;
    int system = kHsv;
    bool drawFixed = true;
    HlsValues current;
    int red = 0;
    int green = 0;
    int blue = 0;
    OleColor back = 0; // RGB
};

// The wheel's color disc: which pixels of its square picture it covers, the colors of a
// reference picture (the disc with the selection parameter at its fixed value) and the picture
// it shows, with the rim just outside the disc blended into the background.
//
// Everything that does not depend on the current color is worked out once per size, background
// and parameter choice, so that recoloring is one pass over the disc's pixels and a short walk
// round the rim, without allocating.
class ColorDisc {
public:
    ColorDisc();

    // Geometry, disc pixels and rim for a picture of the given size, when its diameter changed
    // or the geometry was forgotten. The tables then need building again.
    void buildGeometry(int width, int height, OleColor back);
    // Makes the next buildGeometry() start afresh (after a change of the background).
    void forgetGeometry() { diameter_ = -1; }
    bool hasGeometry() const { return diameter_ >= 0; }

    // The reference picture and each disc pixel's axial and radial value for a selection
    // parameter and color system; the background goes into the shown picture.
    void buildTables(int selection, int system);
    bool tablesComputed() const { return tablesComputed_; }

    // Recolors the shown picture from the current state and smooths its rim.
    void recolor(const DiscColoring& coloring);

    // Whether the pixel holding (x, y) belongs to the disc.
    bool onDisc(double x, double y) const;
    // The reference picture's RGB color at the pixel holding (x, y), rows from the top.
    OleColor referenceColorAt(double x, double y) const;
    // The shown picture's RGB color at a pixel.
    OleColor displayColorAt(int x, int y) const;

    const Cairo::RefPtr<Cairo::ImageSurface>& display() const { return display_; }

    int width() const { return width_; }
    int height() const { return height_; }
    int centerX() const { return cx_; }
    int centerY() const { return cy_; }
    int diameter() const { return diameter_; }
    int radius() const { return radius_; }

    // A disc pixel's table entries (the axial value unrounded, the radial value whole).
    double axialValueAt(int x, int y) const;
    double radialValueAt(int x, int y) const;
    // The rim's pixels and their coverage, in blending order.
    struct RimPixel {
        int x;
        int y;
        int alpha;
    };
    const std::vector<RimPixel>& rim() const { return rim_; }

private:
    struct DiscPixel {
        std::uint32_t word; // where the pixel lies in the pictures' 32-bit words
        double axial;
        double radial;
    };

    void findRim(const std::vector<std::uint8_t>& outline);
    void blendRim(OleColor back);
    std::uint32_t* row(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int y) const;

    int width_ = 0;
    int height_ = 0;
    int cx_ = 0;
    int cy_ = 0;
    int diameter_ = -1;
    int radius_ = 0;
    OleColor back_ = 0;
    int selection_ = -1;
    int system_ = kHsv;
    bool tablesComputed_ = false;
    std::vector<std::uint8_t> mask_;
    std::vector<DiscPixel> pixels_;
    std::vector<RimPixel> rim_;
    std::vector<int> tableIndex_; // the entry of pixels_ for each disc pixel, else -1
    Cairo::RefPtr<Cairo::ImageSurface> reference_;
    Cairo::RefPtr<Cairo::ImageSurface> display_;
};

} // namespace sorvane
