// The options dialog's "Source" list: what it offers, a pick applied at once, Cancel going
// back to the source the dialog opened with, OK keeping the pick in vu.ini.

#include "form2_fixture.h"

#include "platform/ini_file.h"
#include "skins/source_chooser.h"

namespace sorvane::testing {
namespace {

using Kind = SoundSource::Kind;

// A saved choice must stay visible while its device is unplugged or its program silent. It is then
// added as the last line, with a note that differs for devices and applications.
TEST(SourceListEntriesTest, TheCurrentSourceIsListedEvenWhileItIsNotThere) {
    SoundInventory inventory;
    inventory.outputs = {{"vu_test", "Speakers"}};
    inventory.applications = {"Player"};
    // The inventory gives three lines: the default, one output and one application. "vu_test" is
    // already among them and is not added again; "usb_mic" and "Radio" are not, which makes four.
    const struct {
        SoundSource current;
        std::string lastLine;
        std::size_t count;
    } cases[] = {
        {{}, "Player", 3},
        {{Kind::Output, "vu_test"}, "Player", 3},
        {{Kind::Input, "usb_mic"}, "usb_mic (not there)", 4},
        {{Kind::App, "Radio"}, "Radio (not playing)", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(soundSourceText(c.current));
        const auto entries = sourceListEntries(inventory, c.current);
        // Has to be fatal, because front() and back() must not be called on an empty list.
        ASSERT_EQ(entries.size(), c.count);
        EXPECT_EQ(entries.front().description, "Default output");
        EXPECT_EQ(entries.back().description, c.lastLine);
    }
}

class SourceListTest : public Form2Test {
protected:
    // The dialog shown, its list filled from the environment's sound server.
    Form2& shownForm() {
        Form2& form = loadForm();
        form.show();
        // A failure here does not end the test, since a function that returns a reference cannot
        // use the fatal form.
        EXPECT_TRUE(waitForEntries(form));
        return form;
    }

    // The entries arrive some time after the dialog is shown, so this looks up to 100 times and
    // calls spinFor in between. It waits for a second row, as "Default output" alone does not show
    // that the server has answered.
    static bool waitForEntries(Form2& form) {
        for (int i = 0; i < 100; ++i) {
            if (form.sourceList.get_model()->children().size() > 1) {
                return true;
            }
            spinFor(0.05);
        }
        return false;
    }

    // Reads the file and not the dialog, to tell a source that was kept from one merely in use.
    std::string storedSource() const { return ReadINI("Audio", "Source", settingsFile()); }
};

TEST_F(SourceListTest, APickAppliesAtOnceAndCancelGoesBack) {
    if (std::getenv("PULSE_SERVER") == nullptr) {
        GTEST_SKIP() << "needs the sound server of tests/env/run";
    }
    Form2& form = shownForm();
    EXPECT_EQ(form.sourceList.get_active_text(), "Default output");
    EXPECT_EQ(run([&] { form.sourceList.set_active(1); }), Log{"source output:vu_test"});
    // Cancel may log other things too, so the test only searches for the return to the default.
    const Log cancelled = run([&] { form.Command10.clicked(); });
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), "source default"), cancelled.end());
    // The pick was already in use but had not been stored.
    EXPECT_EQ(storedSource(), "");

    form.show();
    form.sourceList.set_active(1);
    form.Command3.clicked();
    EXPECT_EQ(storedSource(), "output:vu_test");
}

} // namespace
} // namespace sorvane::testing
