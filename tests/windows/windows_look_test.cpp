// What a Windows user sees of the editor window, drawn by Qt's windows platform
// and its native style with the fonts Windows offers (in the test prefix, Arial
// is Liberation Sans, which has Arial's metrics), and under Wine as it comes,
// without Arial, where the window takes a font of Arial's widths itself.

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>

#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "ui/Form1.h"

namespace vardolin::test {
namespace {

// Share of the picture's pixels that are dark enough to be text.
double DarkShare(const QImage& picture) {
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 3 * 110) {
                ++dark;
            }
        }
    }
    return static_cast<double>(dark) / std::max(1, picture.width() * picture.height());
}

TEST(WindowsLook, CaptionsAreArialOrItsWidthsAndFitTheirControls) {
    ui::Form1 w;
    w.show();
    int captions = 0;
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->pixmap().isNull() == false) {
            continue;
        }
        ++captions;
        EXPECT_THAT(QFontInfo(label->font()).family().toStdString(),
                    ::testing::AnyOf("Arial", "Liberation Sans", "Arimo"))
            << label->objectName().toStdString();
        const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
        EXPECT_LE(needed, label->contentsRect().width())
            << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
    }
    EXPECT_GT(captions, 30);
    for (const QGroupBox* group : w.findChildren<QGroupBox*>()) {
        if (group->title().isEmpty()) {
            continue;
        }
        const int needed = QFontMetrics(group->font()).horizontalAdvance(group->title());
        EXPECT_LE(needed, group->width() / 2) << group->title().toStdString();
    }
}

TEST(WindowsLook, ColourFieldsShowTheirText) {
    ui::Form1 w;
    w.show();
    for (int i = 0; i < 6; ++i) {  // the first page's rows
        QLineEdit* field = FlatEdit(w, i);
        ASSERT_EQ(field->text(), QStringLiteral("000000"));
        const QImage picture = field->grab().toImage();
        EXPECT_GT(DarkShare(picture), 0.03) << "FlatEdit2(" << i << ") draws no text";
        const QFontMetrics metrics(field->font());
        EXPECT_LE(metrics.horizontalAdvance(field->text()), field->contentsRect().width()) << i;
        EXPECT_LE(metrics.height(), field->contentsRect().height()) << i;
    }
}

TEST(WindowsLook, WholeWindowLiesOnTheScreen) {
    ui::Form1 w;
    w.show();
    QApplication::processEvents();
    const QRect frame = w.frameGeometry();
    const QRect available = w.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << available.width() << "x" << available.height();
    // The status strip too, wherever the window's frame leaves the client area.
    const QLabel* path = FolderPathLabel(w);
    const QRect strip(path->mapToGlobal(QPoint(0, 0)), path->size());
    EXPECT_TRUE(available.contains(strip)) << "status strip at " << strip.x() << "," << strip.y();
    EXPECT_TRUE(w.rect().contains(QRect(path->mapTo(&w, QPoint(0, 0)), path->size())));
}

}  // namespace
}  // namespace vardolin::test
