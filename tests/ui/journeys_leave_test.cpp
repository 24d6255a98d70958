// Journeys that leave a kit with unsaved edits: another folder, the same folder
// again, Open GDB, Exit and the close box ask "Save changes to ...?" first, and
// each answer does what it says, down to the bytes on disk.
#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;

std::string SaveQuestion(const char* folder) {
    return "Save changes to " + QDir::toNativeSeparators(folder).toStdString() + "?";
}

TEST_F(Journey, EditThenClickAnotherKitAndAnswerSaveDiscardOrCancel) {
    Start();
    const std::string away = ConfigOf("Northbridge FC/Away");

    // Cancel: nothing happens, the highlight included, and the edit stays.
    ClickRow("Northbridge FC/Home");
    WheelTo(ComboBox(w(), 1, 2), "9");
    answers.Click("Cancel");
    ClickRow("Northbridge FC/Away");
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Unsaved changes");
    EXPECT_EQ(answers.seen[0].text.toStdString(), SaveQuestion("Northbridge FC/Home"));
    EXPECT_EQ(Highlighted(), "Home");
    EXPECT_EQ(Values(), (Shown{"12", "9", "C8102E"}));
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Northbridge FC/Home").toStdString());
    EXPECT_TRUE(PreviewShows(Kit("Northbridge FC/Home") + "/kit.png"));
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\ncollar = 7\r\n"));

    // The keyboard works from the highlighted row, not from the row refused;
    // Escape is Cancel.
    answers.Press(Qt::Key_Escape);
    Press(Qt::Key_Down);
    ASSERT_EQ(answers.seen.size(), 2u) << "the question again";
    EXPECT_EQ(Highlighted(), "Home");
    EXPECT_EQ(Values(), (Shown{"12", "9", "C8102E"}));

    // Discard: the other kit is shown, the edited one is as it was on disk.
    answers.Click("Discard");
    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(Highlighted(), "Away");
    EXPECT_EQ(Values(), (Shown{"140", "21", "1D3C78"}));
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\ncollar = 7\r\n"));
    EXPECT_EQ(ConfigOf("Northbridge FC/Away"), away);

    // Save: the edit is written into its own kit, then the other kit is shown.
    TypeColour(FlatEdit(w(), 0), "123ABC");
    answers.Click("Save");
    answers.Click("OK");
    ClickRow("Harbour City/Third");
    ASSERT_EQ(answers.seen.size(), 5u);
    EXPECT_EQ(answers.seen[3].text.toStdString(), SaveQuestion("Northbridge FC/Away"));
    EXPECT_EQ(answers.seen[4].text, "Save Successfully");
    EXPECT_THAT(ConfigOf("Northbridge FC/Away"), HasSubstr("\r\nshirt.color1 = 123ABC\r\n"));
    EXPECT_EQ(Highlighted(), "Third");
    EXPECT_EQ(Values(), (Shown{"77", "3", "6A0DAD"}));

    // Without edits nothing is asked.
    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(Values(), (Shown{"140", "21", "123ABC"}));
    EXPECT_EQ(answers.seen.size(), 5u);
}

// Clicking the loaded kit again reads its file again: that leaves the edits too.
// A colour picked in the chooser is an edit like any other.
TEST_F(Journey, ClickingTheEditedKitAgainAsksFirst) {
    Start();
    ClickRow("Northbridge FC/Home");
    chosenColour = QColor(0xFF, 0xA5, 0x00);
    QTest::mouseClick(ColorPicker(w(), 3), Qt::LeftButton);
    ASSERT_EQ(FlatEdit(w(), 3)->text(), "FFA500");

    answers.Click("Cancel");
    ClickRow("Northbridge FC/Home");
    EXPECT_EQ(FlatEdit(w(), 3)->text(), "FFA500");

    answers.Click("Discard");
    ClickRow("Northbridge FC/Home");
    EXPECT_NE(FlatEdit(w(), 3)->text(), "FFA500");
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].text.toStdString(), SaveQuestion("Northbridge FC/Home"));

    // Picking the value the list already shows changes nothing, and asks nothing.
    WheelTo(ComboBox(w(), 1, 2), "8");
    WheelTo(ComboBox(w(), 1, 2), "7");
    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(Highlighted(), "Away");
}

// A save that fails while leaving stops there: nothing is left, nothing is lost.
TEST_F(Journey, FailedSaveWhileLeavingStaysOnTheKit) {
    Start();
    ClickRow("Northbridge FC/Home");
    const std::string home = ConfigOf("Northbridge FC/Home");
    // A second page row is saved as well: page the colours with the scroll bar's arrow.
    ClickDownArrow(ScrollBar(w(), 2));
    ASSERT_TRUE(FlatEdit(w(), 6)->isVisible());
    ASSERT_FALSE(FlatEdit(w(), 0)->isVisible());
    TypeColour(FlatEdit(w(), 6), "0F0F0F");
    ASSERT_TRUE(QFile::remove(fixture.TempFolder() + "/config.txt"));

    answers.Click("Save");
    answers.Click("OK");
    ClickRow("Northbridge FC/Away");
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].title, "Not saved");
    EXPECT_EQ(Highlighted(), "Home");
    EXPECT_EQ(FlatEdit(w(), 6)->text(), "0F0F0F");
    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), home);
    EXPECT_TRUE(SaveAction(w())->isEnabled());

    // With the template back, Ctrl+S writes the kit, hidden row included.
    CopyShippedTree(QStringLiteral(VARDOLIN_SOURCE_DIR) + "/Temp", fixture.TempFolder());
    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\nteam.color2 = 0F0F0F\r\n"));
    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(Highlighted(), "Away");
}

// Open GDB leaves the kit: asked first; the new tree highlights and loads
// nothing until a kit is clicked there.
TEST_F(Journey, OpenGdbThenClickAKit) {
    const QString second = fixture.Root() + "/Second/GDB";
    ASSERT_TRUE(
        CopyShippedTree(QStringLiteral(VARDOLIN_SOURCE_DIR) + "/samples/GDB/Harbour City", second + "/Harbour City"));
    Start();
    const std::string settings = ReadBytes(fixture.TempFolder() + "/Setting.ini");
    ClickRow("Northbridge FC/Home");
    WheelTo(ComboBox(w(), 1, 0), "13");

    chosenFolder = second;
    answers.Click("Cancel");
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text.toStdString(), SaveQuestion("Northbridge FC/Home"));
    EXPECT_EQ(ReadBytes(fixture.TempFolder() + "/Setting.ini"), settings);
    EXPECT_TRUE(Row("Northbridge FC/Home").isValid());
    EXPECT_EQ(Highlighted(), "Home");
    EXPECT_EQ(ComboBox(w(), 1, 0)->currentText(), "13");

    answers.Click("Discard");
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(Row("Northbridge FC").isValid());
    EXPECT_TRUE(Row("Harbour City").isValid());
    EXPECT_EQ(Highlighted(), "");
    EXPECT_FALSE(SaveAction(w())->isEnabled());
    EXPECT_EQ(StatusPath(), "");
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\nshirt.model = 12\r\n"));
    EXPECT_THAT(ReadBytes(fixture.TempFolder() + "/Setting.ini"),
                HasSubstr(QDir::toNativeSeparators(second).toStdString()));

    ClickRow("Harbour City/Home");
    EXPECT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Harbour City/Home").toStdString());
    WheelTo(ComboBox(w(), 1, 0), "34");
    SaveAndConfirm();
    EXPECT_THAT(ReadBytes(second + "/Harbour City/Home/config.txt"), HasSubstr("\r\nshirt.model = 34\r\n"));
    EXPECT_THAT(ConfigOf("Harbour City/Home"), HasSubstr("\r\nshirt.model = 33\r\n"));
}

TEST_F(Journey, ExitAndCloseBoxWithoutEditsEndAtOnce) {
    Start();
    ClickRow("Northbridge FC/Home");
    Press(Qt::Key_F4);
    EXPECT_EQ(shutdowns, 1);
    EXPECT_TRUE(answers.seen.empty());

    Start();
    ClickRow("Northbridge FC/Away");
    WheelTo(ComboBox(w(), 1, 0), "141");
    SaveAndConfirm();
    ClickCloseBox();
    EXPECT_EQ(shutdowns, 2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(answers.seen.size(), 1u) << "only the save's confirmation";
}

// Exit or the close box with an edited kit, answered Cancel first, then Save or Discard.
struct LeaveCase {
    const char* name;
    bool closeBox;  // else Exit (F4)
    const char* answer;
};
void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class ExitJourney : public Journey, public ::testing::WithParamInterface<LeaveCase> {
protected:
    void Leave() {
        if (GetParam().closeBox) {
            ClickCloseBox();
        } else {
            Press(Qt::Key_F4);
        }
    }
};

TEST_P(ExitJourney, AsksCancelKeepsRunningThenTheAnswerHolds) {
    Start();
    ClickRow("Harbour City/Home");
    const std::string before = ConfigOf("Harbour City/Home");
    WheelTo(ComboBox(w(), 1, 2), "46");

    answers.Click("Cancel");
    Leave();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text.toStdString(), SaveQuestion("Harbour City/Home"));
    EXPECT_EQ(shutdowns, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ComboBox(w(), 1, 2)->currentText(), "46");

    answers.Click(GetParam().answer);
    if (std::string(GetParam().answer) == "Save") answers.Click("OK");
    Leave();
    EXPECT_EQ(shutdowns, 1) << "the shutdown runs once";
    if (GetParam().closeBox) {
        EXPECT_FALSE(window->isVisible());
    }
    if (std::string(GetParam().answer) == "Save") {
        EXPECT_THAT(ConfigOf("Harbour City/Home"), HasSubstr("\r\ncollar = 46\r\n"));
    } else {
        EXPECT_EQ(ConfigOf("Harbour City/Home"), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Leave, ExitJourney,
                         ::testing::Values(LeaveCase{"exit_save", false, "Save"},
                                           LeaveCase{"exit_discard", false, "Discard"},
                                           LeaveCase{"close_box_save", true, "Save"},
                                           LeaveCase{"close_box_discard", true, "Discard"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vardolin::test
