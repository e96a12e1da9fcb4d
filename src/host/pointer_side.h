#pragma once

#include "host/meter_placement.h"
#include "host/pointer_host.h"
#include "host/volume_mirror.h"
#include "page/meter_page.h"
#include "skins/meter_window.h"
#include "skins/options_model.h"

#include <gtkmm/window.h>

#include <functional>

namespace sorvane {

// The meter window as the pointer handling's host: the window's geometry and frame are its
// placement's, the sizes and play controls the options', the rest the page's, the volume
// mirror's, the options dialog's and the desktop's.
class PointerSide : public PointerHost {
public:
    // The options dialog: the one made so far (null before), and the one to show, made at
    // the first call.
    struct Dialog {
        std::function<Gtk::Window*()> made;
        std::function<Gtk::Window&()> open;
    };

    PointerSide(MeterPlacement& placement, MeterWindow& window, MeterPage& page,
                OptionsModel& options, VolumeMirror& volume, Dialog dialog);

    float Left() const override { return placement_.bounds().left; }
    float Top() const override { return placement_.bounds().top; }
    float Width() const override { return placement_.bounds().width; }
    float Height() const override { return placement_.bounds().height; }
    void setLeft(float twips) override { placement_.setLeft(twips); }
    void setTop(float twips) override { placement_.setTop(twips); }

    bool sizingFrame() const override { return placement_.sizingFrame(); }
    void showFrame() override { placement_.showFrame(); }
    void focusOutHandling() override { placement_.removeFrame(); }
    // The taskbar allowance for snapping, in twips: the panel's height at the bottom.
    int GetTaskBarSize() override;

    float screenWidthTwips() const override { return placement_.screenWidthTwips(); }
    float screenHeightTwips() const override { return placement_.screenHeightTwips(); }
    float twipsPerPixelX() const override { return window_.twipsPerPixelX(); }
    float twipsPerPixelY() const override { return window_.twipsPerPixelY(); }

    PageAccess& page() override { return page_; }
    bool setPageStyle(std::string_view id, std::string_view property,
                      std::string_view value) override {
        return page_.setStyle(id, property, value);
    }

    bool optionsVisible() const override;
    void showOptions() override;
    void hideOptions() override;
    bool playControls() const override { return options_.options().playControls; }
    int meterSize() const override { return options_.options().size; }
    int meterSizeMin() const override { return options_.sizeMin(); }
    int meterSizeMax() const override { return options_.sizeMax(); }
    void setMeterSize(int twips) override { options_.set(Setting::Size, twips); }

    void ontopchange() override { window_.ontopchange(); }
    void savePosition() override { placement_.writePosition(window_.settingsFile()); }
    void writeScaleDouble(bool doubleSize) override;
    bool doubleSize() const override { return doubleSize_; }
    void setDoubleSize(bool doubleSize) override { doubleSize_ = doubleSize; }

    void setVolumeLevel(int level) override { volume_.setLevel(level); }
    bool sendMediaKey(MediaKey key) override;
    bool resetIntegratedLoudness() override { return resetLoudness && resetLoudness(); }
    // The meter's side of it, set by the window that owns the meters.
    std::function<bool()> resetLoudness;
    void setCursorPos(int x, int y) override;

private:
    MeterPlacement& placement_;
    MeterWindow& window_;
    MeterPage& page_;
    OptionsModel& options_;
    VolumeMirror& volume_;
    Dialog dialog_;
    bool doubleSize_ = false;
    int taskBarAllowance_ = 0;
};

} // namespace sorvane
