// The folder tree draws an expand arrow only beside folders that hold folders:
// kit folders and folders of notes show none, a team folder with its kits does.
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "tests/ui/support/KitFixture.h"
#include "ui/FolderTree.h"

namespace vardolin::test {
namespace {

class FolderArrows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* folder : {"Team A/Home", "Team A/Away", "Kit B", "Notes", "Only Hidden/.cache"}) {
            ASSERT_TRUE(QDir().mkpath(Root() + "/" + folder));
        }
        WriteBytes(Root() + "/Kit B/config.txt", SampleConfig());
        WriteBytes(Root() + "/Notes/readme.txt", "notes");
        MarkHidden(Root() + "/Only Hidden/.cache");
        tree_.resize(280, 300);
        tree_.setRootFolder(Root());
        tree_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
    }

    QString Root() const { return dir_.path() + "/GDB"; }
    QModelIndex Row(const QString& name) const { return tree_.folderModel()->index(Root() + "/" + name); }

    // Where the row's expand arrow is drawn: the indentation left of its name.
    QRect ArrowPlace(const QString& name) const {
        const QModelIndex index = Row(name);
        EXPECT_TRUE(index.isValid()) << name.toStdString();
        const QRect item = tree_.visualRect(index);
        return QRect(item.left() - tree_.indentation(), item.top(), tree_.indentation(), item.height());
    }

    // Pixels other than the background where the row's expand arrow would be drawn.
    int ArrowInk(const QString& name) {
        const QRect branch = ArrowPlace(name);
        const QImage drawn = tree_.viewport()->grab().toImage();
        const QColor background = tree_.viewport()->palette().color(QPalette::Base);
        int ink = 0;
        for (int y = branch.top(); y <= branch.bottom(); ++y) {
            for (int x = std::max(0, branch.left()); x <= branch.right(); ++x) {
                ink += drawn.pixelColor(x, y) != background ? 1 : 0;
            }
        }
        return ink;
    }

    // The rows shown are looked into together, just after they are drawn.
    bool ArrowsSettled() {
        return QTest::qWaitFor([&] { return ArrowInk("Team A") > 0; });
    }

    QTemporaryDir dir_;
    ui::FolderTree tree_;
};

TEST_F(FolderArrows, OnlyFoldersHoldingVisibleFoldersShowAnArrow) {
    ASSERT_TRUE(ArrowsSettled());
    EXPECT_GT(ArrowInk("Team A"), 0);
    for (const char* name : {"Kit B", "Notes", "Only Hidden"}) {
        EXPECT_EQ(ArrowInk(name), 0) << name;
    }

    // Clicking the arrow opens the team folder; clicking where a kit folder's arrow
    // would be opens nothing.
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, Qt::NoModifier, ArrowPlace("Team A").center());
    EXPECT_TRUE(tree_.isExpanded(Row("Team A")));
    EXPECT_EQ(tree_.folderModel()->rowCount(Row("Team A")), 2);
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, Qt::NoModifier, ArrowPlace("Kit B").center());
    EXPECT_FALSE(tree_.isExpanded(Row("Kit B")));
}

TEST_F(FolderArrows, F5ShowsTheArrowOfAFolderThatGainedOne) {
    ASSERT_TRUE(ArrowsSettled());
    ASSERT_EQ(ArrowInk("Kit B"), 0);
    ASSERT_TRUE(QDir().mkpath(Root() + "/Kit B/Variant"));
    tree_.setFocus();
    QTest::keyClick(&tree_, Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ArrowInk("Kit B") > 0; }));
}

// What a user sees on a fresh start, without touching anything: the window as
// the platform shows it, not drawn afresh for the test. Every team of the sample
// GDB gets its arrow by itself, beside its row; the notes folder gets none.
TEST(FolderArrowsAtStart, EveryTeamShowsItsArrowWithoutAnyInput) {
    Form1Harness h(/*withGdb=*/false);
    ui::Form1& w = *h.window;
    ASSERT_TRUE(CopyShippedTree(QStringLiteral(VARDOLIN_SOURCE_DIR) + "/samples/GDB", h.fixture.Gdb()));
    h.fixture.PointSettingsAtGdb();
    Form1Harness::readAgain(w);  // the start reads the settings before the window shows
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ui::FolderTree* tree = FolderTreeview1(w);
    const QColor background = tree->viewport()->palette().color(QPalette::Base);

    // The pixels other than the background in the branch area left of the row's name.
    auto arrowInk = [&](const QImage& shown, const QString& name) {
        const QModelIndex row = tree->folderModel()->index(h.fixture.Gdb() + "/" + name);
        if (!row.isValid()) return -1;
        const QRect item = tree->visualRect(row);
        const QRect branch(item.left() - tree->indentation(), item.top(), tree->indentation(), item.height());
        const QRect onWindow(tree->viewport()->mapTo(&w, branch.topLeft()), branch.size());
        int ink = 0;
        for (int y = onWindow.top(); y <= onWindow.bottom(); ++y) {
            for (int x = std::max(0, onWindow.left()); x <= onWindow.right(); ++x) {
                ink += shown.pixelColor(x, y) != background ? 1 : 0;
            }
        }
        return ink;
    };
    const QStringList teams{"Eastvale Rovers", "Harbour City", "Northbridge FC"};
    QImage shown;
    auto everyTeamHasItsArrow = [&] {
        shown = w.screen()->grabWindow(w.winId()).toImage();
        for (const QString& team : teams) {
            if (arrowInk(shown, team) <= 0) return false;
        }
        return true;
    };
    const bool arrows = QTest::qWaitFor(everyTeamHasItsArrow, 10'000);
    for (const QString& team : teams) {
        EXPECT_GT(arrowInk(shown, team), 0) << team.toStdString() << " shows no expand arrow";
    }
    EXPECT_TRUE(arrows);
    EXPECT_EQ(arrowInk(shown, "Notes"), 0) << "a folder of notes shows an arrow";
}

}  // namespace
}  // namespace vardolin::test
