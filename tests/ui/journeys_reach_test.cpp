// Journeys that reach a kit without walking the tree: a folder given on the
// command line, a folder dropped on the window, the Recent GDBs menu, and the
// kit loaded again at start.
#include <gmock/gmock.h>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

#include "core/recent.h"
#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ReachJourney : public Journey {
protected:
    // A second GDB beside the one the settings name, as a modder keeps a spare.
    QString SecondGdb() { return fixture.Root() + "/Spare GDB"; }
    void MakeSecondGdb() {
        ASSERT_TRUE(CopyShippedTree(QStringLiteral(VARDOLIN_SOURCE_DIR) + "/samples/GDB", SecondGdb()));
    }

    std::string Highlighted() { return QDir::fromNativeSeparators(tree()->selectedFolder()).toStdString(); }
    std::string Loaded() { return QDir::fromNativeSeparators(w().loadedFolder()).toStdString(); }
    std::string TreeRoot() { return QDir::cleanPath(QDir::fromNativeSeparators(tree()->rootFolder())).toStdString(); }
    std::string SettingsFile() { return ReadBytes(fixture.TempFolder() + "/Setting.ini"); }
    std::string RecentFile() { return ReadBytes(fixture.TempFolder() + "/" + QLatin1String(kRecentFileName.data())); }

    // The entries of File > Recent GDBs as the user reads them.
    QStringList RecentEntries() {
        QStringList shown;
        for (QAction* entry : RecentMenu(w())->actions()) shown << entry->text().remove(QLatin1Char('&'));
        return shown;
    }
    QStringList Numbered(const QStringList& folders) {
        QStringList shown;
        for (qsizetype i = 0; i < folders.size(); ++i) {
            shown << QStringLiteral("%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(folders[i]));
        }
        return shown;
    }
    void ClickRecent(const QString& folder) {
        for (QAction* entry : RecentMenu(w())->actions()) {
            if (entry->text().endsWith(QDir::toNativeSeparators(folder))) {
                ClickSubmenuItem(w(), RecentMenu(w()), entry);
                return;
            }
        }
        ADD_FAILURE() << folder.toStdString() << " is not in the list";
    }

    // A file manager's drag of PATH, let go over the middle of the folder tree:
    // the events come to the window as the platform delivers them, and the
    // window finds the control under the pointer that takes drops.
    void DropOnTree(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QWindow* platformWindow = window->windowHandle();
        ASSERT_NE(platformWindow, nullptr);
        const QPointF at = tree()->viewport()->mapTo(window.get(), tree()->viewport()->rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(platformWindow, &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the window refused the drag";
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(platformWindow, &move);
        ASSERT_TRUE(move.isAccepted()) << "the window refused the drag over the tree";
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(platformWindow, &drop);
        ASSERT_TRUE(drop.isAccepted()) << "the drop was not taken";
        QTest::qWait(50);  // the folder opens once the drop has ended
    }
};

TEST_F(ReachJourney, StartWithAKitFolderRootsItsGdbAndLoadsTheKit) {
    MakeSecondGdb();
    Start(SecondGdb() + "/Harbour City/Home");
    EXPECT_EQ(TreeRoot(), SecondGdb().toStdString());
    EXPECT_EQ(Highlighted(), (SecondGdb() + "/Harbour City/Home").toStdString());
    EXPECT_EQ(Loaded(), (SecondGdb() + "/Harbour City/Home").toStdString());
    EXPECT_TRUE(RowRect(Row("Harbour City/Home")).isValid()) << "the kit's row is on screen";
    EXPECT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    EXPECT_TRUE(PreviewShows(SecondGdb() + "/Harbour City/Home/kit.png"));
    EXPECT_TRUE(Editable());
    // Remembered as Open GDB remembers a GDB.
    EXPECT_THAT(SettingsFile(), HasSubstr("'" + QDir::toNativeSeparators(SecondGdb()).toStdString()));
}

TEST_F(ReachJourney, StartWithAGdbFolderRootsItAndLoadsNothing) {
    MakeSecondGdb();
    Start(SecondGdb());
    EXPECT_EQ(TreeRoot(), SecondGdb().toStdString());
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(Loaded(), "");
    EXPECT_FALSE(Editable());
    EXPECT_THAT(SettingsFile(), HasSubstr("'" + QDir::toNativeSeparators(SecondGdb()).toStdString()));
}

TEST_F(ReachJourney, StartWithAFolderOutsideAnyGdbIsToldAndStartsAsUsual) {
    const std::string settings = SettingsFile();
    answers.Click(QStringLiteral("OK"));
    Start(fixture.ProgramFolder());
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Open folder");
    EXPECT_THAT(answers.seen[0].text.toStdString(), HasSubstr("not inside a GDB folder"));
    EXPECT_EQ(TreeRoot(), fixture.Gdb().toStdString());
    EXPECT_EQ(Loaded(), "");
    EXPECT_EQ(SettingsFile(), settings);
}

TEST_F(ReachJourney, StartWithAMissingFolderIsToldAndStartsAsUsual) {
    answers.Click(QStringLiteral("OK"));
    Start(fixture.Gdb() + "/Nobody FC");
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_THAT(answers.seen[0].text.toStdString(), HasSubstr("there is no such folder"));
    EXPECT_EQ(TreeRoot(), fixture.Gdb().toStdString());
}

TEST_F(ReachJourney, DroppedFolderAsksFirstThenOpensAsTheArgumentDoes) {
    MakeSecondGdb();
    Start();
    ClickRow("Northbridge FC/Home");
    WheelTo(ComboBox(w(), 1, 2), "9");  // the collar: an unsaved edit
    const std::string homeBefore = ConfigOf("Northbridge FC/Home");

    // Cancel: nothing moves, the edit stays.
    answers.Click(QStringLiteral("Cancel"));
    DropOnTree(SecondGdb() + "/Harbour City/Third");
    ASSERT_TRUE(answers.AllAnswered()) << "the leave question was not asked";
    EXPECT_EQ(answers.seen.back().title, "Unsaved changes");
    EXPECT_EQ(Loaded(), Kit("Northbridge FC/Home").toStdString());
    EXPECT_EQ(TreeRoot(), fixture.Gdb().toStdString());
    EXPECT_EQ(ComboBox(w(), 1, 2)->currentText(), "9");

    // Discard: the dropped kit's GDB is the tree, the kit is loaded and highlighted.
    answers.Click(QStringLiteral("Discard"));
    DropOnTree(SecondGdb() + "/Harbour City/Third");
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(TreeRoot(), SecondGdb().toStdString());
    EXPECT_EQ(Highlighted(), (SecondGdb() + "/Harbour City/Third").toStdString());
    EXPECT_EQ(Loaded(), (SecondGdb() + "/Harbour City/Third").toStdString());
    EXPECT_EQ(Values(), (Shown{"77", "3", "6A0DAD"}));
    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), homeBefore);

    // A folder outside any GDB is told and changes nothing.
    answers.Click(QStringLiteral("OK"));
    DropOnTree(fixture.ProgramFolder());
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(answers.seen.back().title, "Open folder");
    EXPECT_EQ(Loaded(), (SecondGdb() + "/Harbour City/Third").toStdString());
}

TEST_F(ReachJourney, RecentGdbsNewestFirstAndAGoneOneLeavesTheList) {
    MakeSecondGdb();
    const QString third = fixture.Root() + "/third gdb";
    ASSERT_TRUE(CopyShippedTree(QStringLiteral(VARDOLIN_SOURCE_DIR) + "/samples/GDB", third));
    Start();
    EXPECT_EQ(RecentEntries(), Numbered({fixture.Gdb()}));

    for (const QString& gdb : {SecondGdb(), third}) {
        chosenFolder = gdb;
        Press(Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(TreeRoot(), gdb.toStdString());
    }
    EXPECT_EQ(RecentEntries(), Numbered({third, SecondGdb(), fixture.Gdb()}));
    const Recent kept = ParseRecent(RecentFile());
    ASSERT_EQ(kept.gdbs.size(), 3u) << RecentFile();
    EXPECT_TRUE(std::filesystem::equivalent(kept.gdbs.front(), ToPath(third))) << RecentFile();
    EXPECT_THAT(RecentFile(), HasSubstr("\r\n"));

    ClickRecent(fixture.Gdb());
    EXPECT_EQ(TreeRoot(), fixture.Gdb().toStdString());
    EXPECT_EQ(RecentEntries(), Numbered({fixture.Gdb(), third, SecondGdb()}));
    // The user clicks the expand arrow once the new tree shows it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return tree()->model()->hasChildren(Row("Northbridge FC")); }));
    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(Loaded(), Kit("Northbridge FC/Away").toStdString());

    ASSERT_TRUE(QDir(SecondGdb()).removeRecursively());
    answers.Click(QStringLiteral("OK"));
    ClickRecent(SecondGdb());
    ASSERT_TRUE(answers.AllAnswered()) << "the gone GDB was not told";
    EXPECT_EQ(answers.seen.back().title, "Recent GDBs");
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr("no longer there"));
    EXPECT_EQ(RecentEntries(), Numbered({fixture.Gdb(), third}));
    EXPECT_THAT(RecentFile(), Not(HasSubstr("Spare GDB")));
    // The tree and the kit stay as they were.
    EXPECT_EQ(TreeRoot(), fixture.Gdb().toStdString());
    EXPECT_EQ(Loaded(), Kit("Northbridge FC/Away").toStdString());
}

// The list of recent GDBs cannot be written (its file became a folder): every
// change to the list says so, and so does the exit, which still closes.
TEST_F(ReachJourney, ARecentListThatCannotBeKeptIsToldEachTime) {
    MakeSecondGdb();
    Start();
    const QString recentFile = fixture.TempFolder() + "/" + QLatin1String(kRecentFileName.data());
    QFile::remove(recentFile);
    ASSERT_TRUE(QDir().mkpath(recentFile));

    // Open GDB.
    chosenFolder = SecondGdb();
    answers.Click(QStringLiteral("OK"));
    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(answers.AllAnswered()) << "the failure was not told";
    EXPECT_EQ(TreeRoot(), SecondGdb().toStdString());
    EXPECT_EQ(answers.seen.back().title, "Recent GDBs");
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr("could not be kept for the next start"));
    EXPECT_EQ(RecentEntries(), Numbered({SecondGdb(), fixture.Gdb()}));

    // A gone entry leaves the list shown, and the message says it was not kept.
    ASSERT_TRUE(QDir(SecondGdb()).removeRecursively());
    answers.Click(QStringLiteral("OK"));
    ClickRecent(SecondGdb());
    ASSERT_TRUE(answers.AllAnswered());
    const std::string told = answers.seen.back().text.toStdString();
    EXPECT_THAT(told, HasSubstr("no longer there"));
    EXPECT_THAT(told, HasSubstr("could not be kept for the next start"));
    EXPECT_EQ(RecentEntries(), Numbered({fixture.Gdb()}));

    // The exit tells it too, and closes.
    answers.Click(QStringLiteral("OK"));
    ClickCloseBox();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr("The editor closes, but the list of recent GDBs"));
    EXPECT_EQ(shutdowns, 1);
    EXPECT_TRUE(QFileInfo(recentFile).isDir()) << "nothing was written in its place";
}

TEST_F(ReachJourney, TheKitLoadedLastIsLoadedAgainAtStart) {
    Start();
    ClickRow("Harbour City/Third");
    ClickCloseBox();
    ASSERT_EQ(shutdowns, 1);
    const Recent kept = ParseRecent(RecentFile());
    ASSERT_TRUE(kept.lastKit) << RecentFile();
    EXPECT_TRUE(std::filesystem::equivalent(*kept.lastKit, ToPath(Kit("Harbour City/Third")))) << RecentFile();

    window.reset();
    Start();
    EXPECT_EQ(Highlighted(), Kit("Harbour City/Third").toStdString());
    EXPECT_EQ(Loaded(), Kit("Harbour City/Third").toStdString());
    EXPECT_TRUE(RowRect(Row("Harbour City/Third")).isValid()) << "the kit's row is on screen";
    EXPECT_EQ(Values(), (Shown{"77", "3", "6A0DAD"}));

    // A folder given on the command line wins over the kit loaded last.
    ClickCloseBox();
    window.reset();
    Start(Kit("Northbridge FC/Away"));
    EXPECT_EQ(Loaded(), Kit("Northbridge FC/Away").toStdString());

    // Gone from the disk: the editor starts with nothing loaded, quietly.
    ClickCloseBox();
    window.reset();
    ASSERT_TRUE(QDir(Kit("Northbridge FC/Away")).removeRecursively());
    Start();
    EXPECT_EQ(Loaded(), "");
    EXPECT_EQ(Highlighted(), "");
}

TEST_F(ReachJourney, AKitBelowAnotherRootIsNotLoadedAgain) {
    MakeSecondGdb();
    Start(SecondGdb() + "/Northbridge FC/Home");
    ClickCloseBox();
    window.reset();
    fixture.PointSettingsAtGdb();  // the settings name the first GDB again
    Start();
    EXPECT_EQ(TreeRoot(), fixture.Gdb().toStdString());
    EXPECT_EQ(Loaded(), "");
}

}  // namespace
}  // namespace vardolin::test
