#pragma once

#include <string>

namespace sorvane {

// Colors are 0x00BBGGRR values (red in the low byte), as the skin and settings files store them.

// "R, G,B" in decimal, the spacing the page inputs have always been written with.
std::string colorText(long color);

// "#RRGGBB", upper-case hex: the mask color input and the page background.
std::string hexColor(long color);

// The mask color moved one step, so the overlay wash is never exactly the key color that the
// window makes transparent: red up by one, else green, else blue; pure white becomes
// 254, 255, 255.
long nudgedMaskColor(long color);

// A color value the swatches accept: 0 to 0xFFFFFF.
bool isColorValue(long value);

} // namespace sorvane
