// The colour text people type and the settings text that Copy and show give and
// Paste takes: one rule for the editor and vardolin-kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/colourtext.h"
#include "core/keytable.h"
#include "core/settingstext.h"

using namespace vardolin;

namespace {

struct TypedColour {
    const char* name;
    const char* typed;
    // The six upper-case digits the pickers write; nullopt when the typed text is refused.
    std::optional<std::string> stored;
};
inline void PrintTo(const TypedColour& c, std::ostream* os) { *os << c.name; }

class ColourAsTyped : public ::testing::TestWithParam<TypedColour> {};

TEST_P(ColourAsTyped, IsStoredAsThePickersWriteItOrRefused) {
    EXPECT_EQ(NormaliseColourText(GetParam().typed), GetParam().stored);
}

// Blanks and line ends around the text are trimmed, one leading number sign is dropped, and the
// digits are upper-cased. Anything left inside, other than six hex digits, refuses the whole text.
INSTANTIATE_TEST_SUITE_P(Forms, ColourAsTyped,
                         ::testing::Values(TypedColour{"as_the_pickers_write_it", "C8102E", "C8102E"},
                                           TypedColour{"lower_case_with_number_sign", "#c8102e", "C8102E"},
                                           TypedColour{"blanks_around", " \t#Ab12eF  ", "AB12EF"},
                                           TypedColour{"empty", "", std::nullopt},
                                           TypedColour{"only_blanks_and_sign", "  # ", std::nullopt},
                                           TypedColour{"comma_inside", "AB,CDEF", std::nullopt},
                                           TypedColour{"five_digits", "#C8102", std::nullopt},
                                           TypedColour{"seven_digits", "C8102E0", std::nullopt},
                                           TypedColour{"two_number_signs", "##C8102E", std::nullopt},
                                           TypedColour{"blank_inside", "C8 102E", std::nullopt},
                                           TypedColour{"not_hexadecimal", "C8102G", std::nullopt},
                                           TypedColour{"sign_after_blank_kept_as_one", " #c8102e", "C8102E"},
                                           // Copied from a line of text, a colour comes with its line end.
                                           TypedColour{"line_feed_after", "c8102e\n", "C8102E"},
                                           TypedColour{"carriage_return_line_feed_after", "#c8102e\r\n", "C8102E"},
                                           TypedColour{"line_ends_around", "\r\n\t c8102e \n\n", "C8102E"},
                                           TypedColour{"line_end_inside", "c810\n2e", std::nullopt},
                                           TypedColour{"only_line_ends", "\r\n", std::nullopt}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SettingsText, WhatItGivesReadsBackToTheSameValues) {
    KitConfig values = KitConfig::Initial();
    values.Set("collar", "12");
    values.Set("shirt.color1", "C8102E");
    // An empty value for a list key must also survive the round trip.
    values.Set("name.shape", "");  // a list without a value
    const ParsedSettings parsed = ParseSettingsText(SettingsText(values));
    ASSERT_TRUE(parsed.Usable());
    // One setting line per key in kKeyTable, so every value is written.
    EXPECT_EQ(parsed.settingLines, kKeyCount);
    KitConfig back = KitConfig::Initial();
    // The changes are applied onto Initial values, the same base the values were built on, so the
    // result must equal them exactly.
    for (const SettingChange& change : parsed.changes) back[change.row] = change.value;
    EXPECT_EQ(back, values);
}

struct PastedText {
    const char* name;
    const char* text;
    std::vector<std::pair<std::string, std::string>> changes;  // key, value
    // One-based numbers of the lines that are problems, in line order.
    std::vector<std::size_t> problemLines;
    bool usable;
};
inline void PrintTo(const PastedText& c, std::ostream* os) { *os << c.name; }

class PastedSettings : public ::testing::TestWithParam<PastedText> {};

TEST_P(PastedSettings, ChangeOnlyWhatTheyHoldOrNameTheLinesInTheWay) {
    const PastedText& c = GetParam();
    const ParsedSettings parsed = ParseSettingsText(c.text);
    std::vector<std::pair<std::string, std::string>> changes;
    for (const SettingChange& change : parsed.changes) {
        changes.emplace_back(std::string(kKeyTable[change.row].key), change.value);
    }
    std::vector<std::size_t> lines;
    for (const SettingsLineProblem& problem : parsed.problems) lines.push_back(problem.line);
    EXPECT_EQ(parsed.Usable(), c.usable);
    EXPECT_EQ(lines, c.problemLines);
    // Changes are compared only when the text has no problems, because a text with problems is not
    // applied.
    if (c.problemLines.empty()) {
        EXPECT_EQ(changes, c.changes);
    }
}

// An empty value leaves its field out of the changes, and a byte order mark and blank lines are
// skipped. A value outside its list, or one with a leading zero, is a problem. A key given twice
// with different values is a problem on its second line; given twice alike, it counts once.
INSTANTIATE_TEST_SUITE_P(
    Texts, PastedSettings,
    ::testing::Values(
        PastedText{"colour_lines_only",
                   "shirt.color1 = #c8102e\r\nteam.color2=00ff00\r\n",
                   {{"shirt.color1", "C8102E"}, {"team.color2", "00FF00"}},
                   {},
                   true},
        PastedText{"empty_value_leaves_the_field", "collar = \nshort.model = 3\n", {{"short.model", "3"}}, {}, true},
        PastedText{"blank_lines_and_byte_order_mark", "\xEF\xBB\xBF\n  \ncollar = 7\n\n", {{"collar", "7"}}, {}, true},
        PastedText{"nothing_at_all", "", {}, {}, false},
        PastedText{"prose", "Dear modder,\nhere are the kits.\n", {}, {1, 2}, false},
        PastedText{"unknown_key", "collar = 3\ncolor = 3\n", {}, {2}, false},
        PastedText{"list_value_out_of_range", "collar = 76\n", {}, {1}, false},
        PastedText{"list_value_with_leading_zero", "collar = 07\n", {}, {1}, false},
        PastedText{"colour_no_colour", "shirt.model = 1\nshirt.color1 = AB,CDEF\n", {}, {2}, false},
        PastedText{"same_key_twice_differently", "collar = 3\ncollar = 4\n", {}, {2}, false},
        PastedText{"same_key_twice_alike", "collar = 3\ncollar = 3\n", {{"collar", "3"}}, {}, true}),
    [](const auto& param) { return std::string(param.param.name); });

// A page of bad lines keeps only the problems a message names, and counts the
// rest, so that "and N more lines" is right without holding a problem per line.
TEST(PastedSettings, ManyBadLinesKeepTheFirstFewAndCountAll) {
    struct Case {
        const char* name;
        std::size_t badLines;
    };
    // Cases just below, at and just above kProblemsKept, then 100000 lines to show that the kept
    // list stays small.
    for (const Case& c : {Case{"one_fewer_than_kept", kProblemsKept - 1}, Case{"as_many_as_kept", kProblemsKept},
                          Case{"one_more_than_kept", kProblemsKept + 1}, Case{"a_page_of_them", 100000}}) {
        SCOPED_TRACE(c.name);
        std::string text = "collar = 3\n";
        for (std::size_t i = 0; i < c.badLines; ++i) text += "not a setting\n";
        const ParsedSettings parsed = ParseSettingsText(text);
        EXPECT_EQ(parsed.problemCount, c.badLines);
        ASSERT_EQ(parsed.problems.size(), std::min(c.badLines, kProblemsKept));
        EXPECT_EQ(parsed.problems.front().line, 2u);
        EXPECT_EQ(parsed.problems.back().line, parsed.problems.size() + 1) << "the first ones, in line order";
        EXPECT_FALSE(parsed.Usable());
    }
}

TEST(PastedSettings, ALongLineIsShownCutShort) {
    // One 500-character line that is no setting; the shown text must stay under 80 characters.
    const ParsedSettings parsed = ParseSettingsText(std::string(500, 'x'));
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_LT(parsed.problems[0].text.size(), 80u);
}

}  // namespace
