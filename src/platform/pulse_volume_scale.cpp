/*
 * Converts through PulseAudio's integer volumes, so both directions land on its whole steps.
 */
#include "platform/pulse_volume_scale.h"

#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace sorvane {

double decibelsOfVolume(double volume) {
    // The negated test also sends NaN to minus infinity, before the integer cast.
    if (!(volume > 0.0)) {
        return -INFINITY;
    }
    return pa_sw_volume_to_dB(static_cast<pa_volume_t>(
        std::min(std::round(volume * PA_VOLUME_NORM), double{PA_VOLUME_MAX})));
}

double volumeOfDecibels(double decibels) {
    return static_cast<double>(pa_sw_volume_from_dB(decibels)) / PA_VOLUME_NORM;
}

} // namespace sorvane
