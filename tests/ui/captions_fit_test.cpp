// Every caption the user reads is whole: at the font the windows set, each text
// fits its label or button, in the main window, the update window and the About window.
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "ui/Dialog.h"
#include "ui/Dialog1.h"

namespace vardolin::test {
namespace {

// The windows ask for Arial; Liberation Sans and Arimo are drawn to Arial's widths.
bool ArialWidths(const QFont& font) {
    const QString family = QFontInfo(font).family();
    return family == "Arial" || family == "Liberation Sans" || family == "Arimo";
}

// What of TEXT does not fit the label: empty when all of it does.
std::string Overflow(const QLabel& label) {
    const QRect room = label.contentsRect();
    int flags = static_cast<int>(label.alignment());
    if (label.wordWrap()) flags |= Qt::TextWordWrap;
    const QRect needed = QFontMetrics(label.font()).boundingRect(room, flags, label.text());
    if (room.contains(needed)) return {};
    return label.objectName().toStdString() + " \"" + label.text().toStdString() + "\" needs " +
           std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + ", has " +
           std::to_string(room.width()) + "x" + std::to_string(room.height());
}

std::string Overflow(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const int needed = QFontMetrics(button.font()).horizontalAdvance(button.text());
    if (needed <= room.width()) return {};
    return button.objectName().toStdString() + " \"" + button.text().toStdString() + "\" needs " +
           std::to_string(needed) + ", has " + std::to_string(room.width());
}

void ExpectEveryCaptionFits(const QWidget& window) {
    int labels = 0;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        ++labels;
        EXPECT_EQ(Overflow(*label), "");
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->text().isEmpty()) {
            EXPECT_EQ(Overflow(*button), "");
        }
    }
    EXPECT_GT(labels, 0) << window.objectName().toStdString();
}

TEST(CaptionsFit, EveryLabelOfTheThreeWindowsShowsItsWholeText) {
    Form1Harness h;
    ui::Form1& form = *h.window;
    if (!ArialWidths(Label(form, 2, 0)->font())) {
        GTEST_SKIP() << "neither Arial nor a font of its widths is installed; widths would be another font's";
    }
    // The longest colour captions fill the designed 1215 twips (81 pixels) or more:
    // with Linux's hinting they are 82 to 85 pixels and were cut off.
    for (int row : {0, 1, 2, 5}) {
        EXPECT_GE(QFontMetrics(form.font()).horizontalAdvance(Label(form, 2, row)->text()), 81);
    }
    ExpectEveryCaptionFits(form);

    // The update window with each text it shows: waiting, a version, a check cut short.
    ui::Dialog update;
    update.showChecking();
    ExpectEveryCaptionFits(update);
    update.showLatestVersion(QStringLiteral("0.9.12"));
    ExpectEveryCaptionFits(update);
    update.showCheckNotCompleted(QStringLiteral("The server did not complete the answer in time."));
    ExpectEveryCaptionFits(update);

    ui::Dialog1 about;
    ExpectEveryCaptionFits(about);
}

}  // namespace
}  // namespace vardolin::test
