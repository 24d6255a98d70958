#pragma once
// The user's own input for the controls the tests drive: menus opened and items
// clicked at their rectangles, list picks made with the arrow keys, scroll bar
// arrows clicked. A test that goes through these takes the path a user takes.

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace vardolin::test {

// A menu or item's caption as the user reads it: the mnemonic's "&" only underlines.
inline QString ShownText(const QAction* action) { return action->text().remove(QLatin1Char('&')); }

// Opens, from the menu bar, the menu that holds ACTION and clicks ACTION in it.
// The window is shown first if it is not yet: a user clicks a window on screen.
inline void ClickMenuItem(QMainWindow& window, QAction* action) {
    if (!window.isVisible()) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) ADD_FAILURE() << "the window was never shown";
    }
    QMenuBar* bar = window.menuBar();
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        if (menu == nullptr || !menu->actions().contains(action)) continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) {
            ADD_FAILURE() << "the menu " << top->text().toStdString() << " did not open";
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return;
    }
    ADD_FAILURE() << "no menu holds " << action->text().toStdString();
}

// Opens, from the menu bar, the menu that holds SUBMENU, clicks SUBMENU's item
// to open it, and clicks ACTION in it.
inline void ClickSubmenuItem(QMainWindow& window, QMenu* submenu, QAction* action) {
    ClickMenuItem(window, submenu->menuAction());
    if (!QTest::qWaitFor([submenu] { return submenu->isVisible(); }, 2000)) {
        ADD_FAILURE() << "the submenu " << submenu->title().toStdString() << " did not open";
        return;
    }
    QTest::mouseClick(submenu, Qt::LeftButton, {}, submenu->actionGeometry(action).center());
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000)) {
        ADD_FAILURE() << "a menu stayed open after " << action->text().toStdString() << " was clicked";
    }
}

// A pick in a drop-down list made with the keyboard: each arrow press selects
// the next entry and reports it as a pick, until TEXT has been picked. The
// window may change the list's text afterwards.
inline void PickByKeyboard(QComboBox* combo, const QString& text) {
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    ASSERT_TRUE(combo->isEnabled());
    ASSERT_NE(combo->currentIndex(), target) << "picking the shown entry again reports nothing";
    QSignalSpy picks(combo, &QComboBox::activated);
    for (int presses = 0; presses < 300; ++presses) {
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        if (!picks.isEmpty() && picks.last().at(0).toInt() == target) {
            return;
        }
    }
    FAIL() << "could not pick " << text.toStdString();
}

// Clicks one of a scroll bar's arrows at the rectangle its style draws it in.
inline void ClickScrollArrow(QScrollBar* bar, QStyle::SubControl arrow) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_All;
    const QRect at = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
    ASSERT_FALSE(at.isEmpty()) << "the scroll bar draws no such arrow";
    QTest::mouseClick(bar, Qt::LeftButton, {}, at.center());
}

}  // namespace vardolin::test
