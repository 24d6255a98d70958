// Colour text from a picked colour: the picker reports 0x00BBGGRR, the text is RRGGBB.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "core/colourtext.h"

namespace {

struct ColourCase {
    std::int32_t picked;
    const char* text;
};

inline void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "0x" << std::hex << std::uppercase << static_cast<std::uint32_t>(c.picked);
}

class FormatColourTextTable : public ::testing::TestWithParam<ColourCase> {};

TEST_P(FormatColourTextTable, GivesRedGreenBlueText) {
    const std::int32_t picked = GetParam().picked;
    EXPECT_EQ(vardolin::FormatColourText(picked), GetParam().text);
    EXPECT_EQ(picked, GetParam().picked) << "the argument must be left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    PickedColours, FormatColourTextTable,
    ::testing::Values(ColourCase{0x000000FF, "FF0000"},  // red
                      ColourCase{0x0000FF00, "00FF00"},  // green
                      ColourCase{0x00FF0000, "0000FF"},  // blue
                      ColourCase{0x00123456, "563412"},  // channels swap, digits within a channel do not
                      ColourCase{0x0000A5FF, "FFA500"},  // orange
                      ColourCase{0, "000000"},           // short values are padded to six digits
                      ColourCase{-1, "FFFFFF"},          // two's complement, low six digits
                      ColourCase{static_cast<std::int32_t>(0x8000000F),
                                 "0F0000"},  // system-colour reference: no look-up
                      ColourCase{0x00FFFFFF, "FFFFFF"}, ColourCase{0x01000000, "000000"},  // only the top byte set
                      ColourCase{0x0000000A, "0A0000"},  // a single digit keeps its leading zero
                      ColourCase{0x00ABCDEF, "EFCDAB"},  // letters come out uppercase
                      ColourCase{std::numeric_limits<std::int32_t>::max(), "FFFFFF"},
                      ColourCase{std::numeric_limits<std::int32_t>::min(), "000000"},
                      ColourCase{-256, "00FFFF"}));  // 0xFFFFFF00

}  // namespace
