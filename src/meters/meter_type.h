#pragma once

#include <optional>
#include <string_view>

namespace sorvane {

// The laws the needle can follow: the skin's own peak needle, or one of the broadcast and
// mastering meters whose ballistics and scales the standards fix.
enum class MeterType { Skin, Vu, PpmBbc, PpmEbu, PpmDin, PpmNordic, K20, K14, K12 };

// In the order the options dialog lists them.
inline constexpr MeterType kAllMeterTypes[] = {
    MeterType::Skin,      MeterType::Vu,  MeterType::PpmBbc, MeterType::PpmEbu, MeterType::PpmDin,
    MeterType::PpmNordic, MeterType::K20, MeterType::K14,    MeterType::K12};

// Which of the user's levels sets a type's zero: the reference (VU), the alignment (PPMs), or
// none because the type fixes its own (K-System) or reads full scale (the skin's needle).
enum class ZeroSource { FullScale, Reference, Alignment, Fixed };

// Where a type's readings live: their unit as printed and the range its scale shows. The
// BBC meter reads in marks (1 to 7, 4 dB apart); every other type in dB against its zero.
struct MeterScale {
    std::string_view unit;
    double low;
    double high;
};

// "vu", "ppm-bbc", "k20" ... as the command line spells them; nothing for anything else.
std::optional<MeterType> meterTypeFromOption(std::string_view name);
std::string_view meterTypeOption(MeterType type);
// "VU", "PPM BBC", "K-20" ... as the dialog and vu.ini spell them, case-insensitive.
std::optional<MeterType> meterTypeFromName(std::string_view name);
std::string_view meterTypeName(MeterType type);

ZeroSource meterZeroSource(MeterType type);
MeterScale meterScale(MeterType type);
// The level in dBFS that reads zero on the type's scale, from the user's two settings.
double meterZeroDbfs(MeterType type, double referenceDbfs, double alignmentDbfs);
// A reading in dB against the type's zero, in the unit its scale prints.
double meterReadingInUnit(MeterType type, double dbAgainstZero);

} // namespace sorvane
