// The colour pickers show the colour their field holds: after a kit is selected,
// while the user types, after a pick and when a folder without kit files resets
// the fields; the colour dialog opens on it. The field's text stays what is saved.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>

#include <optional>
#include <vector>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "tests/ui/support/TreeKeys.h"
#include "ui/Pictures.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;

// The colour in the middle of the picker as drawn: the middle of its swatch.
QColor SwatchShown(QPushButton* picker) {
    const QImage drawn = picker->grab().toImage();
    return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
}

class ColourSwatches : public ::testing::Test {
protected:
    void SetUp() override {
        kit = h.fixture.MakeKit("Colours", SampleConfig(), /*kitPng=*/true);
        QDir().mkpath(h.fixture.Gdb() + "/Notes");
        WriteBytes(h.fixture.Gdb() + "/Notes/readme.txt", "notes");
        w.setColourChooser([this](QWidget*, const QColor& current) -> std::optional<QColor> {
            offered.push_back(current);
            return answer;
        });
        FolderTreeview1(w)->refresh();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    Form1Harness h;
    ui::Form1& w = *h.window;
    QString kit;
    std::optional<QColor> answer;
    std::vector<QColor> offered;
};

TEST_F(ColourSwatches, ShowTheFieldsColourAndTheDialogOpensOnIt) {
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(SwatchShown(ColorPicker(w, i)), QColor(Qt::black)) << "000000 at start, row " << i;
    }

    SelectRowWithKeys(*FolderTreeview1(w), kit);
    ASSERT_EQ(QDir::fromNativeSeparators(w.loadedFolder()), kit);
    const QColor loaded[] = {QColor(0xFF, 0, 0),       QColor(0, 0xFF, 0),       QColor(0, 0, 0xFF),
                             QColor(0x12, 0x34, 0x56), QColor(0xAB, 0xCD, 0xEF), QColor(0x0A, 0x0B, 0x0C)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(SwatchShown(ColorPicker(w, i)), loaded[i]) << "row " << i;
    }

    // Typing: six digits in either case make a colour; anything else leaves the swatch.
    QTest::mouseClick(FlatEdit(w, 0), Qt::LeftButton);
    QTest::keyClick(FlatEdit(w, 0), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(FlatEdit(w, 0), "c8102e");
    EXPECT_EQ(SwatchShown(ColorPicker(w, 0)), QColor(0xC8, 0x10, 0x2E));
    QTest::keyClicks(FlatEdit(w, 0), "9");
    EXPECT_EQ(FlatEdit(w, 0)->text(), "c8102e9");
    EXPECT_EQ(SwatchShown(ColorPicker(w, 0)), QColor(0xC8, 0x10, 0x2E)) << "seven characters are no colour";

    // The dialog opens on the colour shown; the pick writes the field as six hex digits.
    answer = QColor(0x1E, 0x90, 0xFF);
    QTest::mouseClick(ColorPicker(w, 0), Qt::LeftButton);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], QColor(0xC8, 0x10, 0x2E));
    EXPECT_EQ(FlatEdit(w, 0)->text(), "1E90FF");
    EXPECT_EQ(SwatchShown(ColorPicker(w, 0)), QColor(0x1E, 0x90, 0xFF));
    answer.reset();
    QTest::mouseClick(ColorPicker(w, 3), Qt::LeftButton);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], QColor(0x12, 0x34, 0x56)) << "each row opens on its own field's colour";
    EXPECT_EQ(FlatEdit(w, 3)->text(), "123456") << "a cancelled pick writes nothing";

    // The row of the second page too.
    QScrollBar* bar = ScrollBar(w, 2);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(ColorPicker(w, 6)->isVisible());
    EXPECT_EQ(SwatchShown(ColorPicker(w, 6)), QColor(Qt::white));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);

    // Saved: the texts as the fields show them; the swatches add nothing.
    w.SaveKitConfig();
    const std::string saved = ReadBytes(kit + "/config.txt");
    EXPECT_THAT(saved, HasSubstr("\r\nshirt.color1 = 1E90FF\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nshort.color = 123456\r\n"));

    // A folder without kit files sets every field to 000000, and every swatch to black.
    SelectRowWithKeys(*FolderTreeview1(w), h.fixture.Gdb() + "/Notes");
    ASSERT_FALSE(GroupBox(w, 3)->isEnabled());
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(FlatEdit(w, i)->text(), "000000");
        EXPECT_EQ(PickerColour(w, i), QColor(Qt::black)) << "row " << i;
    }
    SelectRowWithKeys(*FolderTreeview1(w), kit);
    EXPECT_EQ(SwatchShown(ColorPicker(w, 0)), QColor(0x1E, 0x90, 0xFF));
}

// Drawn at the size it is shown in device pixels, the swatch has sharp edges at
// every scale: each pixel is the colour or the frame, none a blend of the two.
TEST(colourSwatch, IsDrawnAtTheDeviceSizeOfEveryScale) {
    const QColor colour(0xC8, 0x10, 0x2E);
    const QIcon swatch = ui::colourSwatch(colour);
    for (const qreal scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const QPixmap pixmap = swatch.pixmap(ui::kSwatchSize, scale);
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), ui::kSwatchSize);
        EXPECT_EQ(pixmap.size(), (QSizeF(ui::kSwatchSize) * scale).toSize());
        const QImage image = pixmap.toImage();
        int inside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                ASSERT_TRUE(pixel == colour || pixel == QColor(Qt::gray)) << x << "," << y;
                inside += pixel == colour ? 1 : 0;
            }
        }
        EXPECT_GT(inside, image.width() * image.height() / 2);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::gray)) << "framed";
    }
}

}  // namespace
}  // namespace vardolin::test
