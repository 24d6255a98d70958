// The editor for keyboard and screen-reader users: what each control is called
// by assistive technology, the Tab order through every setting (the second pages
// of the paged groups included), the paging bars driven by keys, the menus'
// access keys and the links of the About window.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gmock/gmock.h>

#include <vector>

#include "core/keytable.h"
#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"
#include "ui/Dialog1.h"
#include "ui/SettingGroups.h"

namespace vardolin::test {
namespace {

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

int ArrayOf(const KeySpec& keyInfo) { return keyInfo.field.back() - '0'; }

QWidget* FieldOf(ui::Form1& w, const KeySpec& keyInfo) {
    const int array = ArrayOf(keyInfo);
    return array == 2 ? static_cast<QWidget*>(FlatEdit(w, keyInfo.fieldIndex))
                      : static_cast<QWidget*>(ComboBox(w, array, keyInfo.fieldIndex));
}

// The interfaces that label TARGET, as an assistive technology asks for them.
QStringList LabelNames(QWidget* target) {
    QStringList names;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(target);
    if (face == nullptr) return names;
    for (const auto& relation : face->relations(QAccessible::Label)) {
        names << relation.first->text(QAccessible::Name);
    }
    return names;
}

// Every row of the key table: its caption label is its field's buddy and
// labels it for assistive technology, under a name that carries the group; the
// caption shown stays as it was. A colour row's picker is named after the row.
TEST(AccessibleNames, EveryFieldIsLabelledByItsCaptionWithItsGroup) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    w.show();
    for (const KeySpec& keyInfo : kKeyTable) {
        SCOPED_TRACE(std::string(keyInfo.key));
        const int array = ArrayOf(keyInfo);
        QWidget* field = FieldOf(w, keyInfo);
        QLabel* label = Label(w, array, keyInfo.fieldIndex);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(label, nullptr);
        const QString spoken = Latin1(keyInfo.group) + QLatin1Char(' ') + Latin1(keyInfo.caption);
        EXPECT_EQ(label->text(), Latin1(keyInfo.caption)) << "the caption shown changed";
        EXPECT_EQ(label->buddy(), field);
        EXPECT_EQ(label->accessibleName(), spoken);
        // The relation is what names a list on Linux; the field's own name is
        // what names it on Windows.
        EXPECT_EQ(LabelNames(field), QStringList{spoken});
        EXPECT_EQ(field->accessibleName(), spoken);
        if (array == 2) {
            QPushButton* picker = ColorPicker(w, keyInfo.fieldIndex);
            EXPECT_EQ(picker->accessibleName(), QStringLiteral("Pick ") + Latin1(keyInfo.caption));
            EXPECT_EQ(picker->accessibleDescription(), "Shows the colour 000000");
        }
    }
    // The two names the caption alone would confuse.
    EXPECT_EQ(Label(w, 4, 1)->accessibleName(), "Back Number Size");
    EXPECT_EQ(Label(w, 3, 2)->accessibleName(), "Short Number Size");
}

class KeyboardJourney : public Journey {
protected:
    void SetUp() override {
        Start();
        ClickRow("Northbridge FC/Home");
        ASSERT_TRUE(Editable());
    }
    QWidget* Focused() { return QApplication::focusWidget(); }
    // What the screen shows of the group box NUMBER.
    QImage GroupOnScreen(int number) {
        QApplication::processEvents();
        QWidget* box = GroupBox(w(), number);
        const QRect area(box->mapTo(window.get(), QPoint(0, 0)), box->size());
        return window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
    }
};

// What the screen shows of BAR.
QImage BarOnScreen(QScrollBar* bar) {
    QApplication::processEvents();
    QWidget* window = bar->window();
    const QRect area(bar->mapTo(window, QPoint(0, 0)), bar->size());
    return window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

// The bar and the group box of the paged group a second-page control belongs to.
struct SecondPage {
    QWidget* control;
    int bar;
    int box;
};

// From the highlighted kit in the tree, Tab visits the tree's neighbours in
// reading order: every one of the 33 fields (a colour row's picker after its
// field), each paged group's bar after its rows, and back to the tree; Shift+Tab
// walks the same way back. Each second-page row is shown when it has the focus,
// and nothing the user sees as a value changes.
TEST_F(KeyboardJourney, TabVisitsEveryFieldInReadingOrderAndBack) {
    const std::string before = ConfigOf("Northbridge FC/Home");
    const KitConfig shown = w().session().values();
    ASSERT_TRUE(tree()->hasFocus());
    // Where the colour group's first caption stands; the second page puts its own there.
    QLabel* firstCaption = Label(w(), 2, 0);
    const QRect captionPlace(firstCaption->mapTo(GroupBox(w(), 3), QPoint(0, 0)), firstCaption->size());
    const QImage colourFirstPage = GroupOnScreen(3).copy(captionPlace);

    std::vector<QWidget*> expected;
    for (const auto& [array, rows, bar] :
         {std::tuple{1, 6, 1}, {2, 7, 2}, {3, 5, 3}, {4, 5, 4}, {5, 4, 5}, {6, 6, 6}}) {
        for (int i = 0; i < rows; ++i) {
            if (array == 2) {
                expected.push_back(FlatEdit(w(), i));
                expected.push_back(ColorPicker(w(), i));
            } else {
                expected.push_back(ComboBox(w(), array, i));
            }
        }
        // ScrollBar1 and ScrollBar5 page nothing and stay disabled: no stop.
        if (bar != 1 && bar != 5) expected.push_back(ScrollBar(w(), bar));
    }
    ASSERT_EQ(expected.size(), 33u + 7u + 4u);
    const std::vector<SecondPage> secondPages = {
        {FlatEdit(w(), 6), 2, 3},    {ColorPicker(w(), 6), 2, 3},  {ComboBox(w(), 3, 4), 3, 5},
        {ComboBox(w(), 4, 4), 4, 7}, {ComboBox(w(), 6, 4), 6, 11}, {ComboBox(w(), 6, 5), 6, 11},
    };
    auto checkPage = [&](QWidget* control) {
        bool second = false;
        for (const SecondPage& page : secondPages) {
            if (page.control != control) continue;
            second = true;
            EXPECT_GT(ScrollBar(w(), page.bar)->value(), 4) << control->objectName().toStdString();
        }
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString() << " has the focus but is not shown";
        if (control == FlatEdit(w(), 6)) {
            EXPECT_NE(GroupOnScreen(3).copy(captionPlace), colourFirstPage)
                << "the screen still shows the colour group's first page";
        }
        if (control == FlatEdit(w(), 0)) {
            EXPECT_EQ(ScrollBar(w(), 2)->value(), 1);
            EXPECT_EQ(GroupOnScreen(3).copy(captionPlace), colourFirstPage)
                << "back on the first page, its caption is back";
        }
        return second;
    };

    int secondPageStops = 0;
    for (QWidget* control : expected) {
        Press(Qt::Key_Tab);
        ASSERT_EQ(Focused(), control) << "expected " << control->objectName().toStdString() << ", focus is on "
                                      << (Focused() ? Focused()->objectName().toStdString() : "nothing");
        if (checkPage(control)) ++secondPageStops;
    }
    EXPECT_EQ(secondPageStops, 6);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), tree()) << "Tab after the last bar goes round to the tree";

    for (auto control = expected.rbegin(); control != expected.rend(); ++control) {
        Press(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(Focused(), *control) << "Shift+Tab: expected " << (*control)->objectName().toStdString();
        checkPage(*control);
    }
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), tree());

    EXPECT_EQ(w().session().values(), shown) << "tabbing changed a value";
    EXPECT_FALSE(UnsavedMark(w())->isVisible());
    EXPECT_FALSE(UndoAction(w())->isEnabled());
    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), before);
}

// A paging bar is a stop of the Tab order, and its arrow keys turn the page;
// the two bars that page nothing take no focus.
TEST_F(KeyboardJourney, PagingBarsTurnThePageWithTheArrowKeys) {
    for (const auto& [bar, secondRow] : {std::pair{2, static_cast<QWidget*>(FlatEdit(w(), 6))},
                                         {3, ComboBox(w(), 3, 4)},
                                         {4, ComboBox(w(), 4, 4)},
                                         {6, ComboBox(w(), 6, 5)}}) {
        SCOPED_TRACE(bar);
        QScrollBar* scroll = ScrollBar(w(), bar);
        const QImage unfocused = BarOnScreen(scroll);
        for (int presses = 0; presses < 60 && !scroll->hasFocus(); ++presses) Press(Qt::Key_Tab);
        ASSERT_TRUE(scroll->hasFocus());
        Press(Qt::Key_Up);
        EXPECT_NE(BarOnScreen(scroll), unfocused) << "the bar shows no focus frame";
        Press(Qt::Key_Down);
        // Tabbing onto the bar went through the group's second page.
        EXPECT_GT(scroll->value(), 4);
        EXPECT_TRUE(secondRow->isVisible());
        Press(Qt::Key_Up);
        EXPECT_EQ(scroll->value(), 1);
        EXPECT_FALSE(secondRow->isVisible());
        Press(Qt::Key_Down);
        EXPECT_GT(scroll->value(), 4);
        EXPECT_TRUE(secondRow->isVisible());
        EXPECT_TRUE(scroll->hasFocus());
    }
    for (int bar : {1, 5}) {
        EXPECT_FALSE(ScrollBar(w(), bar)->isEnabled()) << bar;
    }
    EXPECT_FALSE(UnsavedMark(w())->isVisible());
}

// The mouse wheel turning a page away from the focused row keeps the page the
// user chose; the focus moves to the group's bar instead of paging back.
TEST_F(KeyboardJourney, PagingAwayFromTheFocusedRowKeepsThePage) {
    QComboBox* enable = ComboBox(w(), 3, 4);
    Focus(enable);
    ASSERT_GT(ScrollBar(w(), 3)->value(), 4);
    Wheel(ScrollBar(w(), 3), 1);
    EXPECT_EQ(ScrollBar(w(), 3)->value(), 1);
    EXPECT_FALSE(enable->isVisible());
    EXPECT_TRUE(ComboBox(w(), 3, 0)->isVisible());
    EXPECT_EQ(Focused(), ScrollBar(w(), 3));
}

// The tree, the preview and the status strip say what they show; the strip's
// name follows the folder and the unsaved mark and is announced when it changes.
TEST_F(KeyboardJourney, TreePreviewAndStatusStripAreNamed) {
    EXPECT_EQ(tree()->accessibleName(), "Kit folders");
    EXPECT_THAT(tree()->accessibleDescription().toStdString(),
                ::testing::HasSubstr(QDir::toNativeSeparators(fixture.Gdb()).toStdString()));
    EXPECT_EQ(KitPreview(w())->accessibleName(), "Kit preview");
    EXPECT_EQ(KitPreview(w())->accessibleDescription(), "Shows the kit's picture, kit.png");
    QLabel* strip = FolderPathLabel(w());
    const QString home = QDir::toNativeSeparators(QStringLiteral("Northbridge FC/Home"));
    EXPECT_EQ(strip->accessibleName(), "Kit folder " + home);

    // (The name-change event itself goes out through the platform's accessibility
    // bridge, which the offscreen platform does not have: the AT-SPI stage hears it.)
    QComboBox* collar = ComboBox(w(), 1, 2);
    Focus(collar);
    Press(Qt::Key_Down);
    ASSERT_TRUE(UnsavedMark(w())->isVisible());
    EXPECT_EQ(strip->accessibleName(), "Kit folder " + home + ", unsaved changes");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(strip->accessibleName(), "Kit folder " + home);

    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(strip->accessibleName(), "Kit folder " + QDir::toNativeSeparators(QStringLiteral("Northbridge FC/Away")));
}

// Alt and a menu's letter open it; an item's letter runs it. Help, About by
// keys; in the About window Tab reaches both links and Enter follows one.
TEST_F(KeyboardJourney, MenusOpenByAccessKeysAndAboutLinksAreReachedByTab) {
    std::vector<QUrl> opened;
    w().setUrlOpener([&opened](const QUrl& address) {
        opened.push_back(address);
        return true;
    });
    auto* file = w().findChild<QMenu*>(QStringLiteral("File"));
    Press(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 2000)) << "Alt+F opened no menu";
    QTest::keyClick(file, Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : window.get(),
                    Qt::Key_Escape);

    auto* help = w().findChild<QMenu*>(QStringLiteral("Help"));
    ActivateWindow();
    Press(Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([help] { return help->isVisible(); }, 2000)) << "Alt+H opened no menu";
    QTest::keyClick(help, Qt::Key_A);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return w().aboutWindow() != nullptr && w().aboutWindow()->isVisible(); }, 2000));
    ui::Dialog1* about = w().aboutWindow();
    // The closing menu hands the activation back to the main window, and the
    // offscreen platform keeps it there: the About window is activated as a
    // desktop's window manager would.
    ASSERT_TRUE(QTest::qWaitFor([help] { return !help->isVisible(); }, 2000));
    QApplication::processEvents();
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([about] { return QApplication::activeWindow() == about; }, 2000));

    std::vector<QWidget*> stops;
    for (int presses = 0; presses < 4; ++presses) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about, Qt::Key_Tab);
        stops.push_back(QApplication::focusWidget());
    }
    EXPECT_THAT(stops, ::testing::Contains(about->label(2)));
    EXPECT_THAT(stops, ::testing::Contains(about->label(3)));
    EXPECT_THAT(about->label(2)->accessibleName().toStdString(), ::testing::StartsWith("Email "));
    EXPECT_THAT(about->label(3)->accessibleName().toStdString(), ::testing::StartsWith("Website "));
    about->label(3)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(about->label(3), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), ui::Dialog1::websiteLink());
    about->close();
}

}  // namespace
}  // namespace vardolin::test
