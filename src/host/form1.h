#pragma once

#include "host/web_browser.h"
#include "host/window_placement.h"
#include "platform/window_timer.h"

#include <gtkmm/layout.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>

namespace sorvane {

class clsIAudioMeterInformation;

// The meter window: start-up, page-loaded handling and shutdown, and the window geometry the
// rest of the program works on. Geometry is held in twips, as the window code computes it;
// pixels appear only where GTK is called.
class Form1 : public Gtk::Window {
public:
    explicit Form1(std::filesystem::path programFolder);
    ~Form1() override;

    // Everything the window does before it first shows.
    void load();

    const std::filesystem::path& programFolder() const { return programFolder_; }
    std::filesystem::path settingsFile() const { return programFolder_ / "vu.ini"; }
    std::filesystem::path skinsFolder() const { return programFolder_ / "skins"; }
    std::filesystem::path pageFile() const { return programFolder_ / "vu.xts"; }

    WebBrowser WebBrowser1;
    WindowTimer Timer1;
    WindowTimer Timer3;
    WindowTimer Timer4;

    float Left() const { return bounds_.left; }
    float Top() const { return bounds_.top; }
    float Width() const { return bounds_.width; }
    float Height() const { return bounds_.height; }
    void setBounds(const TwipRect& bounds);

    // Removes the sizing frame when it is shown (the page losing focus, and the load).
    void focusOutHandling();
    void resizeHandling();
    void ontopchange();

protected:
    bool on_delete_event(GdkEventAny* event) override;
    bool on_configure_event(GdkEventConfigure* event) override;

private:
    void pageComplete();
    void closeRequest();
    [[noreturn]] void unload();
    void documentEvent(const DocumentEvent& event);
    void installEmbeddedResources();
    void restoreGeometry();
    void showFirstStartTip();
    void openHelpWhenSilent();
    void writePosition();
    void applyBoundsToWindow();
    void windowStateWatch();
    bool isMinimized() const;

    std::filesystem::path programFolder_;
    Gtk::Layout layout_;
    TwipRect bounds_;
    float tppx_ = 15;
    float tppy_ = 15;

    bool doubleSize_ = false;
    bool sizingFrame_ = false;
    bool frameRemoved_ = false;
    bool wasMinimized_ = false;
    bool maximizeHandled_ = false;
    int captionMargin_ = 0;
    std::unique_ptr<clsIAudioMeterInformation> endpointMeter_;
};

} // namespace sorvane
