/*
 * Holds the facts that differ between meter types: their names, where their zero comes from, and
 * the scale they are drawn on. Names go both ways through one table, while the zero and the scale
 * come from switches over the type. A new type therefore needs a row in the table and a case in
 * each switch.
 */
#include "meters/meter_type.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace sorvane {
namespace {

struct TypeNames {
    MeterType type;
    std::string_view option;
    std::string_view name;
};

constexpr TypeNames kNames[] = {
    {MeterType::Skin, "skin", "Skin"},         {MeterType::Vu, "vu", "VU"},
    {MeterType::PpmBbc, "ppm-bbc", "PPM BBC"}, {MeterType::PpmEbu, "ppm-ebu", "PPM EBU"},
    {MeterType::PpmDin, "ppm-din", "PPM DIN"}, {MeterType::PpmNordic, "ppm-nordic", "PPM Nordic"},
    {MeterType::K20, "k20", "K-20"},           {MeterType::K14, "k14", "K-14"},
    {MeterType::K12, "k12", "K-12"},
};

// The search result is used without a check for the end, so every MeterType value must have a row
// in kNames.
const TypeNames& namesOf(MeterType type) {
    return *std::find_if(std::begin(kNames), std::end(kNames),
                         [type](const TypeNames& names) { return names.type == type; });
}

// The sizes are compared first because std::equal reads as many characters from b as a holds. The
// casts matter because tolower is undefined for negative char values.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Case counts here, unlike in meterTypeFromName: "VU" is not accepted as an option.
std::optional<MeterType> meterTypeFromOption(std::string_view name) {
    for (const TypeNames& names : kNames) {
        if (names.option == name) {
            return names.type;
        }
    }
    return std::nullopt;
}

std::string_view meterTypeOption(MeterType type) {
    return namesOf(type).option;
}

std::optional<MeterType> meterTypeFromName(std::string_view name) {
    for (const TypeNames& names : kNames) {
        if (sameIgnoringCase(names.name, name)) {
            return names.type;
        }
    }
    return std::nullopt;
}

std::string_view meterTypeName(MeterType type) {
    return namesOf(type).name;
}

ZeroSource meterZeroSource(MeterType type) {
    switch (type) {
    case MeterType::Skin:
        return ZeroSource::FullScale;
    case MeterType::Vu:
        return ZeroSource::Reference;
    case MeterType::PpmBbc:
    case MeterType::PpmEbu:
    case MeterType::PpmDin:
    case MeterType::PpmNordic:
        return ZeroSource::Alignment;
    case MeterType::K20:
    case MeterType::K14:
    case MeterType::K12:
        return ZeroSource::Fixed;
    }
    // Reached just for a value outside the enumerators handled above.
    return ZeroSource::FullScale;
}

// Each entry gives the unit, then the lowest and highest reading in that unit.
MeterScale meterScale(MeterType type) {
    switch (type) {
    case MeterType::Skin:
        return {"dBFS", -60, 0};
    case MeterType::Vu:
        return {"VU", -20, 3};
    case MeterType::PpmBbc:
        return {"mark", 1, 7};
    case MeterType::PpmEbu:
        return {"dB", -12, 12};
    case MeterType::PpmDin:
        // The DIN scale runs from -50 to +5 dB against the alignment level.
        return {"dB", -50, 5};
    case MeterType::PpmNordic:
        return {"dB", -36, 12};
    case MeterType::K20:
        return {"dB", -40, 20};
    case MeterType::K14:
        return {"dB", -40, 14};
    case MeterType::K12:
        return {"dB", -40, 12};
    }
    return {"dBFS", -60, 0};
}

// The default serves the four PPM types, and must agree with meterZeroSource. A new type without a
// case would take the alignment level.
double meterZeroDbfs(MeterType type, double referenceDbfs, double alignmentDbfs) {
    switch (type) {
    case MeterType::Skin:
        return 0;
    case MeterType::Vu:
        return referenceDbfs;
    case MeterType::K20:
        return -20;
    case MeterType::K14:
        return -14;
    case MeterType::K12:
        return -12;
    default:
        return alignmentDbfs;
    }
}

// At 8 dB over the alignment level this gives 4 + 8 / 4 = mark 6, and the scale's ends, marks 1
// and 7, stand for -12 and +12 dB. Minus infinity stays minus infinity, so silence survives the
// conversion.
double meterReadingInUnit(MeterType type, double dbAgainstZero) {
    // Mark 4 is the alignment level and the marks stand 4 dB apart.
    return type == MeterType::PpmBbc ? 4 + dbAgainstZero / 4 : dbAgainstZero;
}

} // namespace sorvane
