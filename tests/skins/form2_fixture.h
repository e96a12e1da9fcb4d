#pragma once

// An options dialog, its options and skin choice on a fake meter window and page that log every
// call in one log, in order, over a program folder holding a copy of the built-in skins.

#include "skins/form2.h"
#include "skins/option_effects.h"

#include "support/recording_page.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvane::testing {

using Log = std::vector<std::string>;

class FakeMeterWindow : public MeterWindow {
public:
    FakeMeterWindow(std::filesystem::path folder, Log& log, float tpp)
        : page_(log), folder_(std::move(folder)), log_(log), tpp_(tpp) {}

    PageAccess& page() override { return page_; }
    std::filesystem::path programFolder() const override { return folder_; }
    void resizeHandling() override { log_.push_back("resize"); }
    void ontopchange() override { log_.push_back("ontop"); }
    void applyOpacity(int alpha) override { log_.push_back("opacity " + std::to_string(alpha)); }
    void ClickThru(bool enabled) override {
        log_.push_back(enabled ? "clickthru" : "no clickthru");
    }
    void setWidthKeepingBottom(float widthTwips) override {
        log_.push_back("width " + std::to_string(static_cast<int>(widthTwips)));
    }
    void forcevudraw() override { log_.push_back("forcevudraw"); }
    void setPageBackground(const std::string& hex) override { log_.push_back("background " + hex); }
    float screenWidthTwips() const override { return 1920 * tpp_; }
    float twipsPerPixelX() const override { return tpp_; }
    float twipsPerPixelY() const override { return tpp_; }
    int captionMargin() const override { return 495; }
    void showBurnInGuard(bool shown) override { log_.push_back(shown ? "guard 1" : "guard 0"); }
    SoundSource soundSource() const override { return source_; }
    void setSoundSource(const SoundSource& source) override {
        source_ = source;
        log_.push_back("source " + soundSourceText(source));
    }

    bool startsWithDesktop() const override { return startsWithDesktop_; }
    void setStartsWithDesktop(bool starts) override {
        startsWithDesktop_ = starts;
        log_.push_back(starts ? "autostart 1" : "autostart 0");
    }

    MeterSettings meterSettings() const override { return meter_; }
    void setMeterSettings(const MeterSettings& settings) override {
        meter_ = settings;
        log_.push_back("meter " + std::string(meterTypeName(settings.type)) + " " +
                       std::to_string(settings.referenceDbfs) + " " +
                       std::to_string(settings.alignmentDbfs));
    }

    RecordingPage page_;
    SoundSource source_;
    bool startsWithDesktop_ = false;
    MeterSettings meter_;

private:
    std::filesystem::path folder_;
    Log& log_;
    float tpp_;
};

inline void spinFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        while (Gtk::Main::events_pending()) {
            Gtk::Main::iteration(false);
        }
        g_usleep(2000);
    }
}

class Form2Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_skins";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        static Gtk::Main kit(argc, argv);
    }

    void SetUp() override {
        std::filesystem::copy(builtinSkins(), skins(), std::filesystem::copy_options::recursive);
    }

    std::filesystem::path skins() const { return program_.path() / "skins"; }
    std::filesystem::path settingsFile() const { return program_.path() / "vu.ini"; }

    // A dialog after its load, with the given Startup Skin in the settings file (none when
    // empty); the log then starts empty.
    Form2& loadForm(const std::string& savedSkin = "", float tpp = 15) {
        if (!savedSkin.empty()) {
            writeText(settingsFile(), "[Startup]\nSkin=" + savedSkin + "\n");
        }
        form_.reset();
        skins_.reset();
        effects_.reset();
        meter_ = std::make_unique<FakeMeterWindow>(program_.path(), log_, tpp);
        model_ = std::make_unique<OptionsModel>();
        effects_ = std::make_unique<OptionEffects>(*model_, *meter_);
        skins_ = std::make_unique<SkinChoice>(*meter_, *model_);
        // As the program does: the skin is worn before the dialog is first made.
        skins_->loadskins();
        form_ = std::make_unique<Form2>(*meter_, *model_, *skins_);
        // The color picker is modal; these tests answer it as if it were cancelled.
        form_->showColorDialog = [](ColorDialog&) { return false; };
        log_.clear();
        return *form_;
    }

    // The log of what action did.
    Log run(const std::function<void()>& action) {
        log_.clear();
        action();
        return log_;
    }

    TempFolder program_;
    Log log_;
    std::unique_ptr<FakeMeterWindow> meter_;
    std::unique_ptr<OptionsModel> model_;
    std::unique_ptr<OptionEffects> effects_;
    std::unique_ptr<SkinChoice> skins_;
    std::unique_ptr<Form2> form_;
};

} // namespace sorvane::testing
