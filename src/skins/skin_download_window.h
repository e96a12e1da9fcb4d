#pragma once

#include "skins/meter_window.h"
#include "skins/skin_choice.h"
#include "skins/skin_download.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

namespace sorvane {

// The meter's skin downloads as the user sees them: a small window near the meter that shows
// how far a download is (closing it stops the download), and one message when a skin does not
// arrive. The end state goes to the skin lists.
class SkinDownloadWindow : public Gtk::Window, private SkinDownloadHost {
public:
    SkinDownloadWindow(Gtk::Window& meterWindow, MeterWindow& meter, SkinChoice& skins);
    ~SkinDownloadWindow() override;

    void navigationRequested(const std::string& url) { download_.navigationRequested(url); }

protected:
    bool on_delete_event(GdkEventAny* event) override;

private:
    std::filesystem::path settingsFile() const override { return meter_.settingsFile(); }
    std::filesystem::path skinsFolder() const override { return meter_.skinsFolder(); }
    void loadskins(bool newSkin) override;
    void showProgress(const std::string& fileName, std::uint64_t received,
                      std::optional<std::uint64_t> total) override;
    void hideProgress() override;
    void reportFailure(const std::string& fileName, const std::string& problem) override;

    void placeNearMeter();

    Gtk::Window& meterWindow_;
    MeterWindow& meter_;
    SkinChoice& skins_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Label label_;
    Gtk::ProgressBar bar_;
    sigc::connection pulse_;
    std::unique_ptr<Gtk::MessageDialog> failure_;
    SkinDownload download_;
};

} // namespace sorvane
