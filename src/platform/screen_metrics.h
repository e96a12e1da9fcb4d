#pragma once

#include <cmath>
#include <concepts>
#include <type_traits>

namespace sorvane {

// Twips per pixel of the screen (15 at 96 dpi), from the X server's resolution.
double twipsPerPixelX();
double twipsPerPixelY();

// How a length in twips that falls halfway between two pixels is rounded. The windows place
// their controls with halves away from zero; the color wheel sizes its parts with halves to
// even, as all of its own arithmetic rounds.
enum class Halves { AwayFromZero, ToEven };
// A length in twips as whole pixels, divided in the precision of twipsPerPixel: the meter window
// and the options dialog keep single precision, whose quotient of a half-pixel position can
// land on a different side of the half than the double one.
template <std::floating_point Real>
int pixels(std::type_identity_t<Real> twips, Real twipsPerPixel,
           Halves halves = Halves::AwayFromZero) {
    const Real exact = twips / twipsPerPixel;
    // lrint rounds halves to even in the default rounding mode, which the program never leaves.
    return static_cast<int>(halves == Halves::ToEven ? std::lrint(exact) : std::lround(exact));
}

// Height of a window caption in pixels, the window manager's title bar.
int captionHeightPixels();

// The primary monitor's size in pixels.
int screenWidthPixels();
int screenHeightPixels();
// The bottom edge of the primary monitor's work area (the screen less the panels), in pixels.
int workAreaBottomPixels();

} // namespace sorvane
