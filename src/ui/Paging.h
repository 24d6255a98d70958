#pragma once
// Which rows of a paged setting group a scroll bar value shows, as an ordered
// list of visibility changes. Plain C++ (no Qt): Form1 applies the steps to
// its control arrays in the order given.

#include <cstdint>
#include <vector>

namespace vardolin::ui {

// The four groups whose rows do not fit on one page, by their scroll bar.
enum class PagedGroup {
    Colour,       // ScrollBar2: Label2, FlatEdit2, ColorPicker2; rows 0-5, then row 6
    ShortNumber,  // ScrollBar3: Label3, ComboBox3; rows 0-3, then row 4
    BackNumber,   // ScrollBar4: Label4, ComboBox4; rows 0-3, then row 4
    BackName,     // ScrollBar6: Label6, ComboBox6; rows 0-3, then rows 4 and 5
};

// One control of one row: slot is the control's place within its row (0 the
// label, 1 the list or text field, 2 the colour picker), row its array index.
struct VisibilityStep {
    int slot = 0;
    int row = 0;
    bool visible = false;

    bool operator==(const VisibilityStep&) const = default;
};

inline constexpr int kLastFirstPageValue = 4;

// The rows of the group's second page, in the order they are shown; they stand
// in the places of the first page's first rows.
std::vector<int> secondPageRows(PagedGroup group);

// Number of controls in each row of the group (3 for colour rows, 2 otherwise).
int controlsPerRow(PagedGroup group);

// Every control of the group gets a step, so the outcome depends on the value
// alone and running it twice changes nothing. All hiding comes before any
// showing: the rows of the two pages share places and never show together.
std::vector<VisibilityStep> pagingSteps(PagedGroup group, std::int32_t scrollValue);

}  // namespace vardolin::ui
