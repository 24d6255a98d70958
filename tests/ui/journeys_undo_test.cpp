// Journeys of the Edit menu and the unsaved mark: picks, wheel steps, colour
// picks and typing undone and redone through keys and the menu, with what the
// screen shows and the bytes on disk afterwards; and a wheel turn over a list
// that has no focus, which must edit nothing.
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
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
        QWidget* preview = KitPreview(w());
        const QRect area(preview->mapTo(window.get(), QPoint(0, 0)), preview->size());
        return window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
    }
    bool MarkShown() { return UnsavedMark(w())->isVisible(); }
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
    QComboBox* size = ComboBox(w(), 4, 1);
    ASSERT_EQ(size->currentText(), "10");
    const Place loaded = PlaceOf(*BackNumberSample(w()));
    const QImage loadedPicture = PreviewOnScreen();
    EXPECT_FALSE(UndoAction(w())->isEnabled());
    EXPECT_FALSE(MarkShown());

    Focus(size);
    Wheel(size, -1);
    ASSERT_EQ(size->currentText(), "11");
    const Place eleven = PlaceOf(*BackNumberSample(w()));
    const QImage elevenPicture = PreviewOnScreen();
    Wheel(size, -1);
    ASSERT_EQ(size->currentText(), "12");
    const Place twelve = PlaceOf(*BackNumberSample(w()));
    EXPECT_NE(eleven, loaded);
    EXPECT_NE(twelve, eleven);
    EXPECT_NE(elevenPicture, loadedPicture) << "the digit grew on screen";
    EXPECT_EQ(ShownText(UndoAction(w())), "Undo Back Number Size");
    EXPECT_TRUE(MarkShown());

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(size->currentText(), "11");
    EXPECT_EQ(PlaceOf(*BackNumberSample(w())), eleven);
    EXPECT_EQ(PreviewOnScreen(), elevenPicture);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(size->currentText(), "10");
    EXPECT_EQ(PlaceOf(*BackNumberSample(w())), loaded);
    EXPECT_EQ(PreviewOnScreen(), loadedPicture);
    EXPECT_FALSE(UndoAction(w())->isEnabled());
    EXPECT_EQ(ShownText(RedoAction(w())), "Redo Back Number Size");
    EXPECT_FALSE(MarkShown()) << "back at the loaded values";

    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(size->currentText(), "11");
    EXPECT_EQ(PlaceOf(*BackNumberSample(w())), eleven);
    EXPECT_EQ(PreviewOnScreen(), elevenPicture);
    EXPECT_TRUE(MarkShown());

    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\nback.number.size = 11\r\n"));
    EXPECT_FALSE(MarkShown());
    // Ctrl+Shift+Z redoes too: the second wheel step, which the save did not end.
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(size->currentText(), "12");
    EXPECT_EQ(PlaceOf(*BackNumberSample(w())), twelve);
    EXPECT_TRUE(MarkShown());
}

// A pick whose handler fills in another list: undo takes back both texts and
// both samples, without running the handler again.
TEST_F(UndoJourney, UndoTakesBackWhatThePickFilledIn) {
    Start();
    ClickRow("Eastvale Rovers/Home");
    // Side's fill-in: a short-number "Enable" pick on a list with no "Side" value.
    QComboBox* side = ComboBox(w(), 3, 3);
    const QString sideBefore = side->currentText();
    const Place right = PlaceOf(*RightShortNumberSample(w()));
    const Place left = PlaceOf(*LeftShortNumberSample(w()));
    Focus(ComboBox(w(), 3, 0));
    Wheel(ComboBox(w(), 3, 0), -1);
    ASSERT_EQ(ComboBox(w(), 3, 0)->currentText(), "5");
    const Place rightMoved = PlaceOf(*RightShortNumberSample(w()));
    EXPECT_NE(rightMoved, right);
    EXPECT_EQ(side->currentText(), sideBefore.isEmpty() ? "0" : sideBefore) << "X fills in Side";
    EXPECT_EQ(ShownText(UndoAction(w())), "Undo Short Number X");

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ComboBox(w(), 3, 0)->currentText(), "4");
    EXPECT_EQ(side->currentText(), sideBefore);
    EXPECT_EQ(PlaceOf(*RightShortNumberSample(w())), right);
    EXPECT_EQ(PlaceOf(*LeftShortNumberSample(w())), left);
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ComboBox(w(), 3, 0)->currentText(), "5");
    EXPECT_EQ(PlaceOf(*RightShortNumberSample(w())), rightMoved);
}

// A colour picked in the chooser, then undone: the text and the swatch come
// back, the kit is clean again and leaving it asks nothing.
TEST_F(UndoJourney, ColourPickedThenUndoneLeavesWithoutAQuestion) {
    Start();
    ClickRow("Northbridge FC/Home");
    const QString before = FlatEdit(w(), 3)->text();
    const QImage swatchBefore = ColorPicker(w(), 3)->grab().toImage();
    chosenColour = QColor(0xFF, 0xA5, 0x00);
    QTest::mouseClick(ColorPicker(w(), 3), Qt::LeftButton);
    ASSERT_EQ(FlatEdit(w(), 3)->text(), "FFA500");
    EXPECT_EQ(PickerColour(w(), 3), QColor(0xFF, 0xA5, 0x00));
    EXPECT_EQ(ShownText(UndoAction(w())), "Undo Short Color");
    EXPECT_TRUE(MarkShown());

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FlatEdit(w(), 3)->text(), before);
    EXPECT_EQ(ColorPicker(w(), 3)->grab().toImage(), swatchBefore);
    EXPECT_FALSE(MarkShown());

    ClickRow("Northbridge FC/Away");
    EXPECT_TRUE(answers.seen.empty()) << "undone to clean: nothing to ask";
    EXPECT_EQ(Highlighted(), "Away");
    EXPECT_FALSE(UndoAction(w())->isEnabled()) << "another kit starts a fresh history";
    EXPECT_FALSE(RedoAction(w())->isEnabled());
}

// Typing in a colour field is one step until the focus leaves it; inside the
// field Ctrl+Z is the field's own, and Edit > Undo closes the typing first.
TEST_F(UndoJourney, TypingIsOneStepPerField) {
    Start();
    ClickRow("Northbridge FC/Home");
    TypeColour(FlatEdit(w(), 0), "123ABC");
    EXPECT_TRUE(MarkShown()) << "typing marks the kit at once";
    TypeColour(FlatEdit(w(), 1), "00FF00");
    EXPECT_EQ(ShownText(UndoAction(w())), "Undo Shirt Color 2");

    // The second field still has the focus: Edit > Undo ends its typing and undoes it whole.
    ClickEditItem(UndoAction(w()));
    EXPECT_EQ(FlatEdit(w(), 1)->text(), "FFFFFF");
    EXPECT_EQ(FlatEdit(w(), 0)->text(), "123ABC");
    EXPECT_EQ(ShownText(UndoAction(w())), "Undo Shirt Color 1");
    ClickEditItem(UndoAction(w()));
    EXPECT_EQ(FlatEdit(w(), 0)->text(), "C8102E");
    EXPECT_FALSE(MarkShown());

    ClickEditItem(RedoAction(w()));
    EXPECT_EQ(FlatEdit(w(), 0)->text(), "123ABC");
    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\nshirt.color1 = 123ABC\r\n"));
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\nshirt.color2 = FFFFFF\r\n"));

    // Ctrl+Z while a field has the focus is the field's own undo.
    TypeColour(FlatEdit(w(), 4), "ABCDEF");
    ASSERT_TRUE(FlatEdit(w(), 4)->hasFocus());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(FlatEdit(w(), 4)->text(), "ABCDEF");
    EXPECT_EQ(FlatEdit(w(), 0)->text(), "123ABC") << "the saved step is not undone";
}

// A character typed and erased again leaves the kit as it was: no step to
// undo, no mark, nothing to ask on leaving, and the file untouched.
TEST_F(UndoJourney, TypingThatIsErasedAgainLeavesNothingToUndo) {
    Start();
    ClickRow("Northbridge FC/Home");
    const std::string before = ConfigOf("Northbridge FC/Home");
    QLineEdit* field = FlatEdit(w(), 0);
    ASSERT_EQ(field->text(), "C8102E");
    ActivateWindow();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_7);
    EXPECT_EQ(field->text(), "C8102E7");
    EXPECT_TRUE(UndoAction(w())->isEnabled());
    EXPECT_TRUE(MarkShown());

    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "C8102E");
    EXPECT_FALSE(UndoAction(w())->isEnabled()) << ShownText(UndoAction(w())).toStdString();
    EXPECT_EQ(ShownText(UndoAction(w())), "Undo");
    EXPECT_FALSE(MarkShown());

    // Leaving the field and the kit asks nothing and writes nothing.
    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(Highlighted(), "Away");
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), before);
}

// The mark beside the path in the status strip: shown with unsaved edits only,
// gone after Save and after undoing back to the saved values.
TEST_F(UndoJourney, UnsavedMarkBesideThePath) {
    Start();
    ClickRow("Harbour City/Home");
    const std::string path = QDir::toNativeSeparators("Harbour City/Home").toStdString();
    EXPECT_FALSE(MarkShown());
    WheelTo(ComboBox(w(), 1, 2), "46");
    EXPECT_TRUE(MarkShown());
    EXPECT_EQ(StatusPath(), path) << "the path itself is unchanged";
    EXPECT_EQ(window->windowTitle(), "Vardolin by Ostrevik");
    const QRect mark = UnsavedMark(w())->geometry();
    const QRect strip = FolderPathLabel(w())->geometry();
    EXPECT_GT(mark.left(),
              strip.left() + FolderPathLabel(w())->fontMetrics().horizontalAdvance(QString::fromStdString(path)));
    EXPECT_LE(mark.right(), CopyrightLabel(w())->geometry().left());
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
    const QRect markOnScreen(UnsavedMark(w())->mapTo(window.get(), QPoint(0, 0)), UnsavedMark(w())->size());
    EXPECT_NE(edited.copy(markOnScreen), clean.copy(markOnScreen));

    SaveAndConfirm();
    EXPECT_FALSE(MarkShown());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(MarkShown()) << "undone behind the saved values";
    EXPECT_EQ(ComboBox(w(), 1, 2)->currentText(), "45");
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(MarkShown());

    // Reloading discards and starts afresh.
    WheelTo(ComboBox(w(), 1, 2), "47");
    answers.Click("Discard");
    ClickRow("Harbour City/Home");
    EXPECT_FALSE(MarkShown());
    EXPECT_FALSE(UndoAction(w())->isEnabled());
    EXPECT_EQ(ComboBox(w(), 1, 2)->currentText(), "46");
}

// A wheel turn over a list without the focus edits nothing; once the list has
// the focus, the wheel and the arrow keys step it.
TEST_F(UndoJourney, WheelOverAnUnfocusedListChangesNothing) {
    Start();
    ClickRow("Northbridge FC/Home");
    ASSERT_TRUE(tree()->hasFocus());
    QComboBox* collar = ComboBox(w(), 1, 2);
    const std::string before = ConfigOf("Northbridge FC/Home");
    Wheel(collar, -1);
    Wheel(collar, 1);
    Wheel(collar, 1);
    EXPECT_EQ(collar->currentText(), "7");
    EXPECT_TRUE(tree()->hasFocus()) << "the wheel takes no focus";
    EXPECT_FALSE(MarkShown());
    EXPECT_FALSE(UndoAction(w())->isEnabled());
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
