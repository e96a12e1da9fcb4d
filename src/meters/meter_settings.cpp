/*
 * Builds the meter settings from stored text and applies later changes to them. Settings travel by
 * value: each function returns an altered copy and leaves storing it to the caller. Changes to the
 * zero all go through withZeroDbfs, which picks the level by the current type and clamps it.
 */
#include "meters/meter_settings.h"

#include <cstdio>
#include <string>

namespace sorvane {
namespace {

// A string_view need not end in a null, so the lengths are passed to the format explicitly.
void warnUnknown(std::string_view key, std::string_view text) {
    std::fprintf(stderr,
                 "sorvane: warning: vu.ini: [Meter] %.*s=%.*s names nothing; the "
                 "default is kept\n",
                 static_cast<int>(key.size()), key.data(), static_cast<int>(text.size()),
                 text.data());
}

// The level keeps its earlier value when the text is empty or does not parse.
void takeLevel(std::string_view key, std::string_view text, double& level) {
    if (text.empty()) {
        return;
    }
    if (const auto dbfs = parseReferenceDbfs(text)) {
        level = *dbfs;
    } else {
        warnUnknown(key, text);
    }
}

} // namespace

MeterSettings meterSettingsFromText(std::string_view type, std::string_view reference,
                                    std::string_view alignment, std::string_view readout) {
    MeterSettings settings;
    if (!type.empty()) {
        if (const auto named = meterTypeFromName(type)) {
            settings.type = *named;
        } else {
            warnUnknown("Type", type);
        }
    }
    takeLevel("Reference", reference, settings.referenceDbfs);
    takeLevel("Alignment", alignment, settings.alignmentDbfs);
    // Just these two exact texts count; "true" or "01" brings the warning and leaves the readout
    // off.
    if (readout == "1" || readout == "0") {
        settings.readout = readout == "1";
    } else if (!readout.empty()) {
        warnUnknown("Readout", readout);
    }
    return settings;
}

MeterSettings withZeroDbfs(MeterSettings settings, double dbfs) {
    switch (meterZeroSource(settings.type)) {
    case ZeroSource::Reference:
        settings.referenceDbfs = clampedReferenceDbfs(dbfs);
        break;
    case ZeroSource::Alignment:
        settings.alignmentDbfs = clampedReferenceDbfs(dbfs);
        break;
    case ZeroSource::FullScale:
    case ZeroSource::Fixed:
        break;
    }
    return settings;
}

// Two notches away take a reference of -18 to -19 dBFS. Types with their own zero also compute a
// sum from the reference here, but withZeroDbfs drops it.
MeterSettings withZeroTurned(MeterSettings settings, int notchesAway) {
    const double step = -0.5 * notchesAway;
    return withZeroDbfs(settings, (meterZeroSource(settings.type) == ZeroSource::Alignment
                                       ? settings.alignmentDbfs
                                       : settings.referenceDbfs) +
                                      step);
}

std::optional<std::string_view> zeroKey(MeterType type) {
    switch (meterZeroSource(type)) {
    case ZeroSource::Reference:
        return "Reference";
    case ZeroSource::Alignment:
        return "Alignment";
    case ZeroSource::FullScale:
    case ZeroSource::Fixed:
        break;
    }
    return std::nullopt;
}

// The type goes in first because it decides which level the zero replaces: with a stored VU, a
// chosen PPM EBU and -10, the alignment changes and the reference stays.
MeterSettings chosenFor(MeterSettings stored, const MeterChoice& choice) {
    if (choice.type) {
        stored.type = *choice.type;
    }
    return choice.zeroDbfs ? withZeroDbfs(stored, *choice.zeroDbfs) : stored;
}

} // namespace sorvane
