/*
 * Checks that trimmed() strips characters of the given set from both ends and stops at the first
 * one outside it.
 */
#include "platform/text_trim.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(TextTrimTest, EachSetTrimsItsOwnBlanksAtBothEndsOnly) {
    // With kSpaces the leading tab is not in the set, so it stays and shields the space behind it.
    const struct {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
    } cases[] = {
        {" \t\v\fkey = a b\r\n", kWhiteSpace, "key = a b"},
        {"\v https://x.example/a b \r\n", kSpacesTabsAndLineEnds, "\v https://x.example/a b"},
        {"\t output:a\n", kSpacesAndTabs, "output:a\n"},
        {"\t Skin  Two ", kSpaces, "\t Skin  Two"},
        {" \t \r\n", kWhiteSpace, ""},
        {"", kWhiteSpace, ""},
        {"x", kSpaces, "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmed(c.text, c.blanks), c.trimmed) << c.text;
    }
}

} // namespace
} // namespace sorvane
