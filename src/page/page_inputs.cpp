/*
 * Holds the one table that ties each page input to its id, its starting text and whether a click
 * runs a function, and finds an input by its id. The table is constant, so lookups share no
 * changing state.
 */
#include "page/page_inputs.h"

namespace sorvane {

// Rows stand in the order of the enum, so a row's index equals its input's value; a new input
// needs its enumerator and its row at the same place. One row too many does not compile, but one
// too few does: the last element is then zeroed, with an empty id and the input changeskin, the
// enum's first value.
const std::array<InputSpec, kInputCount> kPageInputs{{
    {In::changeskin, "changeskin", "", true},
    {In::forceautogainrecalc, "forceautogainrecalc", "", true},
    {In::showscreensaver, "showscreensaver", "1", true},
    {In::showdate, "showdate", "1", true},
    {In::showguage, "showguage", "1", false},
    {In::showflash, "showflash", "1", false},
    {In::showneedle, "showneedle", "1", false},
    {In::showneedleaverage, "showneedleaverage", "0", false},
    {In::showpeakdrop, "showpeakdrop", "1", false},
    {In::showbarsinner, "showbarsinner", "1", false},
    {In::showbarsouter, "showbarsouter", "0", false},
    {In::showbarsfill, "showbarsfill", "0", false},
    {In::showpeakwave, "showpeakwave", "1", false},
    {In::showmask, "showmask", "0", false},
    {In::showinterlacedsmooth, "showinterlacedsmooth", "", false},
    {In::showinterlaced, "showinterlaced", "0", false},
    {In::isminimized, "isminimized", "1", false},
    {In::flashcolor, "flashcolor", "255, 0, 0", false},
    {In::datecolor, "datecolor", "255, 255, 255", false},
    {In::peakdropcolor, "peakdropcolor", "255, 255, 255", false},
    {In::barscolor1, "barscolor1", "255, 0, 0", false},
    {In::barscolor2, "barscolor2", "255,255,0", false},
    {In::barscolor3, "barscolor3", "0,255, 0", false},
    {In::showbarsfillcolor, "showbarsfillcolor", "0", false},
    {In::peakwavecolor, "peakwavecolor", "255, 255, 255", false},
    {In::maskcolor, "maskcolor", "#00B140", false},
    {In::maskcolorrgb, "maskcolorrgb", "1", false},
    {In::showneedlewidth, "showneedlewidth", "100", false},
    {In::showneedleheight, "showneedleheight", "100", false},
    {In::vibratepixels, "vibratepixels", "50", false},
    {In::barswidth, "barswidth", "26", false},
    {In::peakwavewidth, "peakwavewidth", "15", false},
    {In::autogain, "autogain", "0", false},
    {In::volumelevel, "volumelevel", "50", false},
    {In::standardneedle, "standardneedle", "0", false},
    {In::overloadlamp, "overloadlamp", "", false},
    {In::readoutleft, "readoutleft", "", false},
    {In::readoutright, "readoutright", "", false},
    {In::readoutplace, "readoutplace", "", false},
    {In::readoutcolor, "readoutcolor", "", false},
    {In::lampplace, "lampplace", "", false},
    {In::smoothimages, "smoothimages", "0", false},
    {In::VU, "VU", "", true},
    {In::VU2, "VU2", "", true},
    {In::VUScale, "VUScale", "0.5", true},
    {In::scrolldelta, "scrolldelta", "0", false},
    {In::VUPNGnwheight, "VUPNGnwheight", "50", true},
    {In::VUPNGnw, "VUPNGnw", "50", true},
    {In::VUPNGgw, "VUPNGgw", "928", true},
    {In::VUPNGgh, "VUPNGgh", "479", true},
}};

// Walks the table from the top and compares whole ids, so "VU" passes over no longer id by
// mistake: "VU2" and "VUScale" differ from it.
std::optional<In> findInput(std::string_view id) {
    for (const InputSpec& spec : kPageInputs) {
        if (spec.id == id) {
            // Answers with the row's own input field, not its index, so the result holds even if
            // rows were moved.
            return spec.input;
        }
    }
    // An unknown id, or one in another case such as "vu", ends here with nothing.
    return std::nullopt;
}

} // namespace sorvane
