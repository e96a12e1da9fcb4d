/*
 * Turns a meter's start values back into a command line and a window title, leaving out a source,
 * type or zero that differs from the one in use.
 */
#include "host/meter_launch.h"

#include <cstdio>

namespace sorvane {

std::vector<std::string> MeterLaunch::command(const SoundSource& metered,
                                              const MeterSettings& metering) const {
    std::vector<std::string> command{program.string()};
    if (!name.empty()) {
        command.push_back("--name=" + name);
    }
    if (source && *source == metered) {
        command.push_back("--source=" + soundSourceText(*source));
    }
    if (meter.type && *meter.type == metering.type) {
        command.push_back("--meter=" + std::string(meterTypeOption(metering.type)));
    }
    // A type for which zeroKey() gives nothing gets no --reference, whatever the start asked for.
    if (const auto key = zeroKey(metering.type); meter.zeroDbfs && key) {
        const double zero = *key == "Alignment" ? metering.alignmentDbfs : metering.referenceDbfs;
        if (zero == *meter.zeroDbfs) {
            char text[16];
            // -18.0 is written as "-18"; the longest %g text, such as -1.23457e-308, still fits.
            std::snprintf(text, sizeof text, "%g", zero);
            command.push_back(std::string("--reference=") + text);
        }
    }
    return command;
}

std::string MeterLaunch::title(const std::string& caption) const {
    return name.empty() ? caption : caption + " (" + name + ")";
}

} // namespace sorvane
