#include "platform/font_registration.h"

#include "support/temp_folder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Every program drawing with the font maps its file; a second meter starting must not pull the
// pages out from under the first (a truncated mapping ends its reader with a bus error).
TEST(FontRegistration, ReplacesTheUsersCopyWithoutTouchingWhatIsMappedOfTheOldOne) {
    testing::TempFolder temp("font-registration");
    ::setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
    const fs::path font = temp.path() / "gauge.ttf";
    const fs::path registered = temp.path() / "data" / "fonts" / "sorvane" / "gauge.ttf";
    const std::string first(8192, 'a');
    std::ofstream(font, std::ios::binary) << first;
    ASSERT_TRUE(registerFont(font));

    const int fd = ::open(registered.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, first.size(), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);

    std::ofstream(font, std::ios::binary | std::ios::trunc) << "b";
    ASSERT_TRUE(registerFont(font));
    EXPECT_EQ(fs::file_size(registered), 1u);
    EXPECT_EQ(std::memcmp(mapped, first.data(), first.size()), 0);
    ::munmap(mapped, first.size());
}

} // namespace
} // namespace sorvane
