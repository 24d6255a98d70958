// Journeys of Ctrl+S when another program changed the kit's config.txt after the
// editor loaded it: the user is asked (Overwrite, Reload, Cancel) and each answer
// holds, down to the bytes on disk.
#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;

// What another program (vardolin-kit, a text editor, a second window) does to a kit.
void ChangeOnDisk(const QString& config, const std::string& from, const std::string& to) {
    std::string text = ReadBytes(config);
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
    WriteBytes(config, text);
}

TEST_F(Journey, FileChangedOnDiskBeforeSave) {
    Start();
    const QString config = Kit("Northbridge FC/Home") + "/config.txt";
    ClickRow("Northbridge FC/Home");
    WheelTo(ComboBox(w(), 1, 2), "8");
    ChangeOnDisk(config, "shirt.color1 = C8102E", "shirt.color1 = 00AA00");
    const std::string theirs = ReadBytes(config);

    // Cancel: nothing is written, the edit stays on screen.
    answers.Click("Cancel");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Changed on disk");
    EXPECT_THAT(answers.seen[0].text.toStdString(), HasSubstr("changed on disk since it was loaded"));
    EXPECT_THAT(answers.seen[0].text.toStdString(), HasSubstr("config.txt"));
    EXPECT_EQ(ReadBytes(config), theirs);
    EXPECT_EQ(Values(), (Shown{"12", "8", "C8102E"}));

    // Reload: the editor shows the file as it is now; nothing is written.
    answers.Click("Reload");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(ReadBytes(config), theirs);
    EXPECT_EQ(Values(), (Shown{"12", "7", "00AA00"}));

    // Overwrite: the values shown replace the file, the other program's change included.
    WheelTo(ComboBox(w(), 1, 2), "9");
    ChangeOnDisk(config, "collar = 7", "collar = 70");
    answers.Click("Overwrite");
    answers.Click("OK");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 4u);
    EXPECT_EQ(answers.seen[3].text, "Save Successfully");
    EXPECT_THAT(ReadBytes(config), HasSubstr("\r\ncollar = 9\r\n"));
    EXPECT_THAT(ReadBytes(config), HasSubstr("\r\nshirt.color1 = 00AA00\r\n"));

    // The editor's own save is what it compares with next: no question now.
    WheelTo(ComboBox(w(), 1, 2), "10");
    SaveAndConfirm();
    EXPECT_THAT(ReadBytes(config), HasSubstr("\r\ncollar = 10\r\n"));
    EXPECT_EQ(answers.seen.size(), 5u);
}

// Leaving a kit whose file changed meanwhile: Save asks about the change too,
// and Cancel there keeps the user on the kit.
TEST_F(Journey, LeavingAKitChangedOnDiskAsksBoth) {
    Start();
    const QString config = Kit("Harbour City/Home") + "/config.txt";
    ClickRow("Harbour City/Home");
    WheelTo(ComboBox(w(), 1, 0), "34");
    ChangeOnDisk(config, "collar = 45", "collar = 44");
    const std::string theirs = ReadBytes(config);

    answers.Click("Save");
    answers.Click("Cancel");
    ClickRow("Northbridge FC/Away");
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].title, "Changed on disk");
    EXPECT_EQ(Highlighted(), "Home");
    EXPECT_EQ(ComboBox(w(), 1, 0)->currentText(), "34");
    EXPECT_EQ(ReadBytes(config), theirs);

    // A config.txt made by another program where there was none counts as a change too.
    answers.Click("Discard");
    ClickRow("Eastvale Rovers/Goalkeeper");
    WheelTo(ComboBox(w(), 1, 0), "200");
    WriteBytes(Kit("Eastvale Rovers/Goalkeeper") + "/config.txt", "\r\nshirt.model = 1\r\n");
    answers.Click("Cancel");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 4u);
    EXPECT_THAT(answers.seen[3].text.toStdString(), HasSubstr("made since the kit was loaded"));
    EXPECT_EQ(ReadBytes(Kit("Eastvale Rovers/Goalkeeper") + "/config.txt"), "\r\nshirt.model = 1\r\n");
    EXPECT_EQ(ComboBox(w(), 1, 0)->currentText(), "200");
}

// Save found the file changed by another program and the user chose Cancel:
// from then on the screen is weighed against what that file holds, so an undo
// back to the values loaded is no return to a saved kit.
TEST_F(Journey, AfterACancelledOverwriteTheMarkComparesWithTheFileAsFound) {
    Start();
    const QString config = Kit("Northbridge FC/Home") + "/config.txt";
    ClickRow("Northbridge FC/Home");
    WheelTo(ComboBox(w(), 1, 2), "8");
    ChangeOnDisk(config, "collar = 7", "collar = 9");
    const std::string theirs = ReadBytes(config);
    answers.Click("Cancel");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Changed on disk");

    // Undo shows the values loaded, which the file no longer holds.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Values(), (Shown{"12", "7", "C8102E"}));
    EXPECT_FALSE(UndoAction(w())->isEnabled());
    EXPECT_TRUE(UnsavedMark(w())->isVisible()) << "the screen and the disk differ";
    answers.Click("Cancel");
    ClickRow("Northbridge FC/Away");
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].title, "Unsaved changes");
    EXPECT_EQ(Highlighted(), "Home");

    // The values the file holds are no unsaved edit.
    WheelTo(ComboBox(w(), 1, 2), "9");
    EXPECT_FALSE(UnsavedMark(w())->isVisible());
    WheelTo(ComboBox(w(), 1, 2), "10");
    EXPECT_TRUE(UnsavedMark(w())->isVisible());

    // Reload: the file as it is, and the mark goes.
    answers.Click("Reload");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 3u);
    EXPECT_EQ(Values(), (Shown{"12", "9", "C8102E"}));
    EXPECT_FALSE(UnsavedMark(w())->isVisible());
    EXPECT_EQ(ReadBytes(config), theirs);
}

// A file the other program emptied of settings gives no values: whatever is
// shown differs from it until the user saves, overwrites or reloads.
TEST_F(Journey, AfterACancelledOverwriteOfAFileWithoutSettingsTheKitStaysUnsaved) {
    Start();
    const QString config = Kit("Harbour City/Home") + "/config.txt";
    ClickRow("Harbour City/Home");
    WheelTo(ComboBox(w(), 1, 0), "34");
    WriteBytes(config, "\r\n");
    answers.Click("Cancel");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 1u);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    EXPECT_TRUE(UnsavedMark(w())->isVisible());

    // Overwrite fills the blank file with the values shown, once asked; the kit
    // is saved and the mark goes.
    answers.Click("Overwrite");
    answers.Click("Save");
    answers.Click("OK");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(answers.seen.back().text, "Save Successfully");
    EXPECT_THAT(ReadBytes(config), HasSubstr("\r\nshirt.model = 33\r\n"));
    EXPECT_FALSE(UnsavedMark(w())->isVisible());
}

}  // namespace
}  // namespace vardolin::test
