// Selecting a kit places its sample digits from its own number settings, whatever
// was loaded or picked before, and no digit is drawn outside the kit preview.
#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "tests/ui/support/TreeKeys.h"
#include "ui/FolderTree.h"
#include "ui/ImageView.h"
#include "ui/SampleGeometry.h"
#include "ui/Twips.h"

namespace vardolin::test {
namespace {

struct Rect {
    double left, top, width, height;
};

void ExpectAt(const ui::ImageView& view, const Rect& want, const char* which) {
    EXPECT_NEAR(view.leftTwips(), want.left, 0.01) << which;
    EXPECT_NEAR(view.topTwips(), want.top, 0.01) << which;
    EXPECT_NEAR(view.widthTwips(), want.width, 0.01) << which;
    EXPECT_NEAR(view.heightTwips(), want.height, 0.01) << which;
}

Rect RectOf(const ui::ImageView& view) {
    return {view.leftTwips(), view.topTwips(), view.widthTwips(), view.heightTwips()};
}

std::string WithNumbers(const std::string& backY, const std::string& backSize, const std::string& frontX,
                        const std::string& frontY, const std::string& shortX, const std::string& shortY) {
    std::string config = SampleConfig();
    auto set = [&config](const std::string& key, const std::string& value) {
        const std::size_t at = config.find("\r\n" + key + " = ");
        ASSERT_NE(at, std::string::npos) << key;
        const std::size_t from = at + 2 + key.size() + 3;
        config.replace(from, config.find("\r\n", from) - from, value);
    };
    set("back.number.y", backY);
    set("back.number.size", backSize);
    set("front.number.x", frontX);
    set("front.number.y", frontY);
    set("short.number.x", shortX);
    set("short.number.y", shortY);
    return config;
}

// Pixels of the digit's black in AREA (client pixels) of the window as drawn.
int DigitPixels(const QImage& client, const QRect& area) {
    int black = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = client.pixelColor(x, y);
            black += (c.red() < 60 && c.green() < 60 && c.blue() < 60) ? 1 : 0;
        }
    }
    return black;
}

class SamplesFollowTheKit : public ::testing::Test {
protected:
    void SetUp() override {
        high = h.fixture.MakeKit("High", WithNumbers("15", "15", "0", "15", "3", "12"), /*kitPng=*/true);
        low = h.fixture.MakeKit("Low", WithNumbers("2", "3", "10", "1", "12", "2"), /*kitPng=*/true);
        FolderTreeview1(w)->refresh();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    Form1Harness h;
    ui::Form1& w = *h.window;
    QString high, low;
};

// Back: "Size" gives the height (130 a step) and the width (2:3) about the centre
// column 2520, "Y" the top (5500, up 110 a step). Front: "X" the top, "Y" the left.
// Short: "X" the lefts, mirrored; "Y" the top.
struct Samples {
    Rect back, front, rightShort, leftShort;
};
const Samples kHigh{
    {1870, 3850, 1300, 1950}, {3030, 7080, 210, 345}, {4432.5, 7860, 375, 375}, {247.5, 7860, 375, 375}};
const Samples kLow{{2390, 5280, 260, 390}, {1770, 8205, 210, 345}, {3690, 8910, 375, 375}, {990, 8910, 375, 375}};

void ExpectSamples(const ui::Form1& w, const Samples& want) {
    ExpectAt(*BackNumberSample(w), want.back, "back");
    ExpectAt(*FrontNumberSample(w), want.front, "front");
    ExpectAt(*RightShortNumberSample(w), want.rightShort, "right short");
    ExpectAt(*LeftShortNumberSample(w), want.leftShort, "left short");
}

TEST_F(SamplesFollowTheKit, EachKitPlacesItsOwnSamplesWhateverCameBefore) {
    SelectRowWithKeys(*FolderTreeview1(w), high);
    ASSERT_EQ(QDir::fromNativeSeparators(w.loadedFolder()), high);
    ExpectSamples(w, kHigh);
    const Rect firstBack = RectOf(*BackNumberSample(w));

    // A pick moves the back sample; the next kit does not start from there.
    ComboBox(w, 4, 1)->setFocus();
    QTest::keyClick(ComboBox(w, 4, 1), Qt::Key_Up);
    ASSERT_EQ(ComboBox(w, 4, 1)->currentText(), "14");
    EXPECT_NEAR(BackNumberSample(w)->heightTwips(), 1820, 0.01);

    h.answers.push_back(ui::Answer::Discard);  // leaving the edited kit asks first
    SelectRowWithKeys(*FolderTreeview1(w), low);
    ASSERT_EQ(QDir::fromNativeSeparators(w.loadedFolder()), low);
    ExpectSamples(w, kLow);

    // Back to the first kit: the same places as the first time.
    SelectRowWithKeys(*FolderTreeview1(w), high);
    ASSERT_EQ(QDir::fromNativeSeparators(w.loadedFolder()), high);
    const Rect again = RectOf(*BackNumberSample(w));
    EXPECT_EQ(again.left, firstBack.left);
    EXPECT_EQ(again.top, firstBack.top);
    EXPECT_EQ(again.width, firstBack.width);
    EXPECT_EQ(again.height, firstBack.height);
    ExpectSamples(w, kHigh);

    // Loading changes no list: the values shown are the kit's, and opacities are
    // loading's own (back and front shown with kit.png, short ones untouched).
    EXPECT_EQ(ComboBox(w, 4, 1)->currentText(), "15");
    EXPECT_EQ(ComboBox(w, 5, 0)->currentText(), "0");
    EXPECT_EQ(ComboBox(w, 3, 3)->currentText(), "1") << "Side is the file's: no pick handler ran";
    EXPECT_EQ(BackNumberSample(w)->opacity(), 100);
    EXPECT_EQ(FrontNumberSample(w)->opacity(), 100);
    EXPECT_EQ(RightShortNumberSample(w)->opacity(), 0);
}

TEST_F(SamplesFollowTheKit, AHighLargeBackNumberIsDrawnOnlyOverThePreview) {
    SelectRowWithKeys(*FolderTreeview1(w), high);
    ASSERT_LT(BackNumberSample(w)->topTwips(), 4635) << "the sample reaches above the preview";
    const QImage client = w.centralWidget()->grab().toImage();
    ASSERT_EQ(client.size(), w.centralWidget()->size());
    // Over the folder tree, where the upper part of the digit would be: nothing of it.
    const QRect overTree = ui::twipRect(1870, 3850 + 30, 1300, 4620 - 3850 - 60);
    EXPECT_EQ(DigitPixels(client, overTree), 0);
    // Over the preview, the rest of the digit is drawn.
    EXPECT_GT(DigitPixels(client, ui::twipRect(1870, 4700, 1300, 1000)), 100);

    // Its place is still the one computed: a size pick starts from it.
    ComboBox(w, 4, 1)->setFocus();
    QTest::keyClick(ComboBox(w, 4, 1), Qt::Key_Up);
    EXPECT_NEAR(BackNumberSample(w)->topTwips(), 3850 + 975 - 910, 0.01);
}

}  // namespace
}  // namespace vardolin::test
