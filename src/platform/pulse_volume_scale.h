#pragma once

namespace sorvane {

// The sound server's volume scale: 1.0 is the nominal level (0 dB); the scale is cubic, so
// equal steps sound like equal steps.
double decibelsOfVolume(double volume);
double volumeOfDecibels(double decibels);

} // namespace sorvane
