/*
 * Queues the host's operations on the page and hands them out as one script at a time, while reads
 * come from a local mirror. Operations are accepted once pageReady has run and until pageGone. The
 * owner's callback signals that something waits, takeBatch empties the queue into a script, and
 * batchFinished must follow before takeBatch gives out another for the same page.
 */
#include "host/page_bridge.h"

#include <cstdio>

namespace sorvane {

PageBridge::PageBridge(std::function<void()> scheduleSend) : scheduleSend_(std::move(scheduleSend)) {}

bool PageBridge::knownElement(std::string_view id) const {
    return loaded_ && elements_.find(id) != elements_.end();
}

// Only the first operation put into an empty queue asks for a send; later ones join its batch. If
// a batch is still running at that moment, takeBatch returns nothing and batchFinished asks again.
void PageBridge::enqueue(std::vector<std::string> operation) {
    const bool wasEmpty = queue_.empty();
    queue_.push_back(std::move(operation));
    if (wasEmpty && scheduleSend_) {
        scheduleSend_();
    }
}

bool PageBridge::setValue(std::string_view id, std::string_view value) {
    auto input = mirror_.find(id);
    if (!loaded_ || input == mirror_.end()) {
        return false;
    }
    // Updated before delivery, so a read right after this call already returns the new text.
    input->second = std::string(value);
    enqueue({"value", std::string(id), std::string(value)});
    return true;
}

bool PageBridge::click(std::string_view id) {
    if (!knownElement(id)) {
        return false;
    }
    enqueue({"click", std::string(id)});
    return true;
}

std::optional<std::string> PageBridge::value(std::string_view id) const {
    auto input = mirror_.find(id);
    if (!loaded_ || input == mirror_.end()) {
        return std::nullopt;
    }
    return input->second;
}

bool PageBridge::setStyle(std::string_view id, std::string_view property, std::string_view value) {
    if (!knownElement(id)) {
        return false;
    }
    enqueue({"style", std::string(id), std::string(property), std::string(value)});
    return true;
}

bool PageBridge::setBodyBackground(std::string_view color) {
    if (!loaded_) {
        return false;
    }
    enqueue({"body", std::string(color)});
    return true;
}

void PageBridge::pageReady(std::map<std::string, std::string> inputs,
                           std::set<std::string> elements) {
    mirror_.clear();
    for (auto& [id, value] : inputs) {
        mirror_.emplace(id, std::move(value));
    }
    elements_.clear();
    elements_.insert(elements.begin(), elements.end());
    // Each input also counts as an element, so click and setStyle accept its id even when the page
    // did not list it in elements.
    for (const auto& [id, value] : mirror_) {
        elements_.insert(id);
    }
    queue_.clear();
    loaded_ = true;
}

bool PageBridge::hostWriteQueued(const std::string& id) const {
    for (const auto& operation : queue_) {
        // Every queued operation has a kind and at least one argument, so index 1 exists. The kind
        // is checked first because a body operation carries a colour there, not an id.
        if (operation[0] == "value" && operation[1] == id) {
            return true;
        }
    }
    return false;
}

void PageBridge::pageWrote(const std::string& id, const std::string& value) {
    auto input = mirror_.find(id);
    if (input != mirror_.end() && !hostWriteQueued(id)) {
        input->second = value;
    }
}

void PageBridge::pageGone() {
    loaded_ = false;
    inFlight_ = false;
    queue_.clear();
}

std::string PageBridge::takeBatch() {
    if (!loaded_ || inFlight_ || queue_.empty()) {
        return {};
    }
    // A click on prev followed by a red body becomes
    // __sorvaneHost.run([["click","prev"],["body","red"]]).
    std::string script = "__sorvaneHost.run([";
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        script += i == 0 ? "[" : ",[";
        for (std::size_t j = 0; j < queue_[i].size(); ++j) {
            if (j > 0) {
                script += ',';
            }
            script += scriptString(queue_[i][j]);
        }
        script += ']';
    }
    script += "])";
    queue_.clear();
    inFlight_ = true;
    return script;
}

void PageBridge::batchFinished(const std::map<std::string, std::string>& written) {
    inFlight_ = false;
    for (const auto& [id, value] : written) {
        pageWrote(id, value);
    }
    if (!queue_.empty() && scheduleSend_) {
        scheduleSend_();
    }
}

std::string scriptString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte above 0x7f is negative; without the cast it would
        // compare below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace sorvane
