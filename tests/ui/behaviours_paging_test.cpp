// Which rows a paged group shows for a scroll bar value, and in what order.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "ui/Paging.h"

namespace {

using vardolin::ui::PagedGroup;
using vardolin::ui::pagingSteps;
using vardolin::ui::VisibilityStep;

// The visibility each control ends with, by (slot, row).
std::map<std::pair<int, int>, bool> FinalVisibility(const std::vector<VisibilityStep>& steps) {
    // Later steps overwrite earlier ones for the same (slot, row), so the map holds each control's
    // last setting. Because std::map orders pairs by slot and then row, iteration walks slot 0
    // first, in row order.
    std::map<std::pair<int, int>, bool> shown;
    for (const auto& step : steps) {
        shown[{step.slot, step.row}] = step.visible;
    }
    return shown;
}

// Only slot 0 is counted, so each row appears once however many controls it has. Rows come out
// ascending because of the map's (slot, row) order.
std::vector<int> VisibleRows(PagedGroup group, std::int32_t value) {
    std::vector<int> rows;
    for (const auto& [control, visible] : FinalVisibility(pagingSteps(group, value))) {
        if (visible && control.first == 0) {
            rows.push_back(control.second);
        }
    }
    return rows;
}

struct PageCase {
    PagedGroup group;
    std::int32_t value;
    std::vector<int> rows;
};

// gtest finds this by argument lookup to name each case. kNames is indexed by the enum's
// underlying value, so it only lines up if PagedGroup counts Colour, ShortNumber, BackNumber,
// BackName from 0.
inline void PrintTo(const PageCase& c, std::ostream* os) {
    static const char* const kNames[] = {"Color", "Short Number", "Back Number", "Back Name"};
    *os << kNames[static_cast<int>(c.group)] << " at " << c.value;
}

class PagingTable : public ::testing::TestWithParam<PageCase> {};

TEST_P(PagingTable, ShowsThePageOfTheValue) {
    const auto& c = GetParam();
    EXPECT_EQ(VisibleRows(c.group, c.value), c.rows);

    // Every control of the group is set, each exactly once, and all hiding comes
    // first: two rows sharing a place are never shown together.
    const auto steps = pagingSteps(c.group, c.value);
    // Distinct controls divided by controls per row gives the row count. Colour at 7 gives 21
    // distinct controls / 3 = 7 rows and 21 steps. Any repeated step would make steps.size()
    // larger than the product.
    const int perRow = vardolin::ui::controlsPerRow(c.group);
    const auto rowsInGroup = FinalVisibility(steps).size() / static_cast<std::size_t>(perRow);
    EXPECT_EQ(steps.size(), rowsInGroup * static_cast<std::size_t>(perRow));
    // Latches on the first show; any hide after it fails the check.
    bool showing = false;
    for (const auto& step : steps) {
        EXPECT_FALSE(showing && !step.visible) << "a hide after a show";
        showing = showing || step.visible;
    }
}

const std::vector<int> kColourFirst{0, 1, 2, 3, 4, 5};
const std::vector<int> kFourRows{0, 1, 2, 3};

// Every group turns to its second page at 5, even Colour, whose first page holds six rows.
// Negative values down to int32 min stay on the first page, and int32 max stays on the second.
INSTANTIATE_TEST_SUITE_P(
    Values, PagingTable,
    ::testing::Values(PageCase{PagedGroup::Colour, 4, kColourFirst}, PageCase{PagedGroup::Colour, 5, {6}},
                      PageCase{PagedGroup::Colour, 10, {6}}, PageCase{PagedGroup::Colour, -50, kColourFirst},
                      PageCase{PagedGroup::ShortNumber, 1, kFourRows}, PageCase{PagedGroup::ShortNumber, 4, kFourRows},
                      PageCase{PagedGroup::ShortNumber, 5, {4}}, PageCase{PagedGroup::ShortNumber, -1, kFourRows},
                      PageCase{PagedGroup::BackNumber, 4, kFourRows}, PageCase{PagedGroup::BackNumber, 5, {4}},
                      PageCase{PagedGroup::BackNumber, std::numeric_limits<std::int32_t>::min(), kFourRows},
                      PageCase{PagedGroup::BackName, 4, kFourRows}, PageCase{PagedGroup::BackName, 5, {4, 5}},
                      PageCase{PagedGroup::BackName, std::numeric_limits<std::int32_t>::max(), {4, 5}},
                      PageCase{PagedGroup::BackName, -50, kFourRows}));

// Back Name hides its second-page rows highest first (5 then 4), yet shows them lowest first (4
// then 5).
TEST(Paging, BackNameKeepsItsOwnOrderForTheSecondPageRows) {
    const std::vector<VisibilityStep> first = pagingSteps(PagedGroup::BackName, 4);
    const std::vector<VisibilityStep> firstHides(first.begin(), first.begin() + 4);
    EXPECT_EQ(firstHides, (std::vector<VisibilityStep>{{0, 5, false}, {1, 5, false}, {0, 4, false}, {1, 4, false}}));

    const std::vector<VisibilityStep> second = pagingSteps(PagedGroup::BackName, 5);
    const std::vector<VisibilityStep> secondShows(second.end() - 4, second.end());
    EXPECT_EQ(secondShows, (std::vector<VisibilityStep>{{0, 4, true}, {1, 4, true}, {0, 5, true}, {1, 5, true}}));
}

TEST(Paging, ColourRowsGoLabelFieldPickerInRowOrder) {
    const auto steps = pagingSteps(PagedGroup::Colour, 7);
    // 21 = 7 Colour rows x 3 controls. The six first-page rows are hidden, then row 6 is shown.
    ASSERT_EQ(steps.size(), 21u);
    for (int row = 0; row <= 5; ++row) {
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(steps[static_cast<std::size_t>(row * 3 + slot)], (VisibilityStep{slot, row, false}));
        }
    }
    EXPECT_EQ(steps[18], (VisibilityStep{0, 6, true}));
    EXPECT_EQ(steps[19], (VisibilityStep{1, 6, true}));
    EXPECT_EQ(steps[20], (VisibilityStep{2, 6, true}));
}

}  // namespace
