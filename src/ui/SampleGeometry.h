#pragma once
// What a pick in the "Short Number", "Back Number" and "Front Number" lists does
// to the sample digits over the kit preview, and the list texts it fills in.
// Plain C++ (no Qt), so each rule can be checked to the twip without a window;
// the kit editor copies the kit's list values and the samples' places into these
// states, runs a pick, and makes what changed one step of the kit's history.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardolin::ui {

// One image view as the handlers see it: a rectangle in twips of the window's
// client area (single precision, as the positions are computed), opacity in
// percent and the visible flag.
struct SampleView {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    int opacity = 0;
    bool visible = true;
};

// The four sample digits over the kit preview, in this order.
enum class Sample { Back, Front, RightShort, LeftShort };
inline constexpr std::size_t kSampleCount = 4;
using SamplePlacement = std::array<SampleView, kSampleCount>;

// What one edit step sets: the values of some rows and the placement of some samples.
struct EditRecord {
    std::vector<std::pair<std::size_t, std::string>> values;  // key-table row, text
    std::vector<std::pair<Sample, SampleView>> samples;
};

// The samples as the window creates them.
inline constexpr SampleView kBackSampleStart{2040, 5160, 960, 1440, 0, true};
inline constexpr SampleView kFrontSampleStart{1800, 8880, 210, 345, 0, true};
inline constexpr SampleView kRightShortSampleStart{4440, 8520, 375, 375, 0, true};
inline constexpr SampleView kLeftShortSampleStart{240, 8520, 375, 375, 0, true};

// The number a list text stands for. A list only offers decimal entries, but it
// may show no entry at all (a folder without kit files clears it), and a pick
// must never fail: an empty text, or anything else that is not plain decimal
// digits, counts as 0.
std::int64_t listNumber(std::string_view text);

// Whole-number rounding of the window geometry: to the nearest, halves to even.
// Values beyond the 32-bit range are clamped and a NaN gives 0, so no input
// reaches undefined behaviour.
std::int64_t roundHalfEven(double value);
// Rounds the operand (nearest, halves to even), then halves it dropping the remainder.
std::int64_t divTwo(double operand);

// "Short Number": lists are ComboBox3(0..4): X, Y, Size, Side, Enable.
struct ShortNumberState {
    std::array<std::string, 5> lists;
    SampleView right = kRightShortSampleStart;  // drawn turned by 270 degrees
    SampleView left = kLeftShortSampleStart;    // drawn turned by 90 degrees
};
void pickShortNumber(ShortNumberState& state, int index);

// "Back Number": lists are ComboBox4(0..4): Y, Size, Style, Spacing, Enable.
struct BackNumberState {
    std::array<std::string, 5> lists;
    SampleView sample = kBackSampleStart;
};
void pickBackNumber(BackNumberState& state, int index);

// "Front Number": lists are ComboBox5(0..3): X, Y, Size, Enable.
struct FrontNumberState {
    std::array<std::string, 4> lists;
    SampleView sample = kFrontSampleStart;
};
void pickFrontNumber(FrontNumberState& state, int index);

// Where the samples stand for a kit whose lists show these texts: the picks of
// each list that places a sample ("Size" then "Y" for the back number, "X" and
// "Y" for the others), made on the rectangles the window starts with, so the
// places depend on the kit alone and not on earlier kits or picks. Only the
// rectangles come back: the texts the picks would fill in, the opacities and the
// visible flags are not part of it.
struct SampleLayout {
    SampleView back;
    SampleView front;
    SampleView right;
    SampleView left;
};
SampleLayout layOutSamples(const std::array<std::string, 5>& shortLists, const std::array<std::string, 5>& backLists,
                           const std::array<std::string, 4>& frontLists);
// The samples of NOW on the rectangles layOutSamples gives for these lists, each
// with its opacity and visibility as it was: loading decides those.
SamplePlacement placeForKit(const SamplePlacement& now, const std::array<std::string, 5>& shortLists,
                            const std::array<std::string, 5>& backLists, const std::array<std::string, 4>& frontLists);

}  // namespace vardolin::ui
