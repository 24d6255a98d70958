// Journeys through the folder tree: whatever the user highlights, by mouse or
// keyboard, is what the editor shows and what Ctrl+S writes.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;

TEST_F(Journey, OneClickOnEachKitShowsThatKit) {
    Start();
    struct Case {
        const char* path;
        Journey::Shown shown;
        const char* picture;  // in the kit folder, or in Temp for the placeholders
    };
    const Case kits[] = {
        {"Northbridge FC/Home", {"12", "7", "C8102E"}, "kit.png"},
        {"Northbridge FC/Away", {"140", "21", "1D3C78"}, "kit.png"},
        {"Harbour City/Home", {"33", "45", "FFFFFF"}, "kit.png"},
        {"Harbour City/Third", {"77", "3", "6A0DAD"}, "No Kit.dle"},
        {"Northbridge FC/Home", {"12", "7", "C8102E"}, "kit.png"},
    };
    for (const Case& kit : kits) {
        SCOPED_TRACE(kit.path);
        ClickRow(kit.path);
        EXPECT_EQ(Highlighted(), QString(kit.path).section(u'/', -1).toStdString());
        EXPECT_EQ(Values(), kit.shown);
        const QString picture =
            QString(kit.picture) == "kit.png" ? Kit(kit.path) + "/kit.png" : fixture.TempFolder() + "/" + kit.picture;
        EXPECT_TRUE(PreviewShows(picture));
        EXPECT_TRUE(Editable());
        EXPECT_EQ(StatusPath(), QDir::toNativeSeparators(kit.path).toStdString());
    }
    EXPECT_TRUE(answers.seen.empty());
}

// Save one kit, look at a folder that is no kit, then one click on another kit:
// that kit is shown, and Ctrl+S writes it and nothing else.
TEST_F(Journey, ClickAfterANonKitFolderLoadsTheKitClicked) {
    Start();
    ClickRow("Northbridge FC/Home");
    WheelTo(ComboBox(w(), 1, 2), "8");
    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\ncollar = 8\r\n"));

    ClickRow("Notes");
    EXPECT_TRUE(PreviewShows(fixture.TempFolder() + "/Login.dle"));
    EXPECT_FALSE(SaveAction(w())->isEnabled());
    EXPECT_EQ(ComboBox(w(), 1, 0)->currentText().toStdString(), "");

    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(Highlighted(), "Away");
    EXPECT_EQ(Values(), (Shown{"140", "21", "1D3C78"}));
    EXPECT_TRUE(PreviewShows(Kit("Northbridge FC/Away") + "/kit.png"));
    EXPECT_TRUE(Editable());

    const std::string home = ConfigOf("Northbridge FC/Home");
    WheelTo(ComboBox(w(), 1, 0), "141");
    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Away"), HasSubstr("\r\nshirt.model = 141\r\n"));
    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), home);
}

// A long path is shortened in the middle, between the status strip's grey lines,
// and shown whole as the label's tool tip.
TEST_F(Journey, LongFolderPathIsElidedInTheStatusStrip) {
    const QString name = "A very long folder name that a modder might give a kit when keeping many versions of it";
    ASSERT_TRUE(QDir().mkpath(Kit("Northbridge FC/" + name)));
    WriteBytes(Kit("Northbridge FC/" + name) + "/config.txt", ReadBytes(Kit("Northbridge FC/Away") + "/config.txt"));
    Start();
    ClickRow("Northbridge FC/" + name);
    ASSERT_EQ(Values(), (Shown{"140", "21", "1D3C78"}));

    QLabel* label = FolderPathLabel(w());
    const QString full = QDir::toNativeSeparators("Northbridge FC/" + name);
    EXPECT_EQ(label->toolTip(), full);
    EXPECT_NE(label->text(), full);
    EXPECT_TRUE(label->text().startsWith("Northbridge FC")) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith("versions of it")) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    // Line2 stands at 960 twips, Line3 at 9000 (15 twips a pixel).
    EXPECT_GT(label->geometry().left(), 960 / 15);
    EXPECT_LT(label->geometry().right(), 9000 / 15);
}

// By click: folders that only look like a kit, and folders that are none.
TEST_F(Journey, FoldersWithoutTextureAndFoldersWithoutKitByClick) {
    Start();
    ClickRow("Northbridge FC/Home");
    ASSERT_EQ(Values(), (Shown{"12", "7", "C8102E"}));
    EXPECT_EQ(BackNumberSample(w())->opacity(), 100);

    // Only kit.dds: the placeholder, no sample digits, still editable, and the
    // values of the last config.txt read.
    ClickRow("Eastvale Rovers/Goalkeeper");
    EXPECT_EQ(Highlighted(), "Goalkeeper");
    EXPECT_TRUE(PreviewShows(fixture.TempFolder() + "/No Kit.dle"));
    EXPECT_EQ(BackNumberSample(w())->opacity(), 0);
    EXPECT_EQ(FrontNumberSample(w())->opacity(), 0);
    EXPECT_TRUE(Editable());
    EXPECT_EQ(Values(), (Shown{"12", "7", "C8102E"}));
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Eastvale Rovers/Goalkeeper").toStdString());

    // A team folder: nothing to edit, nothing to save, the lists cleared.
    const std::string away = ConfigOf("Northbridge FC/Away");
    ClickRow("Eastvale Rovers");
    EXPECT_EQ(Highlighted(), "Eastvale Rovers");
    EXPECT_TRUE(PreviewShows(fixture.TempFolder() + "/Login.dle"));
    EXPECT_FALSE(SaveAction(w())->isEnabled());
    EXPECT_FALSE(GroupBox(w(), 1)->isEnabled());
    EXPECT_FALSE(GroupBox(w(), 3)->isEnabled());
    EXPECT_EQ(Values(), (Shown{"", "", "000000"}));
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(answers.seen.empty()) << "Ctrl+S saved a folder that is no kit";
    EXPECT_FALSE(QFileInfo::exists(Kit("Eastvale Rovers") + "/config.txt"));
    EXPECT_EQ(ConfigOf("Northbridge FC/Away"), away);
}

// The expand arrow only opens a folder; a double-click opens and loads it;
// clicking the loaded folder again reads its file again.
TEST_F(Journey, ExpandArrowOnlyExpandsAndClickingTheLoadedRowReloads) {
    Start();
    ClickRow("Harbour City/Third");
    ASSERT_EQ(Values(), (Shown{"77", "3", "6A0DAD"}));

    const QRect northbridge = RowRect(Row("Northbridge FC"));
    ASSERT_TRUE(northbridge.isValid());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, ExpandArrow(northbridge));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowRect(Row("Northbridge FC/Home")).isValid(); }));
    EXPECT_EQ(Highlighted(), "Third");
    EXPECT_EQ(Values(), (Shown{"77", "3", "6A0DAD"}));
    EXPECT_EQ(StatusPath(), QDir::toNativeSeparators("Harbour City/Third").toStdString());

    DoubleClickRow("Eastvale Rovers");
    EXPECT_EQ(Highlighted(), "Eastvale Rovers");
    EXPECT_TRUE(tree()->isExpanded(Row("Eastvale Rovers")));
    EXPECT_TRUE(PreviewShows(fixture.TempFolder() + "/Login.dle"));

    // Another program changes the kit; a click on the loaded row shows the change.
    ClickRow("Northbridge FC/Away");
    std::string text = ConfigOf("Northbridge FC/Away");
    text.replace(text.find("collar = 21"), 11, "collar = 22");
    WriteBytes(Kit("Northbridge FC/Away") + "/config.txt", text);
    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(Values(), (Shown{"140", "22", "1D3C78"}));
    EXPECT_TRUE(answers.seen.empty());
}

// Keyboard only: to a kit with the arrows, a value changed with the arrow keys,
// Ctrl+S, the confirmation closed with Enter; then type-ahead and Home/End.
TEST_F(Journey, KeyboardOnly) {
    Start();
    for (int tabs = 0; tabs < 200 && QApplication::focusWidget() != tree(); ++tabs) Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tree());
    EXPECT_EQ(Highlighted(), "") << "the focus alone highlights nothing";
    EXPECT_FALSE(SaveAction(w())->isEnabled());

    // Eastvale Rovers, Harbour City, Northbridge FC, Notes: the focus sits on the first.
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "Harbour City");
    EXPECT_TRUE(PreviewShows(fixture.TempFolder() + "/Login.dle"));
    Press(Qt::Key_Down);
    Press(Qt::Key_Right);  // opens Northbridge FC
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowRect(Row("Northbridge FC/Away")).isValid(); }));
    EXPECT_EQ(Highlighted(), "Northbridge FC");
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "Away");
    EXPECT_EQ(Values(), (Shown{"140", "21", "1D3C78"}));
    EXPECT_TRUE(Editable());

    QComboBox* shirtModel = ComboBox(w(), 1, 0);
    for (int tabs = 0; tabs < 200 && QApplication::focusWidget() != shirtModel; ++tabs) Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), shirtModel);
    Press(Qt::Key_Down);
    EXPECT_EQ(shirtModel->currentText(), "141");
    answers.Press(Qt::Key_Return);
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Save Successfully");
    EXPECT_THAT(ConfigOf("Northbridge FC/Away"), HasSubstr("\r\nshirt.model = 141\r\n"));

    for (int tabs = 0; tabs < 200 && QApplication::focusWidget() != tree(); ++tabs)
        Press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), tree());
    EXPECT_EQ(Highlighted(), "Away") << "the focus coming back moves nothing";
    QTest::keyClicks(tree(), "Harb");
    EXPECT_EQ(Highlighted(), "Harbour City");
    Press(Qt::Key_End);
    EXPECT_EQ(Highlighted(), "Notes");
    EXPECT_EQ(StatusPath(), "Notes");
    Press(Qt::Key_Home);
    EXPECT_EQ(Highlighted(), "Eastvale Rovers");
    Press(Qt::Key_PageDown);
    EXPECT_EQ(Highlighted(), "Notes");
}

// F5 after the loaded folder was deleted: its row goes, nothing is highlighted,
// nothing can be saved; unsaved edits of it are told lost, not written anywhere.
TEST_F(Journey, RefreshAfterTheLoadedFolderWasDeleted) {
    Start();
    ClickRow("Northbridge FC/Away");
    ASSERT_TRUE(QDir(Kit("Northbridge FC/Away")).removeRecursively());
    Press(Qt::Key_F5);
    EXPECT_FALSE(Row("Northbridge FC/Away").isValid());
    EXPECT_EQ(Highlighted(), "");
    EXPECT_FALSE(SaveAction(w())->isEnabled());
    EXPECT_FALSE(GroupBox(w(), 1)->isEnabled());
    EXPECT_EQ(StatusPath(), "");
    EXPECT_FALSE(PreviewShows(Kit("Northbridge FC/Home") + "/kit.png"));
    EXPECT_FALSE(KitPreview(w())->picture().isNull()) << "the title picture";
    EXPECT_TRUE(answers.seen.empty());

    ClickRow("Northbridge FC/Home");
    EXPECT_EQ(Values(), (Shown{"12", "7", "C8102E"}));
    WheelTo(ComboBox(w(), 1, 2), "9");
    ASSERT_TRUE(QDir(Kit("Northbridge FC/Home")).removeRecursively());
    answers.Click("OK");
    Press(Qt::Key_F5);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text.toStdString(),
              QDir::toNativeSeparators("Northbridge FC/Home").toStdString() +
                  " is no longer on the disk, so the changes made to it could not be saved.");
    EXPECT_EQ(Highlighted(), "");
    EXPECT_FALSE(SaveAction(w())->isEnabled());
    EXPECT_FALSE(QDir(Kit("Northbridge FC/Home")).exists());

    ClickRow("Harbour City/Home");
    EXPECT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    EXPECT_TRUE(Editable());
}

#ifndef _WIN32
// On Linux a folder's name is bytes and need not be UTF-8. Such a folder shows
// lossily, like its twin named with the replacement character itself, yet each
// row opens and saves its own folder.
std::string ReadPath(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(Journey, FolderNamesThatAreNoUtf8OpenAndSaveTheirOwnFolder) {
    namespace fs = std::filesystem;
    const fs::path gdb = ToPath(fixture.Gdb());
    const fs::path latin1 = gdb / std::string("Caf\xE9");        // "Café" in Latin-1
    const fs::path twin = gdb / std::string("Caf\xEF\xBF\xBD");  // "Caf" and U+FFFD in UTF-8
    const std::string home = ReadBytes(Kit("Northbridge FC/Home") + "/config.txt");
    // Qt's own clean-up names files by text and cannot remove these folders.
    struct RemoveAtEnd {
        std::vector<fs::path> folders;
        ~RemoveAtEnd() {
            std::error_code ignored;
            for (const fs::path& folder : folders) fs::remove_all(folder, ignored);
        }
    } removeAtEnd{{latin1, twin}};
    for (const auto& [folder, model] : {std::pair{latin1, "11"}, std::pair{twin, "22"}}) {
        fs::create_directory(folder);
        std::string config = home;
        config.replace(config.find("shirt.model = 12"), 16, std::string("shirt.model = ") + model);
        std::ofstream(folder / "config.txt", std::ios::binary) << config;
        fs::copy_file(ToPath(Kit("Northbridge FC/Home") + "/kit.png"), folder / "kit.png");
    }
    Start();

    const QString shown = QStringLiteral("Caf") + QChar(0xFFFD);
    std::vector<QRect> rows;
    for (int row = 0; row < tree()->folderModel()->rowCount(); ++row) {
        const QModelIndex index = tree()->folderModel()->index(row, 0);
        if (index.data().toString() == shown) rows.push_back(RowRect(index));
    }
    ASSERT_EQ(rows.size(), 2u) << "both folders show, alike";

    std::vector<std::string> models;
    for (const QRect& row : rows) {
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, row.center());
        models.push_back(ComboBox(w(), 1, 0)->currentText().toStdString());
        EXPECT_TRUE(Editable()) << "the folder was found";
        EXPECT_FALSE(KitPreview(w())->picture().isNull()) << "its kit.png was read";
        EXPECT_EQ(StatusPath(), shown.toStdString());
    }
    ASSERT_THAT(models, ::testing::UnorderedElementsAre("11", "22")) << "each row shows its own folder";

    // Save from the Latin-1 row: its own config.txt changes, the twin's does not.
    const QRect latin1Row = models[0] == "11" ? rows[0] : rows[1];
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, latin1Row.center());
    const std::string twinBefore = ReadPath(twin / "config.txt");
    WheelTo(ComboBox(w(), 1, 2), "30");
    SaveAndConfirm();
    EXPECT_THAT(ReadPath(latin1 / "config.txt"), HasSubstr("\r\nshirt.model = 11\r\n"));
    EXPECT_THAT(ReadPath(latin1 / "config.txt"), HasSubstr("\r\ncollar = 30\r\n"));
    EXPECT_EQ(ReadPath(twin / "config.txt"), twinBefore);
}
#endif

}  // namespace
}  // namespace vardolin::test
