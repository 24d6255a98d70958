#pragma once
// Where the characters of a text stand when a label draws it on one line: the
// order the user reads, whatever order the text holds them in.

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <vector>

namespace vardolin::test {

// The x of each character of TEXT laid out on one line in FONT.
inline std::vector<qreal> XOfCharacters(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<qreal> xs;
    for (int i = 0; i < text.size(); ++i) xs.push_back(line.cursorToX(i));
    return xs;
}

}  // namespace vardolin::test
