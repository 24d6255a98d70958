#pragma once
// Window geometry is designed in twips (1/1440 inch). Qt lays widgets out in
// device-independent pixels, which are 1/96 inch, so 15 twips make one pixel on
// every screen and high-dpi scaling stays Qt's business.

#include <QPoint>
#include <QRect>

#include <cmath>

namespace vardolin::ui {

inline constexpr double kTwipsPerPixel = 15.0;

inline int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline double pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// A rectangle given as left, top, width, height in twips. Edges are rounded,
// not sizes, so neighbours that touch in twips touch in pixels too.
inline QRect twipRect(double left, double top, double width, double height) {
    const int x1 = twipsToPixels(left);
    const int y1 = twipsToPixels(top);
    const int x2 = twipsToPixels(left + width);
    const int y2 = twipsToPixels(top + height);
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

inline QPoint twipPoint(double x, double y) { return QPoint(twipsToPixels(x), twipsToPixels(y)); }

}  // namespace vardolin::ui
