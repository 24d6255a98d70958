#include <gtest/gtest.h>

#include "core/kitconfig.h"

using vardolin::ApplyKitText;
using vardolin::BuildKitText;
using vardolin::KitConfig;

namespace {

struct ReadCase {
    const char* name;
    std::string file;   // config.txt bytes
    std::string key;
    std::string before;  // the field's value before loading
    std::string after;
};

inline void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reader, LoadsTheValueTheEditorShows) {
    const auto& c = GetParam();
    KitConfig config = KitConfig::Initial();
    config.Set(c.key, c.before);
    ApplyKitText(BuildKitText(c.file), config);
    EXPECT_EQ(config.Get(c.key), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reader,
    ::testing::Values(
        ReadCase{"ThreeDigitModel", "shirt.model = 123\r\n", "shirt.model", "", "123"},
        ReadCase{"ModelOutOfRangeKeepsTwoDigits", "shirt.model = 256\r\n", "shirt.model", "", "25"},
        ReadCase{"OneDigitModel", "shirt.model = 7\r\n", "shirt.model", "", "7"},
        ReadCase{"LeadingZeroLoadsAsZero", "shirt.model = 05\r\n", "shirt.model", "9", "0"},
        ReadCase{"CollarTooLargeKeepsFirstDigit", "collar = 99\r\n", "collar", "", "9"},
        ReadCase{"OutOfRangeLeavesValue", "name.size = 7\r\n", "name.size", "2", "2"},
        ReadCase{"TwoBlanksAfterEquals", "collar =  12\r\n", "collar", "4", "4"},
        ReadCase{"NoBlanksAroundEquals", "collar=12\r\n", "collar", "4", "4"},
        ReadCase{"CapitalKeyNotFound", "Collar = 12\r\n", "collar", "4", "4"},
        ReadCase{"MissingKeyLeavesValue", "name.y = 3\r\n", "collar", "4", "4"},
        ReadCase{"ValueAtEndOfText", "collar = 12", "collar", "", "12"},
        ReadCase{"TightAfterTightnessUnread", "tightness = 3\r\ntight = 1\r\n", "tight", "0", "0"},
        ReadCase{"TightnessStillLoads", "tightness = 3\r\ntight = 1\r\n", "tightness", "", "3"},
        ReadCase{"TightBeforeTightness", "tight = 1\r\ntightness = 3\r\n", "tight", "0", "1"},
        ReadCase{"ColourSixCharacters", "shirt.color1 = ff00aa\r\n", "shirt.color1", "000000", "ff00aa"},
        ReadCase{"ColourLastLineNoLineEnd", "shirt.color1 = FF0", "shirt.color1", "000000", "FF0"},
        ReadCase{"ShortColourStopsAtLineEnd", "shirt.color1 = FF\r\ncollar = 3\r\n", "shirt.color1", "000000", "FF"},
        ReadCase{"EmptyColourValue", "shirt.color1 = \r\ncollar = 3\r\n", "shirt.color1", "123456", ""},
        ReadCase{"ColourTakesSixOnly", "short.color = 1234567\r\n", "short.color", "", "123456"},
        ReadCase{"KeyFoundInsideComment", "# collar = 5 here\r\ncollar = 7\r\n", "collar", "", "5"},
        ReadCase{"KeyInsideLongerKey", "name.y.extra = 4\r\n", "name.y", "", ""},
        ReadCase{"CommaSplitsTheLine", "collar = 1,2\r\n", "collar", "", "1"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Reader, UnreadKeysKeepTheirValues) {
    KitConfig config = KitConfig::Initial();
    config.Set("short.number.side", "1");
    config.Set("name.shape", "2");
    ApplyKitText(BuildKitText("short.number.side = 0\r\nname.shape = 3\r\n"), config);
    EXPECT_EQ(config.Get("short.number.side"), "1");
    EXPECT_EQ(config.Get("name.shape"), "2");
}

TEST(Reader, MalformedLinesDoNotStopOtherKeys) {
    KitConfig config = KitConfig::Initial();
    std::string file = "garbage \x01\x02 = =\r\ncollar = xx\r\nname.y = 12\r\n";
    file += std::string("\0\0\0", 3);
    ApplyKitText(BuildKitText(file), config);
    EXPECT_EQ(config.Get("collar"), "");
    EXPECT_EQ(config.Get("name.y"), "12");
}

TEST(Reader, ReadOrderTakesFrontEnableBeforeBackEnable) {
    ASSERT_EQ(vardolin::kReadOrder.size(), 29u);
    EXPECT_EQ(vardolin::kKeyTable[vardolin::kReadOrder[20]].key, "front.number.enable");
    EXPECT_EQ(vardolin::kKeyTable[vardolin::kReadOrder[21]].key, "back.number.enable");
}

}  // namespace
