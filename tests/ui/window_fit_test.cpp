// The editor window on the screens users have. On a screen too small for the
// design's size the window takes the screen's available area, the body of its
// client area scrolls, the status strip stays in view, and every control can
// still be reached by keyboard and mouse; on a desktop screen the window has the
// design's size and nothing scrolls.
//
// A process has one set of screens, given to the platform when it starts, so the
// table of screens runs this file's WindowOnScreen tests again in a child
// process per screen (VARDOLIN_TEST_SCREEN, which the test main reads). Run
// alone, they check the screen of the run: a desktop's.

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gmock/gmock.h>

#include <string>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"
#include "ui/ScreenFit.h"
#include "ui/SettingGroups.h"
#include "ui/Twips.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;

// ---- The rules, without a window ----

TEST(ScreenFitRules, TheScrollingPartTakesWhatTheRoomAllows) {
    struct Case {
        const char* name;
        ui::Extent room;
        ui::ScrollFit expected;
    };
    const ui::Extent body{841, 648};
    const ui::Extent bars{15, 16};
    const Case cases[] = {
        {"room to spare", {1900, 1000}, {{841, 648}, false, false}},
        {"room for the body exactly", {841, 648}, {{841, 648}, false, false}},
        {"too low: the vertical bar widens the part", {900, 500}, {{856, 500}, false, true}},
        {"too low, and just wide enough for the bar", {856, 500}, {{856, 500}, false, true}},
        {"too low, and the bar makes it too narrow", {855, 500}, {{855, 500}, true, true}},
        {"too narrow: the horizontal bar heightens the part", {800, 1000}, {{800, 664}, true, false}},
        {"too narrow, and the bar makes it too low", {800, 660}, {{800, 660}, true, true}},
        {"too small both ways", {700, 400}, {{700, 400}, true, true}},
        {"smaller than its bars", {3, -20}, {{15, 16}, true, true}},
    };
    for (const Case& c : cases) {
        const ui::ScrollFit fit = ui::fitScrolling(body, c.room, bars);
        EXPECT_EQ(fit, c.expected) << c.name << ": " << fit.view.width << "x" << fit.view.height << ", bars "
                                   << fit.horizontalBar << fit.verticalBar;
    }
}

TEST(ScreenFitRules, AWindowIsMovedWithinTheAvailableAreaOnlyAsFarAsItMust) {
    struct Case {
        const char* name;
        ui::Box frame;
        ui::Point expected;
    };
    const ui::Box available{0, 30, 1366, 700};  // a taskbar above
    const Case cases[] = {
        {"within: stays", {100, 100, 845, 700 - 70}, {100, 100}},
        {"past the bottom: up", {100, 200, 845, 600}, {100, 130}},
        {"past the right edge: left", {600, 40, 845, 600}, {521, 40}},
        {"under the taskbar: down", {100, 0, 845, 600}, {100, 30}},
        {"larger than the area: its top left corner", {-50, 500, 1400, 800}, {0, 30}},
        {"on a screen to the right: back", {1500, 40, 845, 600}, {521, 40}},
    };
    for (const Case& c : cases) {
        const ui::Point at = ui::placeWithin(c.frame, available);
        EXPECT_EQ(at, c.expected) << c.name << ": " << at.x << "," << at.y;
    }
}

TEST(ScreenFitRules, RevealingMovesTheViewAsLittleAsItCan) {
    struct Case {
        const char* name;
        int scroll, view, start, length, margin;
        int expected;
    };
    const Case cases[] = {
        {"in view: stays", 0, 500, 100, 25, 7, 0},
        {"below: up to its bottom and margin", 0, 500, 560, 25, 7, 92},
        {"above: down to its top and margin", 100, 500, 50, 25, 7, 43},
        {"cut at the top edge", 60, 500, 50, 25, 7, 43},
        {"a margin only as wide as the view has room for", 0, 30, 100, 25, 7, 97},
        {"longer than the view, below: its top first", 0, 200, 300, 400, 7, 300},
        {"longer than the view, above: its bottom last", 800, 200, 300, 400, 7, 500},
        {"longer than the view and filling it: stays", 400, 200, 300, 400, 7, 400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::revealScroll(c.scroll, c.view, c.start, c.length, c.margin), c.expected) << c.name;
    }
}

// ---- The window on this run's screen ----

std::string Describe(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

class WindowOnScreen : public Journey {
protected:
    void SetUp() override { Start(Kit(QStringLiteral("Northbridge FC/Home"))); }

    QScrollArea* Area() { return window->findChild<QScrollArea*>(QStringLiteral("ClientScroll")); }
    QWidget* Body() { return Area()->widget(); }
    // Where WIDGET stands in the window.
    QRect InWindow(const QWidget* widget) { return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size()); }
    QRect Viewport() { return InWindow(Area()->viewport()); }
    bool Scrolls() { return Area()->verticalScrollBar()->isVisible() || Area()->horizontalScrollBar()->isVisible(); }
    // The design's size of the window: the client area and the menu bar.
    QSize DesignSize() { return QSize(841, 673 + window->menuBar()->height()); }
    // Whether the window of the design's size fits AVAILABLE with its frame.
    bool DesignFits(const QRect& available) {
        const QSize framed = DesignSize() + window->frameGeometry().size() - window->size();
        return framed.width() <= available.width() && framed.height() <= available.height();
    }
    // The share of WIDGET's pixels that the window, as it is shown, draws
    // otherwise at the widget's place. Both are compared at the window's own
    // resolution: at a scale such as 125 % the window draws a control's edges
    // and text a little otherwise than the control alone; a background, a strip
    // over it or a neighbour in its place differs in far more of them.
    double ShownOtherwise(QWidget* widget) {
        const QImage shown = window->grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        const QRect place(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
        const QRect device((QPointF(place.topLeft()) * ratio).toPoint(), (QSizeF(place.size()) * ratio).toSize());
        const QImage there = shown.copy(device).scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage own =
            widget->grab().toImage().scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int other = 0;
        for (int y = 0; y < own.height(); ++y) {
            for (int x = 0; x < own.width(); ++x) {
                const QColor a = there.pixelColor(x, y);
                const QColor b = own.pixelColor(x, y);
                const int difference =
                    std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
                if (difference > 96) ++other;
            }
        }
        return static_cast<double>(other) / std::max(1, own.width() * own.height());
    }
    // WIDGET, a control of the body, stands wholly in the part of the body shown, and is drawn there.
    void ExpectInView(QWidget* widget) {
        const std::string name = widget->objectName().toStdString();
        EXPECT_TRUE(Viewport().contains(InWindow(widget)))
            << name << " at " << Describe(InWindow(widget)) << ", the body shows " << Describe(Viewport());
        EXPECT_LT(ShownOtherwise(widget), 0.25) << name << " is not what the window shows at its place";
    }
    // The fields and lists of the body shown now, colour fields first: a click gives them the focus.
    QList<QWidget*> Fields() {
        QList<QWidget*> edits, lists;
        for (QWidget* control : w().findChild<ui::SettingGroups*>()->tabOrder()) {
            if (!control->isVisible() || !control->isEnabled()) continue;
            if (control->inherits("QLineEdit")) edits << control;
            if (control->inherits("QComboBox")) lists << control;
        }
        return edits + lists;
    }
    // A field that the edge of the body's view cuts, with enough of it shown to be clicked.
    QWidget* PartlyShownField() {
        for (QWidget* field : Fields()) {
            const QRect shown = InWindow(field) & Viewport();
            if (!Viewport().contains(InWindow(field)) && shown.height() >= 6 && shown.width() >= 6) return field;
        }
        return nullptr;
    }
    // A turn of the mouse wheel at AT in the window, down for a negative NOTCHES,
    // as the platform reports it: the window finds the control under the mouse,
    // and a control that does not take the turn passes it on to the one around it.
    void WheelAt(QPoint at, int notches) {
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(window->windowHandle(), &wheel);
    }
    // Gives the folder tree the focus with a click on the kit loaded.
    void FocusTree() {
        const QModelIndex loaded = Row(QStringLiteral("Northbridge FC/Home"));
        ASSERT_TRUE(RowRect(loaded).isValid());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, RowRect(loaded).center());
        ASSERT_TRUE(tree()->hasFocus());
    }
};

TEST_F(WindowOnScreen, FitsTheScreenWithTheStatusStripInView) {
    const QRect available = w().screen()->availableGeometry();
    const QRect frame = w().frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << "frame " << Describe(frame) << " on " << Describe(available);

    EXPECT_EQ(Scrolls(), !DesignFits(available)) << "frame " << Describe(frame);
    if (DesignFits(available)) {
        EXPECT_EQ(w().size(), DesignSize());
        EXPECT_EQ(w().centralWidget()->size(), QSize(841, 673));
    }

    // Below the body, whole, and showing the kit loaded.
    QLabel* path = FolderPathLabel(w());
    EXPECT_TRUE(w().rect().contains(InWindow(path))) << Describe(InWindow(path));
    EXPECT_FALSE(InWindow(path).intersects(Viewport()));
    EXPECT_THAT(StatusPath(), HasSubstr("Home"));
    EXPECT_LT(ShownOtherwise(path), 0.25);

    // The strip follows the body sideways: the notice at its right end stays
    // beside the right column, and the strip's end comes into view with the body's.
    QLabel* notice = CopyrightLabel(w());
    QWidget* strip = w().findChild<QWidget*>(QStringLiteral("StatusStrip"));
    ASSERT_NE(strip, nullptr);
    const int besideGroups = ui::twipsToPixels(9000) - ui::twipsToPixels(5280);
    QScrollBar* across = Area()->horizontalScrollBar();
    for (int clicks = 0; clicks < 100 && across->isVisible() && across->value() < across->maximum(); ++clicks) {
        ClickScrollArrow(across, QStyle::SC_ScrollBarAddLine);
        ASSERT_EQ(InWindow(notice).left() - InWindow(GroupBox(w(), 11)).left(), besideGroups);
    }
    EXPECT_EQ(InWindow(strip).right(), InWindow(Body()).right());
    EXPECT_LT(InWindow(strip).right(), w().width()) << Describe(InWindow(strip));
    EXPECT_EQ(InWindow(notice).left() - InWindow(GroupBox(w(), 11)).left(), besideGroups);
}

TEST_F(WindowOnScreen, TabBringsEveryControlIntoView) {
    Press(Qt::Key_F, Qt::ControlModifier);
    QList<QWidget*> visited;
    for (int presses = 0; presses < 200; ++presses) {
        Press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (visited.contains(focus)) break;
        visited << focus;
        if (Body()->isAncestorOf(focus)) ExpectInView(focus);
    }
    EXPECT_TRUE(visited.contains(tree()));
    for (QWidget* control : w().findChild<ui::SettingGroups*>()->tabOrder()) {
        if (!control->isEnabled()) continue;  // the bars of the groups without pages
        EXPECT_TRUE(visited.contains(control)) << control->objectName().toStdString() << " was never reached";
    }
}

TEST_F(WindowOnScreen, AClickOnAFieldTheEdgeCutsScrollsItIn) {
    if (!Scrolls()) return;  // the whole body is in view
    QScrollBar* bar =
        Area()->verticalScrollBar()->isVisible() ? Area()->verticalScrollBar() : Area()->horizontalScrollBar();
    // The bar's arrow scrolls the body until a field stands at the edge of its
    // view, which it always comes to unless the body scrolls by less than a row.
    QWidget* field = PartlyShownField();
    for (int clicks = 0; clicks < 100 && field == nullptr && bar->value() < bar->maximum(); ++clicks) {
        ClickScrollArrow(bar, QStyle::SC_ScrollBarAddLine);
        field = PartlyShownField();
    }
    if (field == nullptr) {
        EXPECT_LT(bar->maximum(), ui::twipsToPixels(480)) << "no field comes to stand at the edge of the body's view";
        return;
    }
    const std::string name = field->objectName().toStdString();

    const QPoint at = (InWindow(field) & Viewport()).center();
    QWidget* under = w().childAt(at);
    ASSERT_TRUE(under == field || field->isAncestorOf(under)) << name << " is not under the mouse";
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.get(), at));
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QTest::keyClick(popup, Qt::Key_Escape);  // a list opens on the click
        ActivateWindow();
    }
    EXPECT_TRUE(field->hasFocus()) << name;
    ExpectInView(field);
}

TEST_F(WindowOnScreen, AWheelOverAnUnfocusedFieldScrollsTheBodyAndChangesNothing) {
    FocusTree();
    QScrollBar* bar = Area()->verticalScrollBar();
    for (const char* kind : {"QComboBox", "QLineEdit"}) {
        QWidget* field = nullptr;
        for (QWidget* candidate : Fields()) {
            if (candidate->inherits(kind) && Viewport().contains(InWindow(candidate))) {
                field = candidate;
                break;
            }
        }
        ASSERT_NE(field, nullptr) << "no " << kind << " in view";
        const std::string name = field->objectName().toStdString();
        auto* list = qobject_cast<QComboBox*>(field);
        auto* edit = qobject_cast<QLineEdit*>(field);
        const QString shown = list != nullptr ? list->currentText() : edit->text();
        ASSERT_FALSE(shown.isEmpty()) << name;
        const KitConfig values = w().session().values();

        const int scrolled = bar->value();
        const QPoint at = InWindow(field).center();
        QWidget* under = w().childAt(at);
        ASSERT_TRUE(under == field || field->isAncestorOf(under)) << name << " is not under the mouse";
        WheelAt(at, -1);
        EXPECT_EQ(list != nullptr ? list->currentText() : edit->text(), shown) << name;
        EXPECT_EQ(w().session().values(), values) << name;
        EXPECT_FALSE(field->hasFocus()) << name;
        EXPECT_FALSE(w().hasUnsavedChanges());
        if (bar->isVisible()) {
            EXPECT_GT(bar->value(), scrolled) << "a wheel turn over " << name << " does not scroll the body";
            WheelAt(at, 1);  // and back up, over whatever is there now
            EXPECT_LT(bar->value(), scrolled + 1) << name;
        } else {
            EXPECT_EQ(bar->value(), 0);
        }
    }
}

// The window moved to another screen, as a drag of its title bar moves it: it fits the screen it comes to.
TEST_F(WindowOnScreen, MovedToAnotherScreenItFitsThatScreen) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2) return;  // one screen: nowhere to go
    for (QScreen* screen : {screens[1], screens[0]}) {
        const QRect available = screen->availableGeometry();
        w().move(available.topLeft() + QPoint(40, 40));
        const auto fitted = [&] {
            return w().screen() == screen && available.contains(w().frameGeometry()) &&
                   Scrolls() != DesignFits(available);
        };
        EXPECT_TRUE(QTest::qWaitFor(fitted))
            << screen->name().toStdString() << ": frame " << Describe(w().frameGeometry()) << " on "
            << Describe(available) << (Scrolls() ? ", scrolling" : "");
        if (DesignFits(available)) {
            EXPECT_EQ(w().size(), DesignSize());
        }
        EXPECT_TRUE(w().rect().contains(InWindow(FolderPathLabel(w()))));
    }
}

// ---- The same on the screens users have ----

TEST(WindowFit, EveryScreenShowsTheWholeWindowAndReachesEveryControl) {
    struct Row {
        const char* name;
        const char* screens;
        const char* scaleFactor;  // Qt's own scaling, as QT_SCALE_FACTOR sets it
    };
    const Row rows[] = {
        {"1366 x 768 at 125 %", "1366x768@125", nullptr},
        {"1920 x 1080 at 150 % less a taskbar 40 pixels high", "1920x1040@150", nullptr},
        {"1920 x 1080 at 150 % without a taskbar: room for the whole window", "1920x1080@150", nullptr},
        {"1366 x 768 scaled by Qt by 1.25", "1366x768", "1.25"},
        {"1024 x 768 at 125 %: narrower than the window too", "1024x768@125", nullptr},
        {"800 x 600", "800x600", nullptr},
        {"1024 x 768: room for the whole window", "1024x768", nullptr},
        {"a desktop screen and a small one beside it", "1920x1080,1366x768@125", nullptr},
    };
    for (const Row& row : rows) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VARDOLIN_TEST_SCREEN"), QString::fromLatin1(row.screens));
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        if (row.scaleFactor != nullptr) {
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(row.scaleFactor));
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WindowOnScreen.*")});
        ASSERT_TRUE(child.waitForFinished(300000)) << row.name;
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << row.name;
        EXPECT_EQ(child.exitCode(), 0) << row.name << "\n" << output;
        EXPECT_THAT(output, HasSubstr("[  PASSED  ] 5 tests")) << row.name << "\n" << output;
    }
}

}  // namespace
}  // namespace vardolin::test
