// Journeys of the Edit menu and the unsaved mark: picks, wheel steps, colour
// picks and typing undone and redone through keys and the menu, with what the
// screen shows and the bytes on disk afterwards; and a wheel turn over a list
// that has no focus, which must edit nothing.
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <gmock/gmock.h>

#include "tests/ui/support/Journey.h"
#include "ui/KitSession.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;

struct Place {
    double left, top, width, height;
    int opacity;
    bool operator==(const Place&) const = default;
    friend void PrintTo(const Place& p, std::ostream* out) {
        *out << p.left << "," << p.top << " " << p.width << "x" << p.height << " at " << p.opacity << "%";
    }
};

Place PlaceOf(const ui::ImageView& view) {
    return {view.leftTwips(), view.topTwips(), view.widthTwips(), view.heightTwips(), view.opacity()};
}

class UndoJourney : public Journey {
protected:
    // The kit preview as the screen shows it, sample digits included.
    QImage PreviewOnScreen() {
        QApplication::processEvents();
        QWidget* preview = w().kitPreview();
        const QRect area(preview->mapTo(window.get(), QPoint(0, 0)), preview->size());
        return window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
    }
    bool MarkShown() { return w().unsavedMark()->isVisible(); }
    // Chooses ITEM of the Edit menu with the mouse: the menu bar, then the item.
    void ClickEditItem(QAction* item) {
        ActivateWindow();
        auto* edit = w().findChild<QMenu*>(QStringLiteral("Edit"));
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(w().menuBar(), Qt::LeftButton, {},
                          w().menuBar()->actionGeometry(edit->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->isVisible(); }, 2000)) << "the Edit menu did not open";
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(item).center());
        ASSERT_TRUE(QTest::qWaitFor([edit] { return !edit->isVisible(); }, 2000));
    }
};

// Two wheel steps on the focused back-number "Size" list, Ctrl+Z twice, Ctrl+Y:
// values, the sample digit and the Edit menu follow each step, and Save writes
// the value shown.
TEST_F(UndoJourney, TwoWheelStepsUndoneTwiceRedoneOnceThenSaved) {
    Start();
    ClickRow("Northbridge FC/Home");
    QComboBox* size = w().comboBox(4, 1);
    ASSERT_EQ(size->currentText(), "10");
    const Place loaded = PlaceOf(*w().backNumberSample());
    const QImage loadedPicture = PreviewOnScreen();
    EXPECT_FALSE(w().undoAction()->isEnabled());
    EXPECT_FALSE(MarkShown());

    Focus(size);
    Wheel(size, -1);
    ASSERT_EQ(size->currentText(), "11");
    const Place eleven = PlaceOf(*w().backNumberSample());
    const QImage elevenPicture = PreviewOnScreen();
    Wheel(size, -1);
    ASSERT_EQ(size->currentText(), "12");
    const Place twelve = PlaceOf(*w().backNumberSample());
    EXPECT_NE(eleven, loaded);
    EXPECT_NE(twelve, eleven);
    EXPECT_NE(elevenPicture, loadedPicture) << "the digit grew on screen";
    EXPECT_EQ(ShownText(w().undoAction()), "Undo Back Number Size");
    EXPECT_TRUE(MarkShown());

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(size->currentText(), "11");
    EXPECT_EQ(PlaceOf(*w().backNumberSample()), eleven);
    EXPECT_EQ(PreviewOnScreen(), elevenPicture);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(size->currentText(), "10");
    EXPECT_EQ(PlaceOf(*w().backNumberSample()), loaded);
    EXPECT_EQ(PreviewOnScreen(), loadedPicture);
    EXPECT_FALSE(w().undoAction()->isEnabled());
    EXPECT_EQ(ShownText(w().redoAction()), "Redo Back Number Size");
    EXPECT_FALSE(MarkShown()) << "back at the loaded values";

    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(size->currentText(), "11");
    EXPECT_EQ(PlaceOf(*w().backNumberSample()), eleven);
    EXPECT_EQ(PreviewOnScreen(), elevenPicture);
    EXPECT_TRUE(MarkShown());

    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\nback.number.size = 11\r\n"));
    EXPECT_FALSE(MarkShown());
    // Ctrl+Shift+Z redoes too: the second wheel step, which the save did not end.
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(size->currentText(), "12");
    EXPECT_EQ(PlaceOf(*w().backNumberSample()), twelve);
    EXPECT_TRUE(MarkShown());
}

// A pick whose handler fills in another list: undo takes back both texts and
// both samples, without running the handler again.
TEST_F(UndoJourney, UndoTakesBackWhatThePickFilledIn) {
    Start();
    ClickRow("Eastvale Rovers/Home");
    // Side's fill-in: a short-number "Enable" pick on a list with no "Side" value.
    QComboBox* side = w().comboBox(3, 3);
    const QString sideBefore = side->currentText();
    const Place right = PlaceOf(*w().rightShortNumberSample());
    const Place left = PlaceOf(*w().leftShortNumberSample());
    Focus(w().comboBox(3, 0));
    Wheel(w().comboBox(3, 0), -1);
    ASSERT_EQ(w().comboBox(3, 0)->currentText(), "5");
    const Place rightMoved = PlaceOf(*w().rightShortNumberSample());
    EXPECT_NE(rightMoved, right);
    EXPECT_EQ(side->currentText(), sideBefore.isEmpty() ? "0" : sideBefore) << "X fills in Side";
    EXPECT_EQ(ShownText(w().undoAction()), "Undo Short Number X");

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w().comboBox(3, 0)->currentText(), "4");
    EXPECT_EQ(side->currentText(), sideBefore);
    EXPECT_EQ(PlaceOf(*w().rightShortNumberSample()), right);
    EXPECT_EQ(PlaceOf(*w().leftShortNumberSample()), left);
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w().comboBox(3, 0)->currentText(), "5");
    EXPECT_EQ(PlaceOf(*w().rightShortNumberSample()), rightMoved);
}

// A colour picked in the chooser, then undone: the text and the swatch come
// back, the kit is clean again and leaving it asks nothing.
TEST_F(UndoJourney, ColourPickedThenUndoneLeavesWithoutAQuestion) {
    Start();
    ClickRow("Northbridge FC/Home");
    const QString before = w().flatEdit(3)->text();
    const QImage swatchBefore = w().colorPicker(3)->grab().toImage();
    chosenColour = QColor(0xFF, 0xA5, 0x00);
    QTest::mouseClick(w().colorPicker(3), Qt::LeftButton);
    ASSERT_EQ(w().flatEdit(3)->text(), "FFA500");
    EXPECT_EQ(w().pickerColour(3), QColor(0xFF, 0xA5, 0x00));
    EXPECT_EQ(ShownText(w().undoAction()), "Undo Short Color");
    EXPECT_TRUE(MarkShown());

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w().flatEdit(3)->text(), before);
    EXPECT_EQ(w().colorPicker(3)->grab().toImage(), swatchBefore);
    EXPECT_FALSE(MarkShown());

    ClickRow("Northbridge FC/Away");
    EXPECT_TRUE(answers.seen.empty()) << "undone to clean: nothing to ask";
    EXPECT_EQ(Highlighted(), "Away");
    EXPECT_FALSE(w().undoAction()->isEnabled()) << "another kit starts a fresh history";
    EXPECT_FALSE(w().redoAction()->isEnabled());
}

// Typing in a colour field is one step until the focus leaves it; inside the
// field Ctrl+Z is the field's own, and Edit > Undo closes the typing first.
TEST_F(UndoJourney, TypingIsOneStepPerField) {
    Start();
    ClickRow("Northbridge FC/Home");
    TypeColour(w().flatEdit(0), "123ABC");
    EXPECT_TRUE(MarkShown()) << "typing marks the kit at once";
    TypeColour(w().flatEdit(1), "00FF00");
    EXPECT_EQ(ShownText(w().undoAction()), "Undo Shirt Color 2");

    // The second field still has the focus: Edit > Undo ends its typing and undoes it whole.
    ClickEditItem(w().undoAction());
    EXPECT_EQ(w().flatEdit(1)->text(), "FFFFFF");
    EXPECT_EQ(w().flatEdit(0)->text(), "123ABC");
    EXPECT_EQ(ShownText(w().undoAction()), "Undo Shirt Color 1");
    ClickEditItem(w().undoAction());
    EXPECT_EQ(w().flatEdit(0)->text(), "C8102E");
    EXPECT_FALSE(MarkShown());

    ClickEditItem(w().redoAction());
    EXPECT_EQ(w().flatEdit(0)->text(), "123ABC");
    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\nshirt.color1 = 123ABC\r\n"));
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\nshirt.color2 = FFFFFF\r\n"));

    // Ctrl+Z while a field has the focus is the field's own undo.
    TypeColour(w().flatEdit(4), "ABCDEF");
    ASSERT_TRUE(w().flatEdit(4)->hasFocus());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(w().flatEdit(4)->text(), "ABCDEF");
    EXPECT_EQ(w().flatEdit(0)->text(), "123ABC") << "the saved step is not undone";
}

// The mark beside the path in the status strip: shown with unsaved edits only,
// gone after Save and after undoing back to the saved values.
TEST_F(UndoJourney, UnsavedMarkBesideThePath) {
    Start();
    ClickRow("Harbour City/Home");
    const std::string path = QDir::toNativeSeparators("Harbour City/Home").toStdString();
    EXPECT_FALSE(MarkShown());
    WheelTo(w().comboBox(1, 2), "46");
    EXPECT_TRUE(MarkShown());
    EXPECT_EQ(StatusPath(), path) << "the path itself is unchanged";
    EXPECT_EQ(window->windowTitle(), "Vardolin by Ostrevik");
    const QRect mark = w().unsavedMark()->geometry();
    const QRect strip = w().folderPathLabel()->geometry();
    EXPECT_GT(mark.left(),
              strip.left() + w().folderPathLabel()->fontMetrics().horizontalAdvance(QString::fromStdString(path)));
    EXPECT_LE(mark.right(), w().copyrightLabel()->geometry().left());
    EXPECT_EQ(mark.center().y(), strip.center().y());

    // The mark is on the screen, not only set.
    const QImage clean = [&] {
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(MarkShown());
        QApplication::processEvents();
        return window->screen()->grabWindow(window->winId()).toImage();
    }();
    Press(Qt::Key_Y, Qt::ControlModifier);
    QApplication::processEvents();
    const QImage edited = window->screen()->grabWindow(window->winId()).toImage();
    const QRect markOnScreen(w().unsavedMark()->mapTo(window.get(), QPoint(0, 0)), w().unsavedMark()->size());
    EXPECT_NE(edited.copy(markOnScreen), clean.copy(markOnScreen));

    SaveAndConfirm();
    EXPECT_FALSE(MarkShown());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(MarkShown()) << "undone behind the saved values";
    EXPECT_EQ(w().comboBox(1, 2)->currentText(), "45");
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(MarkShown());

    // Reloading discards and starts afresh.
    WheelTo(w().comboBox(1, 2), "47");
    answers.Click("Discard");
    ClickRow("Harbour City/Home");
    EXPECT_FALSE(MarkShown());
    EXPECT_FALSE(w().undoAction()->isEnabled());
    EXPECT_EQ(w().comboBox(1, 2)->currentText(), "46");
}

// A wheel turn over a list without the focus edits nothing; once the list has
// the focus, the wheel and the arrow keys step it.
TEST_F(UndoJourney, WheelOverAnUnfocusedListChangesNothing) {
    Start();
    ClickRow("Northbridge FC/Home");
    ASSERT_TRUE(tree()->hasFocus());
    QComboBox* collar = w().comboBox(1, 2);
    const std::string before = ConfigOf("Northbridge FC/Home");
    Wheel(collar, -1);
    Wheel(collar, 1);
    Wheel(collar, 1);
    EXPECT_EQ(collar->currentText(), "7");
    EXPECT_TRUE(tree()->hasFocus()) << "the wheel takes no focus";
    EXPECT_FALSE(MarkShown());
    EXPECT_FALSE(w().undoAction()->isEnabled());
    ClickRow("Northbridge FC/Away");
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), before);

    ClickRow("Northbridge FC/Home");
    Focus(collar);
    Wheel(collar, -1);
    EXPECT_EQ(collar->currentText(), "8");
    Press(Qt::Key_Down);
    EXPECT_EQ(collar->currentText(), "9");
    EXPECT_TRUE(MarkShown());
}

}  // namespace
}  // namespace vardolin::test
