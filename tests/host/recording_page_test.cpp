// The host tests' stand-in page against the real one: both must answer every id alike, or a
// host test could pass on the stand-in where the real page would fail the host.

#include "page/meter_page.h"
#include "support/recording_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {
namespace {

std::vector<std::string> idsToTry() {
    std::vector<std::string> ids;
    for (const InputSpec& spec : kPageInputs) {
        ids.emplace_back(spec.id);
    }
    // The other elements, and ids the page does not have (ids are case-sensitive).
    for (const char* id : {"FPSCanvas", "FPSCanvas2", "playpause", "prev", "next", "vu",
                           "FPSCANVAS", "nothing", ""}) {
        ids.emplace_back(id);
    }
    return ids;
}

TEST(RecordingPageTest, AnswersEveryIdAsTheRealPageDoes) {
    PageClock clock;
    MeterPage real(std::filesystem::path(SORVANE_SOURCE_DIR) / "resources", clock);
    testing::RecordingPage fake;
    const std::vector<std::string> ids = idsToTry();

    fake.loaded = false;
    for (const std::string& id : ids) {
        SCOPED_TRACE("before the load: " + id);
        EXPECT_EQ(fake.value(id), real.value(id));
        EXPECT_EQ(fake.setValue(id, "0.5"), real.setValue(id, "0.5"));
        EXPECT_EQ(fake.click(id), real.click(id));
    }

    real.load();
    fake.loaded = true;
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(fake.value(id), real.value(id)) << "initial value";
        EXPECT_EQ(fake.setValue(id, "0.5"), real.setValue(id, "0.5"));
        EXPECT_EQ(fake.value(id), real.value(id)) << "after a write";
        EXPECT_EQ(fake.click(id), real.click(id));
    }
}

} // namespace
} // namespace sorvane
