/*
 * Drives a meter page from lines of text, one command to a line, and writes answers to one stream
 * and complaints to another. run() cleans a line and splits off the command word, and execute()
 * carries it out on the page or its clock. A command that fails returns false and may leave a
 * reason in error_, which run() prints and counts. The page and clock keep their state from line
 * to line, so the order of commands matters: input and events first, then advance to let timers
 * run, then get, state or frame to see the result.
 */
#include "page/page_console.h"

#include "page/js_values.h"

#include <glib.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane {

namespace {

// Any run of white space separates words, so no word is empty and doubled spaces between arguments
// do no harm.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

std::optional<double> number(const std::string& text) {
    const double value = jsNumber(text);
    // Empty text is refused before the converted value counts, and so are NaN and infinities,
    // which makes every argument read this way a finite number.
    if (text.empty() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Inputs whose value the page reads as a number: one that does not convert loses its step.
bool numericInput(In input) {
    switch (input) {
    case In::VU:
    case In::VU2:
    case In::VUScale:
    case In::VUPNGnw:
    case In::VUPNGnwheight:
    case In::VUPNGgw:
    case In::VUPNGgh:
    case In::showneedlewidth:
    case In::showneedleheight:
    case In::vibratepixels:
    case In::barswidth:
    case In::peakwavewidth:
    case In::volumelevel:
        return true;
    default:
        return false;
    }
}

// Each timer slot of an advance runs the page's handlers, so a step of days would keep the
// console busy for minutes; a longer preview takes several lines.
constexpr double kLongestAdvanceMs = 60.0 * 60 * 1000;

// JSON has no way to write NaN or infinity, so those become null and the line stays parseable.
std::string jsonNumber(double value) {
    return std::isfinite(value) ? jsNumberText(value) : "null";
}

} // namespace

PageConsole::PageConsole(const std::filesystem::path& folder, std::ostream& out,
                         std::ostream& errors)
    : page_(folder, clock_), out_(out), errors_(errors) {
    page_.load();
}

// Returns false only for a command that failed; blank lines and lines starting with # count as
// done. Trailing spaces are kept, since they may belong to the value of a poke or set.
bool PageConsole::run(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') {
        return true;
    }
    line.remove_prefix(start);
    // Only the first space is consumed, so further spaces stay at the front of rest. For poke and
    // set that would make the id empty, and the command fails.
    const std::size_t space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    // Cleared so that a command failing without a reason prints "not understood" and not the
    // message of an earlier line.
    error_.clear();
    if (execute(command, rest)) {
        return true;
    }
    ++failures_;
    errors_ << "sorvane-page: " << (error_.empty() ? "not understood" : error_) << ": " << line
            << '\n';
    return false;
}

bool PageConsole::execute(std::string_view command, std::string_view rest) {
    // poke, set: the id, one space, and the value as it stands (it may hold spaces or be empty).
    if (command == "poke" || command == "set") {
        // Without a space the whole rest is the id and the value is empty, which is how an input
        // is emptied.
        const std::size_t space = rest.find(' ');
        const std::string id(rest.substr(0, space));
        const std::string value(space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1));
        const auto input = findInput(id);
        if (id.empty() || !input) {
            error_ = "no input with the id '" + id + "'";
            return false;
        }
        page_.setValue(id, value);
        if (command == "poke") {
            page_.click(id);
        }
        // Checked after the page has received the value: a failure here reports what happened but
        // does not undo the write or the click. Only NaN counts, so an infinite value passes.
        if (numericInput(*input) && std::isnan(jsNumber(value))) {
            error_ = "the value does not convert to a number; the page skipped the step";
            return false;
        }
        return true;
    }
    const std::vector<std::string> args = words(rest);
    // A missing argument and one that is not a finite number both give nothing, so the commands
    // below need a single test for either.
    const auto argument = [&](std::size_t index) -> std::optional<double> {
        return index < args.size() ? number(args[index]) : std::nullopt;
    };
    if (command == "click" || command == "get") {
        if (args.size() != 1) {
            return false;
        }
        if (command == "click") {
            if (!page_.click(args[0])) {
                error_ = "no element with the id '" + args[0] + "'";
                return false;
            }
            return true;
        }
        const auto value = page_.value(args[0]);
        if (!value) {
            error_ = "no input with the id '" + args[0] + "'";
            return false;
        }
        out_ << *value << '\n';
        return true;
    }
    if (command == "wheel") {
        const auto delta = argument(0);
        const auto x = argument(1);
        const auto y = argument(2);
        // The fourth word is optional but must be exactly "ctrl"; the test below refuses any other
        // word or count. "wheel -120 30 40 ctrl" scrolls by -120 at (30, 40) with the key held.
        // The delta comes first on the line but last in the event.
        const bool ctrl = args.size() == 4 && args[3] == "ctrl";
        if (!delta || !x || !y || (args.size() != 3 && !ctrl)) {
            return false;
        }
        DocumentEvent event{"mousewheel", "", *x, *y, ctrl, *delta};
        page_.dispatch(event);
        return true;
    }
    if (command == "move" || command == "down" || command == "up" || command == "dblclick") {
        const auto x = argument(0);
        const auto y = argument(1);
        if (!x || !y || args.size() != 2) {
            return false;
        }
        // The outer test admits just four commands, so the last branch can only be dblclick.
        const std::string kind = command == "move"   ? "mousemove"
                                 : command == "down" ? "mousedown"
                                 : command == "up"   ? "mouseup"
                                                     : "dblclick";
        page_.dispatch(DocumentEvent{kind, "", *x, *y, false, 0});
        return true;
    }
    if (command == "out") {
        if (!args.empty()) {
            return false;
        }
        page_.dispatch(DocumentEvent{"mouseout", "", 0, 0, false, 0});
        return true;
    }
    if (command == "advance") {
        const auto ms = argument(0);
        // A negative step is refused because page time only moves forward. The limit below is
        // inclusive: 3600000 ms is still accepted.
        if (!ms || *ms < 0 || args.size() != 1) {
            return false;
        }
        if (*ms > kLongestAdvanceMs) {
            error_ = "more than " + jsNumberText(kLongestAdvanceMs) + " ms in one step";
            return false;
        }
        // Timers due in this span fire before the call returns, so the next command already sees
        // their effect.
        clock_.advance(*ms);
        return true;
    }
    if (command == "clock") {
        if (args.size() != 1) {
            return false;
        }
        GTimeZone* local = g_time_zone_new_local();
        // The local zone applies only to text without an offset of its own; a trailing Z or +02:00
        // takes precedence.
        GDateTime* time = g_date_time_new_from_iso8601(args[0].c_str(), local);
        g_time_zone_unref(local);
        if (time == nullptr) {
            error_ = "not a time of the form YYYY-MM-DDTHH:MM:SS";
            return false;
        }
        // Seconds become milliseconds and the fraction is cut to whole ones: half a second is
        // 500000 microseconds and adds 500.
        clock_.setWallTime(g_date_time_to_unix(time) * 1000 + g_date_time_get_microsecond(time) / 1000);
        g_date_time_unref(time);
        return true;
    }
    if (command == "viewport") {
        const auto width = argument(0);
        const auto height = argument(1);
        if (!width || !height || args.size() != 2) {
            return false;
        }
        if (*width < 0 || *height < 0) {
            error_ = "a size below zero";
            return false;
        }
        page_.setViewport(*width, *height);
        return true;
    }
    if (command == "frame") {
        // The whole rest is the path, not its first word, so a file name may contain spaces.
        if (rest.empty()) {
            return false;
        }
        return writeFrame(std::string(rest));
    }
    if (command == "state") {
        if (!args.empty()) {
            return false;
        }
        printState();
        return true;
    }
    return false;
}

// Draws both gauges into one new picture at their places on the page, and returns null when they
// span less than a pixel in either direction. The caller owns the result.
SurfacePtr composeCanvases(const MeterPage& page) {
    double width = 0;
    double height = 0;
    for (int gauge = 0; gauge < 2; ++gauge) {
        const PageRect box = page.canvasRect(gauge);
        // The picture reaches from the page's origin to the farthest right and bottom edges. Boxes
        // 300 wide at x 0 and x 310 give a width of 610; a fraction of a pixel is cut off.
        width = std::max(width, box.x + box.width);
        height = std::max(height, box.y + box.height);
    }
    if (width < 1 || height < 1) {
        return nullptr;
    }
    SurfacePtr picture = adoptSurface(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    cairo_t* cr = cairo_create(picture.get());
    for (int gauge = 0; gauge < 2; ++gauge) {
        const FPSMeter* meter = page.gauge(gauge);
        // A gauge that does not exist or has an empty canvas is left out, and its place stays
        // transparent.
        if (meter != nullptr && meter->canvas().width() > 0 && meter->canvas().height() > 0) {
            const PageRect box = page.canvasRect(gauge);
            // The box gives only the position; the canvas is painted at its own size, not scaled
            // to the box. Where the two overlap, the second lies on top.
            cairo_set_source_surface(cr, meter->canvas().surface(), box.x, box.y);
            cairo_paint(cr);
        }
    }
    cairo_destroy(cr);
    return picture;
}

bool PageConsole::writeFrame(const std::filesystem::path& file) {
    const SurfacePtr picture = composeCanvases(page_);
    if (!picture) {
        error_ = "the canvases are empty";
        return false;
    }
    if (cairo_surface_write_to_png(picture.get(), file.c_str()) != CAIRO_STATUS_SUCCESS) {
        error_ = "cannot write " + file.string();
        return false;
    }
    return true;
}

void PageConsole::printState() {
    const PageGlobals& g = page_.globals;
    // One JSON object on one line. The two page-wide values always come first, so each gauge can
    // begin with a comma whether or not the other is present.
    out_ << "{\"fpsMeterMaxValue\":" << jsonNumber(g.fpsMeterMaxValue)
         << ",\"requestedfpsMeterMaxValue\":" << jsonNumber(g.requestedfpsMeterMaxValue);
    const char* names[] = {"left", "right"};
    for (int gauge = 0; gauge < 2; ++gauge) {
        const FPSMeter* m = page_.gauge(gauge);
        // A gauge that does not exist has no key at all, instead of a null value.
        if (m == nullptr) {
            continue;
        }
        out_ << ",\"" << names[gauge] << "\":{\"fpsMeterTargetValue\":"
             << jsonNumber(m->fpsMeterTargetValue)
             << ",\"fpsMeterCurrentValue\":" << jsonNumber(m->fpsMeterCurrentValue)
             << ",\"lastpeak\":" << jsonNumber(m->lastpeak)
             << ",\"anileft\":" << jsonNumber(m->anileft)
             << ",\"fpsMaxAngle\":" << jsonNumber(m->fpsMaxAngle)
             << ",\"width\":" << jsonNumber(m->width) << ",\"height\":" << jsonNumber(m->height)
             << "}";
    }
    out_ << "}\n";
}

} // namespace sorvane
