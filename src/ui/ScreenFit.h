#pragma once
// How the editor's window meets a screen too small for its design size. The
// window keeps that size wherever it fits; where it does not, the part of the
// client area above the status strip scrolls, and the window takes the room the
// screen offers without its taskbar. Plain C++ (no Qt), so each rule can be
// checked to the pixel without a screen; the window measures, asks these and
// applies the answers.

namespace vardolin::ui {

// A width and a height in device-independent pixels.
struct Extent {
    int width = 0;
    int height = 0;

    bool operator==(const Extent&) const = default;
};

// A rectangle in device-independent pixels of the desktop.
struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Box&) const = default;
};

// A point in device-independent pixels of the desktop.
struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
};

// The scrolling part's size, its scroll bars included, and which bars it shows.
struct ScrollFit {
    Extent view;
    bool horizontalBar = false;
    bool verticalBar = false;

    bool operator==(const ScrollFit&) const = default;
};

// CONTENT shown in at most ROOM. BARS: the vertical scroll bar's width and the
// horizontal one's height. Content that fits is shown whole, without bars; a
// bar takes room from the other direction, which may make that one scroll too.
// ROOM is taken as at least as large as the bars, so that a screen of any size
// still gets a window that scrolls.
ScrollFit fitScrolling(Extent content, Extent room, Extent bars);

// Where a window's FRAME goes so that it lies within AVAILABLE: moved up and
// left just enough where it reaches past the right or bottom edge, then down and
// right where it starts before the left or top edge. A frame that lies within
// stays where it is. Returns its new top left corner.
Point placeWithin(Box frame, Box available);

// One direction of a scrolled view of length VIEW, now scrolled by SCROLL:
// the scroll value that shows the span of LENGTH from START (both in content
// coordinates) with MARGIN on either side, as far as the view has room for the
// margin. It moves as little as it can: a span already in view keeps the
// scroll value, and a span longer than the view shows as much as the view holds.
int revealScroll(int scroll, int view, int start, int length, int margin);

}  // namespace vardolin::ui
