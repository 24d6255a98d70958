// The sample digits follow picks in the number groups, to the twip.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>

#include "ui/SampleGeometry.h"

namespace vardolin::ui {

// Printed so that a failing rectangle shows every field.
void PrintTo(const SampleView& v, std::ostream* os) {
    *os << "{left " << v.left << ", top " << v.top << ", width " << v.width << ", height " << v.height << ", opacity "
        << v.opacity << ", visible " << v.visible << "}";
}

}  // namespace vardolin::ui

namespace {

using vardolin::ui::BackNumberState;
using vardolin::ui::divTwo;
using vardolin::ui::FrontNumberState;
using vardolin::ui::listNumber;
using vardolin::ui::SampleView;
using vardolin::ui::ShortNumberState;

// Compares with exact ==, not a float tolerance, because it checks that a view was left untouched.
bool SameView(const SampleView& a, const SampleView& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height && a.opacity == b.opacity &&
           a.visible == b.visible;
}

// Only plain decimal digits count. A sign, spaces, a point, letters or an empty text give 0, and
// so does a 13-digit text too large for int.
TEST(listNumber, TakesDecimalEntriesAndCountsEverythingElseAsZero) {
    EXPECT_EQ(listNumber("0"), 0);
    EXPECT_EQ(listNumber("7"), 7);
    EXPECT_EQ(listNumber("15"), 15);
    EXPECT_EQ(listNumber("255"), 255);
    for (const char* text : {"", " ", "abc", "1a", "-1", "+1", " 5", "5 ", "1.5", "1234567890123"}) {
        EXPECT_EQ(listNumber(text), 0) << '"' << text << '"';
    }
}

// Rounds half to even first, then divides by two, dropping the remainder toward zero. For example,
// 866.6667 rounds to 867 and halves to 433. Huge inputs clamp rather than overflow, and NaN gives
// 0.
TEST(divTwo, RoundsTheOperandHalvesToEvenThenDropsTheRemainder) {
    EXPECT_EQ(divTwo(866.6667), 433);
    EXPECT_EQ(divTwo(1300), 650);
    EXPECT_EQ(divTwo(2.5), 1);  // 2.5 rounds to 2
    EXPECT_EQ(divTwo(3.5), 2);  // 3.5 rounds to 4
    EXPECT_EQ(divTwo(0.5), 0);
    EXPECT_EQ(divTwo(3.6), 2);  // rounding comes before halving: not 3.6 / 2 = 1.8 -> 1
    EXPECT_EQ(divTwo(7), 3);
    EXPECT_EQ(divTwo(-7), -3);            // the remainder is dropped toward zero
    EXPECT_EQ(divTwo(1e30), 1073741823);  // clamped, no overflow
    EXPECT_EQ(divTwo(std::nan("")), 0);
}

// ---- "Back Number" ----------------------------------------------------------

struct BackSizeCase {
    // Size text for list 1, the sample before the pick, and the sample expected after it.
    const char* size;
    SampleView before;
    SampleView after;
};

// An empty size prints as "(empty)" so the case name is never blank.
inline void PrintTo(const BackSizeCase& c, std::ostream* os) {
    *os << "size " << (c.size[0] != '\0' ? c.size : "(empty)") << " from " << c.before.left << "," << c.before.top
        << " " << c.before.width << "x" << c.before.height;
}

class BackNumberSize : public ::testing::TestWithParam<BackSizeCase> {};

// List 1 is the size. Width is derived from the height through the old ratio and is not a whole
// number, so it gets a tolerance. Opacity is carried over unchanged from the view before.
TEST_P(BackNumberSize, ResizesAboutTheCentreKeepingTheRatio) {
    BackNumberState state;
    state.lists[1] = GetParam().size;
    state.sample = GetParam().before;
    pickBackNumber(state, 1);
    const SampleView& want = GetParam().after;
    EXPECT_FLOAT_EQ(state.sample.left, want.left);
    EXPECT_FLOAT_EQ(state.sample.top, want.top);
    EXPECT_NEAR(state.sample.width, want.width, 0.005);
    EXPECT_FLOAT_EQ(state.sample.height, want.height);
    EXPECT_EQ(state.sample.opacity, want.opacity);
    EXPECT_TRUE(state.sample.visible) << "the sample is shown again after the resize";
    EXPECT_EQ(state.lists[1], GetParam().size) << "the list text is not changed";
}

// Expected heights are 130 twips per size step (1 -> 130, 10 -> 1300, 15 -> 1950); 0 or a
// non-number gives 60. For size 10: width 1300 x 960/1440 = 866.67, left 2520 - divTwo(866.67) =
// 2087, top 5880 - 650 = 5230.
constexpr SampleView kStart = vardolin::ui::kBackSampleStart;  // 2040, 5160, 960 x 1440: centre 2520, 5880
// Same rectangle as kStart but fully opaque, to show that a resize keeps the opacity it finds.
constexpr SampleView kShown{2040, 5160, 960, 1440, 100, true};

// In the 0.6-wide case the centre is 1000 + divTwo(0.6) = 1000 and 1000 + 5 = 1005. The new width
// is 60 x 0.06 = 3.6, so left = 1000 - 2 = 998 and top = 1005 - 30 = 975. In the zero-height case
// the centre is 1025, 1000, and a 130 x 130 square gives 960, 935.
INSTANTIATE_TEST_SUITE_P(
    FromTheStartRectangle, BackNumberSize,
    ::testing::Values(BackSizeCase{"10", kStart, {2087, 5230, 866.67f, 1300, 0, true}},
                      BackSizeCase{"15", kShown, {1870, 4905, 1300, 1950, 100, true}},
                      BackSizeCase{"1", kStart, {2477, 5815, 86.67f, 130, 0, true}},
                      BackSizeCase{"0", kStart, {2500, 5850, 40, 60, 0, true}},    // 0 gives 60 twips, not nothing
                      BackSizeCase{"abc", kStart, {2500, 5850, 40, 60, 0, true}},  // no number: taken as 0
                      BackSizeCase{
                          "", {2040, 5160, 960, 1440, 0, false}, kStart},  // no size: unchanged, but shown again
                      // a width whose half needs rounding first: 0.06 * 60 = 3.6 -> 4 -> 2
                      BackSizeCase{"0", {1000, 1000, 0.6f, 10, 0, true}, {998, 975, 3.6f, 60, 0, true}},
                      // a view without height has no ratio: it becomes square, never NaN
                      BackSizeCase{"1", {1000, 1000, 50, 0, 0, true}, {960, 935, 130, 130, 0, true}}));

// Each resize centres on the previous sample's left + divTwo(width), so rounding could drift. The
// checks show the centre stays at 2520, 5880 through every size. Ending on "10" lands exactly
// where a single "10" pick does.
TEST(BackNumber, RepeatedResizesStayCentred) {
    BackNumberState state;
    for (const char* size : {"10", "3", "15", "0", "7", "10"}) {
        state.lists[1] = size;
        pickBackNumber(state, 1);
        EXPECT_EQ(state.sample.left + static_cast<float>(divTwo(state.sample.width)), 2520.0f) << size;
        EXPECT_EQ(state.sample.top + static_cast<float>(divTwo(state.sample.height)), 5880.0f) << size;
    }
    EXPECT_FLOAT_EQ(state.sample.left, 2087);
    EXPECT_FLOAT_EQ(state.sample.top, 5230);
}

// List 0 is Y. Top is 5500 - 110 x Y: "15" gives 5500 - 1650 = 3850. A non-number reads as 0, but
// an empty Y is handled on its own and puts top at 0. Visible starts false so the pick must show
// it again.
TEST(BackNumber, YLiftsTheSampleAndNoValueLiftsItToTheTop) {
    struct Case {
        const char* y;
        float top;
    };
    for (const Case& c : {Case{"0", 5500}, Case{"1", 5390}, Case{"15", 3850}, Case{"", 0}, Case{"x", 5500}}) {
        BackNumberState state;
        state.sample.visible = false;
        state.lists[0] = c.y;
        pickBackNumber(state, 0);
        EXPECT_FLOAT_EQ(state.sample.top, c.top) << '"' << c.y << '"';
        EXPECT_FLOAT_EQ(state.sample.left, 2040) << "Y only moves the sample up and down";
        EXPECT_FLOAT_EQ(state.sample.height, 1440);
        EXPECT_TRUE(state.sample.visible);
        EXPECT_EQ(state.lists[0], c.y);
    }
}

// List 4 is Enable. Only the exact text "1" shows the sample: "01" hides it. An empty Enable is
// filled in as "1" and shown. The opacity starts opposite to the expected value, so a pick that
// leaves it alone fails.
TEST(BackNumber, EnableShowsTheSampleOnlyForExactlyOne) {
    struct Case {
        const char* before;
        const char* after;
        int opacity;
    };
    for (const Case& c : {Case{"1", "1", 100}, Case{"0", "0", 0}, Case{"", "1", 100}, Case{"01", "01", 0}}) {
        BackNumberState state;
        state.sample.opacity = c.opacity == 100 ? 0 : 100;
        state.lists[4] = c.before;
        pickBackNumber(state, 4);
        EXPECT_EQ(state.lists[4], c.after) << '"' << c.before << '"';
        EXPECT_EQ(state.sample.opacity, c.opacity) << '"' << c.before << '"';
    }
}

// Indexes 2 and 3 are style and spacing. Their picks leave the sample at its start rectangle and
// do not fill an empty Enable.
TEST(BackNumber, StyleAndSpacingChangeNothing) {
    for (int index : {2, 3}) {
        BackNumberState state;
        state.lists = {"", "", "", "", ""};
        pickBackNumber(state, index);
        EXPECT_TRUE(SameView(state.sample, vardolin::ui::kBackSampleStart));
        EXPECT_EQ(state.lists[4], "") << "the Enable fill-in belongs to the Enable pick only";
    }
}

// ---- "Front Number" ---------------------------------------------------------

TEST(FrontNumber, XMovesUpAndDownYSideways) {
    // Lists are X, Y, size "3" and Enable "0". In these cases an X pick sets top to 7080 + 112.5 x
    // X and left to 1800; a Y pick sets left to 1680 + 90 x Y and top to 8880, whatever the other
    // list holds. Empty or non-number values count as 0.
    struct Case {
        int index;
        const char* x;
        const char* y;
        float left;
        float top;
    };
    for (const Case& c : {Case{0, "0", "5", 1800, 7080}, Case{0, "15", "5", 1800, 8767.5f}, Case{0, "", "", 1800, 7080},
                          Case{1, "5", "15", 3030, 8880}, Case{1, "5", "0", 1680, 8880}, Case{1, "5", "", 1680, 8880},
                          Case{1, "5", "?", 1680, 8880}}) {
        FrontNumberState state;
        state.lists = {c.x, c.y, "3", "0"};
        pickFrontNumber(state, c.index);
        EXPECT_FLOAT_EQ(state.sample.left, c.left) << c.index << " x " << c.x << " y " << c.y;
        EXPECT_FLOAT_EQ(state.sample.top, c.top) << c.index << " x " << c.x << " y " << c.y;
        EXPECT_EQ(state.sample.opacity, 0) << "only an Enable pick changes the opacity";
    }
}

// Unlike Back Number's, Front Number's empty Enable is filled on a pick of any index. Only the
// Enable pick (3) changes the opacity.
TEST(FrontNumber, EmptyEnableBecomesOneOnEveryPick) {
    for (int index : {0, 1, 2, 3}) {
        FrontNumberState state;
        state.lists = {"", "", "", ""};
        pickFrontNumber(state, index);
        EXPECT_EQ(state.lists[3], "1") << index;
        EXPECT_EQ(state.lists[0], "") << "X and Y are read as 0 but not filled in";
        EXPECT_EQ(state.lists[1], "");
        EXPECT_EQ(state.sample.opacity, index == 3 ? 100 : 0) << index;
    }
    FrontNumberState sized;
    sized.lists = {"7", "7", "9", "1"};
    pickFrontNumber(sized, 2);
    EXPECT_TRUE(SameView(sized.sample, vardolin::ui::kFrontSampleStart)) << "Size moves nothing";
}

// The same state is picked twice, so a shown sample must be hidden again when Enable turns to "0".
TEST(FrontNumber, EnableShowsForAnyNonZeroValue) {
    FrontNumberState state;
    state.lists = {"0", "0", "0", "1"};
    pickFrontNumber(state, 3);
    EXPECT_EQ(state.sample.opacity, 100);
    state.lists[3] = "0";
    pickFrontNumber(state, 3);
    EXPECT_EQ(state.sample.opacity, 0);
}

// ---- "Short Number" ---------------------------------------------------------

TEST(ShortNumber, XMirrorsTheSamplesAndZeroBecomesOne) {
    // Lists are X, Y, size, side and Enable. X moves the two samples toward each other by 82.5 per
    // step (right 4597.5 - 82.5 x (X - 1), left 82.5 + 82.5 x (X - 1)), so their lefts always sum
    // to 4680. "0", empty or a non-number is rewritten as "1" and placed as 1.
    struct Case {
        const char* x;
        const char* shown;
        float rightLeft;
        float leftLeft;
    };
    for (const Case& c :
         {Case{"1", "1", 4597.5f, 82.5f}, Case{"15", "15", 3442.5f, 1237.5f}, Case{"0", "1", 4597.5f, 82.5f},
          Case{"", "1", 4597.5f, 82.5f}, Case{"?", "1", 4597.5f, 82.5f}}) {
        ShortNumberState state;
        state.lists = {c.x, "3", "2", "0", "1"};
        pickShortNumber(state, 0);
        EXPECT_EQ(state.lists[0], c.shown) << '"' << c.x << '"';
        EXPECT_FLOAT_EQ(state.right.left, c.rightLeft) << '"' << c.x << '"';
        EXPECT_FLOAT_EQ(state.left.left, c.leftLeft) << '"' << c.x << '"';
        EXPECT_FLOAT_EQ(state.right.top, 8520) << "X moves sideways only";
        EXPECT_EQ(state.right.opacity, 0) << "X does not show a sample";
    }
}

// Both samples share one top of 9015 - 105 x (Y - 1): "15" gives 9015 - 1470 = 7545. Y below 1 or
// empty is rewritten as "1".
TEST(ShortNumber, YMovesBothSamplesAndZeroBecomesOne) {
    struct Case {
        const char* y;
        const char* shown;
        float top;
    };
    for (const Case& c : {Case{"1", "1", 9015}, Case{"15", "15", 7545}, Case{"0", "1", 9015}, Case{"", "1", 9015}}) {
        ShortNumberState state;
        state.lists = {"4", c.y, "2", "1", "1"};
        pickShortNumber(state, 1);
        EXPECT_EQ(state.lists[1], c.shown);
        EXPECT_FLOAT_EQ(state.right.top, c.top) << '"' << c.y << '"';
        EXPECT_FLOAT_EQ(state.left.top, c.top) << '"' << c.y << '"';
        EXPECT_FLOAT_EQ(state.left.left, 240);
    }
}

// Side "0", empty or a non-number shows the right sample, and "1" shows the left; the other is
// hidden even when Enable is "0". An empty side and an empty Enable are both filled as "0".
// Opacities start at 50 so both must be written.
TEST(ShortNumber, SideShowsOneSampleWhateverEnableSays) {
    struct Case {
        const char* side;
        const char* enable;
        const char* sideAfter;
        const char* enableAfter;
        int right;
        int left;
    };
    for (const Case& c : {Case{"0", "1", "0", "1", 100, 0}, Case{"1", "0", "1", "0", 0, 100},
                          Case{"", "", "0", "0", 100, 0},  // both empty texts are filled in as "0"
                          Case{"x", "1", "x", "1", 100, 0}}) {
        ShortNumberState state;
        state.lists = {"1", "1", "1", c.side, c.enable};
        state.right.opacity = 50;
        state.left.opacity = 50;
        pickShortNumber(state, 3);
        EXPECT_EQ(state.lists[3], c.sideAfter);
        EXPECT_EQ(state.lists[4], c.enableAfter);
        EXPECT_EQ(state.right.opacity, c.right) << "side " << c.side;
        EXPECT_EQ(state.left.opacity, c.left) << "side " << c.side;
    }
}

// Side "1" means the left sample. Enable "0" hides both. An empty Enable also hides both, but,
// unlike a side pick, is not filled in.
TEST(ShortNumber, EnableShowsTheCurrentSideOrHidesBoth) {
    ShortNumberState state;
    state.lists = {"1", "1", "1", "1", "1"};
    pickShortNumber(state, 4);
    EXPECT_EQ(state.left.opacity, 100);
    EXPECT_EQ(state.right.opacity, 0);

    state.lists[3] = "0";
    pickShortNumber(state, 4);
    EXPECT_EQ(state.right.opacity, 100);
    EXPECT_EQ(state.left.opacity, 0);

    state.lists[4] = "0";
    pickShortNumber(state, 4);
    EXPECT_EQ(state.right.opacity, 0);
    EXPECT_EQ(state.left.opacity, 0);

    state.lists[4] = "";  // no value: no number, so both stay hidden and nothing is filled in
    state.right.opacity = 100;
    pickShortNumber(state, 4);
    EXPECT_EQ(state.right.opacity, 0);
    EXPECT_EQ(state.lists[4], "");
}

// Only an X pick rewrites a zero X. The size pick (2) leaves both samples at their start
// rectangles.
TEST(ShortNumber, EmptySideIsFilledOnEveryPickAndSizeMovesNothing) {
    for (int index : {0, 1, 2, 3, 4}) {
        ShortNumberState state;
        state.lists = {"2", "2", "2", "", "0"};
        pickShortNumber(state, index);
        EXPECT_EQ(state.lists[3], "0") << index;
    }
    ShortNumberState sized;
    sized.lists = {"0", "0", "5", "1", "1"};
    pickShortNumber(sized, 2);
    EXPECT_EQ(sized.lists[0], "0") << "zero X is filled in by an X pick only";
    EXPECT_TRUE(SameView(sized.right, vardolin::ui::kRightShortSampleStart));
    EXPECT_TRUE(SameView(sized.left, vardolin::ui::kLeftShortSampleStart));
}

}  // namespace

// ---- Laying out the samples for a loaded kit ----------------------------------

namespace {

using vardolin::ui::layOutSamples;

// Expected rectangles follow the pick formulas. Sample kit, back: size 10 gives 2087 and 866.67 x
// 1300, and Y 9 gives top 5500 - 990 = 4510. Front: X 4 gives top 7530 and Y 6 gives left 2220;
// size 12 keeps 210 x 345. Short: X 3 gives 4432.5 and 247.5, and Y 12 gives 7860.
TEST(layOutSamples, PlacesEachSampleAsItsPicksWouldFromTheStartRectangles) {
    struct Case {
        const char* name;
        std::array<std::string, 5> shortLists;
        std::array<std::string, 5> backLists;
        std::array<std::string, 4> frontLists;
        SampleView back, front, right, left;
    };
    const Case cases[] = {
        {"the sample kit's numbers",
         {"3", "12", "5", "1", "1"},
         {"9", "10", "2", "1", "1"},
         {"4", "6", "12", "0"},
         {2087, 4510, 866.6667f, 1300},
         {2220, 7530, 210, 345},
         {4432.5, 7860, 375, 375},
         {247.5, 7860, 375, 375}},
        {"zeros: short X and Y count as 1, back size 0 is 60 high",
         {"0", "0", "0", "0", "0"},
         {"0", "0", "0", "0", "0"},
         {"0", "0", "0", "0"},
         {2500, 5500, 40, 60},
         {1680, 7080, 210, 345},
         {4597.5, 9015, 375, 375},
         {82.5, 9015, 375, 375}},
        {"no entry shown (a folder without kit files cleared the lists)",
         {"", "", "", "", ""},
         {"", "", "", "", ""},
         {"", "", "", ""},
         {2040, 0, 960, 1440},
         {1680, 7080, 210, 345},
         {4597.5, 9015, 375, 375},
         {82.5, 9015, 375, 375}},
    };
    // Each case runs under its name, so a failure shows which kit it came from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = layOutSamples(c.shortLists, c.backLists, c.frontLists);
        // Pairs each laid-out sample with its expected rectangle. Only position and size are
        // compared here; opacity and visibility are not.
        const std::pair<const SampleView*, const SampleView*> pairs[] = {
            {&layout.back, &c.back}, {&layout.front, &c.front}, {&layout.right, &c.right}, {&layout.left, &c.left}};
        for (const auto& [got, want] : pairs) {
            EXPECT_FLOAT_EQ(got->left, want->left);
            EXPECT_FLOAT_EQ(got->top, want->top);
            EXPECT_NEAR(got->width, want->width, 0.005);
            EXPECT_FLOAT_EQ(got->height, want->height);
        }
    }
}

}  // namespace
