#pragma once

namespace sorvane {

// Twips per pixel of the screen (15 at 96 dpi), from the X server's resolution.
double twipsPerPixelX();
double twipsPerPixelY();

// Height of a window caption in pixels, the window manager's title bar.
int captionHeightPixels();

// The primary monitor's size in pixels.
int screenWidthPixels();
int screenHeightPixels();
// The bottom edge of the primary monitor's work area (the screen less the panels), in pixels.
int workAreaBottomPixels();

} // namespace sorvane
