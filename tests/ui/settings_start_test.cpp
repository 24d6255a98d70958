// The settings file and the GDB root at start, and "Open GDB" after a start
// whose settings file could not be read.
#include <QAction>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "core/fileio.h"
#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"
#include "ui/FolderTree.h"

namespace vardolin::test {
namespace {

namespace fs = std::filesystem;

QString Clean(const QString& path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }

// Ctrl+O on the shown window, the chooser answering FOLDER.
void openGdb(Form1Harness& h, const QString& folder) {
    ui::Form1& w = *h.window;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    h.chosenFolder = folder;
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
}

// A settings file too large to be read: told at start, never replaced. Open GDB
// roots the tree first, then says why the choice is not remembered.
TEST(SettingsAtStart, AnOversizedSettingsFileIsToldKeptAndOpenGdbStillShowsTheFolder) {
    Form1Harness h(/*withGdb=*/false);
    const QString file = h.fixture.TempFolder() + "/Setting.ini";
    WriteBytes(file, "dir.input = '/kept/GDB/'\r\n");
    ASSERT_TRUE(QFile::resize(file, static_cast<qint64>(kMaxReadBytes) + 1));
    h.notices.clear();
    Form1Harness::readAgain(*h.window);
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(h.notices[0].text.contains("Setting.ini")) << h.notices[0].text.toStdString();
    EXPECT_TRUE(FolderTreeview1(*h.window)->isHidden());

    QDir().mkpath(h.fixture.Gdb() + "/Team A/Home");
    h.notices.clear();
    openGdb(h, h.fixture.Gdb());
    ui::FolderTree* tree = FolderTreeview1(*h.window);
    EXPECT_FALSE(tree->isHidden());
    EXPECT_EQ(Clean(tree->rootFolder()), Clean(h.fixture.Gdb()));
    EXPECT_EQ(tree->folderModel()->rowCount(), 1);
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(h.notices[0].text.contains("could not be read")) << h.notices[0].text.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), static_cast<qint64>(kMaxReadBytes) + 1);
    EXPECT_EQ(ReadBytes(file).substr(0, 26), "dir.input = '/kept/GDB/'\r\n");
}

TEST(SettingsAtStart, AFirstRunWithoutASettingsFileStillCreatesIt) {
    Form1Harness h(/*withGdb=*/false);
    const QString file = h.fixture.TempFolder() + "/Setting.ini";
    ASSERT_TRUE(QFile::remove(file));
    h.notices.clear();
    Form1Harness::readAgain(*h.window);
    openGdb(h, h.fixture.Gdb());
    EXPECT_TRUE(h.notices.empty()) << h.notices[0].text.toStdString();
    const std::string gdb = QDir::toNativeSeparators(h.fixture.Gdb()).toStdString();
    EXPECT_THAT(ReadBytes(file), ::testing::HasSubstr("dir.input = '" + gdb));
}

// A remembered root the tree cannot show is told, as a settings file that
// cannot be used is; a root that is there, even empty, is not.
struct RootCase {
    const char* name;
    const char* below;  // the root below the fixture's folder, as the settings file's bytes
    void (*make)(const fs::path& root);
    bool told;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class RememberedRoots : public ::testing::TestWithParam<RootCase> {};

TEST_P(RememberedRoots, AreShownOrToldWhyNot) {
    const RootCase& c = GetParam();
    Form1Harness h(/*withGdb=*/false);
    const fs::path base = ToPath(h.fixture.Root());
    const fs::path root = base / fs::path(c.below);
    if (c.make != nullptr) c.make(root);
    WriteBytes(h.fixture.TempFolder() + "/Setting.ini",
               "dir.input = '" + root.string() + static_cast<char>(fs::path::preferred_separator) + "'\r\n");
    h.notices.clear();
    Form1Harness::readAgain(*h.window);
    ui::FolderTree* tree = FolderTreeview1(*h.window);
    EXPECT_FALSE(tree->isHidden());
    if (c.told) {
        ASSERT_EQ(h.notices.size(), 1u);
        EXPECT_EQ(h.notices[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(h.notices[0].text.contains("Open GDB")) << h.notices[0].text.toStdString();
        EXPECT_EQ(tree->model()->rowCount(), 0);
    } else {
        EXPECT_TRUE(h.notices.empty()) << h.notices[0].text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RememberedRoots,
    ::testing::Values(
        RootCase{"missing", "gone/GDB", nullptr, true},
        RootCase{"a_file", "file-GDB",
                 [](const fs::path& root) { WriteBytes(QString::fromStdU16String(root.u16string()), "x"); }, true},
        RootCase{"empty", "Empty GDB", [](const fs::path& root) { fs::create_directories(root); }, false},
        RootCase{"with_teams", "Full GDB",
                 [](const fs::path& root) { fs::create_directories(root / "Team A" / "Home"); }, false}),
    [](const auto& param) { return std::string(param.param.name); });

#ifndef _WIN32
// A root whose name is not UTF-8 is the folder of those bytes: its teams show,
// and a click on a kit loads that kit.
TEST(SettingsAtStart, ARootNamedInBytesThatAreNotUtf8OpensByItsBytes) {
    Form1Harness h(/*withGdb=*/false);
    const fs::path root = ToPath(h.fixture.Root()) / "Kits \xE9" / "GDB";
    fs::create_directories(root / "Team A");
    std::ofstream(root / "Team A" / "config.txt", std::ios::binary) << SampleConfig();
    // The lossy name of the same folder: not what the settings file names.
    ASSERT_FALSE(fs::exists(ToPath(h.fixture.Root()) / "Kits \xEF\xBF\xBD"));
    WriteBytes(h.fixture.TempFolder() + "/Setting.ini", "dir.input = '" + root.native() + "/'\r\n");
    h.notices.clear();
    Form1Harness::readAgain(*h.window);
    ui::Form1& w = *h.window;
    EXPECT_TRUE(h.notices.empty()) << h.notices[0].text.toStdString();
    ui::FolderTree* tree = FolderTreeview1(w);
    ASSERT_EQ(tree->folderModel()->rowCount(), 1);
    const QModelIndex team = tree->folderModel()->index(0, 0);
    EXPECT_EQ(tree->folderModel()->folderPath(team), root / "Team A");

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(team).center());
    ASSERT_TRUE(w.loadedFolderPath().has_value());
    EXPECT_EQ(*w.loadedFolderPath(), root / "Team A");
    EXPECT_TRUE(SaveAction(w)->isEnabled());
    fs::remove_all(root.parent_path());  // a name the fixture's clean-up cannot spell
}
#endif

}  // namespace
}  // namespace vardolin::test
