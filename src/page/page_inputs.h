#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace sorvane {

// The page's inputs, in the order of the document.
enum class In : std::size_t {
    changeskin,
    forceautogainrecalc,
    showscreensaver,
    showdate,
    showguage,
    showflash,
    showneedle,
    showneedleaverage,
    showpeakdrop,
    showbarsinner,
    showbarsouter,
    showbarsfill,
    showpeakwave,
    showmask,
    showinterlacedsmooth,
    showinterlaced,
    isminimized,
    flashcolor,
    datecolor,
    peakdropcolor,
    barscolor1,
    barscolor2,
    barscolor3,
    showbarsfillcolor,
    peakwavecolor,
    maskcolor,
    maskcolorrgb,
    showneedlewidth,
    showneedleheight,
    vibratepixels,
    barswidth,
    peakwavewidth,
    autogain,
    volumelevel,
    // "1": the host pokes a standard meter's needle, its ballistics done and on the face's
    // scale, so the gauge neither smooths it nor keeps a gain ceiling of its own.
    standardneedle,
    // The clip lamps of a standard meter, left then right: "10" lights the left one; empty
    // for none drawn.
    overloadlamp,
    // The line of digits on the left and the right gauge; empty for none drawn.
    readoutleft,
    readoutright,
    // Where the skin puts them on the left gauge (the right mirrors it), as fractions of the
    // gauge: the readout's centre and baseline "X Y", the lamp's centre and side "X Y Size";
    // empty or unreadable for the default places. The readout's color, empty for the clock's.
    readoutplace,
    readoutcolor,
    lampplace,
    // "1": the skin's faces, lit faces, masks and needle are scaled with filtering.
    smoothimages,
    // The form.
    VU,
    VU2,
    VUScale,
    scrolldelta,
    VUPNGnwheight,
    VUPNGnw,
    VUPNGgw,
    VUPNGgh,
    count
};

inline constexpr std::size_t kInputCount = static_cast<std::size_t>(In::count);

struct InputSpec {
    In input;
    std::string_view id;
    std::string_view initial;
    // The input runs a page function when clicked.
    bool clickable;
};

extern const std::array<InputSpec, kInputCount> kPageInputs;

// The input with this id; ids are case-sensitive, as in a document.
std::optional<In> findInput(std::string_view id);

} // namespace sorvane
