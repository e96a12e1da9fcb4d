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

    // Hands a level in percent of full scale to a gauge (0 left, 1 right), as a poke of its
    // text into VU or VU2 would. A page may take the number as it is.
    virtual bool showLevel(int gauge, float percent);
    // The gauges' gain ceiling, the level at full deflection, as the autogain input holds it:
    // nothing where its text is no finite number. A page may keep it as a number.
    virtual std::optional<double> gainCeiling() const;
};

// A level as the page's inputs hold it: with a period whatever the locale.
std::string levelText(float percent);

// A number as the page's inputs write one, between blanks: nothing where the text holds
// anything else or the number is not finite.
std::optional<double> inputNumber(std::string_view text);

} // namespace sorvane
