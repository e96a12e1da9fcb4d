#pragma once

#include "page/page_access.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sorvane {

// The host's side of the page: queues writes, clicks and style changes in order, hands them
// out as one script per batch, and answers reads from a mirror of every page input. The
// mirror follows the host's own writes at once and the page's writes as they are reported,
// except where a host write is still waiting in the queue (that write will win on delivery).
class PageBridge : public PageAccess {
public:
    // Called whenever the queue goes from empty to non-empty, so the owner can schedule a send.
    explicit PageBridge(std::function<void()> scheduleSend);

    bool isLoaded() const override { return loaded_; }
    bool busy() const override { return inFlight_; }
    bool hasQueued() const { return !queue_.empty(); }
    bool setValue(std::string_view id, std::string_view value) override;
    bool click(std::string_view id) override;
    std::optional<std::string> value(std::string_view id) const override;

    bool setStyle(std::string_view id, std::string_view property, std::string_view value);
    bool setBodyBackground(std::string_view color);

    // Reports from the page.
    void pageReady(std::map<std::string, std::string> inputs, std::set<std::string> elements);
    void pageWrote(const std::string& id, const std::string& value);
    void pageGone();

    // The next batch as a script, or empty when nothing waits or a batch is still running.
    std::string takeBatch();
    // The running batch has finished; written holds the page-written inputs' values after it.
    void batchFinished(const std::map<std::string, std::string>& written);

private:
    bool knownElement(std::string_view id) const;
    void enqueue(std::vector<std::string> operation);
    bool hostWriteQueued(const std::string& id) const;

    std::function<void()> scheduleSend_;
    bool loaded_ = false;
    bool inFlight_ = false;
    std::map<std::string, std::string, std::less<>> mirror_;
    std::set<std::string, std::less<>> elements_;
    std::vector<std::vector<std::string>> queue_;
};

// A JavaScript string literal for any text (JSON string syntax).
std::string scriptString(std::string_view text);

} // namespace sorvane
