#pragma once
// The editor as its users drive it: the real window on copies of the sample GDB
// and of the shipped Temp files, worked only through input events (clicks and
// double-clicks on tree rows and controls, keys, wheel turns, menu shortcuts),
// with the real message boxes answered by clicking their buttons. What a test
// reads back is what a user sees: texts, enabled and visible states, the preview
// picture, the dialogs, and the bytes on disk.
//
// Only the folder chooser and the colour chooser, both platform dialogs, are
// answered through their seams; the shutdown is counted instead of quitting.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "tests/ui/support/UserInput.h"
#include "ui/FolderModel.h"
#include "ui/FolderTree.h"
#include "ui/Form1.h"
#include "ui/ImageView.h"
#include "ui/KitSession.h"

namespace vardolin::test {

// A modal message box as the user saw it, and the button that answered it.
struct SeenDialog {
    QString title;
    QString text;
    QString answer;
};

// Answers the message boxes of a journey. Each box that comes up is answered
// with the next expected answer, by clicking the button that carries that text
// (or pressing a key); a box nobody expected is recorded and closed with Escape,
// so that a journey fails instead of waiting forever.
class DialogAnswers : public QObject {
public:
    DialogAnswers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }

    void Click(const QString& button) { expected_.push_back({button, 0}); }
    void Press(Qt::Key key) { expected_.push_back({QString(), key}); }

    bool AllAnswered() const { return expected_.empty(); }
    std::vector<SeenDialog> seen;
    std::vector<SeenDialog> unexpected;

private:
    struct Answer {
        QString button;
        int key;
    };

    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        SeenDialog dialog{box->windowTitle(), box->text(), QString()};
        if (expected_.empty()) {
            dialog.answer = QStringLiteral("<Escape>");
            unexpected.push_back(dialog);
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        const Answer answer = expected_.front();
        expected_.pop_front();
        if (answer.key != 0) {
            dialog.answer = QKeySequence(answer.key).toString();
            seen.push_back(dialog);
            QTest::keyClick(box, static_cast<Qt::Key>(answer.key));
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove(QLatin1Char('&')) == answer.button) {
                dialog.answer = answer.button;
                seen.push_back(dialog);
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QStringList offered;
        for (QAbstractButton* button : box->buttons()) offered << button->text();
        dialog.answer = QStringLiteral("<no button \"%1\" among %2>").arg(answer.button, offered.join(u','));
        unexpected.push_back(dialog);
        QTest::keyClick(box, Qt::Key_Escape);
    }

    QTimer timer_;
    std::deque<Answer> expected_;
};

class Journey : public ::testing::Test {
protected:
    Journey() {
        const QString source = QStringLiteral(VARDOLIN_SOURCE_DIR);
        if (!CopyShippedTree(source + "/Temp", fixture.TempFolder()) ||
            !CopyShippedTree(source + "/samples/GDB", fixture.Gdb())) {
            throw std::runtime_error("cannot copy the shipped files");
        }
        fixture.PointSettingsAtGdb();
    }

    // Starts the editor as the program does and waits until the user can work in
    // it: FOLDER is the folder given on the command line, if any.
    void Start(const std::optional<QString>& folder = std::nullopt) {
        Locations places = UnpackedLocations(ToPath(fixture.TempFolder()));
        if (historyFolder) places.historyFolder = *historyFolder;
        window = std::make_unique<ui::Form1>(places);
        window->setShutdown([this] { ++shutdowns; });
        window->setFolderChooser([this](QWidget*, const QString&, const QString&) { return chosenFolder; });
        window->setColourChooser([this](QWidget*, const QColor&) { return chosenColour; });
        window->ReadSettings();
        window->FillValueLists();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->openAtStart(folder ? std::optional<std::filesystem::path>(ToPath(*folder)) : std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([this] { return tree()->folderModel()->rowCount(tree()->rootIndex()) > 0; }));
    }

    void TearDown() override {
        for (const SeenDialog& d : answers.unexpected) {
            ADD_FAILURE() << "unexpected dialog \"" << d.title.toStdString() << "\": " << d.text.toStdString() << " ("
                          << d.answer.toStdString() << ")";
        }
        EXPECT_TRUE(answers.AllAnswered()) << "an expected dialog never came";
    }

    ui::Form1& w() { return *window; }
    ui::FolderTree* tree() { return FolderTreeview1(*window); }

    // The row the tree shows for PATH ("Northbridge FC/Away"), by the names shown.
    QModelIndex Row(const QString& path) {
        ui::FolderModel* model = tree()->folderModel();
        QModelIndex index = tree()->rootIndex();
        for (const QString& name : path.split(u'/')) {
            QModelIndex next;
            for (int row = 0; row < model->rowCount(index) && !next.isValid(); ++row) {
                if (model->index(row, 0, index).data().toString() == name) next = model->index(row, 0, index);
            }
            if (!next.isValid()) return QModelIndex();
            index = next;
        }
        return index;
    }

    // Where the user sees ROW; empty when it is not on screen.
    QRect RowRect(const QModelIndex& row) {
        const QRect rect = tree()->visualRect(row);
        return rect.isValid() && tree()->viewport()->rect().contains(rect.center()) ? rect : QRect();
    }

    // Opens each folder on the way to PATH with a click on its expand arrow, and
    // returns the place of PATH's row.
    QRect Reveal(const QString& path) {
        const QStringList names = path.split(u'/');
        for (int depth = 1; depth < names.size(); ++depth) {
            const QString folder = names.mid(0, depth).join(u'/');
            const QModelIndex row = Row(folder);
            EXPECT_TRUE(row.isValid()) << folder.toStdString();
            if (!row.isValid()) return QRect();
            if (!tree()->isExpanded(row)) {
                const QRect rect = RowRect(row);
                QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, ExpandArrow(rect));
            }
            const QString child = names.mid(0, depth + 1).join(u'/');
            if (!QTest::qWaitFor([&] { return RowRect(Row(child)).isValid(); }, 5000)) {
                ADD_FAILURE() << child.toStdString() << " does not show";
                return QRect();
            }
        }
        const QRect rect = RowRect(Row(path));
        EXPECT_TRUE(rect.isValid()) << path.toStdString() << " is not on screen";
        return rect;
    }
    QPoint ExpandArrow(const QRect& row) { return QPoint(row.left() - tree()->indentation() / 2, row.center().y()); }

    void ClickRow(const QString& path) {
        const QRect rect = Reveal(path);
        ASSERT_TRUE(rect.isValid()) << path.toStdString();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // A double-click as the platform reports it: a click, then a second press
    // that arrives as the double-click, then its release.
    void DoubleClickRow(const QString& path) {
        const QRect rect = Reveal(path);
        ASSERT_TRUE(rect.isValid()) << path.toStdString();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The text of the highlighted row, or "" when none is.
    std::string Highlighted() {
        const QModelIndexList rows = tree()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().data().toString().toStdString() : std::string();
    }

    // Gives a drop-down list the focus as a keyboard user does: Tab until it has
    // it. (A click would open the list; the offscreen platform does not hand the
    // activation back from a closed list as a desktop does.)
    void Focus(QComboBox* combo) {
        ActivateWindow();
        for (int presses = 0; presses < 100 && !combo->hasFocus(); ++presses) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : window.get(), Qt::Key_Tab);
        }
        ASSERT_TRUE(combo->hasFocus()) << combo->objectName().toStdString();
    }

    // One notch of the mouse wheel over WIDGET: up for a positive NOTCHES.
    void Wheel(QWidget* widget, int notches) {
        const QPointF at = QRectF(widget->rect()).center();
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }

    // Gives a closed drop-down list the focus, then turns the mouse wheel over
    // it until it shows TEXT.
    void WheelTo(QComboBox* combo, const QString& text) {
        ASSERT_TRUE(combo->isVisible() && combo->isEnabled()) << combo->objectName().toStdString();
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        Focus(combo);
        for (int turns = 0; turns < 300 && combo->currentText() != text; ++turns) {
            Wheel(combo, combo->currentIndex() < target ? -1 : 1);
        }
        ASSERT_EQ(combo->currentText(), text);
    }

    // Replaces a colour text the way a user does: select all, type.
    void TypeColour(QLineEdit* edit, const QString& text) {
        ActivateWindow();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // Clicks the arrow at the lower end of a scroll bar (one step down).
    void ClickDownArrow(QScrollBar* bar) { ClickScrollArrow(bar, QStyle::SC_ScrollBarAddLine); }

    // A closed message box hands the activation back to the window below it:
    // the desktop's window manager does that, the offscreen platform does not.
    void ActivateWindow() {
        if (QApplication::activeWindow() != window.get()) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
    }

    // Keys, menu shortcuts included, as pressed in the window: they go to the
    // control that has the keyboard focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ActivateWindow();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : window.get(), key, modifiers);
    }
    // Ctrl+S, with the confirmation a successful save shows answered by OK.
    void SaveAndConfirm() {
        answers.Click(QStringLiteral("OK"));
        Press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(answers.AllAnswered()) << "no confirmation";
        EXPECT_EQ(answers.seen.back().text, "Save Successfully");
    }
    // The close box of the window's frame: the platform asks the window to close.
    void ClickCloseBox() { window->windowHandle()->close(); }

    // What the user sees of the kit: a few values of each kind.
    // (Texts are compared as std::string, which failures print readably.)
    struct Shown {
        std::string shirtModel, collar, shirtColour1;
        bool operator==(const Shown&) const = default;
        friend void PrintTo(const Shown& s, std::ostream* out) {
            *out << "shirt model " << s.shirtModel << ", collar " << s.collar << ", shirt colour 1 " << s.shirtColour1;
        }
    };
    Shown Values() {
        return {ComboBox(w(), 1, 0)->currentText().toStdString(), ComboBox(w(), 1, 2)->currentText().toStdString(),
                FlatEdit(w(), 0)->text().toStdString()};
    }
    bool PreviewShows(const QString& pictureFile) {
        return !KitPreview(w())->picture().isNull() && KitPreview(w())->picture() == QImage(pictureFile);
    }
    bool Editable() {
        return SaveAction(w())->isEnabled() && GroupBox(w(), 1)->isEnabled() && GroupBox(w(), 11)->isEnabled();
    }
    std::string StatusPath() {
        QLabel* label = window->findChild<QLabel*>(QStringLiteral("FolderPath"));
        return label != nullptr ? label->text().toStdString() : "<no folder path label>";
    }
    QString Kit(const QString& path) { return fixture.Kit(path); }
    std::string ConfigOf(const QString& path) { return ReadBytes(fixture.Kit(path) + "/config.txt"); }

    KitFixture fixture;
    DialogAnswers answers;
    std::unique_ptr<ui::Form1> window;
    int shutdowns = 0;
    QString chosenFolder;
    std::optional<QColor> chosenColour;
    // Where saves keep what they replace, when not in the Temp folder.
    std::optional<std::filesystem::path> historyFolder;
};

}  // namespace vardolin::test
