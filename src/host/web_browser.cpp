/*
 * Wraps a WebKitGTK view that shows one local page and exchanges data with it. Outward, the bridge
 * asks for a send, an idle callback takes its batch of script, the view runs it, and the map it
 * returns goes back to the bridge. Inward, handleMessage feeds the page's writes and ready report
 * to the bridge and passes other kinds to the document event handler. decidePolicy lets only the
 * first navigation through.
 */
#include "host/web_browser.h"

#include "host/resource_writer.h"

#include <gtkmm/widget.h>
#include <webkit2/webkit2.h>

#include <cstdio>

// The 4.1 API still hands script messages over as WebKitJavascriptResult.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace sorvane {

namespace {

// Undefined and null become an empty string; anything else goes through JavaScript's own string
// conversion, so the number 5 gives "5".
std::string stringOf(JSCValue* value) {
    if (value == nullptr || jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
        return {};
    }
    gchar* text = jsc_value_to_string(value);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// The getter hands over a new reference, released here once the text is copied out. An absent
// property reads as undefined and so gives an empty string.
std::string property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text = stringOf(value);
    g_object_unref(value);
    return text;
}

// Only a real number counts: a missing property or a string such as "12" gives 0.0.
double numberProperty(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    const double number = jsc_value_is_number(value) ? jsc_value_to_double(value) : 0.0;
    g_object_unref(value);
    return number;
}

std::map<std::string, std::string> stringMap(JSCValue* object) {
    std::map<std::string, std::string> map;
    if (object == nullptr || !jsc_value_is_object(object)) {
        return map;
    }
    gchar** names = jsc_value_object_enumerate_properties(object);
    for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
        map[*name] = property(object, *name);
    }
    g_strfreev(names);
    return map;
}

std::set<std::string> stringSet(JSCValue* array) {
    std::set<std::string> set;
    if (array == nullptr || !jsc_value_is_array(array)) {
        return set;
    }
    const auto length = static_cast<unsigned>(numberProperty(array, "length"));
    for (unsigned i = 0; i < length; ++i) {
        JSCValue* item = jsc_value_object_get_property_at_index(array, i);
        set.insert(stringOf(item));
        g_object_unref(item);
    }
    return set;
}

gboolean refuse(gpointer, gpointer) { return TRUE; }

} // namespace

WebBrowser::WebBrowser()
    : bridge_([this] { scheduleSend(); }), alive_(std::make_shared<bool>(true)) {
    content_ = webkit_user_content_manager_new();
    // Connected before the name is registered, so that no message arrives without a listener.
    g_signal_connect(content_, "script-message-received::sorvane", G_CALLBACK(handleMessage),
                     this);
    webkit_user_content_manager_register_script_message_handler(content_, "sorvane");
    if (auto source = loadResource("BRIDGE.JS")) {
        // Document start puts the bridge in place before the page's own scripts run; frames inside
        // the page do not get it.
        WebKitUserScript* script = webkit_user_script_new(
            source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content_, script);
        webkit_user_script_unref(script);
    } else {
        std::fprintf(stderr, "sorvane: warning: the page bridge is missing; the page is "
                             "shown but cannot be driven\n");
    }

    // The key-colored page background is shown as clear, so the desktop shows through it.
    WebKitUserStyleSheet* clearBackground = webkit_user_style_sheet_new(
        "html, body { background-color: transparent !important; }",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_, clearBackground);
    webkit_user_style_sheet_unref(clearBackground);

    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content_));
    const GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &transparent);
    // A new widget's reference is floating. Sinking it makes this object an owner, so view_ stays
    // valid until the destructor's unref even if a container drops the widget.
    g_object_ref_sink(view_);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Measured: the software path is several times cheaper than GL without a GPU.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Skin images and the gauge font sit next to the page file.
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), this);
    // Silent: the view's own dialogs and menus never show.
    g_signal_connect(view_, "script-dialog", G_CALLBACK(refuse), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(refuse), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(+[](WebKitWebView*,
                                                                  WebKitPermissionRequest* request,
                                                                  gpointer) -> gboolean {
                         webkit_permission_request_deny(request);
                         return TRUE;
                     }),
                     this);

    // TRUE keeps WebKit's own error page from being shown in the view.
    g_signal_connect(view_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                    gpointer) -> gboolean {
                         std::fprintf(stderr, "sorvane: warning: the page %s did not load: %s\n",
                                      uri, error != nullptr ? error->message : "unknown error");
                         return TRUE;
                     }),
                     this);
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
                         static_cast<WebBrowser*>(self)->bridge_.pageGone();
                         std::fprintf(stderr, "sorvane: warning: the page's web process ended; "
                                              "the gauges stop until the next start\n");
                     }),
                     this);
    // Lets a finished script run find its browser from the view, since its user data carries the
    // alive_ token instead.
    g_object_set_data(G_OBJECT(view_), "sorvane-browser", this);
    widget_ = Glib::wrap(GTK_WIDGET(view_));
}

// The flag is cleared and the pending idle removed because sendBatch and its completion would
// otherwise use a dead object. Handlers are disconnected because the view can outlive the unref
// while a container or a running script holds it.
WebBrowser::~WebBrowser() {
    *alive_ = false;
    if (sendSource_ != 0) {
        g_source_remove(sendSource_);
    }
    g_signal_handlers_disconnect_by_data(content_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
    g_object_unref(content_);
}

// The path is made absolute because g_filename_to_uri returns null for a relative one. Each load
// passes through decidePolicy, so a second call is reported and cancelled there.
void WebBrowser::navigate(const std::filesystem::path& file) {
    gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        std::fprintf(stderr, "sorvane: warning: cannot navigate to %s\n", file.c_str());
        return;
    }
    webkit_web_view_load_uri(view_, uri);
    g_free(uri);
}

gboolean WebBrowser::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, int type,
                                  gpointer self) {
    auto* browser = static_cast<WebBrowser*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // The page file has no HTML extension; it is shown whatever type was sniffed.
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // What is left here are new-window requests, refused without a call to onLaterNavigation.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The flag stays set for the object's life, so even a first load that fails uses up the one
    // permitted navigation.
    if (!browser->firstNavigation_) {
        browser->firstNavigation_ = true;
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const std::string uri = webkit_uri_request_get_uri(request);
    webkit_policy_decision_ignore(decision);
    if (browser->onLaterNavigation) {
        browser->onLaterNavigation(uri);
    }
    return TRUE;
}

void WebBrowser::handleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer self) {
    auto* browser = static_cast<WebBrowser*>(self);
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (message == nullptr || !jsc_value_is_object(message)) {
        return;
    }
    const std::string kind = property(message, "kind");
    if (kind == "write") {
        browser->bridge_.pageWrote(property(message, "id"), property(message, "value"));
    } else if (kind == "ready") {
        JSCValue* inputs = jsc_value_object_get_property(message, "inputs");
        JSCValue* elements = jsc_value_object_get_property(message, "elements");
        // The bridge gets the inputs and elements before onDocumentComplete runs, so that handler
        // can already reach them. A repeated ready message still goes to the bridge but does not
        // raise the event again.
        browser->bridge_.pageReady(stringMap(inputs), stringSet(elements));
        g_object_unref(inputs);
        g_object_unref(elements);
        if (!browser->documentCompleted_) {
            browser->documentCompleted_ = true;
            if (browser->onDocumentComplete) {
                browser->onDocumentComplete();
            }
        }
    } else if (browser->onDocumentEvent) {
        // Kinds are not filtered here. A missing coordinate arrives as 0 and a missing ctrl as
        // false, since undefined converts to false.
        DocumentEvent event;
        event.kind = kind;
        event.sourceId = property(message, "id");
        event.clientX = numberProperty(message, "x");
        event.clientY = numberProperty(message, "y");
        JSCValue* ctrl = jsc_value_object_get_property(message, "ctrl");
        event.ctrlKey = jsc_value_to_boolean(ctrl);
        g_object_unref(ctrl);
        browser->onDocumentEvent(event);
    }
}

void WebBrowser::scheduleSend() {
    // A nonzero id means a send is already queued: three requests before the main loop runs it add
    // one idle source, served by one takeBatch call. The priority puts it ahead of GTK's resizing
    // and redrawing.
    if (sendSource_ == 0) {
        sendSource_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, &WebBrowser::sendBatch, this, nullptr);
    }
}

gboolean WebBrowser::sendBatch(gpointer self) {
    auto* browser = static_cast<WebBrowser*>(self);
    // Cleared first because this source ends with the return: a request made from here on must
    // queue a new one, and the destructor must not remove an id that is gone.
    browser->sendSource_ = 0;
    const std::string script = browser->bridge_.takeBatch();
    if (script.empty()) {
        return G_SOURCE_REMOVE;
    }
    // Invalid byte sequences become U+FFFD, as the script must be UTF-8. The length -1 below then
    // means up to the terminating zero.
    gchar* valid = g_utf8_make_valid(script.c_str(), static_cast<gssize>(script.size()));
    // A heap copy of the shared pointer keeps the flag readable after the browser is destroyed;
    // the completion deletes it.
    auto* alive = new std::shared_ptr<bool>(browser->alive_);
    webkit_web_view_evaluate_javascript(
        browser->view_, valid, -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            auto* token = static_cast<std::shared_ptr<bool>*>(data);
            const bool exists = **token;
            delete token;
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (!exists) {
                g_clear_error(&error);
                g_clear_object(&value);
                return;
            }
            // Read only after the exists check, as the view keeps the stored pointer after the
            // browser's end.
            auto* owner = static_cast<WebBrowser*>(
                g_object_get_data(G_OBJECT(view), "sorvane-browser"));
            // A failed run leaves this empty, and batchFinished is still called so the bridge
            // learns that the batch is over.
            std::map<std::string, std::string> written;
            if (value != nullptr) {
                written = stringMap(value);
                g_object_unref(value);
            }
            g_clear_error(&error);
            if (owner != nullptr) {
                owner->bridge_.batchFinished(written);
            }
        },
        alive);
    g_free(valid);
    return G_SOURCE_REMOVE;
}

} // namespace sorvane
