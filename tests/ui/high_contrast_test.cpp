// The editor under a dark, high-contrast palette set on the application: every
// caption and every field's text stays readable, measured on the screen as shown.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QScreen>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/keytable.h"
#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"

namespace vardolin::test {
namespace {

double Luminance(QRgb pixel) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in AREA of IMAGE: its background is the colour most
// of the area shows, the text the pixel that stands out from it most (the
// middle of a stroke, where smoothing does not reach).
double TextContrast(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    }
    if (counts.empty()) return 0;
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    double best = 1;
    for (const auto& [pixel, count] : counts) best = std::max(best, Contrast(pixel, background));
    return best;
}

QPalette DarkPalette() {
    QPalette dark;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, QColor(0x10, 0x10, 0x10));
        dark.setColor(group, QPalette::WindowText, Qt::white);
        dark.setColor(group, QPalette::Base, Qt::black);
        dark.setColor(group, QPalette::AlternateBase, QColor(0x20, 0x20, 0x20));
        dark.setColor(group, QPalette::Text, Qt::white);
        dark.setColor(group, QPalette::Button, QColor(0x20, 0x20, 0x20));
        dark.setColor(group, QPalette::ButtonText, Qt::white);
        dark.setColor(group, QPalette::Highlight, QColor(0xff, 0xd7, 0x00));
        dark.setColor(group, QPalette::HighlightedText, Qt::black);
        dark.setColor(group, QPalette::ToolTipBase, Qt::black);
        dark.setColor(group, QPalette::ToolTipText, Qt::white);
        dark.setColor(group, QPalette::PlaceholderText, QColor(0xc0, 0xc0, 0xc0));
    }
    dark.setColor(QPalette::Disabled, QPalette::Window, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xb0, 0xb0, 0xb0));
    dark.setColor(QPalette::Disabled, QPalette::Base, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0xb0, 0xb0, 0xb0));
    dark.setColor(QPalette::Disabled, QPalette::Button, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xb0, 0xb0, 0xb0));
    return dark;
}

class HighContrast : public Journey {
protected:
    void SetUp() override {
        saved_ = QApplication::palette();
        QApplication::setPalette(DarkPalette());
    }
    void TearDown() override {
        QApplication::setPalette(saved_);
        Journey::TearDown();
    }
    QImage Screen() {
        QApplication::processEvents();
        return window->screen()->grabWindow(window->winId()).toImage();
    }
    QRect OnScreen(const QWidget* widget, const QRect& part) {
        return QRect(widget->mapTo(window.get(), part.topLeft()), part.size());
    }

private:
    QPalette saved_;
};

// With a kit loaded, the caption of each of the 33 rows, the text of each
// field, each group's title and the status strip are at least 4.5:1 against
// what they are drawn on. A picture of the window can be kept for the docs.
TEST_F(HighContrast, EveryCaptionAndFieldTextIsReadableOnADarkPalette) {
    Start();
    ClickRow("Northbridge FC/Home");
    ASSERT_TRUE(Editable());
    const QImage screen = Screen();
    if (const QByteArray keep = qgetenv("VARDOLIN_CONTRAST_SHOT"); !keep.isEmpty()) {
        screen.save(QString::fromLocal8Bit(keep));
    }

    std::vector<std::pair<std::string, QRect>> texts;
    for (const KeySpec& keyInfo : kKeyTable) {
        const int array = keyInfo.field.back() - '0';
        QLabel* label = Label(w(), array, keyInfo.fieldIndex);
        QWidget* field = array == 2 ? static_cast<QWidget*>(FlatEdit(w(), keyInfo.fieldIndex))
                                    : static_cast<QWidget*>(ComboBox(w(), array, keyInfo.fieldIndex));
        if (!label->isVisible()) continue;  // the other page of its group
        texts.push_back({"caption " + std::string(keyInfo.key), OnScreen(label, label->rect())});
        // The field's text, inside its frame.
        texts.push_back({"field " + std::string(keyInfo.key), OnScreen(field, field->rect().adjusted(3, 3, -3, -3))});
    }
    for (int number = 1; number <= 11; number += 2) {
        QGroupBox* box = GroupBox(w(), number);
        texts.push_back({"title " + box->title().toStdString(), OnScreen(box, QRect(0, 0, box->width() / 2, 14))});
    }
    texts.push_back({"status strip", OnScreen(FolderPathLabel(w()), FolderPathLabel(w())->rect())});
    texts.push_back({"version", OnScreen(VersionLabel(w()), VersionLabel(w())->rect())});
    ASSERT_GE(texts.size(), 2u * 28u);
    for (const auto& [what, area] : texts) {
        EXPECT_GE(TextContrast(screen, area), 4.5) << what;
    }
}

}  // namespace
}  // namespace vardolin::test
