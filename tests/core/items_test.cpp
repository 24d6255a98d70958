/*
 * Checks how SplitItems cuts a config file's bytes into items, with one parameterised case per
 * rule, and that BuildKitText puts a header line before those items and counts them.
 */
#include <gtest/gtest.h>

#include "core/kitconfig.h"

using vardolin::SplitItems;

namespace {

struct ItemCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
};

// Prints only the case name, so a failure shows a readable label and not raw bytes with CR, LF or
// NUL in them.
inline void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class ItemRule : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemRule, SplitsAsTheEditorReads) { EXPECT_EQ(SplitItems(GetParam().bytes), GetParam().items); }

// The lambda turns each case's name into its test name, so the names must stay valid identifiers
// and unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRule,
    ::testing::Values(ItemCase{"OneItemPerLine", "collar = 3\r\nname.y = 4\r\n", {"collar = 3", "name.y = 4"}},
                      ItemCase{"NoLineEndAtEnd", "collar = 3", {"collar = 3"}},
                      ItemCase{"EmptyLineIsEmptyItem", "a\r\n\r\nb\r\n", {"a", "", "b"}},
                      ItemCase{"CommaEndsItem", "a,b\r\nc", {"a", "b", "c"}},
                      ItemCase{"CommaBeforeLineEnd", "a,\r\nb", {"a", "", "b"}},
                      ItemCase{"LeadingBlanksSkipped", "   a\r\n\tb", {"a", "b"}},
                      ItemCase{"TrailingBlanksKept", "a  \r\n", {"a  "}},
                      ItemCase{"QuotedItemKeepsCommas", "\"a, b\"\r\nc", {"a, b", "c"}},
                      ItemCase{"QuotedItemDropsTail", "\"a\"xyz,b", {"a", "b"}},
                      ItemCase{"UnclosedQuoteRunsToEnd", "\"a\r\nb", {"a\r\nb"}},
                      ItemCase{"BareLfAndCrEndLines", "a\nb\rc", {"a", "b", "c"}}, ItemCase{"EmptyFile", "", {}},
                      ItemCase{"NulBytesKept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}}),
    [](const auto& param) { return std::string(param.param.name); });

// The blank line counts as an item, so the count is 3 ("collar = 3", "", "name.y = 4"). Items are
// joined by CR LF after the header, and nothing follows the last one.
TEST(KitText, HeaderThenOneLinePerItemWithoutFinalLineEnd) {
    std::size_t items = 0;
    auto text = vardolin::BuildKitText("collar = 3\r\n\r\nname.y = 4\r\n", &items);
    EXPECT_EQ(text, "# Config > Vardolin v0.8 by Ostrevik #\r\ncollar = 3\r\n\r\nname.y = 4");
    EXPECT_EQ(items, 3u);
}

}  // namespace
