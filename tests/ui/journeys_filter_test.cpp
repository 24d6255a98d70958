// Journeys through the find field above the folder tree: typing finds folders
// the tree has not listed, Down and Enter load one of them through the same
// guard as the tree, Escape brings the folders back with that kit highlighted.
#include <gmock/gmock.h>

#include <QDir>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/too_deep.h"
#include "tests/ui/support/Controls.h"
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

    // 120 generated kits in 40 teams named as clubs, accents included: team 1 is
    // "Atlético Norte 00001", team 2 "Saltmere Rovers 00002", and so on through ten
    // names and again; League 01 holds teams 1 to 20, League 02 teams 21 to 40.
    void GenerateClubs() {
        gdbgen::GdbShape shape;
        shape.kits = 120;
        shape.faultRate = 0;
        shape.clubNames = true;
        ASSERT_TRUE(gdbgen::GenerateGdb(ToPath(fixture.Gdb() + "/Generated"), shape).ok());
    }

    ui::FolderFilter* filter() { return FindField(w()); }

    // Typed as a keyboard that has the letters does: a key press carrying each
    // character; those beyond ASCII come as the text of a key with no key code.
    void TypeInFilter(const QString& text) {
        ActivateWindow();
        for (const QChar c : text) {
            QWidget* focus = QApplication::focusWidget();
            if (c.unicode() < 0x80) {
                QTest::keyClick(focus, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Press, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
    // What the field says of the results it shows.
    std::string CountShown() {
        const QLabel* count = filter()->countMark();
        return count->isVisible() ? count->text().toStdString() : "<no count shown>";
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
    WheelTo(ComboBox(w(), 1, 2), "8");
    Press(Qt::Key_F, Qt::ControlModifier);
    TypeInFilter("away");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Northbridge FC", "Northbridge FC/Away"}));

    const QModelIndex away = tree()->model()->index(0, 0, tree()->model()->index(0, 0));
    answers.Click(QStringLiteral("Cancel"));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(away).center());
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Northbridge FC/Home").toStdString());
    EXPECT_EQ(ComboBox(w(), 1, 2)->currentText().toStdString(), "8");

    answers.Click(QStringLiteral("Discard"));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(away).center());
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Northbridge FC/Away").toStdString());
    EXPECT_EQ(Values(), (Shown{"140", "21", "1D3C78"}));
    EXPECT_TRUE(ScreenHighlights(away));
}

// The search walks as check does: hidden folders find nothing, a link back to
// the GDB itself leads the walk nowhere, a text with no match shows no row, and
// clearing the text while the walk runs gives it up (nothing of it arrives
// afterwards).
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

// Each text as a user types it (Ctrl+F, the keys, nothing else), on the sample
// GDB beside 40 generated teams with club names, and what the tree and the
// field's count then show. Rows are listed in full where few; otherwise the count
// and the first rows say what was found.
TEST_F(FilterJourney, AccentsCaseWordsAndFolderBoundaries) {
    GenerateClubs();
    Start();
    const std::string l1 = "Generated/League 01/";
    struct Case {
        const char* what;
        QString typed;
        std::string count;
        std::vector<std::string> rows;  // all of them; only the first ones when `firstRowsOnly`
        bool firstRowsOnly = false;
    };
    const std::vector<Case> cases{
        {"accents and case left out",
         QStringLiteral("atletico 00001"),
         "3 kits in 1 team",
         {"Generated", "Generated/League 01", l1 + "Atlético Norte 00001", l1 + "Atlético Norte 00001/g1",
          l1 + "Atlético Norte 00001/p1", l1 + "Atlético Norte 00001/p2"}},
        {"an accent typed, capitals, words in any order",
         QStringLiteral("00011 NORTE ATLÉTICO"),
         "3 kits in 1 team",
         {"Generated", "Generated/League 01", l1 + "Atlético Norte 00011", l1 + "Atlético Norte 00011/g1",
          l1 + "Atlético Norte 00011/p1", l1 + "Atlético Norte 00011/p2"}},
        {"words along the path: a kit's name and its team's",
         QStringLiteral("p1 00002 saltmere"),
         "1 kit in 1 team",
         {"Generated", "Generated/League 01", l1 + "Saltmere Rovers 00002", l1 + "Saltmere Rovers 00002/p1"}},
        {"a slash across the folder boundary",
         QStringLiteral("rovers 00002/p"),
         "2 kits in 1 team",
         {"Generated", "Generated/League 01", l1 + "Saltmere Rovers 00002", l1 + "Saltmere Rovers 00002/p1",
          l1 + "Saltmere Rovers 00002/p2"}},
        {"a backslash as well",
         QStringLiteral("ROVERS 00002\\P"),
         "2 kits in 1 team",
         {"Generated", "Generated/League 01", l1 + "Saltmere Rovers 00002", l1 + "Saltmere Rovers 00002/p1",
          l1 + "Saltmere Rovers 00002/p2"}},
        {"the sample's team and kit",
         QStringLiteral("rovers home"),
         "1 kit in 1 team",
         {"Eastvale Rovers", "Eastvale Rovers/Home"}},
        {"one kit in every team",
         QStringLiteral("g1"),
         "40 kits in 40 teams",
         {"Generated", "Generated/League 01", l1 + "Atlético Norte 00001", l1 + "Atlético Norte 00001/g1",
          l1 + "Atlético Norte 00011", l1 + "Atlético Norte 00011/g1"},
         true},
        // League 02 brings its 20 teams, and the words also match apart in
        // League 01's teams 00002 and 00020.
        {"a league brings everything below it, words match apart",
         QStringLiteral("LEAGUE 02"),
         "66 kits in 22 teams",
         {"Generated", "Generated/League 01", l1 + "Saltmere Rovers 00002", l1 + "Saltmere Rovers 00002/g1"},
         true},
        {"folders that hold no kit",
         QStringLiteral("notes"),
         "3 folders",
         {"Generated", "Generated/League 01", l1 + "notes", "Generated/League 02", "Generated/League 02/notes",
          "Notes"}},
        {"ø is a letter of its own", QStringLiteral("oresund"), "No folder matches", {}},
        {"ł is a letter of its own", QStringLiteral("lodz kolejarz"), "No folder matches", {}},
        {"ø by case, with the rest of the name",
         QStringLiteral("ØRESUND 00006"),
         "3 kits in 1 team",
         {"Generated", "Generated/League 01", l1 + "Øresund FC 00006", l1 + "Øresund FC 00006/g1",
          l1 + "Øresund FC 00006/p1", l1 + "Øresund FC 00006/p2"}},
        {"every word has to match", QStringLiteral("saltmere away"), "No folder matches", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(filter()->hasFocus());
        TypeInFilter(c.typed);
        ASSERT_EQ(filter()->text(), c.typed);
        ASSERT_TRUE(WaitForResults());
        EXPECT_FALSE(filter()->searchingMark()->isVisible());
        EXPECT_EQ(CountShown(), c.count);
        std::vector<std::string> rows = ShownRows();
        if (c.firstRowsOnly && rows.size() > c.rows.size()) rows.resize(c.rows.size());
        EXPECT_EQ(rows, c.rows);
        Press(Qt::Key_Escape);
        ASSERT_EQ(filter()->text().toStdString(), "");
        EXPECT_EQ(CountShown(), "<no count shown>");
    }
}

// Down goes to a team that matched; Enter there opens it (a team is no kit to
// load) and leaves what is loaded alone; Enter on one of its kits loads that kit.
TEST_F(FilterJourney, EnterOpensATeamAndLoadsAKit) {
    GenerateClubs();
    Start();
    ClickRow("Northbridge FC/Home");
    const std::string before = QDir::toNativeSeparators("Northbridge FC/Home").toStdString();
    Press(Qt::Key_F, Qt::ControlModifier);
    TypeInFilter("atletico 00001");
    ASSERT_TRUE(WaitForResults());
    const std::string team = "Generated/League 01/Atlético Norte 00001";
    const std::vector<std::string> opened{"Generated",  "Generated/League 01", team,
                                          team + "/g1", team + "/p1",          team + "/p2"};
    ASSERT_EQ(ShownRows(), opened);

    Press(Qt::Key_Down);
    ASSERT_TRUE(tree()->hasFocus());
    ASSERT_EQ(tree()->currentIndex().data().toString().toStdString(), "Atlético Norte 00001");
    // Enter on the open team loads nothing and keeps its kits in view.
    Press(Qt::Key_Return);
    EXPECT_EQ(ShownRows(), opened);
    EXPECT_EQ(StatusPath(), before);
    // Closed with Left, opened again with Enter.
    Press(Qt::Key_Left);
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Generated", "Generated/League 01", team}));
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ShownRows(), opened);
    EXPECT_EQ(StatusPath(), before);
    EXPECT_TRUE(answers.seen.empty());

    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    ASSERT_EQ(tree()->currentIndex().data().toString().toStdString(), "p1");
    Press(Qt::Key_Return);
    const QString kit = QStringLiteral("Generated/League 01/Atlético Norte 00001/p1");
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators(kit).toStdString());
    EXPECT_EQ(Values().shirtModel, ShirtModelIn(kit));
}

// A link to a kit folder of the GDB is a folder of the tree: typing its own
// name finds it, and it loads that kit as a click in the tree does.
TEST_F(FilterJourney, ALinkToAKitOfTheGdbIsFoundByItsOwnName) {
    ASSERT_TRUE(QDir().mkpath(fixture.Gdb() + "/Links"));
    std::error_code ec;
    std::filesystem::create_directory_symlink("../Northbridge FC/Home", ToPath(fixture.Gdb() + "/Links/Home Shortcut"),
                                              ec);
    if (ec) GTEST_SKIP() << "folder links cannot be made here: " << ec.message();
    Start();
    ASSERT_TRUE(Reveal("Links/Home Shortcut").isValid()) << "the tree lists the link";

    Press(Qt::Key_F, Qt::ControlModifier);
    TypeInFilter("shortcut");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Links", "Links/Home Shortcut"}));
    EXPECT_EQ(CountShown(), "1 folder");
    EXPECT_FALSE(filter()->unreadableMark()->isVisible());

    // The folder it leads to is found under its own name, once: a search for a
    // word of both paths shows each where it lies.
    Press(Qt::Key_Escape);
    TypeInFilter("home");
    ASSERT_TRUE(WaitForResults());
    const std::vector<std::string> rows = ShownRows();
    EXPECT_THAT(rows, ::testing::IsSupersetOf({"Links/Home Shortcut", "Northbridge FC/Home"}));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Northbridge FC/Home"), 1);

    Press(Qt::Key_Escape);
    TypeInFilter("links/home");
    ASSERT_TRUE(WaitForResults());
    ASSERT_EQ(ShownRows(), (std::vector<std::string>{"Links", "Links/Home Shortcut"}));
    const QModelIndex link = tree()->model()->index(0, 0, tree()->model()->index(0, 0));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(link).center());
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Links/Home Shortcut").toStdString());
    EXPECT_EQ(Values().shirtModel, ShirtModelIn("Northbridge FC/Home"));
    EXPECT_TRUE(PreviewShows(Kit("Northbridge FC/Home") + "/kit.png"));
    EXPECT_TRUE(ScreenHighlights(link));
    EXPECT_TRUE(answers.seen.empty());
}

#ifndef _WIN32
// Folders the search could not read are counted beside what it found: a
// search that missed them says so, in the singular for one.
TEST_F(FilterJourney, FoldersThatCouldNotBeReadAreCountedBesideTheResults) {
    std::vector<std::unique_ptr<TooDeepFolder>> deep;
    for (const char* team : {"Northbridge FC", "Harbour City", "Eastvale Rovers"}) {
        deep.push_back(std::make_unique<TooDeepFolder>(ToPath(fixture.Gdb() + "/" + team)));
        ASSERT_TRUE(deep.back()->made());
    }
    Start();
    Press(Qt::Key_F, Qt::ControlModifier);
    TypeInFilter("away");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Northbridge FC", "Northbridge FC/Away"}));
    EXPECT_EQ(CountShown(), "1 kit in 1 team");
    const QLabel* unreadable = filter()->unreadableMark();
    ASSERT_TRUE(unreadable->isVisible());
    EXPECT_EQ(unreadable->text().toStdString(), "3 folders could not be read");

    // Both texts show whole, side by side inside the field, and the typed text stops short of them.
    const QLabel* count = filter()->countMark();
    const QRect countText(count->geometry().right() + 1 - count->sizeHint().width(), count->y(),
                          count->sizeHint().width(), count->height());
    const QRect unreadableText(unreadable->geometry().right() + 1 - unreadable->sizeHint().width(), unreadable->y(),
                               unreadable->sizeHint().width(), unreadable->height());
    EXPECT_GE(unreadableText.left(), 0);
    EXPECT_LT(unreadableText.right(), countText.left());
    EXPECT_LE(filter()->width() - filter()->textMargins().right(), unreadableText.left());
    // The screen shows the field as it draws itself with both marks (once the
    // repaint has come through), and there is text where each mark is.
    const QRect marks(QPoint(unreadableText.left(), 3), QPoint(countText.right(), filter()->height() - 4));
    QImage shown;
    const bool painted = QTest::qWaitFor(
        [&] {
            const QPoint at = filter()->mapTo(window.get(), QPoint(0, 0));
            shown = window->screen()
                        ->grabWindow(window->winId(), at.x(), at.y(), filter()->width(), filter()->height())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
            return shown.copy(marks) == filter()->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(marks);
        },
        2000);
    EXPECT_TRUE(painted);
    // The field's own background, between the typed text and the marks.
    const QColor background = shown.pixelColor(unreadableText.left() - 4, filter()->height() / 2);
    auto inked = [&](const QRect& area) {
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                if (shown.pixelColor(x, y) != background) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(unreadableText.adjusted(0, 3, 0, -3)));
    EXPECT_TRUE(inked(countText.adjusted(0, 3, 0, -3)));
    EXPECT_EQ(filter()->accessibleDescription().toStdString(), "1 kit in 1 team; 3 folders could not be read");

    // Once only one of them is there, the next search says so in the singular.
    deep.resize(1);
    Press(Qt::Key_Escape);
    TypeInFilter("away");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(unreadable->text().toStdString(), "1 folder could not be read");
    EXPECT_EQ(CountShown(), "1 kit in 1 team");

    // Without a search there is nothing to say.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(unreadable->isVisible());
    EXPECT_FALSE(count->isVisible());
}

// A long count leaves the note too little room: the count stays whole, the
// note is cut short, and the field's tip and description say it whole.
TEST_F(FilterJourney, ANoteWithoutRoomIsCutShortAndTheCountStaysWhole) {
    GenerateClubs();
    std::vector<std::unique_ptr<TooDeepFolder>> deep;
    for (const char* team : {"Northbridge FC", "Harbour City"}) {
        deep.push_back(std::make_unique<TooDeepFolder>(ToPath(fixture.Gdb() + "/" + team)));
        ASSERT_TRUE(deep.back()->made());
    }
    Start();
    Press(Qt::Key_F, Qt::ControlModifier);
    TypeInFilter("generated");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(CountShown(), "120 kits in 40 teams");
    const QLabel* count = filter()->countMark();
    const QLabel* unreadable = filter()->unreadableMark();
    ASSERT_TRUE(unreadable->isVisible());
    EXPECT_TRUE(unreadable->text().endsWith(QChar(0x2026))) << unreadable->text().toStdString();
    EXPECT_TRUE(QStringLiteral("2 folders could not be read").startsWith(unreadable->text().chopped(1)));
    EXPECT_GE(unreadable->geometry().right() + 1 - unreadable->sizeHint().width(), 0);
    EXPECT_LT(unreadable->geometry().right(), count->geometry().right() + 1 - count->sizeHint().width());
    EXPECT_EQ(filter()->toolTip().toStdString(), "2 folders could not be read");
    EXPECT_EQ(filter()->accessibleDescription().toStdString(), "120 kits in 40 teams; 2 folders could not be read");
}
#endif

#ifndef _WIN32
// A Linux folder name that is no UTF-8 shows a replacement character: it is
// found by the letters it really has and never stands in for an accent.
TEST_F(FilterJourney, ANameThatIsNoUtf8IsFoundByItsOwnLetters) {
    namespace fs = std::filesystem;
    const fs::path gdb = ToPath(fixture.Gdb());
    const fs::path latin1 = gdb / fs::path(std::string("Caf\xe9 Norte"));  // "Café Norte" in Latin-1
    // Qt's own clean-up names files by text and cannot remove this folder.
    struct RemoveAtEnd {
        fs::path folder;
        ~RemoveAtEnd() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeAtEnd{latin1};
    ASSERT_TRUE(fs::create_directories(latin1 / "Home"));
    ASSERT_TRUE(fs::create_directories(gdb / fs::path(std::u8string(u8"Café Sur")) / "Home"));
    Start();
    Press(Qt::Key_F, Qt::ControlModifier);
    TypeInFilter("cafe");
    ASSERT_TRUE(WaitForResults());
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Café Sur", "Café Sur/Home"}));
    EXPECT_EQ(CountShown(), "1 folder");

    Press(Qt::Key_Escape);
    TypeInFilter("CAF HOME");
    ASSERT_TRUE(WaitForResults());
    EXPECT_THAT(ShownRows(), ::testing::UnorderedElementsAre("Café Sur", "Café Sur/Home", "Caf\uFFFD Norte",
                                                             "Caf\uFFFD Norte/Home"));
    EXPECT_EQ(CountShown(), "2 folders");
}
#endif

}  // namespace
}  // namespace vardolin::test
