#pragma once

#include "host/page_bridge.h"

#include <glib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitJavascriptResult WebKitJavascriptResult;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _GtkWidget GtkWidget;

namespace Gtk {
class Widget;
}

namespace sorvane {

// A document event of the page as the host sees it.
struct DocumentEvent {
    std::string kind; // contextmenu, dblclick, dragstart, focusout, mousedown, mousemove,
                      // mouseout, mouseup, mousewheel
    std::string sourceId;
    double clientX = 0;
    double clientY = 0;
    bool ctrlKey = false;
};

// The HTML view that shows the meter page, with the bridge script in it.
class WebBrowser {
public:
    WebBrowser();
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    Gtk::Widget& widget() { return *widget_; }
    WebKitWebView* view() { return view_; }

    // With Silent set the view shows no dialogs of its own.
    void setSilent(bool silent) { silent_ = silent; }
    bool silent() const { return silent_; }

    void navigate(const std::filesystem::path& file);
    bool firstNavigationStarted() const { return firstNavigation_; }

    PageBridge& document() { return bridge_; }

    // Every navigation after the first is reported here and then cancelled.
    std::function<void(const std::string& uri)> onLaterNavigation;
    // Raised once, when the page has loaded and its inputs can be reached.
    std::function<void()> onDocumentComplete;
    std::function<void(const DocumentEvent&)> onDocumentEvent;

private:
    static void handleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self);
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, int type,
                                 gpointer self);
    static gboolean sendBatch(gpointer self);
    void scheduleSend();

    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
    Gtk::Widget* widget_ = nullptr;
    PageBridge bridge_;
    bool silent_ = false;
    bool firstNavigation_ = false;
    bool documentCompleted_ = false;
    unsigned sendSource_ = 0;
    // Lets a batch's completion know whether this object still exists.
    std::shared_ptr<bool> alive_;
};

} // namespace sorvane
