#include "ui/ScreenFit.h"

#include <algorithm>

namespace vardolin::ui {

ScrollFit fitScrolling(Extent content, Extent room, Extent bars) {
    room.width = std::max(room.width, bars.width);
    room.height = std::max(room.height, bars.height);
    bool vertical = content.height > room.height;
    bool horizontal = content.width > room.width;
    // Twice round: a vertical bar can call for a horizontal one, which can call
    // for the vertical one; after that nothing changes.
    for (int round = 0; round < 2; ++round) {
        horizontal = horizontal || (vertical && content.width + bars.width > room.width);
        vertical = vertical || (horizontal && content.height + bars.height > room.height);
    }
    ScrollFit fit;
    fit.horizontalBar = horizontal;
    fit.verticalBar = vertical;
    fit.view.width = std::min(room.width, content.width + (vertical ? bars.width : 0));
    fit.view.height = std::min(room.height, content.height + (horizontal ? bars.height : 0));
    return fit;
}

Point placeWithin(Box frame, Box available) {
    Point at{frame.left, frame.top};
    const int right = available.left + available.width;
    const int bottom = available.top + available.height;
    if (at.x + frame.width > right) at.x = right - frame.width;
    if (at.y + frame.height > bottom) at.y = bottom - frame.height;
    at.x = std::max(at.x, available.left);
    at.y = std::max(at.y, available.top);
    return at;
}

int revealScroll(int scroll, int view, int start, int length, int margin) {
    margin = std::clamp((view - length) / 2, 0, margin);
    const int first = start - margin;
    const int last = start + length + margin;
    if (last - first <= view) {
        if (first < scroll) return first;
        if (last > scroll + view) return last - view;
        return scroll;
    }
    // Longer than the view: the view stays filled with it, its near end first.
    if (first > scroll) return first;
    if (last < scroll + view) return last - view;
    return scroll;
}

}  // namespace vardolin::ui
