// The folder tree's model: read lazily, in natural order, without hidden
// folders, and read again on request, also when folders vanished meanwhile.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>

#include "tests/ui/support/KitFixture.h"
#include "ui/FolderModel.h"
#include "ui/FolderTree.h"

namespace vardolin::test {
namespace {

using ::testing::ElementsAre;

QStringList Names(const ui::FolderModel& model, const QModelIndex& parent = QModelIndex()) {
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        names << model.index(row, 0, parent).data().toString();
    }
    return names;
}

class FolderModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Root() const { return dir_.path() + "/GDB"; }
    void Make(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(Root() + "/" + relative)); }

    QTemporaryDir dir_;
};

TEST(FolderModelOrder, NaturalAndCaseInsensitive) {
    const struct {
        const char* a;
        const char* b;
    } kLess[] = {
        {"Kit 2", "Kit 10"},  {"kit 2", "Kit 10"},
        {"Kit 10", "kit 11"}, {"abc", "ABD"},
        {"Kit 007", "Kit 8"}, {"Arsenal 2", "arsenal 10"},
        {"9", "a"},           {"Kit 1 b", "Kit 1 c"},
        {"Team", "Team 1"},   {"x99999999999999999999", "x100000000000000000000"},
    };
    for (const auto& c : kLess) {
        EXPECT_TRUE(ui::FolderModel::naturalLess(c.a, c.b)) << c.a << " < " << c.b;
        EXPECT_FALSE(ui::FolderModel::naturalLess(c.b, c.a)) << c.b << " < " << c.a;
    }
    // Names that differ only in case or leading zeros still have one fixed order.
    EXPECT_NE(ui::FolderModel::naturalLess("kit", "Kit"), ui::FolderModel::naturalLess("Kit", "kit"));
    EXPECT_NE(ui::FolderModel::naturalLess("Kit 01", "Kit 1"), ui::FolderModel::naturalLess("Kit 1", "Kit 01"));
}

TEST_F(FolderModelTest, ListsOnlyWhenAskedSortedWithoutHiddenFoldersOrFiles) {
    for (const char* name : {"Kit 10", "kit 2", "Kit 1", "Abc", ".hidden", "Kit 1/inner"}) Make(name);
    MarkHidden(Root() + "/.hidden");
    WriteBytes(Root() + "/notes.txt", "x");
    WriteBytes(Root() + "/Kit 1/config.txt", "x");

    ui::FolderModel model;
    model.setRootPath(Root());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.hasChildren());
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));

    model.fetchMore(QModelIndex());
    EXPECT_THAT(Names(model), ElementsAre("Abc", "Kit 1", "kit 2", "Kit 10"));
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    const QModelIndex kit1 = model.index(1, 0);
    EXPECT_EQ(model.filePath(kit1), Root() + "/Kit 1");
    // Below, nothing is read yet, and no folder offers to be expanded until its
    // row is drawn and it turns out to hold a folder.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(model.rowCount(model.index(row, 0)), 0);
        EXPECT_FALSE(model.hasChildren(model.index(row, 0)));
        model.index(row, 0).data(Qt::DecorationRole);  // what drawing the row asks
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.hasChildren(kit1); }));
    for (int row : {0, 2, 3}) EXPECT_FALSE(model.hasChildren(model.index(row, 0))) << row;
    EXPECT_FALSE(model.isListed(kit1)) << "finding out reads nothing into the model";
    model.fetchMore(kit1);
    EXPECT_THAT(Names(model, kit1), ElementsAre("inner"));
    const QModelIndex abc = model.index(0, 0);
    model.fetchMore(abc);
    EXPECT_FALSE(model.hasChildren(abc)) << "a folder found empty loses its expand arrow";

    // A path is found by listing the folders on its way, and nothing outside the root.
    ui::FolderModel fresh;
    fresh.setRootPath(Root());
    const QModelIndex inner = fresh.index(Root() + "/Kit 1/inner");
    ASSERT_TRUE(inner.isValid());
    EXPECT_EQ(fresh.filePath(inner), Root() + "/Kit 1/inner");
    EXPECT_FALSE(fresh.index(Root() + "/.hidden").isValid());
    EXPECT_FALSE(fresh.index(Root() + "/notes.txt").isValid());
    EXPECT_FALSE(fresh.index(dir_.path()).isValid());
    EXPECT_FALSE(fresh.isListed(fresh.index(Root() + "/kit 2")));
}

TEST_F(FolderModelTest, TwentyThousandFoldersBuildNoRowsUntilShown) {
    namespace fs = std::filesystem;
    const fs::path root = ToPath(Root());
    fs::create_directories(root);
    for (int i = 1; i <= 20000; ++i) fs::create_directory(root / ("Kit " + std::to_string(i)));

    ui::FolderModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setRootPath(Root());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(inserted.count(), 0);

    // The tree reads the folder it shows, once, and none of the folders in it;
    // it lays out a batch of rows, and more as it scrolls down.
    ui::FolderTree tree;
    tree.resize(280, 600);
    tree.setRootFolder(Root());
    tree.show();
    QTest::qWait(20);
    ui::FolderModel& shown = *tree.folderModel();
    const int first = shown.rowCount();
    EXPECT_GE(first, 25);
    EXPECT_LT(first, 20000);
    tree.scrollToBottom();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.rowCount() > first; }));
    shown.fetchAll(QModelIndex());
    ASSERT_EQ(shown.rowCount(), 20000);
    EXPECT_EQ(shown.index(0, 0).data().toString(), "Kit 1");
    EXPECT_EQ(shown.index(1, 0).data().toString(), "Kit 2");
    EXPECT_EQ(shown.index(19999, 0).data().toString(), "Kit 20000");
    // Batches join up: the order holds across their edges, and no name is lost.
    for (int row = 1; row < 20000; ++row) {
        ASSERT_EQ(shown.index(row, 0).data().toString(), QStringLiteral("Kit %1").arg(row + 1)) << row;
    }
    for (int row : {0, 9, 10000, 19999}) EXPECT_FALSE(shown.isListed(shown.index(row, 0))) << row;
    // A folder far down is found, and reachable, without scrolling there.
    ui::FolderTree other;
    other.setRootFolder(Root());
    ASSERT_TRUE(other.selectFolder(Root() + "/Kit 19000"));
    EXPECT_EQ(other.selectedFolder(), QDir::toNativeSeparators(Root() + "/Kit 19000"));
}

TEST_F(FolderModelTest, RefreshSeesNewFoldersDropsGoneOnesAndKeepsTheRest) {
    for (const char* name : {"Kit 1", "Kit 3", "Kit 5/Home", "Kit 7"}) Make(name);
    ui::FolderModel model;
    model.setRootPath(Root());
    model.fetchMore(QModelIndex());
    // Checks every change signal against the rows the model reports.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QPersistentModelIndex kit5 = model.index(2, 0);
    model.fetchMore(kit5);
    ASSERT_EQ(model.rowCount(kit5), 1);

    Make("Kit 0");
    Make("Kit 4");
    Make("Kit 9");
    ASSERT_TRUE(QDir(Root() + "/Kit 3").removeRecursively());
    ASSERT_TRUE(QDir(Root() + "/Kit 7").removeRecursively());
    model.refresh(QModelIndex());
    EXPECT_THAT(Names(model), ElementsAre("Kit 0", "Kit 1", "Kit 4", "Kit 5", "Kit 9"));
    ASSERT_TRUE(kit5.isValid());
    EXPECT_EQ(kit5.data().toString(), "Kit 5");
    EXPECT_EQ(model.rowCount(kit5), 1) << "a folder that stays keeps what was read below it";

    // Everything gone, the root included: no rows, no crash.
    ASSERT_TRUE(QDir(Root()).removeRecursively());
    model.refresh(kit5);
    EXPECT_EQ(model.rowCount(kit5), 0);
    model.refresh(QModelIndex());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(kit5.isValid());
}

TEST_F(FolderModelTest, TreeReadsAFolderAgainWhenExpandedAgainOrOnF5) {
    Make("Team A");
    Make("Team B");
    ui::FolderTree tree;
    tree.resize(280, 600);
    tree.setRootFolder(Root());
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    ui::FolderModel& model = *tree.folderModel();
    const QModelIndex teamA = model.index(Root() + "/Team A");
    ASSERT_TRUE(teamA.isValid());

    tree.expand(teamA);
    EXPECT_EQ(model.rowCount(teamA), 0);
    tree.collapse(teamA);
    Make("Team A/Kit 1");
    tree.expand(teamA);
    EXPECT_THAT(Names(model, teamA), ElementsAre("Kit 1"));

    Make("Team C");
    Make("Team A/Kit 2");
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_F5);
    EXPECT_THAT(Names(model), ElementsAre("Team A", "Team B", "Team C"));
    EXPECT_THAT(Names(model, teamA), ElementsAre("Kit 1", "Kit 2"));
}

TEST_F(FolderModelTest, FolderDeletedMeanwhileCanBeExpandedAndSelectedWithoutHarm) {
    Make("Team A/Kit 1");
    Make("Team B");
    ui::FolderTree tree;
    tree.resize(280, 600);
    tree.setRootFolder(Root());
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy selected(&tree, &ui::FolderTree::folderSelected);
    ui::FolderModel& model = *tree.folderModel();
    const QModelIndex teamA = model.index(0, 0);
    ASSERT_TRUE(QDir(Root() + "/Team A").removeRecursively());

    tree.expand(teamA);
    QTest::qWait(10);
    EXPECT_EQ(model.rowCount(teamA), 0);
    EXPECT_FALSE(model.hasChildren(teamA));
    ASSERT_TRUE(tree.selectFolder(Root() + "/Team A"));
    EXPECT_EQ(selected.count(), 1) << "the window, not the tree, tells the user the folder is gone";

    // Reading the root again drops it; the selection goes with it and loads nothing else.
    tree.refresh();
    EXPECT_THAT(Names(model), ElementsAre("Team B"));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_FALSE(tree.selectionModel()->hasSelection());
}

#ifndef _WIN32
// Two names that show alike (one is no UTF-8, the other holds the replacement
// character) are two folders: each row has its own path, and reading the folder
// again after one is gone drops that one.
TEST_F(FolderModelTest, NamesThatShowAlikeStayApart) {
    namespace fs = std::filesystem;
    const fs::path root = ToPath(Root());
    const fs::path latin1 = root / std::string("Caf\xE9");
    const fs::path twin = root / std::string("Caf\xEF\xBF\xBD");
    fs::create_directories(latin1);
    fs::create_directories(twin);
    ui::FolderModel model;
    model.setRootPath(Root());
    model.fetchAll(QModelIndex());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data(), model.index(1, 0).data());
    EXPECT_THAT((std::vector{model.folderPath(model.index(0, 0)), model.folderPath(model.index(1, 0))}),
                ::testing::UnorderedElementsAre(latin1, twin));
    EXPECT_EQ(model.folderPath(model.index(latin1)), latin1);
    EXPECT_EQ(model.folderPath(model.index(twin)), twin);

    fs::remove(latin1);
    model.refresh(QModelIndex());
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.folderPath(model.index(0, 0)), twin);
    fs::remove(twin);
}
#endif

}  // namespace
}  // namespace vardolin::test
