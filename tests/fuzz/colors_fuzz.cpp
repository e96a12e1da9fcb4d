// Color texts as they come from page inputs, settings files and the picker's boxes. The whole
// input is the text; its first four bytes are also a color value. Checked: parsed channels are
// whole numbers from 0 to 255 and alphas from 0 to 1; every color the program writes (color
// text, hex color, picker hex digits, number text) parses back to itself.
#include "fuzz_support.h"

#include "colorpicker/box_text.h"
#include "colorpicker/ole_color.h"
#include "page/js_values.h"
#include "page/page_color.h"
#include "skins/color_formats.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

using sorvane::PageColor;
using sorvane::fuzz::check;

bool isChannel(double value) {
    return value >= 0 && value <= 255 && value == std::floor(value);
}

void checkParsed(const std::optional<PageColor>& color, const char* parser) {
    if (color) {
        check(isChannel(color->red) && isChannel(color->green) && isChannel(color->blue) &&
                  color->alpha >= 0 && color->alpha <= 1,
              std::string(parser) + " gave a color out of range");
    }
}

void checkRoundTrips(std::int32_t raw) {
    const long color = raw & 0xFFFFFF;
    const PageColor expected{static_cast<double>(color & 0xFF),
                             static_cast<double>((color >> 8) & 0xFF),
                             static_cast<double>((color >> 16) & 0xFF), 1};
    check(sorvane::parseColorText(sorvane::colorText(color), 1) == expected,
          "color text does not read back");
    check(sorvane::parseHexColor(sorvane::hexColor(color)) == expected,
          "hex color does not read back");
    const long nudged = sorvane::nudgedMaskColor(color);
    check(nudged != color && sorvane::isColorValue(nudged), "nudged mask color");
    for (bool upper : {false, true}) {
        check(sorvane::readHexColor(sorvane::hexDigits(raw, upper)) == raw,
              "picker hex digits do not read back");
    }
    check(sorvane::parseInt32(std::to_string(raw)) == raw, "a stored color does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    checkParsed(sorvane::parseColorText(text, 1), "color text");
    checkParsed(sorvane::parseColorText(text, std::nan("")), "color text without alpha");
    checkParsed(sorvane::parseHexColor(text), "hex color");
    sorvane::readHexColor(text);
    sorvane::parseInt32(text);
    const int boxNumber = sorvane::readBoxNumber(text, 240);
    check(boxNumber >= 0 && boxNumber <= 240, "box number out of range");

    const double number = sorvane::jsNumber(text);
    if (std::isfinite(number)) {
        check(sorvane::jsNumber(sorvane::jsNumberText(number)) == number,
              "number text does not read back");
    }

    std::int32_t raw = 0;
    std::memcpy(&raw, data, std::min(size, sizeof raw));
    checkRoundTrips(raw);
    return 0;
}
