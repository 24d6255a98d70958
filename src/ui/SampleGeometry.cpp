#include "ui/SampleGeometry.h"

#include <cmath>
#include <limits>

namespace vardolin::ui {

namespace {

constexpr int kSideList = 3;
constexpr int kShortEnableList = 4;

void fillIfEmpty(std::string& text, std::string_view value) {
    if (text.empty()) {
        text = value;
    }
}

// A position or size for a view: single precision, as the view keeps it.
float twips(double value) { return static_cast<float>(value); }

}  // namespace

std::int64_t listNumber(std::string_view text) {
    // Nine digits at most: every real entry fits with room to spare, and the
    // arithmetic below can never overflow on a longer text.
    if (text.empty() || text.size() > 9) {
        return 0;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::int64_t roundHalfEven(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kLow = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double kHigh = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (value <= kLow) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= kHigh) {
        return std::numeric_limits<std::int32_t>::max();
    }
    const double floorValue = std::floor(value);
    const double fraction = value - floorValue;
    auto whole = static_cast<std::int64_t>(floorValue);
    if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) {
        ++whole;
    }
    return whole;
}

std::int64_t divTwo(double operand) {
    // Integer division truncates toward zero, which drops the remainder.
    return roundHalfEven(operand) / 2;
}

void pickShortNumber(ShortNumberState& state, int index) {
    auto& lists = state.lists;
    fillIfEmpty(lists[kSideList], "0");

    switch (index) {
        case 3:  // Side: show the sample of that side only; "Enable" is not consulted.
            if (listNumber(lists[kSideList]) == 0) {
                state.right.opacity = 100;
                state.left.opacity = 0;
            } else {
                state.left.opacity = 100;
                state.right.opacity = 0;
            }
            fillIfEmpty(lists[kShortEnableList], "0");
            break;
        case 1: {  // Y: both samples move up and down together; 0 is no valid place.
            std::int64_t y = listNumber(lists[1]);
            if (y == 0) {
                lists[1] = "1";
                y = 1;
            }
            const float top = twips(9120.0 - 105.0 * static_cast<double>(y));
            state.right.top = top;
            state.left.top = top;
            break;
        }
        case 0: {  // X: the two samples mirror each other about the preview's centre line.
            std::int64_t x = listNumber(lists[0]);
            if (x == 0) {
                lists[0] = "1";
                x = 1;
            }
            state.right.left = twips(4680.0 - 82.5 * static_cast<double>(x));
            state.left.left = twips(82.5 * static_cast<double>(x));
            break;
        }
        case 4:  // Enable
            if (listNumber(lists[kShortEnableList]) == 0) {
                state.left.opacity = 0;
                state.right.opacity = 0;
            } else {
                pickShortNumber(state, kSideList);
            }
            break;
        default:  // Size, or an index outside the group: nothing beyond the "Side" fill-in.
            break;
    }
}

void pickBackNumber(BackNumberState& state, int index) {
    auto& lists = state.lists;
    SampleView& sample = state.sample;

    if (index == 1) {  // Size: resize about the centre, keeping the aspect ratio.
        sample.visible = false;
        const double cx = static_cast<double>(sample.left) + static_cast<double>(divTwo(sample.width));
        const double cy = static_cast<double>(sample.top) + static_cast<double>(divTwo(sample.height));
        float ratio = sample.height > 0.0f ? sample.width / sample.height : 0.0f;
        if (!std::isfinite(ratio) || ratio <= 0.0f) {
            // A view without a usable shape (never one this window makes):
            // fall back on a square rather than spreading NaN into the layout.
            ratio = 1.0f;
        }
        if (!lists[1].empty()) {
            std::int64_t h = 130 * listNumber(lists[1]);
            if (h == 0) {
                h = 60;  // Size 0 still leaves a sample to see.
            }
            const float width = ratio * static_cast<float>(h);
            sample.left = twips(cx - static_cast<double>(divTwo(width)));
            sample.top = twips(cy - static_cast<double>(divTwo(static_cast<double>(h))));
            sample.width = width;
            sample.height = static_cast<float>(h);
        }
        sample.visible = true;
    } else if (index == 0) {  // Y: higher values lift the sample; no value lifts it to the top.
        const double lift = lists[0].empty() ? 5500.0 : 110.0 * static_cast<double>(listNumber(lists[0]));
        sample.visible = false;
        sample.top = twips(5500.0 - lift);
        sample.visible = true;
    }

    if (index == 4) {  // Enable: only the exact text "1" shows the sample.
        fillIfEmpty(lists[4], "1");
        sample.opacity = lists[4] == "1" ? 100 : 0;
    }
}

void pickFrontNumber(FrontNumberState& state, int index) {
    auto& lists = state.lists;
    // Here "X" moves the sample up and down and "Y" sideways.
    const auto x = static_cast<double>(listNumber(lists[0]));
    const auto y = static_cast<double>(listNumber(lists[1]));
    fillIfEmpty(lists[3], "1");

    switch (index) {
        case 0:
            state.sample.top = twips(7080.0 + 112.5 * x);
            break;
        case 1:
            state.sample.left = twips(1680.0 + 90.0 * y);
            break;
        case 3:
            state.sample.opacity = listNumber(lists[3]) != 0 ? 100 : 0;
            break;
        default:  // Size: nothing beyond the "Enable" fill-in.
            break;
    }
}

SampleLayout layOutSamples(const std::array<std::string, 5>& shortLists, const std::array<std::string, 5>& backLists,
                           const std::array<std::string, 4>& frontLists) {
    ShortNumberState shortNumber;
    shortNumber.lists = shortLists;
    pickShortNumber(shortNumber, 0);
    pickShortNumber(shortNumber, 1);

    // "Size" before "Y": the size is taken about the start rectangle's centre,
    // and the top is then exactly the one "Y" gives.
    BackNumberState backNumber;
    backNumber.lists = backLists;
    pickBackNumber(backNumber, 1);
    pickBackNumber(backNumber, 0);

    FrontNumberState frontNumber;
    frontNumber.lists = frontLists;
    pickFrontNumber(frontNumber, 0);
    pickFrontNumber(frontNumber, 1);

    return SampleLayout{backNumber.sample, frontNumber.sample, shortNumber.right, shortNumber.left};
}

SamplePlacement placeForKit(const SamplePlacement& now, const std::array<std::string, 5>& shortLists,
                            const std::array<std::string, 5>& backLists, const std::array<std::string, 4>& frontLists) {
    const SampleLayout layout = layOutSamples(shortLists, backLists, frontLists);
    SamplePlacement placed = now;
    const auto move = [&placed](Sample sample, const SampleView& laidOut) {
        SampleView& view = placed[static_cast<std::size_t>(sample)];
        view.left = laidOut.left;
        view.top = laidOut.top;
        view.width = laidOut.width;
        view.height = laidOut.height;
    };
    move(Sample::Back, layout.back);
    move(Sample::Front, layout.front);
    move(Sample::RightShort, layout.right);
    move(Sample::LeftShort, layout.left);
    return placed;
}

}  // namespace vardolin::ui
