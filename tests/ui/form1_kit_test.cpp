// Selecting kit folders, editing, saving and reloading through the real window.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "tests/ui/support/UserInput.h"
#include "ui/FolderTree.h"
#include "ui/ImageView.h"

namespace vardolin::test {
namespace {

// Looks KEY up in the session's values and returns an absent key as an empty string, so a test can
// compare it with "" whether the key was removed or never held a value.
QString Shown(const ui::Form1& w, std::string_view key) {
    return QString::fromStdString(w.session().values().Get(key).value_or(""));
}

// Checks the six outer group boxes, the odd numbers 1 to 11. "all" and "any" are collected
// together: if only group 3 were disabled, all would be false and any true, so the expectation
// fails while false is still returned.
bool GroupsEnabled(const ui::Form1& w) {
    bool all = true;
    bool any = false;
    for (int number : {1, 3, 5, 7, 9, 11}) {
        all = all && GroupBox(w, number)->isEnabled();
        any = any || GroupBox(w, number)->isEnabled();
    }
    EXPECT_EQ(all, any) << "the six groups must be enabled or disabled together";
    return all;
}

// Only the file name counts, so the check does not depend on which folder the preview's picture
// was loaded from.
QString PreviewFile(const ui::Form1& w) { return QFileInfo(KitPreview(w)->picturePath()).fileName(); }

// A user's pick of TEXT in a list field, made with the keyboard.
void Pick(QComboBox* combo, const QString& text) { PickByKeyboard(combo, text); }
// Replaces a colour field's text as the user does: select all, type.
void Type(QLineEdit* field, const QString& text) {
    // Ctrl+A selects the whole text first, so the typed digits replace the old ones instead of
    // being inserted at the cursor.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

TEST(Form1Kit, KitWithTextureShowsValuesPreviewAndSamples) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString kit = h.fixture.MakeKit("Team A", SampleConfig(), /*kitPng=*/true);
    // The path goes in with native separators, as a folder chooser on the platform would give it.
    w.selectKitFolder(ToPath(QDir::toNativeSeparators(kit)));

    EXPECT_EQ(PreviewFile(w), "kit.png");
    EXPECT_FALSE(KitPreview(w)->picture().isNull());
    // With a kit.png present, both number samples are drawn fully opaque over the preview.
    EXPECT_EQ(BackNumberSample(w)->opacity(), 100);
    EXPECT_EQ(FrontNumberSample(w)->opacity(), 100);
    EXPECT_TRUE(GroupsEnabled(w));
    EXPECT_TRUE(SaveAction(w)->isEnabled());
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "123");
    // The values below come from SampleConfig; ComboBox(w, 1, 0) is the "Shirt Model" row, which
    // the save test writes as shirt.model.
    EXPECT_EQ(ComboBox(w, 1, 4)->currentText(), "1");  // tight
    EXPECT_EQ(ComboBox(w, 1, 5)->currentText(), "11");
    EXPECT_EQ(ComboBox(w, 6, 1)->currentText(), "2");
    EXPECT_EQ(FlatEdit(w, 0)->text(), "FF0000");
    EXPECT_EQ(FlatEdit(w, 6)->text(), "FFFFFF");
    // Every key is read, the short number's side and the name's shape too.
    EXPECT_EQ(ComboBox(w, 3, 3)->currentText(), "1");
    EXPECT_EQ(ComboBox(w, 6, 4)->currentText(), "3");
    // A loaded kit with a readable config.txt and texture raises no message box.
    EXPECT_TRUE(h.notices.empty());
}

TEST(Form1Kit, KitWithoutTextureShowsPlaceholderAndStaysEditable) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString kit = h.fixture.MakeKit("Team B", SampleConfig());
    w.selectKitFolder(ToPath(kit));
    // Without a texture the preview falls back to the "No Kit.dle" picture, and both samples drop
    // to opacity 0. The groups and Save stay enabled because config.txt was found.
    EXPECT_EQ(PreviewFile(w), "No Kit.dle");
    EXPECT_FALSE(KitPreview(w)->picture().isNull()) << "the placeholder is recognised by its content";
    EXPECT_EQ(BackNumberSample(w)->opacity(), 0);
    EXPECT_EQ(FrontNumberSample(w)->opacity(), 0);
    EXPECT_TRUE(GroupsEnabled(w));
    EXPECT_TRUE(SaveAction(w)->isEnabled());
    EXPECT_EQ(ComboBox(w, 1, 2)->currentText(), "42");
}

TEST(Form1Kit, FolderWithOnlyPicturesReappliesTheLastKitText) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    w.selectKitFolder(ToPath(h.fixture.MakeKit("Team A", SampleConfig(), true)));
    Pick(ComboBox(w, 1, 0), "200");
    Type(FlatEdit(w, 3), "000001");

    // The second folder has no config text and no kit.png, only a DDS texture. It still counts as
    // a kit folder, since Save stays enabled.
    w.selectKitFolder(ToPath(h.fixture.MakeKit("Only dds", "", false, /*kitDds=*/true)));
    EXPECT_EQ(PreviewFile(w), "No Kit.dle");
    EXPECT_TRUE(SaveAction(w)->isEnabled());
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "123") << "edits give way to the last kit text";
    // The typed "000001" is gone: the colour field shows the last kit text's value again, not the
    // unsaved edit.
    EXPECT_EQ(FlatEdit(w, 3)->text(), "123456");
}

TEST(Form1Kit, FolderWithoutKitFilesClearsAndDisables) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    w.selectKitFolder(ToPath(h.fixture.MakeKit("Team A", SampleConfig(), true)));
    // These three values are asserted before the switch so that the identical checks after it show
    // they were kept, not reset to a default.
    ASSERT_EQ(ComboBox(w, 5, 3)->currentText(), "0");
    ASSERT_EQ(ComboBox(w, 4, 4)->currentText(), "1");
    ASSERT_EQ(ComboBox(w, 6, 5)->currentText(), "1");  // name.enable: not among the rows that are cleared

    // An empty folder under the GDB is a folder with no kit files at all.
    QDir().mkpath(h.fixture.Gdb() + "/Empty");
    w.selectKitFolder(ToPath(h.fixture.Gdb() + "/Empty"));
    // Such a folder shows "Login.dle", disables every group and Save, and hides the samples.
    EXPECT_EQ(PreviewFile(w), "Login.dle");
    EXPECT_FALSE(GroupsEnabled(w));
    EXPECT_FALSE(SaveAction(w)->isEnabled());
    EXPECT_EQ(BackNumberSample(w)->opacity(), 0);
    // Each row listed in kClearedOnNoKit now reads as empty in the session.
    for (std::size_t row : kClearedOnNoKit) {
        EXPECT_EQ(Shown(w, kKeyTable[row].key), "") << kKeyTable[row].key;
    }
    // All seven colour fields fall back to "000000".
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(FlatEdit(w, i)->text(), "000000");
    }
    EXPECT_EQ(ComboBox(w, 5, 3)->currentText(), "0");
    EXPECT_EQ(ComboBox(w, 4, 4)->currentText(), "1");
    EXPECT_EQ(ComboBox(w, 6, 5)->currentText(), "1");
    EXPECT_TRUE(MarkedCount(w)->isHidden()) << "nothing here is saved, so nothing is marked";
    // The disabled scroll bars stay disabled when the groups come back.
    w.selectKitFolder(ToPath(h.fixture.Kit("Team A")));
    // Bars 1 and 5 are the two that are disabled at start-up; bar 2 is checked to show that the
    // other bars do come back.
    EXPECT_FALSE(ScrollBar(w, 1)->isEnabled());
    EXPECT_FALSE(ScrollBar(w, 5)->isEnabled());
    EXPECT_TRUE(ScrollBar(w, 2)->isEnabled());
}

TEST(Form1Kit, LoadingRunsNoPickHandling) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Arrays 3, 4 and 5 have fewer than six list fields. The if skips any index for which ComboBox
    // finds no control.
    for (int array : {1, 3, 4, 5, 6}) {
        for (int i = 0; i < 6; ++i) {
            if (QComboBox* combo = ComboBox(w, array, i)) {
                // QComboBox emits activated only for a user's choice, never when code sets the
                // index. A count of zero therefore proves that loading filled the fields without
                // running pick handlers.
                spies.push_back(std::make_unique<QSignalSpy>(combo, &QComboBox::activated));
            }
        }
    }
    // One kit load and one empty-folder load cover both the fill path and the clear path.
    w.selectKitFolder(ToPath(h.fixture.MakeKit("Team A", SampleConfig(), true)));
    QDir().mkpath(h.fixture.Gdb() + "/Empty");
    w.selectKitFolder(ToPath(h.fixture.Gdb() + "/Empty"));
    for (const auto& spy : spies) {
        EXPECT_EQ(spy->count(), 0);
    }
}

TEST(Form1Kit, SelectingInTheTreeLoadsAndReselectingDiscardsEdits) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString kit = h.fixture.MakeKit("Team A", SampleConfig(), true);
    w.ReadSettings();  // the fixture's GDB exists now with its kit
    ASSERT_TRUE(FolderTreeview1(w)->selectFolder(kit));
    // Both sides are normalised, so separator style and redundant parts of the path cannot make
    // equal folders differ.
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(w.loadedFolder())), QDir::cleanPath(kit));
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "123");

    Pick(ComboBox(w, 1, 0), "5");
    // The harness answers the next question with Discard.
    h.answers = {ui::Answer::Discard};
    // Selecting the already loaded folder again still goes through loading, so the pending edit
    // must be asked about.
    ASSERT_TRUE(FolderTreeview1(w)->selectFolder(kit));
    ASSERT_EQ(h.questions.size(), 1u) << "edits are not dropped unasked";
    // The question names the kit folder, not the full path.
    EXPECT_EQ(h.questions[0].text, "Save changes to Team A?");
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "123");
}

TEST(Form1Kit, ClickingTheSelectedFolderAgainReloadsIt) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString kit = h.fixture.MakeKit("Team A", SampleConfig(), true);
    w.ReadSettings();
    // The window must be shown so the tree lays out rows and can take mouse clicks.
    w.show();
    ui::FolderTree* tree = FolderTreeview1(w);
    ASSERT_TRUE(tree->selectFolder(kit));
    // The tree lists folders in the background; wait until the row is laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->visualRect(tree->currentIndex()).isValid(); }, 30000));
    const QRect row = tree->visualRect(tree->currentIndex());

    Pick(ComboBox(w, 1, 0), "5");
    h.answers = {ui::Answer::Discard};
    // A click on the row of the already current folder counts as a reselection: it asks once and
    // reloads the value 123.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(h.questions.size(), 1u);
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "123");

    // Opening or closing the folder's branch is no selection and keeps the edits.
    Pick(ComboBox(w, 1, 0), "5");
    // Five pixels left of the row's rectangle lies in the tree's indentation, where the branch
    // mark is drawn.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.left() - 5, row.center().y()));
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "5");
    EXPECT_EQ(h.questions.size(), 1u) << "the branch mark leaves the kit alone and asks nothing";
}

// A config.txt without the line of KEY.
std::string WithoutKey(std::string config, const std::string& key) {
    // The search includes the preceding CRLF and " = ", so a key that only begins with KEY does
    // not match, and neither does a key on the file's first line.
    const std::size_t at = config.find("\r\n" + key + " = ");
    EXPECT_NE(at, std::string::npos) << key;
    // Erasing runs from the leading CRLF up to the next one, so "\r\nname.shape = 3\r\nx" becomes
    // "\r\nx" and the line breaks stay paired.
    if (at != std::string::npos) config.erase(at, config.find("\r\n", at + 2) - at);
    return config;
}

TEST(Form1Kit, SaveWritesTheEditsConfirmsAndReloadsTheSameValues) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString kit = h.fixture.MakeKit("Team A", WithoutKey(SampleConfig(), "name.shape"), true);
    w.selectKitFolder(ToPath(kit));
    Pick(ComboBox(w, 1, 0), "254");
    Pick(ComboBox(w, 4, 1), "15");
    Type(FlatEdit(w, 2), "C0FFEE");

    // The save goes through the menu as a user would choose it.
    ClickMenuItem(w, SaveAction(w));
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices[0].icon, QMessageBox::Information);
    EXPECT_EQ(h.notices[0].title, "Saved");
    EXPECT_EQ(h.notices[0].text, "Save Successfully");

    const std::string written = ReadBytes(kit + "/config.txt");
    // The written file keeps the leading blank line and the comment line, and puts the picked 254
    // into shirt.model's line.
    EXPECT_THAT(written, ::testing::StartsWith("\r\n# kit settings\r\nshirt.model = 254\r\n"));
    EXPECT_THAT(written, ::testing::HasSubstr("\r\nback.number.size = 15\r\n"));
    EXPECT_THAT(written, ::testing::HasSubstr("\r\nshirt.color3 = C0FFEE\r\n"));
    // The untouched key tight keeps the value it was loaded with.
    EXPECT_THAT(written, ::testing::HasSubstr("\r\ntight = 1\r\n"));
    EXPECT_TRUE(h.questions.empty()) << "a save of the user's own edits asks nothing";
    // A key the file lacks and nobody gave a value stays out of it, and its
    // field, never set since start-up, still shows no value.
    EXPECT_THAT(written, ::testing::Not(::testing::HasSubstr("name.shape")));
    // An index of -1 means no entry is selected.
    EXPECT_EQ(ComboBox(w, 6, 4)->currentIndex(), -1);

    // This snapshot is taken right after the save. Reloading the folder after fresh edits must
    // bring back exactly these values from disk.
    const KitConfig saved = w.session().values();
    Pick(ComboBox(w, 1, 0), "1");
    Type(FlatEdit(w, 2), "000000");
    w.selectKitFolder(ToPath(kit));
    EXPECT_EQ(w.session().values(), saved);

    // Saving again without edits gives the same file.
    w.SaveKitConfig();
    // A second save with nothing changed writes the same bytes.
    EXPECT_EQ(ReadBytes(kit + "/config.txt"), written);
}

TEST(Form1Kit, SaveIntoAFolderWithOnlyKitPngAsksThenCreatesItsConfig) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    // This folder has kit.png but no config.txt.
    const QString kit = h.fixture.MakeKit("Texture only", "", true);
    w.selectKitFolder(ToPath(kit));
    ASSERT_TRUE(SaveAction(w)->isEnabled());

    // Cancel (the harness's answer once its answers run out) writes nothing.
    w.SaveKitConfig();
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_EQ(h.questions[0].text,
              "This folder has no config.txt. Save creates one with the values shown, none of them read from a "
              "kit's config.txt.");
    // The cancelled save left the folder without a config.txt.
    EXPECT_EQ(ReadBytes(kit + "/config.txt"), "<missing>");
    EXPECT_FALSE(h.HasNotice(QMessageBox::Information, "Saved"));

    // The harness now answers the creation question with Save.
    h.answers = {ui::Answer::Save};
    w.SaveKitConfig();
    EXPECT_TRUE(h.HasNotice(QMessageBox::Information, "Saved"));
    // Every key is written; a list field with no value is written as 0 and shows 0 now.
    const std::string written = ReadBytes(kit + "/config.txt");
    // Every key gets a line, and an unset list field is written as 0.
    EXPECT_THAT(written, ::testing::HasSubstr("\r\nshirt.model = 0\r\n"));
    EXPECT_THAT(written, ::testing::HasSubstr("\r\nname.shape = 0\r\n"));
    // After the save the field shows the 0 that was written.
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "0");
    EXPECT_EQ(MarkedCount(w)->isVisible(), false) << "the file now says what is shown";
}

TEST(Form1Kit, FailedSaveLeavesTheFileAndNeverClaimsSuccess) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString kit = h.fixture.MakeKit("Team A", SampleConfig(), true);
    w.selectKitFolder(ToPath(kit));
    Pick(ComboBox(w, 1, 0), "9");
    // This removes the fixture Temp folder's config.txt, which the save relies on, so the save
    // fails.
    ASSERT_TRUE(QFile::remove(h.fixture.TempFolder() + "/config.txt"));

    w.SaveKitConfig();
    // The kit's own file is left byte for byte as it was.
    EXPECT_EQ(ReadBytes(kit + "/config.txt"), SampleConfig());
    EXPECT_FALSE(h.HasNotice(QMessageBox::Information, "Saved"));
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices[0].icon, QMessageBox::Warning);
    // The warning names config.txt.
    EXPECT_TRUE(h.notices[0].text.contains("config.txt")) << h.notices[0].text.toStdString();
    // The editor keeps the user's values for another try.
    EXPECT_EQ(ComboBox(w, 1, 0)->currentText(), "9");
    // A loaded value that was not edited is also kept.
    EXPECT_EQ(ComboBox(w, 6, 4)->currentText(), "3");
}

TEST(Form1Kit, FailedWriteIntoAVanishedFolderIsReported) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    const QString kit = h.fixture.MakeKit("Gone", SampleConfig(), true);
    w.selectKitFolder(ToPath(kit));
    // The kit folder disappears after loading and before the save.
    ASSERT_TRUE(QDir(kit).removeRecursively());
    w.SaveKitConfig();
    EXPECT_FALSE(h.HasNotice(QMessageBox::Information, "Saved"));
    // The one notice is the failure report; no success notice appears.
    EXPECT_EQ(h.notices.size(), 1u);
    EXPECT_FALSE(QDir(kit).exists()) << "saving must not bring a removed folder back";
}

}  // namespace
}  // namespace vardolin::test
