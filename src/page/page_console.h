#pragma once

#include "page/meter_page.h"
#include "page/page_clock.h"

#include <filesystem>
#include <ostream>
#include <string_view>

namespace sorvane {

// Runs the meter page without a window from text commands, one a line: for skin authors who
// want a preview and for scripted checks. The page starts as the meter starts it, before the
// host's first pokes.
class PageConsole {
public:
    PageConsole(const std::filesystem::path& folder, std::ostream& out, std::ostream& errors);

    // Runs one line; false (after one error line naming it) when it was not understood or
    // its step did not take.
    bool run(std::string_view line);
    int failures() const { return failures_; }
    MeterPage& page() { return page_; }

private:
    bool execute(std::string_view command, std::string_view rest);
    bool writeFrame(const std::filesystem::path& file);
    void printState();

    PageClock clock_;
    MeterPage page_;
    std::ostream& out_;
    std::ostream& errors_;
    int failures_ = 0;
    std::string error_;
};

// Both canvases as the view shows them, in one picture; see-through where the page leaves them
// clear. Null when there is nothing to show.
SurfacePtr composeCanvases(const MeterPage& page);

} // namespace sorvane
