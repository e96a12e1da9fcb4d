#pragma once

// The color picker's dialog in this process, on the test environment's display, with its
// settings in a folder of its own and its warnings recorded instead of shown.

#include "colorpicker/color_dialog.h"
#include "colorpicker/wheel_color_dialog.h"
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::testing {

constexpr OleColor rgb(int red, int green, int blue) {
    return red | green << 8 | blue << 16;
}

class PickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_colorpicker";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        static Gtk::Main kit(argc, argv);
    }

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sorvane-picker-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        settings = folder_ / "sorvane" / "ColorDialog.ini";
        // So a test can fill the store before the dialog first writes to it.
        std::filesystem::create_directories(settings.parent_path());
    }

    void TearDown() override {
        // Gone from the screen too, before the next test looks at it.
        dialog_.reset();
        while (Gtk::Main::events_pending()) {
            Gtk::Main::iteration(false);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A loaded dialog at 96 dpi on the opening color (none when -1), as ColorDialog makes it.
    frmWheelColorDialog& open(OleColor color, const PickerOptions& options = {}) {
        dialog_ = std::make_unique<frmWheelColorDialog>(15);
        dialog_->setOptions(options);
        dialog_->setSettingsFile(settings);
        dialog_->preview = [this](OleColor shown) { previews.push_back(shown); };
        dialog_->showWarning = [this](const std::string& text, const std::string& title) {
            warnings.push_back(title + ": " + text);
        };
        if (color != -1) {
            dialog_->setCurrentColor(color);
        }
        dialog_->SetCaptions({});
        previews.clear();
        return *dialog_;
    }

    ColorWheelModel& wheel() { return dialog_->ColorWheel1.model(); }

    std::string stored(const std::string& section, const std::string& key) const {
        return ReadINI(section, key, settings);
    }

    // A ColorDialog that keeps its settings here.
    ColorDialog picker() {
        ColorDialog dialog;
        dialog.settingsFile = settings;
        dialog.preview = [this](OleColor shown) { previews.push_back(shown); };
        return dialog;
    }

    std::filesystem::path settings;
    std::vector<OleColor> previews;
    std::vector<std::string> warnings;

private:
    std::filesystem::path folder_;
    std::unique_ptr<frmWheelColorDialog> dialog_;
};

} // namespace sorvane::testing
