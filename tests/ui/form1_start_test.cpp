// The editor window right after start-up: frame, menus, controls and their places.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "tests/ui/support/UserInput.h"
#include "ui/FolderTree.h"
#include "ui/ImageView.h"
#include "ui/Pictures.h"
#include "ui/SettingGroups.h"
#include "ui/Twips.h"

namespace vardolin::test {
namespace {

using ui::twipRect;

TEST(Form1Start, FrameCaptionAndFixedClientSize) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Vardolin by Ostrevik");
    // The client area is fixed at 841 by 673 pixels.
    EXPECT_EQ(w.centralWidget()->size(), QSize(841, 673));
    // The frame cannot be dragged to another size.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowIcon().isNull());
    const QList<QSize> sizes = w.windowIcon().availableSizes();
    // The icon must offer every common size from 16 to 128 pixels.
    for (int side : {16, 24, 32, 48, 64, 128}) {
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    }
}

TEST(Form1Start, MenusCaptionsShortcutsAndSaveDisabled) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        bool enabled;
    };
    // Exit uses F4 alone, and About has no shortcut.
    const Item items[] = {
        {"Open", "Open GDB", QKeySequence(Qt::CTRL | Qt::Key_O), true},
        {"Save", "Save Changed", QKeySequence(Qt::CTRL | Qt::Key_S), false},
        {"Exit", "Exit", QKeySequence(Qt::Key_F4), true},
        {"Update", "Check for update", QKeySequence(Qt::CTRL | Qt::Key_U), true},
        {"About", "About", QKeySequence(), true},
    };
    for (const Item& item : items) {
        // Each action is found by its object name.
        auto* action = w.findChild<QAction*>(item.name);
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(ShownText(action), item.caption);
        EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
    }
    const QList<QAction*> menus = w.menuBar()->actions();
    // The menu bar holds exactly three menus, in this order.
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(ShownText(menus[0]), "File");
    EXPECT_EQ(ShownText(menus[1]), "Edit");
    EXPECT_EQ(ShownText(menus[2]), "Help");
}

TEST(Form1Start, ShortcutsRunTheirCommandsAndSaveStaysOff) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    w.show();
    w.activateWindow();
    // The window must be active for its shortcuts to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // Save is disabled before a kit is loaded, and a disabled action's shortcut does not fire, so
    // no notice appears.
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(h.notices.empty()) << "Ctrl+S saved something before any kit was loaded";

    h.chosenFolder.clear();
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    // Ctrl+O opened exactly one folder chooser, titled "Open GDB".
    EXPECT_THAT(h.chooserTitles, ::testing::ElementsAre("Open GDB"));

    QTest::keyClick(&w, Qt::Key_F4);
    // F4 requests exactly one shutdown.
    EXPECT_EQ(h.shutdowns, 1);
}

// Where each named control stands, in twips from the client area's top left corner.
struct Place {
    const char* name;
    double left, top, width, height;
};

TEST(Form1Start, ControlsStandAtTheirDesignedPlaces) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const Place places[] = {
        {"FolderTreeview1", 0, 375, 5055, 4245},
        {"FolderFilter", 0, 0, 5055, 375},
        {"KitPreview", 0, 4635, 5055, 5015},
        {"BackNumberSample", 2040, 5160, 960, 1440},
        {"FrontNumberSample", 1800, 8880, 210, 345},
        {"LeftShortNumberSample", 240, 8520, 375, 375},
        {"RightShortNumberSample", 4440, 8520, 375, 375},
        {"Version", 0, 9720, 975, 375},
        {"GroupBox1", 5280, 120, 7095, 1815},
        {"GroupBox2", 5400, 360, 6375, 1455},
        {"ScrollBar1", 12000, 360, 255, 1455},
        {"GroupBox3", 5280, 2040, 7095, 1815},
        {"GroupBox4", 5400, 2280, 6615, 1455},
        {"GroupBox5", 5280, 3960, 7095, 1335},
        {"ScrollBar3", 12000, 4200, 255, 975},
        {"GroupBox7", 5280, 5400, 7095, 1335},
        {"GroupBox9", 5280, 6840, 7095, 1335},
        {"GroupBox11", 5280, 8280, 7095, 1335},
        {"GroupBox12", 5400, 8520, 6375, 975},
        // Captions reach into the gap up to their fields (1215 designed), so none is cut off.
        {"Label1(0)", 5400, 480, 1320, 375},
        {"ComboBox1(0)", 6720, 480, 1575, 375},
        {"Label1(5)", 8880, 1440, 1320, 375},
        {"ComboBox1(5)", 10200, 1440, 1575, 375},
        {"Label2(1)", 8760, 2400, 1320, 375},
        {"FlatEdit2(1)", 10080, 2400, 1095, 375},
        {"ColorPicker2(1)", 11280, 2400, 615, 375},
        {"FlatEdit2(4)", 6720, 3360, 1095, 375},
        {"Label2(6)", 5400, 2400, 1335, 375},
        {"ColorPicker2(6)", 7920, 2400, 615, 375},
        {"ComboBox3(3)", 10080, 4800, 1575, 375},
        {"ComboBox3(4)", 6600, 4320, 1575, 375},
        {"ComboBox4(1)", 10080, 5760, 1575, 375},
        {"ComboBox5(2)", 6600, 7680, 1575, 375},
        {"ComboBox6(5)", 10080, 8640, 1575, 375},
    };
    QWidget* client = w.centralWidget();
    for (const Place& place : places) {
        auto* widget = w.findChild<QWidget*>(place.name);
        ASSERT_NE(widget, nullptr) << place.name;
        // mapTo gives the place relative to the client area however deeply the widget is nested.
        const QRect actual(widget->mapTo(client, QPoint(0, 0)), widget->size());
        // twipRect turns the designed twips into pixels. At 96 dpi, where 15 twips make a pixel,
        // the tree's 5055 twips of width would be 337 pixels.
        const QRect expected = twipRect(place.left, place.top, place.width, place.height);
        // Each container rounds to whole pixels, so nested places may be one pixel off.
        EXPECT_LE(std::abs(actual.left() - expected.left()), 1) << place.name;
        EXPECT_LE(std::abs(actual.top() - expected.top()), 1) << place.name;
        EXPECT_LE(std::abs(actual.width() - expected.width()), 1) << place.name;
        EXPECT_LE(std::abs(actual.height() - expected.height()), 1) << place.name;
    }
}

TEST(Form1Start, GroupsRowsAndPagingStartState) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const char* groups[] = {"Kit Setting", "Color", "Short Number", "Back Number", "Front Number", "Back Name"};
    for (int g = 0; g < 6; ++g) {
        // The odd numbers are the six titled outer groups; each even box inside them keeps a plain
        // font.
        QGroupBox* box = GroupBox(w, 2 * g + 1);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), groups[g]);
        EXPECT_TRUE(box->isEnabled());
        EXPECT_TRUE(box->font().bold());
        EXPECT_EQ(box->font().pixelSize(), 13);  // 9.75 points at 96 dpi
        EXPECT_FALSE(GroupBox(w, 2 * g + 2)->font().bold());
    }
    EXPECT_EQ(ComboBox(w, 1, 0)->font().pixelSize(), 15);  // 11.25 points at 96 dpi
    EXPECT_EQ(ComboBox(w, 1, 0)->font().family(), "Arial");
    EXPECT_EQ(Label(w, 6, 5)->text(), "Enable");
    EXPECT_EQ(Label(w, 1, 0)->text(), "Shirt Model");
    EXPECT_EQ(Label(w, 2, 5)->text(), "Team Color1");

    // These rows start hidden, off the page of rows their group shows first.
    const char* hidden[] = {"Label2(6)",    "FlatEdit2(6)", "ColorPicker2(6)", "Label3(4)", "ComboBox3(4)", "Label4(4)",
                            "ComboBox4(4)", "Label6(4)",    "ComboBox6(4)",    "Label6(5)", "ComboBox6(5)"};
    for (const char* name : hidden) {
        auto* widget = w.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isHidden()) << name;
    }
    QStringList shortNumberRows;
    for (int i = 0; i < 5; ++i) {
        if (!Label(w, 3, i)->isHidden()) {
            shortNumberRows << Label(w, 3, i)->text();
        }
    }
    // Of the five short-number rows, the fifth (Label3(4)) starts hidden, so four captions show.
    EXPECT_EQ(shortNumberRows, QStringList({"X", "Y", "Size", "Side"}));

    for (int number : {1, 2, 3, 4, 5, 6}) {
        QScrollBar* bar = ScrollBar(w, number);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->objectName(), QStringLiteral("ScrollBar%1").arg(number));
        EXPECT_EQ(bar->orientation(), Qt::Vertical);
        // Bars 1 and 5 start disabled; the other four start enabled.
        EXPECT_EQ(bar->isEnabled(), number != 1 && number != 5) << number;
        EXPECT_EQ(bar->maximum(), 10);
        // The single step equals the whole range of 10, so one arrow click moves a bar from 0 to
        // its end.
        EXPECT_EQ(bar->singleStep(), 10);
        EXPECT_EQ(bar->pageStep(), 30);
        EXPECT_LE(bar->value(), 4);
        EXPECT_GT(bar->maximum(), 4);
    }
    // Each of the seven colour fields starts at "000000", paired with a picker of the same index.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(FlatEdit(w, i)->text(), "000000");
        EXPECT_EQ(FlatEdit(w, i)->objectName(), QStringLiteral("FlatEdit2(%1)").arg(i));
        EXPECT_EQ(ColorPicker(w, i)->objectName(), QStringLiteral("ColorPicker2(%1)").arg(i));
    }
}

// The largest difference of one colour channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
    // The loops run over A's size, so B must be at least as large. Alpha is not compared: for
    // (10,20,30) against (11,20,28) the result is 2.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// The first paint puts the title picture straight into the window; later paints
// copy a picture drawn once. Either way the screen shows the picture: straight
// into the window, a smoothed edge may round one level in 255 the other way.
TEST(Form1Start, TitlePictureShowsTheSameOnTheFirstPaintAndAfter) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const ui::ImageView* preview = KitPreview(w);
    // grabWindow takes window coordinates, so the preview's place is mapped to the window and not
    // to the client area.
    const QRect place(preview->mapTo(&w, QPoint(0, 0)), preview->size());
    auto shown = [&] {
        return w.screen()
            ->grabWindow(w.winId(), place.x(), place.y(), place.width(), place.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The expected picture is drawn at the preview's own size and converted to RGB32, like the
    // grab, so only colour channels are compared.
    const QImage picture = ui::titlePicture(place.size()).convertToFormat(QImage::Format_RGB32);
    const QImage first = shown();
    ASSERT_EQ(first.size(), picture.size());
    EXPECT_LE(LargestDifference(first, picture), 1) << "the first paint";
    // repaint forces a second paint, which per the comment above copies the picture drawn once.
    // That copy must match exactly.
    KitPreview(w)->repaint();
    EXPECT_EQ(shown(), picture) << "a later paint";
}

TEST(Form1Start, PreviewShowsTitlePictureWithoutSampleDigits) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    EXPECT_EQ(KitPreview(w)->picture().size(), QSize(1024, 1024));
    EXPECT_EQ(KitPreview(w)->opacity(), 100);
    EXPECT_EQ(BackNumberSample(w)->picture().size(), QSize(128, 208));
    // The back number sample is mirrored and the short-number samples are rotated, 90 degrees on
    // the left and 270 on the right.
    EXPECT_EQ(BackNumberSample(w)->mirror(), 2);
    EXPECT_EQ(FrontNumberSample(w)->picture().size(), QSize(64, 104));
    EXPECT_EQ(LeftShortNumberSample(w)->rotation(), 90);
    EXPECT_EQ(RightShortNumberSample(w)->rotation(), 270);
    for (ui::ImageView* sample :
         {BackNumberSample(w), FrontNumberSample(w), LeftShortNumberSample(w), RightShortNumberSample(w)}) {
        // All four samples start invisible at opacity 0.
        EXPECT_EQ(sample->opacity(), 0) << sample->objectName().toStdString();
    }
    EXPECT_EQ(VersionLabel(w)->text(), "v0.8");
    EXPECT_FALSE(CopyrightLabel(w)->text().isEmpty());
}

TEST(Form1Start, TreeHiddenWithoutRootAndRootedWithOne) {
    // Built with false, the harness gives the window no GDB root, and the tree stays hidden.
    Form1Harness without(false);
    EXPECT_TRUE(FolderTreeview1(*without.window)->isHidden());

    Form1Harness with;
    EXPECT_FALSE(FolderTreeview1(*with.window)->isHidden());
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(FolderTreeview1(*with.window)->rootFolder())),
              QDir::cleanPath(with.fixture.Gdb()));
}

// Each list field: its entries from "0" to the last value, in numeric order.
TEST(Form1Start, ValueListsHoldTheirEntriesWithNothingSelected) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    struct Expect {
        int array;
        int index;
        int last;
    };
    const Expect lists[] = {
        {1, 0, 255}, {1, 1, 10}, {1, 2, 75}, {1, 3, 15}, {1, 4, 1},  {1, 5, 15}, {3, 0, 15}, {3, 1, 15}, {3, 2, 7},
        {3, 3, 1},   {3, 4, 1},  {4, 0, 15}, {4, 1, 15}, {4, 2, 15}, {4, 3, 15}, {4, 4, 1},  {5, 0, 15}, {5, 1, 15},
        {5, 2, 15},  {5, 3, 1},  {6, 0, 15}, {6, 1, 3},  {6, 2, 15}, {6, 3, 15}, {6, 4, 3},  {6, 5, 1},
    };
    // The table must cover all 26 list fields: 6 in array 1, 5 each in arrays 3 and 4, 4 in array
    // 5 and 6 in array 6.
    ASSERT_EQ(std::size(lists), 26u);
    for (const Expect& list : lists) {
        QComboBox* combo = ComboBox(w, list.array, list.index);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->objectName(), QStringLiteral("ComboBox%1(%2)").arg(list.array).arg(list.index));
        EXPECT_FALSE(combo->isEditable()) << combo->objectName().toStdString();
        EXPECT_EQ(combo->currentIndex(), -1) << combo->objectName().toStdString();
        // Entries start at "0", so a list ending at 255 holds 256 entries.
        ASSERT_EQ(combo->count(), list.last + 1) << combo->objectName().toStdString();
        for (int n = 0; n <= list.last; ++n) {
            ASSERT_EQ(combo->itemText(n), QString::number(n)) << combo->objectName().toStdString();
        }
    }
}

TEST(Form1Start, ListFieldIgnoresATextThatIsNoEntry) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    // findChild returns the window's SettingGroups, which shows a KitConfig in the fields
    // directly.
    ui::SettingGroups& groups = *w.findChild<ui::SettingGroups*>();
    KitConfig values = w.session().values();
    values.Set("shirt.model", "17");
    groups.show(values);
    ASSERT_EQ(ComboBox(w, 1, 0)->currentText(), "17");
    // 300 lies past shirt.model's last entry of 255, so showing it leaves the previous "17"
    // selected.
    values.Set("shirt.model", "300");
    groups.show(values);
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "17");
}

}  // namespace
}  // namespace vardolin::test
