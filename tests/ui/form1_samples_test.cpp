// The window on copies of the bundled sample GDB and of the Temp files the
// program ships, one kit folder of each kind.
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>

#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "ui/ImageView.h"

namespace vardolin::test {
namespace {

TEST(Form1Samples, EachKindOfSampleFolderLoadsAndSaves) {
    Form1Harness h;
    // Copies of the shipped Temp and GDB trees are used, so saving never writes into the source
    // tree. The last check confirms this.
    const QString source = QStringLiteral(VARDOLIN_SOURCE_DIR);
    ASSERT_TRUE(CopyShippedTree(source + "/Temp", h.fixture.TempFolder()));
    ASSERT_TRUE(CopyShippedTree(source + "/samples/GDB", h.fixture.Gdb()));
    ui::Form1& w = *h.window;

    struct Case {
        const char* folder;
        const char* preview;
        bool editable;
        int sampleOpacity;
    };
    // One folder of each kind: with a texture, two without one, and one with no kit files.
    const Case cases[] = {
        {"Northbridge FC/Home", "kit.png", true, 100},
        {"Harbour City/Third", "No Kit.dle", true, 0},
        {"Eastvale Rovers/Goalkeeper", "No Kit.dle", true, 0},
        {"Notes", "Login.dle", false, 0},
    };
    for (const Case& c : cases) {
        w.selectKitFolder(ToPath(h.fixture.Kit(c.folder)));
        EXPECT_EQ(QFileInfo(KitPreview(w)->picturePath()).fileName(), c.preview) << c.folder;
        // Every case has a picture, including the "No Kit.dle" and "Login.dle" fallbacks taken
        // from the copied Temp files.
        EXPECT_FALSE(KitPreview(w)->picture().isNull()) << c.folder << ": the shipped picture shows";
        EXPECT_EQ(SaveAction(w)->isEnabled(), c.editable) << c.folder;
        EXPECT_EQ(GroupBox(w, 3)->isEnabled(), c.editable) << c.folder;
        EXPECT_EQ(BackNumberSample(w)->opacity(), c.sampleOpacity) << c.folder;
    }
    EXPECT_TRUE(h.notices.empty());

    const QString kit = h.fixture.Kit("Northbridge FC/Home");
    w.selectKitFolder(ToPath(kit));
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "12");
    EXPECT_EQ(FlatEdit(w, 0)->text(), "C8102E");
    const std::string before = ReadBytes(kit + "/config.txt");
    // This save runs with no edits at all.
    w.SaveKitConfig();
    EXPECT_TRUE(h.HasNotice(QMessageBox::Information, "Saved"));
    EXPECT_TRUE(h.questions.empty()) << "a save without edits changes nothing, so it asks nothing";
    // Written from the shipped template, the sample comes back byte for byte.
    EXPECT_EQ(ReadBytes(kit + "/config.txt"), before);
    // The shipped sample still equals what the copy held before saving.
    EXPECT_EQ(ReadBytes(source + "/samples/GDB/Northbridge FC/Home/config.txt"), before);
}

}  // namespace
}  // namespace vardolin::test
