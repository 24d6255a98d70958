// "Open GDB" with a stand-in folder chooser, and the window's way out.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTest>

#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "tests/ui/support/UserInput.h"
#include "ui/FolderTree.h"
#include "ui/PathText.h"

namespace vardolin::test {
namespace {

QString Clean(const QString& path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }

TEST(Form1Gdb, ChosenGdbFolderRootsTheTreeAndIsRemembered) {
    Form1Harness h(/*withGdb=*/false);
    ui::Form1& w = *h.window;
    ASSERT_TRUE(FolderTreeview1(w)->isHidden());
    const QString gdb = h.fixture.Root() + "/games/mygdb";
    QDir().mkpath(gdb + "/Team A");
    h.chosenFolder = gdb;

    ClickMenuItem(w, OpenAction(w));
    EXPECT_THAT(h.chooserTitles, ::testing::ElementsAre("Open GDB"));
    EXPECT_TRUE(h.notices.empty());
    EXPECT_FALSE(FolderTreeview1(w)->isHidden());
    EXPECT_EQ(Clean(FolderTreeview1(w)->rootFolder()), Clean(gdb));
    const std::string settings = ReadBytes(h.fixture.TempFolder() + "/Setting.ini");
    EXPECT_THAT(settings, ::testing::HasSubstr("dir.input = '" + QDir::toNativeSeparators(gdb).toStdString()));

    // The next start finds it again.
    Form1Harness::readAgain(w);
    EXPECT_FALSE(FolderTreeview1(w)->isHidden());
    EXPECT_EQ(Clean(FolderTreeview1(w)->rootFolder()), Clean(gdb));
}

TEST(Form1Gdb, FolderNotNamedGdbIsRefusedWithAMessage) {
    Form1Harness h(/*withGdb=*/false);
    ui::Form1& w = *h.window;
    const std::string before = ReadBytes(h.fixture.TempFolder() + "/Setting.ini");
    for (const char* name : {"Kits", "Gdb", "gDB"}) {
        h.notices.clear();
        h.chosenFolder = h.fixture.Root() + "/" + name;
        QDir().mkpath(h.chosenFolder);
        w.ChooseGdbRoot();
        ASSERT_EQ(h.notices.size(), 1u) << name;
        EXPECT_TRUE(h.notices[0].text.contains("GDB")) << name;
        EXPECT_TRUE(FolderTreeview1(w)->isHidden()) << name;
        EXPECT_EQ(ReadBytes(h.fixture.TempFolder() + "/Setting.ini"), before) << name;
    }
}

TEST(Form1Gdb, CancelledChooserChangesNothingSilently) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString root = FolderTreeview1(w)->rootFolder();
    h.chosenFolder.clear();
    w.ChooseGdbRoot();
    EXPECT_TRUE(h.notices.empty());
    EXPECT_EQ(FolderTreeview1(w)->rootFolder(), root);
}

TEST(Form1Gdb, SettingsThatCannotBeWrittenAreReported) {
    Form1Harness h(/*withGdb=*/false);
    ui::Form1& w = *h.window;
    // A folder where the settings file should be: it cannot be replaced.
    const QString settings = h.fixture.TempFolder() + "/Setting.ini";
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_TRUE(QDir().mkpath(settings));
    ASSERT_TRUE(QDir().mkpath(h.fixture.Gdb()));
    h.chosenFolder = h.fixture.Gdb();
    w.ChooseGdbRoot();
    EXPECT_FALSE(FolderTreeview1(w)->isHidden()) << "the tree is rooted before the file is written";
    ASSERT_FALSE(h.notices.empty());
    EXPECT_EQ(h.notices.back().icon, QMessageBox::Warning);
}

TEST(Form1Gdb, SettingsProblemsAreToldAndTheEditorStillStarts) {
    Form1Harness h(/*withGdb=*/false);
    const QString settings = h.fixture.TempFolder() + "/Setting.ini";
    // A first run without the file is no problem: there is simply no GDB yet.
    ASSERT_TRUE(QFile::remove(settings));
    h.notices.clear();
    Form1Harness::readAgain(*h.window);
    EXPECT_TRUE(FolderTreeview1(*h.window)->isHidden());
    EXPECT_TRUE(h.notices.empty());

    for (const std::string& bytes : {std::string("dir.input = D:\\GDB\r\n"), std::string()}) {
        WriteBytes(settings, bytes);
        h.notices.clear();
        Form1Harness::readAgain(*h.window);
        EXPECT_TRUE(FolderTreeview1(*h.window)->isHidden());
        ASSERT_EQ(h.notices.size(), 1u);
        EXPECT_EQ(h.notices[0].icon, QMessageBox::Warning);
    }
}

TEST(Form1Shutdown, ExitAndCloseRunTheShutdownOnce) {
    {
        Form1Harness h;
        h.window->show();
        ClickMenuItem(*h.window, ExitAction(*h.window));
        EXPECT_EQ(h.shutdowns, 1);
        h.window->close();
        // No menu is left to click once the window is closed; triggering the action
        // checks the logic that a second shutdown never runs.
        ExitAction(*h.window)->trigger();
        EXPECT_EQ(h.shutdowns, 1);
    }
    {
        Form1Harness h;
        h.window->show();
        EXPECT_TRUE(h.window->close()) << "closing is never refused";
        EXPECT_EQ(h.shutdowns, 1);
        ExitAction(*h.window)->trigger();  // logic only, as above
        EXPECT_EQ(h.shutdowns, 1);
    }
}

}  // namespace
}  // namespace vardolin::test

namespace vardolin::test {
namespace {

// Opening a GDB root with a kit in it: the leave question comes first, then the
// tree is rooted there and the kit is loaded with a history of its own.
TEST(Form1Gdb, OpenGdbWithAKitAsksFirstThenLoadsTheKit) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    w.selectKitFolder(ToPath(h.fixture.MakeKit("Team A", SampleConfig(), true)));
    QComboBox* shirtModel = ComboBox(w, 1, 0);
    const QString loaded = shirtModel->currentText();
    QTest::keyClick(shirtModel, Qt::Key_Down);  // a pick
    ASSERT_NE(shirtModel->currentText(), loaded);
    const QString edited = shirtModel->currentText();

    const QString other = h.fixture.Root() + "/Other/GDB";
    const QString kit = other + "/Club/Home";
    QDir().mkpath(kit);
    WriteBytes(kit + "/config.txt", "\r\nshirt.model = 201\r\n");
    const QString root = FolderTreeview1(w)->rootFolder();

    h.answers = {ui::Answer::Cancel};
    EXPECT_FALSE(w.openGdb(ToPath(other), ui::textPath(kit)));
    EXPECT_EQ(h.questions.size(), 1u);
    EXPECT_EQ(FolderTreeview1(w)->rootFolder(), root);
    EXPECT_EQ(shirtModel->currentText(), edited);

    h.answers = {ui::Answer::Discard};
    EXPECT_TRUE(w.openGdb(ToPath(other), ui::textPath(kit)));
    EXPECT_EQ(h.questions.size(), 2u);
    EXPECT_EQ(Clean(FolderTreeview1(w)->rootFolder()), Clean(other));
    EXPECT_EQ(Clean(w.loadedFolder()), Clean(kit));
    EXPECT_EQ(shirtModel->currentText(), "201");
    EXPECT_FALSE(UndoAction(w)->isEnabled()) << "a fresh history";
    EXPECT_FALSE(w.hasUnsavedChanges());
    EXPECT_THAT(ReadBytes(h.fixture.TempFolder() + "/Setting.ini"),
                ::testing::HasSubstr(QDir::toNativeSeparators(other).toStdString()));
}

}  // namespace
}  // namespace vardolin::test
