#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// What host code needs of the meter page: writes, clicks and reads of page inputs by id.
// Every operation fails (returns false or nothing) while the page is not loaded, so callers
// skip their step exactly as they would on a missing element.
class PageAccess {
public:
    virtual ~PageAccess() = default;

    virtual bool isLoaded() const = 0;

    virtual bool setValue(std::string_view id, std::string_view value) = 0;
    // Runs the element's click handler; it has run when the call returns.
    virtual bool click(std::string_view id) = 0;
    // The input's current value text.
    virtual std::optional<std::string> value(std::string_view id) const = 0;

    // Value, then click: how the host hands a value to a page function.
    bool poke(std::string_view id, std::string_view value) {
        return setValue(id, value) && click(id);
    }
};

} // namespace sorvane
