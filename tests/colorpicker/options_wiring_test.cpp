// The options dialog's color boxes open the picker on their color, preview into the box and
// the page while it is open, and keep or restore the color when it closes.

#include "picker_fixture.h"

#include "skins/color_formats.h"
#include "skins/form2.h"
#include "skins/option_effects.h"
#include "support/recording_page.h"

namespace sorvane::testing {
namespace {

class QuietMeter : public MeterWindow {
public:
    PageAccess& page() override { return page_; }
    std::filesystem::path programFolder() const override { return "/nonexistent"; }
    void resizeHandling() override {}
    void ontopchange() override {}
    void applyOpacity(int) override {}
    void ClickThru(bool) override {}
    void setWidthKeepingBottom(float) override {}
    void forcevudraw() override {}
    void setPageBackground(const std::string&) override {}
    float screenWidthTwips() const override { return 1920 * 15; }
    float twipsPerPixelX() const override { return 15; }
    float twipsPerPixelY() const override { return 15; }
    int captionMargin() const override { return 495; }
    void showBurnInGuard(bool) override {}
    SoundSource soundSource() const override { return {}; }
    void setSoundSource(const SoundSource&) override {}

    RecordingPage page_;
};

class OptionsWiringTest : public PickerTest {
protected:
    // Clicks color box index and answers the picker with answer once it is up.
    void pick(int index, const std::function<void(frmWheelColorDialog&)>& answer) {
        form.showColorDialog = [this, answer](ColorDialog& picker) {
            picker.settingsFile = settings;
            picker.whileShown = [this, answer](frmWheelColorDialog& dialog) {
                opened = dialog.SelectedColor();
                answer(dialog);
            };
            return picker.Show();
        };
        form.Picture1[index].signal_clicked().emit();
    }

    QuietMeter meter;
    OptionsModel model;
    OptionEffects effects{model, meter};
    SkinChoice skins{meter, model};
    Form2 form{meter, model, skins};
    OleColor opened = -1;
};

TEST_F(OptionsWiringTest, PreviewThenKeepOrRestore) {
    form.Picture1[1].setColor(rgb(0, 128, 255));
    pick(1, [this](frmWheelColorDialog& dialog) {
        dialog.ColorWheel1.model().setColor(rgb(255, 0, 0));
        EXPECT_EQ(form.Picture1[1].color(), rgb(255, 0, 0)) << "previewed into the box";
        EXPECT_EQ(meter.page_.writes("flashcolor").back(), "255, 0,0") << "and the page";
        dialog.cmdCancel.clicked();
    });
    EXPECT_EQ(opened, rgb(0, 128, 255)) << "the picker opens on the box's color";
    EXPECT_EQ(form.Picture1[1].color(), rgb(0, 128, 255));
    EXPECT_EQ(meter.page_.writes("flashcolor").back(), "0, 128,255");

    pick(2, [](frmWheelColorDialog& dialog) {
        dialog.ColorWheel1.model().setColor(rgb(1, 2, 3));
        dialog.cmdOK.clicked();
    });
    EXPECT_EQ(form.Picture1[2].color(), rgb(1, 2, 3));
    EXPECT_EQ(meter.page_.writes("peakwavecolor").back(), "1, 2,3");

    // The mask color keys the window too; a color reference reaches the box as its RGB value.
    pick(0, [](frmWheelColorDialog& dialog) {
        dialog.txtHex.set_text("80000005");
        dialog.txtHex.activate();
        dialog.cmdOK.clicked();
    });
    const OleColor window = translateColor(systemColor(SystemColor::Window));
    EXPECT_EQ(form.Picture1[0].color(), window);
    EXPECT_EQ(meter.page_.writes("maskcolor").back(), hexColor(window));
}

} // namespace
} // namespace sorvane::testing
