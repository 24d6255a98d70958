// The history of a kit as its user reaches it: two saves, File > History of
// This Kit, the oldest version chosen with the mouse and restored; the bytes on
// disk are the kit's first ones again, and the restore is a version of its own.

#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"
#include "ui/KitHistoryWindow.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;

class HistoryJourney : public Journey {
protected:
    // What the history window showed, and the row the user chose in it.
    struct Seen {
        QStringList rows;       // "when | by | what" of each version
        QString restoreChange;  // what it said restoring the chosen row changes
    };

    // Opens File > History of This Kit with the mouse, clicks row CHOOSE (none:
    // closes the window) and then Restore.
    Seen OpenHistory(std::optional<int> choose) {
        Seen seen;
        QTimer driver;
        driver.setInterval(10);
        bool done = false;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<ui::KitHistoryWindow*>(QApplication::activeModalWidget());
            if (done || shown == nullptr || !shown->isVisible()) return;
            done = true;
            auto* list = shown->findChild<QTreeView*>(QStringLiteral("Versions"));
            const QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                seen.rows << model->index(row, 0).data().toString() + " | " + model->index(row, 1).data().toString() +
                                 " | " + model->index(row, 2).data().toString();
            }
            if (!choose) {
                QTest::keyClick(shown, Qt::Key_Escape);
                return;
            }
            const QRect rect = list->visualRect(model->index(*choose, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            seen.restoreChange = shown->findChild<QLabel*>(QStringLiteral("RestoreChanges"))->text();
            QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("Restore")), Qt::LeftButton);
        });
        driver.start();
        ActivateWindow();
        auto* file = w().findChild<QMenu*>(QStringLiteral("File"));
        QTest::mouseClick(w().menuBar(), Qt::LeftButton, {},
                          w().menuBar()->actionGeometry(file->menuAction()).center());
        EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 2000)) << "the File menu did not open";
        QAction* item = w().findChild<QAction*>(QStringLiteral("KitHistory"));
        EXPECT_TRUE(item->isEnabled());
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
        EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000)) << "no history window";
        return seen;
    }

    // Steps the collar list one entry on with the wheel, as the user does.
    void NextCollar() {
        QComboBox* collar = ComboBox(w(), 1, 2);
        WheelTo(collar, QString::number(collar->currentText().toInt() + 1));
    }
};

TEST_F(HistoryJourney, TwoSavesThenTheFirstVersionRestoredThroughTheMenu) {
    Start();
    ClickRow("Northbridge FC/Home");
    const std::string original = ConfigOf("Northbridge FC/Home");
    const QString originalCollar = ComboBox(w(), 1, 2)->currentText();
    NextCollar();
    SaveAndConfirm();
    const std::string first = ConfigOf("Northbridge FC/Home");
    NextCollar();
    SaveAndConfirm();
    ASSERT_NE(ConfigOf("Northbridge FC/Home"), first);

    answers.Click("OK");
    const Seen seen = OpenHistory(1);
    ASSERT_EQ(seen.rows.size(), 2) << seen.rows.join('\n').toStdString();
    EXPECT_THAT(seen.rows[0].toStdString(), HasSubstr("| vardolin | collar"));
    EXPECT_THAT(seen.restoreChange.toStdString(), HasSubstr("collar"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return answers.AllAnswered(); }, 5000));
    EXPECT_EQ(answers.seen.back().title, "History of This Kit");

    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), original) << "the first version, byte for byte";
    EXPECT_EQ(ComboBox(w(), 1, 2)->currentText(), originalCollar) << "the kit is loaded again";
    EXPECT_FALSE(UnsavedMark(w())->isVisible());

    // The restore replaced a version too, so it can be taken back.
    const Seen after = OpenHistory(std::nullopt);
    EXPECT_EQ(after.rows.size(), 3) << after.rows.join('\n').toStdString();
    EXPECT_THAT(after.rows[0].toStdString(), HasSubstr("restores the version"));
}

// Unsaved edits are asked about before a restore replaces them; Cancel leaves
// the kit, its edits and its file as they were.
TEST_F(HistoryJourney, ARestoreOverUnsavedEditsAsksFirst) {
    Start();
    ClickRow("Northbridge FC/Home");
    NextCollar();
    SaveAndConfirm();
    const std::string saved = ConfigOf("Northbridge FC/Home");
    NextCollar();
    const QString edited = ComboBox(w(), 1, 2)->currentText();

    answers.Click("Cancel");
    OpenHistory(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return answers.AllAnswered(); }, 5000));
    EXPECT_EQ(answers.seen.back().title, "Unsaved changes");
    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), saved);
    EXPECT_EQ(ComboBox(w(), 1, 2)->currentText(), edited);
    EXPECT_TRUE(UnsavedMark(w())->isVisible());
}

// A history that cannot be written never stops a save: both saves are made,
// and the user hears of it once.
TEST_F(HistoryJourney, AHistoryThatCannotBeKeptIsToldOnceAndTheSavesGoOn) {
    WriteBytes(fixture.Root() + "/a file", "not a folder");
    historyFolder = ToPath(fixture.Root() + "/a file/history");
    Start();
    ClickRow("Northbridge FC/Home");
    NextCollar();
    answers.Click("OK");
    answers.Click("OK");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(answers.seen[0].text, "Save Successfully");
    EXPECT_EQ(answers.seen[1].title, "History");
    EXPECT_THAT(answers.seen[1].text.toStdString(), HasSubstr("cannot be taken back"));
    const std::string first = ConfigOf("Northbridge FC/Home");
    NextCollar();
    SaveAndConfirm();
    EXPECT_NE(ConfigOf("Northbridge FC/Home"), first) << "the second save is made";
    EXPECT_EQ(answers.seen.size(), 3u) << "told once";
}

}  // namespace
}  // namespace vardolin::test
