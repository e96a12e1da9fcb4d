#pragma once

// A stand-in for the meter page that knows the same ids as the real one and records what the
// host does to it.

#include "page/page_access.h"
#include "page/page_inputs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::testing {

// Answers like the real page: the page inputs hold their initial values until written, the
// gauges' canvases and the play controls take clicks but hold no value, and any other id is
// not there. Every call fails while `loaded` is false or the id is in `failing`.
//
// Each write or click that took effect is logged as "set ID VALUE" or "click ID"; those that
// failed go to `refused` in the same form. Reads are not logged. The log may be one the test
// shares with other fakes, so that their calls interleave in one order.
class RecordingPage : public PageAccess {
public:
    RecordingPage() {
        for (const InputSpec& spec : kPageInputs) {
            values_[static_cast<std::size_t>(spec.input)] = std::string(spec.initial);
        }
    }
    explicit RecordingPage(std::vector<std::string>& sharedLog) : RecordingPage() {
        sharedLog_ = &sharedLog;
    }

    bool isLoaded() const override { return loaded; }

    bool setValue(std::string_view id, std::string_view value) override {
        const std::string entry = "set " + std::string(id) + " " + std::string(value);
        const auto input = findInput(id);
        if (!answers(id) || !input) {
            refused.push_back(entry);
            return false;
        }
        values_[static_cast<std::size_t>(*input)] = std::string(value);
        log().push_back(entry);
        return true;
    }

    bool click(std::string_view id) override {
        const std::string entry = "click " + std::string(id);
        if (!answers(id) || !(findInput(id) || isElement(id))) {
            refused.push_back(entry);
            return false;
        }
        log().push_back(entry);
        return true;
    }

    std::optional<std::string> value(std::string_view id) const override {
        const auto input = findInput(id);
        if (!answers(id) || !input) {
            return std::nullopt;
        }
        return values_[static_cast<std::size_t>(*input)];
    }

    // A write by the page's own handlers (the wheel's, say): the host did not make it, so it is
    // not logged, and it takes effect even while the page refuses the host's calls.
    void pageWrite(std::string_view id, std::string_view value) {
        const auto input = findInput(id);
        if (!input) {
            throw std::invalid_argument("the page has no input " + std::string(id));
        }
        values_[static_cast<std::size_t>(*input)] = std::string(value);
    }

    // Values poked into one input, in order: a write directly followed by a click of it.
    std::vector<std::string> pokes(std::string_view id) const {
        const std::vector<std::string>& entries = log();
        const std::string set = "set " + std::string(id) + " ";
        const std::string click = "click " + std::string(id);
        std::vector<std::string> values;
        for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
            if (entries[i].starts_with(set) && entries[i + 1] == click) {
                values.push_back(entries[i].substr(set.size()));
            }
        }
        return values;
    }

    // Values written into one input, poked or not, in order.
    std::vector<std::string> writes(std::string_view id) const {
        const std::string set = "set " + std::string(id) + " ";
        std::vector<std::string> values;
        for (const std::string& entry : log()) {
            if (entry.starts_with(set)) {
                values.push_back(entry.substr(set.size()));
            }
        }
        return values;
    }

    std::vector<std::string>& log() { return sharedLog_ != nullptr ? *sharedLog_ : ownLog_; }
    const std::vector<std::string>& log() const {
        return sharedLog_ != nullptr ? *sharedLog_ : ownLog_;
    }

    bool loaded = true;
    std::set<std::string, std::less<>> failing;
    std::vector<std::string> refused;

private:
    static bool isElement(std::string_view id) {
        constexpr std::array<std::string_view, 5> elements{"FPSCanvas", "FPSCanvas2", "playpause",
                                                           "prev", "next"};
        return std::find(elements.begin(), elements.end(), id) != elements.end();
    }
    bool answers(std::string_view id) const { return loaded && !failing.contains(id); }

    std::array<std::string, kInputCount> values_;
    std::vector<std::string> ownLog_;
    std::vector<std::string>* sharedLog_ = nullptr;
};

} // namespace sorvane::testing
