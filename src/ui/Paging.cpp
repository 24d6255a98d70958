/*
 * Turns a scroll bar value into an ordered list of visibility steps, one per control of every row,
 * hiding one page before showing the other.
 */
#include "ui/Paging.h"

namespace vardolin::ui {

namespace {

// Index of the last row on the first page: Colour shows rows 0-5 first, the other groups rows 0-3.
int lastFirstPageRow(PagedGroup group) { return group == PagedGroup::Colour ? 5 : 3; }

// Appends one step per control in the row; a Colour row gives three steps, slots 0 to 2, any other
// row two.
void setRow(std::vector<VisibilityStep>& steps, PagedGroup group, int row, bool visible) {
    for (int slot = 0; slot < controlsPerRow(group); ++slot) {
        steps.push_back({slot, row, visible});
    }
}

}  // namespace

// They are hidden in reverse ("Back Name": row 5 goes before row 4, and row 4 comes back first).
std::vector<int> secondPageRows(PagedGroup group) {
    switch (group) {
        case PagedGroup::Colour:
            return {6};
        case PagedGroup::BackName:
            return {4, 5};
        case PagedGroup::ShortNumber:
        case PagedGroup::BackNumber:
            break;
    }
    return {4};
}

int controlsPerRow(PagedGroup group) { return group == PagedGroup::Colour ? 3 : 2; }

std::vector<VisibilityStep> pagingSteps(PagedGroup group, std::int32_t scrollValue) {
    std::vector<VisibilityStep> steps;
    const std::vector<int> secondPage = secondPageRows(group);
    const int lastFirstRow = lastFirstPageRow(group);
    // Values 0 to 4 show the first page and 5 or more the second. Second-page rows are hidden from
    // last to first, so BackName hides row 5 before row 4.
    if (scrollValue <= kLastFirstPageValue) {
        for (auto row = secondPage.rbegin(); row != secondPage.rend(); ++row) {
            setRow(steps, group, *row, false);
        }
        for (int row = 0; row <= lastFirstRow; ++row) {
            setRow(steps, group, row, true);
        }
    } else {
        for (int row = 0; row <= lastFirstRow; ++row) {
            setRow(steps, group, row, false);
        }
        for (const int row : secondPage) {
            setRow(steps, group, row, true);
        }
    }
    return steps;
}

}  // namespace vardolin::ui
