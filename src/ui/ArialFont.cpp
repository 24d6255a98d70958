#include "ui/ArialFont.h"

#include <QStringList>

namespace vardolin::ui {

QFont arialFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

namespace {
constexpr int pointsToPixels(double points) { return static_cast<int>(points * 96.0 / 72.0 + 0.5); }
}  // namespace

QFont windowFont() {
    QFont font = arialFont();
    font.setPixelSize(pointsToPixels(11.25));  // 15
    font.setBold(false);                       // explicit, so the bold group captions do not pass down to the rows
    return font;
}

QFont groupCaptionFont() {
    QFont font = arialFont();
    font.setPixelSize(pointsToPixels(9.75));  // 13
    font.setBold(true);
    return font;
}

}  // namespace vardolin::ui
