#include "page/gauge_text.h"

#include "platform/program_folder.h"
#include "platform/resource_writer.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace sorvane {

namespace {

constexpr const char* kGaugeFonts = "Digital-7 Mono,Opificio";
// The shadows lie three pixels around the text.
constexpr int kShadow = 3;

std::string replaceFirst(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        return text;
    }
    std::string result = text.substr(0, at);
    result += to;
    result += text.substr(at + from.size());
    return result;
}

// Milliseconds are dropped by the integer division. An empty string means the moment could not be
// represented or formatted, and callers pass that on as an empty text.
std::string formatLocal(std::int64_t epochMs, const char* format) {
    GDateTime* utc = g_date_time_new_from_unix_utc(epochMs / 1000);
    if (utc == nullptr) {
        return {};
    }
    GDateTime* local = g_date_time_to_local(utc);
    g_date_time_unref(utc);
    if (local == nullptr) {
        return {};
    }
    gchar* text = g_date_time_format(local, format);
    g_date_time_unref(local);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// Listing the fonts of a family finds only real matches. Asking fontconfig for the best match
// would return a substitute for a missing family and make it look installed.
bool fontKnown(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, properties);
    const bool known = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(properties);
    FcPatternDestroy(pattern);
    return known;
}

// The gauge font comes with the program. Where the desktop does not know it (the first start
// could not copy it into the user's fonts, or the font configuration does not look there),
// the copy inside the program is handed to this process's font configuration, and the page
// draws its texts through a font map made after that.
PangoFontMap* gaugeFontMap() {
    static PangoFontMap* const map = [] {
        if (!fontKnown("Digital-7 Mono")) {
            const std::filesystem::path folder = xdgHome(XdgHome::Cache) / "sorvane";
            const std::filesystem::path font = folder / "digital-7-mono.ttf";
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            if (!std::filesystem::exists(font, error)) {
                // Appears only whole, so another process starting at the same time never
                // reads half a font.
                writeResource(font, "FONT");
            }
            if (!FcConfigAppFontAddFile(FcConfigGetCurrent(),
                                        reinterpret_cast<const FcChar8*>(font.c_str()))) {
                std::fprintf(stderr, "sorvane: warning: the gauge font cannot be used; the "
                                     "texts are drawn in the default font\n");
            }
        }
        return pango_cairo_font_map_new();
    }();
    return map;
}

} // namespace

std::string pad(std::size_t width, std::string text, std::string_view fill) {
    // An empty fill would never lengthen the text, and the loop below would not end. Otherwise
    // pad(2, "5", "0") gives "05", and a text already long enough is returned as it is.
    if (fill.empty()) {
        return text;
    }
    while (text.size() < width) {
        text.insert(0, fill);
    }
    return text;
}

std::string gaugeDateText(std::string_view localeText) {
    std::string text(localeText);
    // The inner call takes the first ", " and the outer one the next. "Friday, December 12, 2025"
    // becomes "Friday,December 12,2025", and cutting after the first comma leaves "December
    // 12,2025". A text without a comma gives an empty result.
    text = replaceFirst(replaceFirst(text, ", ", ","), ", ", ",");
    text = replaceFirst(replaceFirst(text, "  ", " "), "  ", " ");
    const std::size_t comma = text.find(',');
    return comma == std::string::npos ? std::string() : text.substr(comma + 1);
}

std::string localeLongDate(std::int64_t epochMs) {
    // Only the names follow the locale; the order and the commas are fixed. The dash in %-e
    // removes the padding of one-digit days.
    return formatLocal(epochMs, "%A, %B %-e, %Y");
}

std::string localeTime(std::int64_t epochMs) {
    // An empty AM/PM marker selects the 24-hour form. A failed conversion also arrives here as
    // empty, and the second call then returns an empty text too.
    const std::string meridiem = formatLocal(epochMs, "%p");
    return meridiem.empty() ? formatLocal(epochMs, "%H:%M:%S") : formatLocal(epochMs, "%-l:%M:%S %p");
}

int GaugeText::width() const {
    return sprite_ ? cairo_image_surface_get_width(sprite_.get()) : 0;
}

int GaugeText::height() const {
    return sprite_ ? cairo_image_surface_get_height(sprite_.get()) : 0;
}

void GaugeText::draw(cairo_t* cr, const std::string& text, double fontPixels,
                     const PageColor& color, double x, double y,
                     const std::optional<PageColor>& halo) {
    if (!std::isfinite(fontPixels) || !std::isfinite(x) || !std::isfinite(y) || fontPixels <= 0) {
        return;
    }
    // Glyph positions depend on where the text starts within a pixel.
    const double fraction = x - std::floor(x);
    if (!sprite_ || text != text_ || fontPixels != fontPixels_ || !(color == color_) ||
        fraction != fraction_ || halo != halo_) {
        render(text, fontPixels, color, x, halo);
    }
    if (!sprite_) {
        return;
    }
    drawnLeft_ = std::floor(x) - std::floor(anchorX_);
    drawnTop_ = std::round(y - anchorY_);
    cairo_save(cr);
    cairo_set_source_surface(cr, sprite_.get(), drawnLeft_, drawnTop_);
    cairo_paint(cr);
    cairo_restore(cr);
}

void GaugeText::render(const std::string& text, double fontPixels, const PageColor& color, double x,
                       const std::optional<PageColor>& halo) {
    sprite_.reset();
    text_ = text;
    fontPixels_ = fontPixels;
    color_ = color;
    halo_ = halo;
    // A halo as wide as a fifth of the text's height parts it from the face's printing at any
    // size without filling the counters of the digits.
    const double haloWidth = halo ? std::max(2.0, fontPixels / 5) : 0;
    const int margin = std::max(kShadow, static_cast<int>(std::ceil(haloWidth / 2)));
    fraction_ = x - std::floor(x);
    if (text.empty() || fontPixels > 2000) {
        return;
    }
    PangoContext* context = pango_font_map_create_context(gaugeFontMap());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string(kGaugeFonts);
    pango_font_description_set_absolute_size(font, fontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double advance = logical.width / static_cast<double>(PANGO_SCALE);
    const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
    const double inkLeft = std::min(0.0, ink.x / static_cast<double>(PANGO_SCALE));
    const double inkTop = std::min(0.0, ink.y / static_cast<double>(PANGO_SCALE));
    const double inkRight = std::max(advance, (ink.x + ink.width) / static_cast<double>(PANGO_SCALE));
    const double inkBottom = std::max(logical.height, ink.y + ink.height) / static_cast<double>(PANGO_SCALE);
    // The text's left edge sits at x - advance / 2; the sprite starts on a whole pixel.
    const double textLeft = fraction_ - advance / 2;
    const double originX = std::floor(textLeft + inkLeft) - margin - 1;
    const int width = static_cast<int>(std::ceil(textLeft + inkRight + margin + 1 - originX));
    const int height = static_cast<int>(std::ceil(inkBottom - inkTop)) + 2 * margin + 2;
    if (width > 0 && height > 0 && width < 16384 && height < 4096) {
        sprite_ = adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        cairo_t* cr = cairo_create(sprite_.get());
        const double top = -inkTop + margin + 1;
        const double left = textLeft - originX;
        const auto show = [&](double dx, double dy) {
            cairo_move_to(cr, left + dx, top + dy);
            pango_cairo_show_layout(cr, layout);
        };
        if (halo) {
            // Two strokes of the outline, the wide one fainter: a soft edge, not a border.
            cairo_move_to(cr, left, top);
            pango_cairo_layout_path(cr, layout);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_source_rgba(cr, halo->red / 255, halo->green / 255, halo->blue / 255,
                                  halo->alpha / 2);
            cairo_set_line_width(cr, haloWidth);
            cairo_stroke_preserve(cr);
            cairo_set_source_rgba(cr, halo->red / 255, halo->green / 255, halo->blue / 255,
                                  halo->alpha);
            cairo_set_line_width(cr, haloWidth / 2);
            cairo_stroke(cr);
        } else {
            cairo_set_source_rgba(cr, 128 / 255.0, 128 / 255.0, 128 / 255.0, 0.2);
            show(kShadow, -kShadow);
            show(-kShadow, -kShadow);
            show(kShadow, kShadow);
            show(-kShadow, -kShadow);
        }
        cairo_set_source_rgba(cr, color.red / 255, color.green / 255, color.blue / 255, color.alpha);
        if (halo) {
            // The gauge font's strokes are a pixel wide at a readout's size, and a pixel of a
            // dark color on a light face looks grey: the outlined text is a little heavier.
            cairo_move_to(cr, left, top);
            pango_cairo_layout_path(cr, layout);
            cairo_set_line_width(cr, std::max(0.6, fontPixels / 14));
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
        } else {
            show(0, 0);
        }
        cairo_destroy(cr);
        // The anchor: x (its whole-pixel part lines up with the sprite's origin) and the
        // baseline.
        anchorX_ = -originX;
        anchorY_ = top + baseline;
    }
    g_object_unref(layout);
    g_object_unref(context);
}

} // namespace sorvane
