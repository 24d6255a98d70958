// Journeys through the find field above the folder tree: typing finds folders
// the tree has not listed, Down and Enter load one of them through the same
// guard as the tree, Escape brings the folders back with that kit highlighted.
#include <gmock/gmock.h>

#include <QDir>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

#include "tests/ui/support/Journey.h"
#include "tools/gen-gdb/gdbgen.h"
#include "ui/FolderFilter.h"
#include "ui/FolderSearch.h"

namespace vardolin::test {
namespace {

class FilterJourney : public Journey {
protected:
    // 60 generated kits: League 01 / Team 00001..00020 / p1, p2, g1, none listed by the tree until asked.
    void Generate() {
        gdbgen::GdbShape shape;
        shape.kits = 60;
        shape.faultRate = 0;
        ASSERT_TRUE(gdbgen::GenerateGdb(ToPath(fixture.Gdb() + "/Generated"), shape).ok());
    }

    ui::FolderFilter* filter() { return w().folderFilter(); }

    void TypeInFilter(const QString& text) {
        ActivateWindow();
        for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    bool WaitForResults() {
        return QTest::qWaitFor([this] { return !filter()->isSearching(); }, 10000);
    }

    // The rows the tree shows, each as its path of names, top to bottom.
    std::vector<std::string> ShownRows() {
        std::vector<std::string> rows;
        for (QModelIndex row = tree()->model()->index(0, 0); row.isValid(); row = tree()->indexBelow(row)) {
            QStringList names;
            for (QModelIndex up = row; up.isValid(); up = up.parent()) names.prepend(up.data().toString());
            rows.push_back(names.join(u'/').toStdString());
        }
        return rows;
    }

    // Whether the screen shows ROW with the highlight band behind it (the style
    // shades the band a little: a colour close to the highlight's counts).
    bool ScreenHighlights(const QModelIndex& row) {
        const QPalette palette = tree()->palette();
        auto isNear = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 12;
        };
        // The screen shows what was painted last: the repaint comes through the event loop.
        return QTest::qWaitFor(
            [&] {
                const QRect rect = tree()->visualRect(row);
                if (!rect.isValid() || !tree()->viewport()->rect().contains(rect.center())) return false;
                const QPoint at = tree()->viewport()->mapTo(
                    window.get(),
                    QPoint(std::min(rect.right(), tree()->viewport()->width() - 1) - 6, rect.center().y()));
                const QImage shown = window->screen()->grabWindow(window->winId(), at.x(), at.y(), 1, 1).toImage();
                const QColor pixel = shown.pixelColor(0, 0);
                return isNear(pixel, palette.color(QPalette::Active, QPalette::Highlight)) ||
                       isNear(pixel, palette.color(QPalette::Inactive, QPalette::Highlight));
            },
            2000);
    }

    std::string ShirtModelIn(const QString& kit) {
        const std::string config = ConfigOf(kit);
        const auto at = config.find("shirt.model = ");
        return at == std::string::npos ? "" : config.substr(at + 14, config.find("\r\n", at) - at - 14);
    }
};

TEST_F(FilterJourney, TypeDownEnterThenEscapeOnAGeneratedGdb) {
    Generate();
    Start();
    ClickRow("Northbridge FC/Home");
    ASSERT_EQ(StatusPath(), QDir::toNativeSeparators("Northbridge FC/Home").toStdString());
    const QModelIndex generated = Row("Generated");
    ASSERT_TRUE(generated.isValid());
    ASSERT_FALSE(tree()->folderModel()->isListed(generated)) << "the generated folders must not be listed yet";

    // Ctrl+F from the tree puts the keys into the field; the search says it is searching.
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(filter()->hasFocus());
    TypeInFilter("G");
    EXPECT_TRUE(filter()->searchingMark()->isVisible());
    TypeInFilter("1");
    ASSERT_TRUE(WaitForResults());
    EXPECT_FALSE(filter()->searchingMark()->isVisible());

    // Only the folders named like "g1" (any case), with their parents, fully open.
    std::vector<std::string> expected{"Generated", "Generated/League 01"};
    for (int team = 1; team <= 20; ++team) {
        const std::string name = QString("Generated/League 01/Team %1").arg(team, 5, 10, QChar('0')).toStdString();
        expected.push_back(name);
        expected.push_back(name + "/g1");
    }
    EXPECT_EQ(ShownRows(), expected);
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Northbridge FC/Home").toStdString()) << "typing loads nothing";

    // Down goes into the results, the arrow keys move the cursor without loading.
    Press(Qt::Key_Down);
    ASSERT_TRUE(tree()->hasFocus());
    EXPECT_EQ(tree()->currentIndex().data().toString().toStdString(), "g1");
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    EXPECT_EQ(ShownRows()[5], "Generated/League 01/Team 00002/g1");
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Northbridge FC/Home").toStdString());
    EXPECT_EQ(Highlighted(), "");

    // Enter loads the folder under the cursor.
    Press(Qt::Key_Return);
    const QString kit = "Generated/League 01/Team 00002/g1";
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators(kit).toStdString());
    EXPECT_EQ(Values().shirtModel, ShirtModelIn(kit));
    EXPECT_TRUE(PreviewShows(Kit(kit) + "/kit.png"));
    EXPECT_TRUE(ScreenHighlights(tree()->currentIndex()));

    // Escape: the folders again, the loaded kit highlighted and on the screen.
    Press(Qt::Key_Escape);
    EXPECT_EQ(filter()->text().toStdString(), "");
    EXPECT_FALSE(tree()->showsResults());
    EXPECT_EQ(Highlighted(), "g1");
    EXPECT_EQ(tree()->selectedFolder().toStdString(), QDir::toNativeSeparators(Kit(kit)).toStdString());
    const QModelIndex loaded = tree()->selectionModel()->selectedRows().value(0);
    EXPECT_TRUE(ScreenHighlights(loaded));
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators(kit).toStdString());
    EXPECT_EQ(Values().shirtModel, ShirtModelIn(kit));
    // The folders open before the search are open again.
    EXPECT_TRUE(tree()->isExpanded(Row("Northbridge FC")));
    EXPECT_TRUE(answers.seen.empty());
}

// A click in the results asks about unsaved edits first, as anywhere in the tree:
// "Cancel" keeps the edited kit loaded and highlighted.
TEST_F(FilterJourney, AClickInTheResultsGoesThroughTheLeaveQuestion) {
    Start();
    ClickRow("Northbridge FC/Home");
    WheelTo(w().comboBox(1, 2), "8");
    Press(Qt::Key_F, Qt::ControlModifier);
    TypeInFilter("away");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Northbridge FC", "Northbridge FC/Away"}));

    const QModelIndex away = tree()->model()->index(0, 0, tree()->model()->index(0, 0));
    answers.Click(QStringLiteral("Cancel"));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(away).center());
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Northbridge FC/Home").toStdString());
    EXPECT_EQ(w().comboBox(1, 2)->currentText().toStdString(), "8");

    answers.Click(QStringLiteral("Discard"));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(away).center());
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Northbridge FC/Away").toStdString());
    EXPECT_EQ(Values(), (Shown{"140", "21", "1D3C78"}));
    EXPECT_TRUE(ScreenHighlights(away));
}

// The search walks as check does: hidden folders and links back into the GDB
// find nothing, a text with no match shows no row, and clearing the text while
// the walk runs gives it up (nothing of it arrives afterwards).
TEST_F(FilterJourney, WalkRulesNoMatchAndGivingUp) {
    ASSERT_TRUE(QDir().mkpath(fixture.Gdb() + "/.hidden/Away Hidden"));
    MarkHidden(fixture.Gdb() + "/.hidden");
    const bool linked = QFile::link(fixture.Gdb(), fixture.Gdb() + "/Harbour City/Loop");
    Start();
    ActivateWindow();
    Press(Qt::Key_F, Qt::ControlModifier);
    TypeInFilter("away");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Northbridge FC", "Northbridge FC/Away"}))
        << (linked ? "with a link loop" : "without links");

    TypeInFilter("xyz");
    EXPECT_TRUE(ShownRows().empty());
    EXPECT_TRUE(tree()->showsResults());

    // Escape ends the search; the next text walks again and finds what is new.
    Press(Qt::Key_Escape);
    ASSERT_TRUE(QDir().mkpath(fixture.Gdb() + "/Northbridge FC/Away Retro"));
    TypeInFilter("away");
    Press(Qt::Key_Escape);
    EXPECT_FALSE(filter()->isSearching());
    QTest::qWait(200);
    EXPECT_FALSE(tree()->showsResults());
    EXPECT_EQ(filter()->results()->rowCount(), 0);
    TypeInFilter("AWAY");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(ShownRows(),
              (std::vector<std::string>{"Northbridge FC", "Northbridge FC/Away", "Northbridge FC/Away Retro"}));
}

}  // namespace
}  // namespace vardolin::test
