#include "ArialFont.h"

#include <QStringList>

namespace vardolin::ui {

QFont ArialFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace vardolin::ui
