// The row behaviours through the real window: picks by the user move the
// samples, fill in list texts, write colour texts and page the groups, and the
// saved config.txt holds what was picked, hidden rows included.
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "tests/ui/support/UserInput.h"
#include "ui/ImageView.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Moves a paging scroll bar by a click on its arrow (one step is 10).
void StepDown(QScrollBar* bar) { ClickScrollArrow(bar, QStyle::SC_ScrollBarAddLine); }
// The mirror of StepDown: a click on the arrow that moves the bar back up one step.
void StepUp(QScrollBar* bar) { ClickScrollArrow(bar, QStyle::SC_ScrollBarSubLine); }

// Collects the captions of rows 0 to ROWS-1 of one group whose labels are not hidden, in row
// order, so a test can compare them with the rows a page should show.
std::vector<QString> VisibleCaptions(const ui::Form1& w, int array, int rows) {
    std::vector<QString> captions;
    for (int i = 0; i < rows; ++i) {
        if (!Label(w, array, i)->isHidden()) {
            captions.push_back(Label(w, array, i)->text());
        }
    }
    return captions;
}

// Each test gets a fresh harness and window; h is declared before w because w is bound to
// *h.window during construction, so swapping their order would bind w before the harness exists.
class Behaviours : public ::testing::Test {
protected:
    void SetUp() override {
        // Stands in for the colour dialog: it records the colour the dialog would open on, and
        // returns answer, where an empty answer is a cancelled dialog.
        w.setColourChooser([this](QWidget*, const QColor& current) -> std::optional<QColor> {
            offered.push_back(current);
            return answer;
        });
        // The window must be shown and exposed before the visibility checks and mouse clicks mean
        // anything; the ASSERT in SetUp stops the test if it never appears.
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    // Builds the "Team A" kit from SampleConfig with a kit.png and loads it; the path is returned
    // so a test can read the saved config.txt afterwards.
    QString LoadSampleKit() {
        const QString kit = h.fixture.MakeKit("Team A", SampleConfig(), /*kitPng=*/true);
        w.selectKitFolder(ToPath(kit));
        return kit;
    }

    // The texts of the seven colour fields in row order, so a test can prove that a pick changed
    // one row and left the other six alone.
    std::vector<QString> ColourTexts() const {
        std::vector<QString> texts;
        for (int i = 0; i < 7; ++i) {
            texts.push_back(FlatEdit(w, i)->text());
        }
        return texts;
    }

    Form1Harness h;
    ui::Form1& w = *h.window;
    std::optional<QColor> answer;
    std::vector<QColor> offered;
};

TEST_F(Behaviours, ColourPickOnTheSecondPageWritesOnlyItsRowAndIsSaved) {
    const QString kit = LoadSampleKit();
    // One arrow step moves the value past 4, which pages group 2 so that only row 6 (Team Color2)
    // is shown and rows 0 to 5 are hidden.
    StepDown(ScrollBar(w, 2));
    ASSERT_GT(ScrollBar(w, 2)->value(), 4);
    EXPECT_EQ(VisibleCaptions(w, 2, 7), std::vector<QString>{"Team Color2"});
    ASSERT_TRUE(ColorPicker(w, 6)->isVisible());
    EXPECT_TRUE(FlatEdit(w, 0)->isHidden());
    EXPECT_TRUE(ColorPicker(w, 0)->isHidden());

    std::vector<QString> expected = ColourTexts();
    // Orange is red 255, green 165, blue 0, which the field writes as FF A5 00.
    answer = QColor(255, 165, 0);  // orange
    QTest::mouseClick(ColorPicker(w, 6), Qt::LeftButton);
    expected[6] = "FFA500";
    EXPECT_EQ(ColourTexts(), expected) << "only the picked row changes";
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], QColor(Qt::white)) << "the dialog opens on the field's colour, FFFFFF";
    EXPECT_EQ(PickerColour(w, 6), QColor(255, 165, 0));

    // A cancelled dialog still opens on the field's current colour, so offered grows to two while
    // the texts and swatch stay orange.
    answer.reset();  // the user cancels the next pick
    QTest::mouseClick(ColorPicker(w, 6), Qt::LeftButton);
    EXPECT_EQ(ColourTexts(), expected) << "a cancelled pick writes nothing";
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], QColor(255, 165, 0));
    EXPECT_EQ(PickerColour(w, 6), QColor(255, 165, 0));

    w.SaveKitConfig();  // still on the second page: the hidden rows are saved too
    ASSERT_TRUE(h.HasNotice(QMessageBox::Information, "Saved"));
    const std::string saved = ReadBytes(kit + "/config.txt");
    EXPECT_THAT(saved, HasSubstr("\r\nteam.color2 = FFA500\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nshirt.color1 = FF0000\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nsocks.color = ABCDEF\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nteam.color1 = 0A0B0C\r\n"));

    StepUp(ScrollBar(w, 2));
    EXPECT_EQ(VisibleCaptions(w, 2, 7), (std::vector<QString>{"Shirt Color 1", "Shirt Color 2", "Shirt Color 3",
                                                              "Short Color", "Socks Color", "Team Color1"}));
    EXPECT_TRUE(ColorPicker(w, 6)->isHidden());
}

// Matches FROM only as a whole line between two CR LF pairs, so a key that is a prefix of another
// cannot match; at + 2 skips the leading CR LF and the trailing one is kept. A line at the very
// start of the text has no CR LF before it and is never found.
void ReplaceLine(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find("\r\n" + from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at + 2, from.size(), to);
}

// Works on copies of the shipped Temp template and a shipped sample kit, so the save goes through
// the real template and the sample files themselves stay unchanged.
TEST_F(Behaviours, PicksOnACopyOfAShippedKitSaveThroughTheShippedTemplate) {
    const QString source = QStringLiteral(VARDOLIN_SOURCE_DIR);
    ASSERT_TRUE(CopyShippedTree(source + "/Temp", h.fixture.TempFolder()));
    ASSERT_TRUE(CopyShippedTree(source + "/samples/GDB/Northbridge FC/Home", h.fixture.Kit("Home")));
    const QString kit = h.fixture.Kit("Home");
    const std::string before = ReadBytes(kit + "/config.txt");
    w.selectKitFolder(ToPath(kit));

    StepDown(ScrollBar(w, 2));
    answer = QColor(0x1E, 0x90, 0xFF);
    QTest::mouseClick(ColorPicker(w, 6), Qt::LeftButton);
    StepDown(ScrollBar(w, 3));
    PickByKeyboard(ComboBox(w, 3, 4), "0");
    w.SaveKitConfig();
    ASSERT_TRUE(h.HasNotice(QMessageBox::Information, "Saved"));
    EXPECT_TRUE(h.questions.empty()) << "only picked rows change: nothing to ask";

    // The file comes back as it was but for the two picks.
    std::string expected = before;
    ReplaceLine(expected, "team.color2 = FFFFFF", "team.color2 = 1E90FF");
    ReplaceLine(expected, "short.number.enable = 1", "short.number.enable = 0");
    // Comparing the whole file shows that the save rewrites only the two picked lines and keeps
    // every other byte.
    EXPECT_EQ(ReadBytes(kit + "/config.txt"), expected);
    // The shipped sample must still hold its old bytes, which shows the kit was a separate copy.
    EXPECT_EQ(ReadBytes(source + "/samples/GDB/Northbridge FC/Home/config.txt"), before);
}

TEST_F(Behaviours, TypedColourTextSetsTheSwatchOnceItIsSixDigits) {
    LoadSampleKit();
    answer = QColor(Qt::red);
    QTest::mouseClick(ColorPicker(w, 3), Qt::LeftButton);
    EXPECT_EQ(FlatEdit(w, 3)->text(), "FF0000");
    EXPECT_EQ(PickerColour(w, 3), QColor(Qt::red));

    // selectAll lets the typed text replace the FF0000 from the pick instead of being added to it.
    FlatEdit(w, 3)->selectAll();
    QTest::keyClicks(FlatEdit(w, 3), "00ff0");
    EXPECT_EQ(PickerColour(w, 3), QColor(Qt::red)) << "five digits are no colour yet: the swatch keeps red";
    QTest::keyClicks(FlatEdit(w, 3), "0");
    EXPECT_EQ(FlatEdit(w, 3)->text(), "00ff00") << "the field is free text and keeps what was typed";
    EXPECT_EQ(PickerColour(w, 3), QColor(Qt::green));
    EXPECT_EQ(offered.size(), 1u) << "typing opens no colour dialog";

    // A folder without kit files resets the texts, and the swatches with them.
    QDir().mkpath(h.fixture.Gdb() + "/Empty");
    w.selectKitFolder(ToPath(h.fixture.Gdb() + "/Empty"));
    // A folder without kit files resets all seven texts to 000000, and each swatch follows its
    // text to black.
    EXPECT_EQ(ColourTexts(), std::vector<QString>(7, "000000"));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(PickerColour(w, i), QColor(Qt::black)) << i;
}

TEST_F(Behaviours, ShortNumberEnablePickShowsTheSideSampleAndIsSaved) {
    // A kit whose file lacks the side, loaded first: Side shows nothing, as at start.
    std::string config = SampleConfig();
    ReplaceLine(config, "short.number.enable = 1", "short.number.enable = 0");
    // The side line is removed entirely, so loading finds no side key and Side is left with no
    // current item.
    config.erase(config.find("short.number.side = 1\r\n"), std::string("short.number.side = 1\r\n").size());
    const QString kit = h.fixture.MakeKit("No side", config, /*kitPng=*/true);
    w.selectKitFolder(ToPath(kit));
    EXPECT_EQ(VisibleCaptions(w, 3, 5), (std::vector<QString>{"X", "Y", "Size", "Side"}));
    StepDown(ScrollBar(w, 3));
    EXPECT_EQ(VisibleCaptions(w, 3, 5), std::vector<QString>{"Enable"});
    ASSERT_TRUE(ComboBox(w, 3, 4)->isVisible());
    ASSERT_EQ(ComboBox(w, 3, 3)->currentIndex(), -1) << "a key the file lacks leaves Side as it was at start";

    // Enable 1 with an empty Side first fills Side with "0", and side 0 is shown by the right-hand
    // sample.
    PickByKeyboard(ComboBox(w, 3, 4), "1");
    EXPECT_EQ(ComboBox(w, 3, 3)->currentText(), "0") << "an empty Side is filled in";
    EXPECT_EQ(RightShortNumberSample(w)->opacity(), 100);
    EXPECT_EQ(LeftShortNumberSample(w)->opacity(), 0);

    StepUp(ScrollBar(w, 3));
    // The list turns a pick of 0 into 1, and both samples move to the place for x = 1.
    PickByKeyboard(ComboBox(w, 3, 0), "0");  // X 0 is no place: the list says 1
    EXPECT_EQ(ComboBox(w, 3, 0)->currentText(), "1");
    EXPECT_DOUBLE_EQ(RightShortNumberSample(w)->leftTwips(), 4597.5);
    EXPECT_DOUBLE_EQ(LeftShortNumberSample(w)->leftTwips(), 82.5);

    PickByKeyboard(ComboBox(w, 3, 3), "1");
    EXPECT_EQ(LeftShortNumberSample(w)->opacity(), 100);
    EXPECT_EQ(RightShortNumberSample(w)->opacity(), 0);

    w.SaveKitConfig();
    ASSERT_TRUE(h.HasNotice(QMessageBox::Information, "Saved"));
    const std::string saved = ReadBytes(kit + "/config.txt");
    EXPECT_THAT(saved, HasSubstr("\r\nshort.number.enable = 1\r\n"));
    // The side the file lacked is written: the user gave it a value.
    EXPECT_THAT(saved, HasSubstr("\r\nshort.number.side = 1\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nshort.number.x = 1\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nshort.number.y = 12\r\n"));
}

TEST_F(Behaviours, BackAndFrontPicksMoveTheirSamplesFromWhereLoadingPutThem) {
    LoadSampleKit();  // back.number y 9, size 10; front.number x 4, y 6
    ui::ImageView* back = BackNumberSample(w);
    ui::ImageView* front = FrontNumberSample(w);
    // Loading puts the back sample's top at 5500 - 110 * 9 = 4510, and the front sample at left
    // 1680 + 90 * 6 = 2220, top 7080 + 112.5 * 4 = 7530.
    EXPECT_DOUBLE_EQ(back->heightTwips(), 1300);
    EXPECT_DOUBLE_EQ(back->topTwips(), 5500 - 110 * 9);
    EXPECT_DOUBLE_EQ(front->leftTwips(), 1680 + 90 * 6);
    EXPECT_DOUBLE_EQ(front->topTwips(), 7080 + 112.5 * 4);

    PickByKeyboard(ComboBox(w, 4, 1), "11");
    PickByKeyboard(ComboBox(w, 4, 1), "10");  // 11 first: the loaded 10 cannot be picked again
    // Picking size 10 again gives a width of about 866.67, two thirds of the 1300 height, and
    // keeps the top at 4510.
    EXPECT_DOUBLE_EQ(back->leftTwips(), 2087);
    EXPECT_DOUBLE_EQ(back->topTwips(), 4510) << "about the same centre, back where loading put it";
    EXPECT_NEAR(back->widthTwips(), 866.67, 0.005);
    EXPECT_DOUBLE_EQ(back->heightTwips(), 1300);
    EXPECT_FALSE(back->isHidden());
    EXPECT_EQ(back->opacity(), 100) << "a size pick keeps what loading set";

    PickByKeyboard(ComboBox(w, 4, 1), "0");
    // Size 0 still leaves the sample 60 twips high.
    EXPECT_DOUBLE_EQ(back->heightTwips(), 60);

    StepDown(ScrollBar(w, 4));
    PickByKeyboard(ComboBox(w, 4, 4), "0");
    EXPECT_EQ(back->opacity(), 0);

    PickByKeyboard(ComboBox(w, 5, 1), "15");
    // Row 1 of group 5 sets the front sample's left: 1680 + 90 * 15 = 3030; row 0 sets its top,
    // and 0 gives 7080 + 112.5 * 0 = 7080.
    EXPECT_DOUBLE_EQ(front->leftTwips(), 3030);
    PickByKeyboard(ComboBox(w, 5, 0), "0");
    EXPECT_DOUBLE_EQ(front->topTwips(), 7080);
    EXPECT_EQ(front->opacity(), 100) << "only an Enable pick changes the front sample's opacity";
}

TEST_F(Behaviours, LoadingAZeroShortNumberXLeavesTheListAtZero) {
    std::string config = SampleConfig();
    // "short.number.x = 3" is 18 characters long, so exactly the value 3 becomes 0.
    config.replace(config.find("short.number.x = 3"), 18, "short.number.x = 0");
    const QString kit = h.fixture.MakeKit("Zero X", config, true);
    w.selectKitFolder(ToPath(kit));
    // Loading shows the file's 0 as it is; only a user's pick is turned into 1.
    EXPECT_EQ(ComboBox(w, 3, 0)->currentText(), "0") << "loading runs no pick handling";
    // The samples stand where a pick of 0 puts them (at 1), and stay unseen.
    EXPECT_DOUBLE_EQ(RightShortNumberSample(w)->leftTwips(), 4597.5);
    EXPECT_DOUBLE_EQ(LeftShortNumberSample(w)->leftTwips(), 82.5);
    EXPECT_EQ(RightShortNumberSample(w)->opacity(), 0);
}

TEST_F(Behaviours, BackNameSecondPageShowsShapeAndEnableAndKeepsValues) {
    const QString kit = LoadSampleKit();
    QScrollBar* bar = ScrollBar(w, 6);
    EXPECT_EQ(VisibleCaptions(w, 6, 6), (std::vector<QString>{"Y", "Size", "Style", "Layout"}));
    // The bar's value is set directly here: this checks the paging rule for any
    // value, including one out of range; the arrows' path is checked above.
    bar->setValue(5);
    // Value 5 shows the second page, where Shape and Enable take over the places of Y and Size.
    EXPECT_EQ(VisibleCaptions(w, 6, 6), (std::vector<QString>{"Shape", "Enable"}));
    EXPECT_TRUE(ComboBox(w, 6, 4)->isVisible());
    EXPECT_TRUE(ComboBox(w, 6, 5)->isVisible());
    EXPECT_TRUE(ComboBox(w, 6, 0)->isHidden());
    EXPECT_TRUE(ComboBox(w, 6, 3)->isHidden());
    EXPECT_EQ(ComboBox(w, 6, 4)->geometry(), ComboBox(w, 6, 0)->geometry()) << "Shape takes the place of Y";
    EXPECT_EQ(ComboBox(w, 6, 5)->geometry(), ComboBox(w, 6, 1)->geometry()) << "Enable takes the place of Size";

    // Shape is set to 2 on the second page, and the pages are then switched back to check that the
    // value survives.
    PickByKeyboard(ComboBox(w, 6, 4), "2");
    bar->setValue(4);
    EXPECT_EQ(VisibleCaptions(w, 6, 6), (std::vector<QString>{"Y", "Size", "Style", "Layout"}));
    // QAbstractSlider clamps a value outside its range, so -50 lands on the bar's minimum, which
    // shows the first page.
    bar->setValue(-50);
    EXPECT_EQ(VisibleCaptions(w, 6, 6), (std::vector<QString>{"Y", "Size", "Style", "Layout"}));

    w.SaveKitConfig();
    const std::string saved = ReadBytes(kit + "/config.txt");
    EXPECT_THAT(saved, HasSubstr("\r\nname.shape = 2\r\n")) << "a row hidden by paging keeps its value";
    EXPECT_THAT(saved, HasSubstr("\r\nname.y = 8\r\n"));
    // The loaded shape must not remain in the file next to the picked 2.
    EXPECT_THAT(saved, Not(HasSubstr("name.shape = 0")));
}

}  // namespace
}  // namespace vardolin::test
