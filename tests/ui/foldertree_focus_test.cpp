// The folder tree loads a folder only when the user selects it: the focus the
// window hands the tree when it is first activated must not load anything.
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "ui/FolderTree.h"
#include "ui/ImageView.h"

using namespace vardolin;
using namespace vardolin::test;

TEST(FolderTreeFocus, TakingFocusLoadsNoFolder) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString kit = h.fixture.MakeKit("Team A", "\r\nshirt.model = 123\r\n", true);
    w.ReadSettings();
    ui::FolderTree* tree = FolderTreeview1(w);
    ui::FolderModel* model = tree->folderModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) > 0; }));

    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    tree->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    EXPECT_TRUE(w.loadedFolder().isEmpty()) << "focus alone loaded " << w.loadedFolder().toStdString();
    EXPECT_TRUE(w.session().kitText().empty());
    EXPECT_FALSE(SaveAction(w)->isEnabled());

    // The user's choice still loads, also of the row that focus made current.
    ASSERT_TRUE(tree->selectFolder(kit));
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(w.loadedFolder())), QDir::cleanPath(kit));
    EXPECT_TRUE(SaveAction(w)->isEnabled());
}
