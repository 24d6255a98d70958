// The find field's walk off the window's thread: what it hands over is the whole
// GDB once, each folder after its parent, and a walk given up (at any point)
// hands over nothing more.
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/too_deep.h"
#include "tools/gen-gdb/gdbgen.h"
#include "ui/FolderModel.h"
#include "ui/FolderSearch.h"

namespace vardolin::test {
namespace {

namespace fs = std::filesystem;

TEST(FolderWalker, FindsEveryFolderOnceAndAGivenUpWalkHandsOverNothingMore) {
    TempDir dir;
    gdbgen::GdbShape shape;
    shape.kits = 300;
    shape.faultRate = 0;
    const auto made = gdbgen::GenerateGdb(dir / "GDB", shape);
    ASSERT_TRUE(made.ok());
    const std::size_t folders = made.value().folders;

    ui::FolderWalker walker;
    QSignalSpy finished(&walker, &ui::FolderWalker::finished);
    walker.start(dir / "GDB");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 20000));
    const ui::FolderIndex& index = walker.index();
    ASSERT_EQ(index.size(), folders);
    std::set<fs::path> seen;
    for (std::size_t folder = 0; folder < index.size(); ++folder) {
        EXPECT_TRUE(seen.insert(index.paths[folder]).second) << index.paths[folder];
        const int parent = index.parents[folder];
        if (folder == 0) {
            EXPECT_EQ(parent, -1);
            continue;
        }
        ASSERT_GE(parent, 0);
        ASSERT_LT(static_cast<std::size_t>(parent), folder) << "a folder comes after its parent";
        EXPECT_EQ(index.paths[folder].parent_path(), index.paths[static_cast<std::size_t>(parent)]);
        EXPECT_EQ(index.names[folder].toStdString(), index.paths[folder].filename().string());
    }

    ui::FolderResults results;
    results.setIndex(&index);
    // Both words, apart: Team 00001 and Team 00010 to Team 00019, whose kits come below them uncounted.
    results.match(QStringLiteral("TEAM 0001"));
    EXPECT_EQ(results.matchCount(), 11);
    EXPECT_EQ(results.kitCount(), 33);
    EXPECT_EQ(results.teamCount(), 11);

    // Typing on, erasing and typing something else: each text shows what it would
    // show typed afresh, though a text that adds to the last looks only among what that found.
    auto rowsOf = [](const ui::FolderResults& model) {
        std::vector<std::string> rows;
        std::vector<QModelIndex> pending{QModelIndex()};
        while (!pending.empty()) {
            const QModelIndex at = pending.back();
            pending.pop_back();
            if (at.isValid()) rows.push_back(model.folderPath(at).string());
            for (int row = model.rowCount(at) - 1; row >= 0; --row) pending.push_back(model.index(row, 0, at));
        }
        return rows;
    };
    ui::FolderResults typedOn;
    typedOn.setIndex(&index);
    for (const char* typed :
         {"t", "te", "team 0", "team 00", "team 0001", "team 00012", "team 00012 g", "team 00012 g1", "team 0001 g1",
          "g1 team 0001", "league team 00012", "p", "p2 00", "p2 00/", "x", "xy", "team 00012 g1 x"}) {
        SCOPED_TRACE(typed);
        typedOn.match(QString::fromUtf8(typed));
        ui::FolderResults afresh;
        afresh.setIndex(&index);
        afresh.match(QString::fromUtf8(typed));
        EXPECT_EQ(rowsOf(typedOn), rowsOf(afresh));
        EXPECT_EQ(typedOn.summary().toStdString(), afresh.summary().toStdString());
    }

    // Given up after a varying time, however far the walk has come (up to its
    // end, its last batch waiting in the queue): no batch of it arrives
    // afterwards, and a new walk starts empty.
    for (int wait = 0; wait < 20; ++wait) {
        walker.start(dir / "GDB");
        QThread::msleep(static_cast<unsigned long>(wait) * 10);  // the walk goes on while the window's loop does not
        if (wait % 2 == 1) QCoreApplication::processEvents();
        walker.cancel();
        EXPECT_FALSE(walker.isWalking());
        const std::size_t kept = walker.index().size();
        QSignalSpy grown(&walker, &ui::FolderWalker::grown);
        QTest::qWait(20);
        EXPECT_EQ(grown.count(), 0);
        EXPECT_EQ(walker.index().size(), kept);
    }
    finished.clear();
    walker.start(dir / "GDB");
    EXPECT_EQ(walker.index().size(), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 20000));
    EXPECT_EQ(walker.index().size(), folders);
}

// The find field and the tree take every entry by the same rule: what one
// shows, the other finds, links of every kind included; and what the walk could
// not read is counted.
TEST(FolderWalker, FindsWhatTheTreeListsLinksIncluded) {
    TempDir dir;
    for (const char* folder : {"GDB/Teams/Home", "GDB/Teams/Away", "GDB/.hidden/Kit", "outside/Kit"})
        fs::create_directories(dir / folder);
    std::error_code ec;
    for (const auto& [link, target] :
         std::vector<std::pair<const char*, const char*>>{{"GDB/Links/HomeLink", "../Teams/Home"},
                                                          {"GDB/Links/Out", "../../outside"},
                                                          {"GDB/Links/Up", "../.."},
                                                          {"GDB/Links/Self", ".."},
                                                          {"GDB/Links/Gone", "nothing"},
                                                          {"GDB/Links/One", "Two"},
                                                          {"GDB/Links/Two", "One"}}) {
        fs::create_directories((dir / link).parent_path());
        fs::create_directory_symlink(target, dir / link, ec);
        if (ec) GTEST_SKIP() << "folder links cannot be made here: " << ec.message();
    }
#ifndef _WIN32
    fs::create_directories(dir / "GDB/Deep");
    const TooDeepFolder deep(dir / "GDB/Deep");
    ASSERT_TRUE(deep.made());
#endif

    ui::FolderWalker walker;
    QSignalSpy finished(&walker, &ui::FolderWalker::finished);
    walker.start(dir / "GDB");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 20000));
    std::set<std::string> found;
    for (const fs::path& path : walker.index().paths) {
        const std::string below = path.lexically_relative(dir / "GDB").generic_string();
        if (below.rfind("Deep", 0) != 0) found.insert(below);
    }

    // The tree, opened down every folder but those a link into the GDB leads to
    // (a link to the GDB itself would open without end).
    ui::FolderModel tree;
    tree.setRootFolder(dir / "GDB");
    std::set<std::string> listed{"."};
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex at = pending.back();
        pending.pop_back();
        tree.fetchAll(at);
        for (int row = 0; row < tree.rowCount(at); ++row) {
            const QModelIndex child = tree.index(row, 0, at);
            const fs::path path = tree.folderPath(child);
            const std::string below = path.lexically_relative(dir / "GDB").generic_string();
            if (below.rfind("Deep", 0) == 0) continue;
            listed.insert(below);
            if (!fs::is_symlink(path) || below == "Links/Out") pending.push_back(child);
        }
    }
    EXPECT_EQ(found, listed);
    EXPECT_EQ(found, (std::set<std::string>{".", "Links", "Links/HomeLink", "Links/Out", "Links/Out/Kit", "Links/Self",
                                            "Teams", "Teams/Away", "Teams/Home"}));
#ifndef _WIN32
    EXPECT_EQ(walker.unreadableCount(), 1);
#else
    EXPECT_EQ(walker.unreadableCount(), 0);
#endif
}

}  // namespace
}  // namespace vardolin::test
