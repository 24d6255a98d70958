// What the editor's fields can hold: the rule the kit document applies to every
// value it is given, so that the values it holds are the values shown.

#include <gtest/gtest.h>

#include <string>

#include "core/keytable.h"
#include "core/kitconfig.h"

namespace vardolin {
namespace {

struct HeldCase {
    const char* name;
    const char* key;
    std::string given;
    std::string held;  // what the field held before
    std::string after;
};

class FieldsHold : public ::testing::TestWithParam<HeldCase> {};

TEST_P(FieldsHold, WhatTheKeyTableAllows) {
    const HeldCase& c = GetParam();
    const KeySpec& keyInfo = kKeyTable[*FindKeyIndex(c.key)];
    EXPECT_EQ(HeldValue(keyInfo, c.given, c.held), c.after);

    // The whole-kit form gives each row the same answer and leaves the others alone.
    KitConfig held = KitConfig::Initial();
    ASSERT_TRUE(held.Set(c.key, c.held));
    KitConfig wanted = held;
    ASSERT_TRUE(wanted.Set(c.key, c.given));
    KitConfig expected = held;
    ASSERT_TRUE(expected.Set(c.key, c.after));
    EXPECT_EQ(HeldValues(wanted, held), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FieldsHold,
    ::testing::Values(
        HeldCase{"list_entry", "collar", "17", "3", "17"}, HeldCase{"list_largest_entry", "collar", "75", "3", "75"},
        HeldCase{"list_past_its_largest", "collar", "76", "3", "3"}, HeldCase{"list_no_entry", "collar", "", "3", ""},
        HeldCase{"list_leading_zero", "collar", "07", "3", "3"}, HeldCase{"list_sign", "collar", "+7", "3", "3"},
        HeldCase{"list_blank_around", "collar", " 7", "3", "3"}, HeldCase{"list_words", "tight", "yes", "", ""},
        HeldCase{"colour_any_text", "shirt.color1", "not a colour", "000000", "not a colour"},
        HeldCase{"colour_empty", "shirt.color1", "", "000000", ""},
        HeldCase{"colour_at_its_room", "shirt.color1", std::string(64, 'A'), "000000", std::string(64, 'A')},
        HeldCase{"colour_past_its_room", "shirt.color1", std::string(65, 'A') + "B", "000000", std::string(64, 'A')}),
    [](const ::testing::TestParamInfo<HeldCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vardolin
