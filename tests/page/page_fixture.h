#pragma once

// The meter page in this process over a temporary program folder, on a page clock the tests
// advance by hand: no main loop, no display.

#include "page/meter_page.h"
#include "page/page_clock.h"
#include "support/temp_folder.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::testing {

using Rgba = std::array<int, 4>;

// The texts of the reference frames were made in US English at UTC.
inline void useReferenceLocale() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
}

// What a sanitizer build's leak checker is not to report, for this process and the console
// processes it runs (see sanitizer_suppressions.cpp).
inline constexpr const char* kLeakSuppressions = "leak:libfontconfig.so\n";

// 2025-03-14T09:26:53Z, the clock of most sequences.
inline constexpr std::int64_t kReferenceWallMs = 1741944413000;

// ---- synthetic skins ------------------------------------------------------------------

inline void fillRect(cairo_t* cr, Rgba color, double x, double y, double w, double h) {
    cairo_set_source_rgba(cr, color[0] / 255.0, color[1] / 255.0, color[2] / 255.0,
                          color[3] / 255.0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

inline void writePng(const std::filesystem::path& file, int width, int height,
                     const std::function<void(cairo_t*)>& paint) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS) << file;
    cairo_surface_destroy(surface);
}

// A skin whose pixels are easy to tell apart: faces of one flat color with a two-pixel red
// stripe at column 50 and at row 100, white glow images, a narrow opaque yellow needle and
// masks with one opaque corner square.
constexpr int kGaugeWidth = 400;
constexpr int kGaugeHeight = 200;
constexpr int kNeedleWidth = 4;
constexpr int kNeedleHeight = 200;
constexpr Rgba kLeftFace{0, 0, 128, 255};
constexpr Rgba kRightFace{0, 128, 0, 255};
constexpr Rgba kNeedle{255, 255, 0, 255};
constexpr Rgba kLeftMask{255, 0, 255, 255};
constexpr Rgba kRightMask{0, 255, 255, 255};
constexpr Rgba kStripe{255, 0, 0, 255};

inline void writeSkin(const std::filesystem::path& folder, Rgba left, Rgba right) {
    std::filesystem::create_directories(folder);
    const auto face = [](Rgba color) {
        return [color](cairo_t* cr) {
            fillRect(cr, color, 0, 0, kGaugeWidth, kGaugeHeight);
            fillRect(cr, kStripe, 50, 0, 2, kGaugeHeight);
            fillRect(cr, kStripe, 0, 100, kGaugeWidth, 2);
        };
    };
    const auto flat = [](Rgba color, int w, int h) {
        return [=](cairo_t* cr) { fillRect(cr, color, 0, 0, w, h); };
    };
    const auto mask = [](Rgba color) {
        return [color](cairo_t* cr) { fillRect(cr, color, 0, 0, 20, 20); };
    };
    writePng(folder / "Gauge.png", kGaugeWidth, kGaugeHeight, face(left));
    writePng(folder / "GaugeRight.png", kGaugeWidth, kGaugeHeight, face(right));
    writePng(folder / "GaugeHit.png", kGaugeWidth, kGaugeHeight,
             flat({255, 255, 255, 255}, kGaugeWidth, kGaugeHeight));
    writePng(folder / "GaugeHitRight.png", kGaugeWidth, kGaugeHeight,
             flat({255, 255, 255, 255}, kGaugeWidth, kGaugeHeight));
    writePng(folder / "Needle.png", kNeedleWidth, kNeedleHeight,
             flat(kNeedle, kNeedleWidth, kNeedleHeight));
    writePng(folder / "mask.png", kGaugeWidth, kGaugeHeight, mask(kLeftMask));
    writePng(folder / "maskRight.png", kGaugeWidth, kGaugeHeight, mask(kRightMask));
}

// ---- reading pixels -------------------------------------------------------------------

// One pixel of a premultiplied ARGB32 surface as unpremultiplied RGBA, the way a canvas reads
// it back; outside the surface, transparent black.
inline Rgba surfacePixel(cairo_surface_t* surface, int x, int y, int width, int height) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {0, 0, 0, 0};
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto value = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
    const int a = static_cast<int>(value >> 24);
    if (a == 0) {
        return {0, 0, 0, 0};
    }
    const auto channel = [a](std::uint32_t c) { return static_cast<int>((c * 255 + a / 2) / a); };
    return {channel((value >> 16) & 0xff), channel((value >> 8) & 0xff), channel(value & 0xff), a};
}

inline Rgba pixel(const GaugeCanvas& canvas, double x, double y) {
    return surfacePixel(canvas.surface(), static_cast<int>(std::floor(x)),
                        static_cast<int>(std::floor(y)), canvas.width(), canvas.height());
}

// The raw premultiplied words of a surface, row by row (stride padding left out).
inline std::vector<std::uint32_t> premultipliedPixels(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::uint32_t> words;
    words.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        words.insert(words.end(), row, row + width);
    }
    return words;
}

// The largest difference of any premultiplied channel between two same-sized surfaces.
inline int worstChannelDifference(cairo_surface_t* a, cairo_surface_t* b) {
    const auto pa = premultipliedPixels(a);
    const auto pb = premultipliedPixels(b);
    if (pa.size() != pb.size()) {
        return 256;
    }
    int worst = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int ca = static_cast<int>((pa[i] >> shift) & 0xff);
            const int cb = static_cast<int>((pb[i] >> shift) & 0xff);
            worst = std::max(worst, std::abs(ca - cb));
        }
    }
    return worst;
}

inline void expectNear(const Rgba& actual, const Rgba& expected, int tolerance,
                       const std::string& what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance)
            << what << " channel " << i << ": " << actual[0] << "," << actual[1] << "," << actual[2]
            << "," << actual[3];
    }
}

// The pixel at distance d from the needle's pivot (the canvas's horizontal middle, pivotY)
// along a needle angle; 0 is straight up, positive turns clockwise.
inline Rgba alongNeedle(const GaugeCanvas& canvas, double angle, double d, double pivotY) {
    return pixel(canvas, canvas.width() / 2.0 + d * std::sin(angle), pivotY - d * std::cos(angle));
}

// The mean angle at which a circle of radius d around the needle's pivot crosses the solid
// (opaque yellow) needle; the translucent ghosts of the trail do not count. NaN: not found.
inline double solidNeedleAngle(const GaugeCanvas& canvas, double pivotY, double d) {
    double sum = 0;
    int count = 0;
    for (double a = -1.3; a <= 1.3; a += 0.0005) {
        const Rgba p = alongNeedle(canvas, a, d, pivotY);
        if (p[0] == 255 && p[1] == 255 && p[2] == 0 && p[3] >= 250) {
            sum += a;
            ++count;
        }
    }
    return count > 0 ? sum / count : NAN;
}

// How closely that finds the angle: pixels are coarse near the pivot, and the ghosts on one
// side push the opaque edge out by up to a pixel.
inline double angleTolerance(double d) {
    return 0.004 + 1.0 / d;
}

// ---- the fixture ----------------------------------------------------------------------

class PageTest : public ::testing::Test {
protected:
    // Fills the program folder before the page loads from it; by default the synthetic skin
    // as the default skin.
    virtual void preparePageFolder() {
        writeSkin(folder() / "skins" / "Brivex", kLeftFace, kRightFace);
    }

    void SetUp() override {
        // The page's texts are made once a second and kept, so the locale is fixed first.
        useReferenceLocale();
        folder_ = std::make_unique<TempFolder>("sorvane-page");
        preparePageFolder();
        if (HasFatalFailure()) {
            return;
        }
        clock_.setWallTime(kReferenceWallMs);
        page_ = std::make_unique<MeterPage>(folder(), clock_);
        page_->onDocumentEvent = [this](const DocumentEvent& event) { events_.push_back(event); };
        page_->onNavigation = [this](const std::string& uri) { navigations_.push_back(uri); };
        page_->onFrame = [this](int gauge) { ++frames_[static_cast<std::size_t>(gauge)]; };
        // The size the host's window starts with.
        page_->setViewport(1000, 600);
        page_->load();
        ASSERT_TRUE(page_->isLoaded());
    }

    void TearDown() override {
        page_.reset();
        folder_.reset();
    }

    const std::filesystem::path& folder() const { return folder_->path(); }
    MeterPage& page() { return *page_; }
    PageGlobals& g() { return page_->globals; }
    FPSMeter& meter(int gauge) { return *page_->gauge(gauge); }
    const GaugeCanvas& canvas(int gauge) { return page_->gauge(gauge)->canvas(); }
    PageClock& clock() { return clock_; }
    int framesDrawn() const { return frames_[0] + frames_[1]; }

    std::unique_ptr<TempFolder> folder_;
    // The clock outlives the page, whose timers it holds.
    PageClock clock_;
    std::unique_ptr<MeterPage> page_;
    std::vector<DocumentEvent> events_;
    std::vector<std::string> navigations_;
    std::array<int, 2> frames_{0, 0};
};

} // namespace sorvane::testing
