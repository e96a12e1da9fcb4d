#pragma once

#include "skins/meter_window.h"
#include "skins/options_model.h"

#include <sigc++/signal.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// A skin folder's name as the lists show it. Names on disk are bytes; those that are not UTF-8
// were mostly made by systems writing Windows' Western code page (an archive's own name on a
// Latin-1 desktop, a copy from an old drive), so each byte that is not part of a UTF-8
// character is read in that code page. The folder keeps its name; only the text shown is
// converted.
std::string shownSkinName(std::string_view folderName);

// Which skin the meter wears: the top-level skins, the sub-skins of the chosen one and the
// current skin's folder, and the current skin's settings files. The options dialog shows the
// lists and the choice; the choice works without it.
class SkinChoice {
public:
    SkinChoice(MeterWindow& meter, OptionsModel& options);

    const std::vector<std::string>& tops() const { return tops_; }
    // The sub-skins of the chosen top-level skin.
    const std::vector<std::string>& subs() const { return subs_; }
    // The chosen top-level skin, -1 for none.
    int top() const { return top_; }
    // 0 for the top-level skin itself ("Default"), i + 1 for sub-skin i, -1 for none.
    int sub() const { return sub_; }
    const std::filesystem::path& currentSkinFolder() const { return currentSkinFolder_; }

    // Cleared by a skin download, so the next listing restores the saved sub-skin again.
    bool savedSubSkinPending() const { return savedSubSkinPending_; }
    void setSavedSubSkinPending(bool pending) { savedSubSkinPending_ = pending; }

    // Lists the top-level skins and chooses the saved one (or the first one) once the page is
    // there.
    void loadskins();
    // Chooses a top-level skin: lists its sub-skins and wears the saved one the first time,
    // its default after. The same choice again changes nothing.
    void chooseTop(int index);
    // Wears the top-level skin (0) or one of its sub-skins. The same choice again changes
    // nothing.
    void chooseSub(int entry);
    // Wears the skin at skinPath (below the skins folder, backslash-separated).
    void setskin(const std::string& skinPath);

    // Applies the current skin's user.ini (user) or skin.ini to the options.
    void loadskinoptions(bool user);
    // Writes the skin's options to file, or to the current skin's user.ini / skin.ini, in one
    // atomic replacement.
    void saveskinoptions(bool user, const std::filesystem::path& file = {});

    // The lists or the choice changed.
    sigc::signal<void()>& signal_changed() { return changed_; }

private:
    void listSubs();
    void wearChosen();
    void setPNGdimensions();

    MeterWindow& meter_;
    OptionsModel& options_;
    std::vector<std::string> tops_;
    std::vector<std::string> subs_;
    int top_ = -1;
    int sub_ = -1;
    std::filesystem::path currentSkinFolder_;
    bool savedSubSkinPending_ = false;
    sigc::signal<void()> changed_;
};

} // namespace sorvane
