#pragma once

namespace sorvane {

// Twips per pixel of the screen (15 at 96 dpi), from the X server's resolution.
double twipsPerPixelX();
double twipsPerPixelY();

// How a length in twips that falls halfway between two pixels is rounded. The windows place
// their controls with halves away from zero; the color wheel sizes its parts with halves to
// even, as all of its own arithmetic rounds.
enum class Halves { AwayFromZero, ToEven };
// A length in twips as whole pixels.
int pixels(double twips, double twipsPerPixel, Halves halves = Halves::AwayFromZero);

// Height of a window caption in pixels, the window manager's title bar.
int captionHeightPixels();

// The primary monitor's size in pixels.
int screenWidthPixels();
int screenHeightPixels();
// The bottom edge of the primary monitor's work area (the screen less the panels), in pixels.
int workAreaBottomPixels();

} // namespace sorvane
