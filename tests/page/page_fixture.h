#pragma once

// A real view with the meter page and the host's bridge, for tests of the page and the bridge.

#include "host/resource_writer.h"
#include "host/web_browser.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace sorvane::testing {

// Runs the main loop until done() or the limit; returns done().
inline bool spinUntil(const std::function<bool()>& done, double seconds = 20) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return done();
}

class PageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_page";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        static Gtk::Main kit(argc, argv);
    }

    // The program folder of the page: a fresh temporary folder with the page file in it.
    virtual void preparePageFolder() {}

    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("sorvane-page-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter_++));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        preparePageFolder();
        ASSERT_TRUE(writeResource(folder_ / "vu.xts", "VU.HTM"));
        window_ = std::make_unique<Gtk::Window>();
        browser_ = std::make_unique<WebBrowser>();
        browser_->onDocumentComplete = [this] { ++completions_; };
        browser_->onDocumentEvent = [this](const DocumentEvent& event) { events_.push_back(event); };
        browser_->onLaterNavigation = [this](const std::string& uri) { laterNavigations_.push_back(uri); };
        window_->set_default_size(1000, 600);
        window_->add(browser_->widget());
        window_->show_all();
        browser_->navigate(folder_ / "vu.xts");
        ASSERT_TRUE(spinUntil([this] { return completions_ > 0; })) << "page never loaded";
    }

    void TearDown() override {
        browser_.reset();
        window_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    PageBridge& page() { return browser_->document(); }

    // Waits until every queued operation has reached the page.
    void flush() {
        ASSERT_TRUE(spinUntil([this] {
            return !page().busy() && !page().hasQueued();
        }));
    }

    // Evaluates an expression in the page (after everything queued) and returns it as text.
    std::string eval(const std::string& expression) {
        flush();
        struct Result {
            bool done = false;
            std::string text;
        } result;
        webkit_web_view_evaluate_javascript(
            browser_->view(), ("String(" + expression + ")").c_str(), -1, nullptr, nullptr,
            nullptr,
            +[](GObject* view, GAsyncResult* async, gpointer data) {
                auto* out = static_cast<Result*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(view), async, &error);
                if (value != nullptr) {
                    gchar* text = jsc_value_to_string(value);
                    out->text = text;
                    g_free(text);
                    g_object_unref(value);
                } else {
                    out->text = std::string("<error: ") + (error ? error->message : "?") + ">";
                    g_clear_error(&error);
                }
                out->done = true;
            },
            &result);
        EXPECT_TRUE(spinUntil([&result] { return result.done; })) << expression;
        return result.text;
    }

    std::filesystem::path folder_;
    std::unique_ptr<Gtk::Window> window_;
    std::unique_ptr<WebBrowser> browser_;
    int completions_ = 0;
    std::vector<DocumentEvent> events_;
    std::vector<std::string> laterNavigations_;
    static inline int counter_ = 0;
};

} // namespace sorvane::testing
