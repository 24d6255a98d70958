// Journeys with paths the system names in ways text does not: a dropped folder
// whose name is not UTF-8 (or is, percent-encoded), entries of Recent GDBs that
// cannot be opened, and a Recent.ini the editor did not write.
#include <gmock/gmock.h>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <functional>

#include "core/recent.h"
#include "tests/ui/support/Journey.h"  // the kit fixture's, <windows.h> included on Windows

namespace vardolin::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A name given as the bytes a file manager would put in the address: the
// system's own on POSIX, UTF-8 (all a name can be there) on Windows.
fs::path NamePath(const std::string& bytes) {
#ifdef _WIN32
    return fs::path(std::u8string(bytes.begin(), bytes.end()));
#else
    return fs::path(bytes);
#endif
}

// The address a file manager hands over for PATH: every byte of the name that
// is not plain ASCII percent-encoded, after HOST when one is named.
QUrl FileAddress(const fs::path& path, const QByteArray& host = QByteArray()) {
#ifdef _WIN32
    const std::u8string name = path.generic_u8string();
    const QByteArray bytes(reinterpret_cast<const char*>(name.data()), static_cast<qsizetype>(name.size()));
#else
    const QByteArray bytes = QByteArray::fromStdString(path.native());
#endif
    const QByteArray slash = bytes.startsWith('/') ? QByteArray() : QByteArray("/");
    return QUrl::fromEncoded("file://" + host + slash + bytes.toPercentEncoding("/:"), QUrl::StrictMode);
}

// The root as Setting.ini holds it: the path's bytes on POSIX, the code page's on Windows.
std::string SettingsRoot(const fs::path& gdb) {
#ifdef _WIN32
    return ui::pathText(gdb).toLocal8Bit().toStdString() + "\\";
#else
    return gdb.native() + "/";
#endif
}

class PathsJourney : public Journey {
protected:
    // The fixture's folder with the system's own separators, as the editor names it.
    fs::path Here() { return ToPath(fixture.Root()).make_preferred(); }
    std::string SettingsFile() { return ReadBytes(fixture.TempFolder() + "/Setting.ini"); }
    fs::path RecentPath() { return ToPath(fixture.TempFolder()) / std::string(kRecentFileName); }

    QMenu* RecentMenu() { return w().findChild<QMenu*>(QStringLiteral("RecentGdbs")); }
    // The entries of File > Recent GDBs as the user reads them, without their numbers.
    QStringList RecentEntries() {
        QStringList shown;
        for (QAction* entry : RecentMenu()->actions()) shown << entry->text().remove(QLatin1Char('&')).section(u' ', 1);
        return shown;
    }
    void ClickRecent(int position) {
        const QList<QAction*> entries = RecentMenu()->actions();
        ASSERT_LT(position, entries.size());
        ClickSubmenuItem(w(), RecentMenu(), entries[position]);
    }

    // A kit folder at KIT, with a copy of Harbour City/Home's files.
    void MakeKitAt(const fs::path& kit) {
        fs::create_directories(kit);
        for (const char* file : {"config.txt", "kit.png"})
            fs::copy_file(ToPath(Kit("Harbour City/Home")) / file, kit / file);
    }

    // A file manager's drag of ADDRESS, let go over the middle of the folder tree.
    void DropOnTree(const QUrl& address) {
        QMimeData data;
        data.setUrls({address});
        QWindow* platformWindow = window->windowHandle();
        ASSERT_NE(platformWindow, nullptr);
        const QPoint at = tree()->viewport()->mapTo(window.get(), tree()->viewport()->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(platformWindow, &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the window refused the drag";
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(platformWindow, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(platformWindow, &drop);
        ASSERT_TRUE(drop.isAccepted()) << "the drop was not taken";
        QTest::qWait(50);  // the folder opens once the drop has ended
    }
};

// A dropped kit opens by the bytes of its name, is remembered by them, and the
// next start opens the same folder again.
struct DropCase {
    const char* name;
    std::string gdb;  // the names' bytes
    std::string kit;
    const char* addressHolds;
    const char* host = "";
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DroppedNames : public PathsJourney, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedNames, OpenAndAreRememberedByTheirBytes) {
    const DropCase& c = GetParam();
    const fs::path gdb = Here() / NamePath(c.gdb);
    const fs::path kit = gdb / NamePath(c.kit);
    MakeKitAt(kit);
    Start();
    const QUrl address = FileAddress(kit, c.host);
    ASSERT_THAT(address.toEncoded().toStdString(), HasSubstr(c.addressHolds));

    DropOnTree(address);
    ASSERT_TRUE(w().loadedFolderPath().has_value()) << "nothing was loaded";
    EXPECT_EQ(w().loadedFolderPath()->native(), kit.native());
    EXPECT_EQ(fs::path(tree()->folderModel()->rootFolder()).make_preferred().native(), gdb.native());
    EXPECT_TRUE(RowRect(Row(ui::pathText(kit.filename()))).isValid()) << "the kit's row is not on screen";
    EXPECT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    EXPECT_EQ(SettingsFile(), "\r\ndir.input = '" + SettingsRoot(gdb) + "'\r\n");

    ClickCloseBox();
    window.reset();
    Start();
    EXPECT_EQ(fs::path(tree()->folderModel()->rootFolder()).make_preferred().native(), gdb.native());
    ASSERT_TRUE(w().loadedFolderPath().has_value()) << "the kit loaded last was not loaded again";
    EXPECT_EQ(w().loadedFolderPath()->native(), kit.native());
    fs::remove_all(gdb);  // a name the fixture's clean-up may not spell
}

std::vector<DropCase> DropCases() {
    std::vector<DropCase> cases{{"utf8", "caf\xC3\xA9 GDB", "\xC3\xA9t\xC3\xA9", "caf%C3%A9%20GDB"}};
#ifndef _WIN32
    cases.push_back({"bytes_that_are_not_utf8", "\xFF\xFEGDB", "caf\xE9", "%FF%FEGDB/caf%E9"});
    cases.push_back({"this_machine_named", "caf\xE9 GDB", "Team", "file://localhost/", "localhost"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppedNames, ::testing::ValuesIn(DropCases()),
                         [](const auto& param) { return std::string(param.param.name); });

#ifdef _WIN32
// A GDB whose name the code page cannot spell opens, but Setting.ini keeps the
// root it names rather than one that would read back as another folder.
TEST_F(PathsJourney, AGdbTheSettingsCannotSpellIsShownButNotRemembered) {
    if (GetACP() == CP_UTF8) GTEST_SKIP() << "a UTF-8 code page spells every name";
    const fs::path gdb = Here() / NamePath("\xE6\xBC\xA2\xE5\xAD\x97 GDB");  // two Chinese characters
    MakeKitAt(gdb / "Team");
    Start();
    const std::string settings = SettingsFile();
    answers.Click(QStringLiteral("OK"));
    DropOnTree(FileAddress(gdb / "Team"));
    ASSERT_TRUE(answers.AllAnswered()) << "nothing was told";
    EXPECT_EQ(answers.seen.back().title, "Open GDB");
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr("could not be remembered"));
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr("code page"));
    EXPECT_EQ(tree()->folderModel()->rootFolder(), gdb);
    EXPECT_TRUE(RowRect(Row("Team")).isValid());
    EXPECT_EQ(SettingsFile(), settings);
}
#endif

// An entry of Recent GDBs that names no GDB the editor can open leaves the list,
// told why: at start when its name alone says so, when clicked otherwise. Nothing
// else changes: the tree, Setting.ini.
struct BadEntryCase {
    const char* name;
    std::function<fs::path(const fs::path& here)> make;  // the entry
    bool toldAtStart;
    const char* toldHolds;
};

void PrintTo(const BadEntryCase& c, std::ostream* os) { *os << c.name; }

class BadRecentEntries : public PathsJourney, public ::testing::WithParamInterface<BadEntryCase> {};

TEST_P(BadRecentEntries, LeaveTheListAndChangeNothingElse) {
    const BadEntryCase& c = GetParam();
    const fs::path entry = c.make(Here());
#ifdef _WIN32
    const std::u8string name = entry.u8string();
    const std::string line(name.begin(), name.end());
#else
    const std::string line = entry.native();
#endif
    WriteBytes(RecentPath(), "gdb = " + line + "\r\n");
    const std::string settings = SettingsFile();

    if (c.toldAtStart) answers.Click(QStringLiteral("OK"));
    Start();
    if (!c.toldAtStart) {
        ASSERT_EQ(RecentEntries().size(), 2) << RecentEntries().join(u'|').toStdString();
        answers.Click(QStringLiteral("OK"));
        ClickRecent(1);
    }
    ASSERT_TRUE(answers.AllAnswered()) << "the entry was not told";
    EXPECT_EQ(answers.seen.back().title, "Recent GDBs");
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr(c.toldHolds));
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr("so it leaves the list of recent GDBs"));
    EXPECT_EQ(RecentEntries(), QStringList{QDir::toNativeSeparators(fixture.Gdb())});
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(tree()->rootFolder())), fixture.Gdb());
    EXPECT_EQ(SettingsFile(), settings);

    ClickCloseBox();
    EXPECT_EQ(shutdowns, 1);
    const std::string kept = ReadBytes(RecentPath());
    EXPECT_THAT(kept, Not(HasSubstr(line)));
    EXPECT_THAT(kept, HasSubstr("gdb = "));
    EXPECT_EQ(SettingsFile(), settings);
}

std::vector<BadEntryCase> BadEntryCases() {
    std::vector<BadEntryCase> cases{
        {"relative", [](const fs::path&) { return fs::path("games") / "GDB"; }, true, "is not a full path"},
        {"longer_than_the_system_opens",
         [](const fs::path& here) { return here / (std::string(kMaxOpenablePath, 'a') + " GDB"); }, true,
         "is longer than the system can open"},
        {"not_a_gdb",
         [](const fs::path& here) {
             fs::create_directories(here / "Kits");
             return here / "Kits";
         },
         true, "is not a GDB folder"},
        {"gone", [](const fs::path& here) { return here / "Gone GDB"; }, false, "is no longer there"},
        {"a_file",
         [](const fs::path& here) {
             WriteBytes(here / "File GDB", "x");
             return here / "File GDB";
         },
         false, "is a file, not a folder"},
    };
#ifndef _WIN32
    cases.push_back({"below_a_file",
                     [](const fs::path& here) {
                         WriteBytes(here / "notes.txt", "x");
                         return here / "notes.txt" / "GDB";
                     },
                     false, "lies below a file, not a folder"});
    cases.push_back({"a_link_loop",
                     [](const fs::path& here) {
                         fs::create_symlink(here / "Loop GDB", here / "Loop GDB");
                         return here / "Loop GDB";
                     },
                     false, "leads round a loop of links"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadRecentEntries, ::testing::ValuesIn(BadEntryCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A Recent.ini the editor did not write is told at start and left byte for byte
// as it was, while the GDBs opened meanwhile are listed for this run.
struct RefusedFileCase {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& here)> make;
    const char* toldHolds;
};

void PrintTo(const RefusedFileCase& c, std::ostream* os) { *os << c.name; }

class RefusedRecentFile : public PathsJourney, public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(RefusedRecentFile, IsToldAndNeverReplaced) {
    const RefusedFileCase& c = GetParam();
    const fs::path other = Here() / "other program" / "state.ini";
    WriteBytes(other, "[Window]\r\nwidth=800\r\n");
    c.make(RecentPath(), Here());
    const bool link = fs::is_symlink(RecentPath());
    const std::string before = ReadBytes(RecentPath());
    const QString spare = fixture.Root() + "/Spare GDB";
    ASSERT_TRUE(CopyShippedTree(QStringLiteral(VARDOLIN_SOURCE_DIR) + "/samples/GDB", spare));

    answers.Click(QStringLiteral("OK"));
    Start();
    ASSERT_TRUE(answers.AllAnswered()) << "the refused file was not told";
    EXPECT_EQ(answers.seen.back().title, "Recent GDBs");
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr("could not be read, so it starts empty"));
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr("kept as it is"));
    EXPECT_THAT(answers.seen.back().text.toStdString(), HasSubstr(c.toldHolds));

    // Open GDB lists the GDB for this run, and says nothing more about the file.
    chosenFolder = spare;
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(tree()->rootFolder())), spare);
    EXPECT_EQ(RecentEntries(), (QStringList{QDir::toNativeSeparators(spare), QDir::toNativeSeparators(fixture.Gdb())}));

    ClickCloseBox();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(fs::is_symlink(RecentPath()), link);
    EXPECT_EQ(ReadBytes(RecentPath()), before);
    EXPECT_EQ(ReadBytes(other), "[Window]\r\nwidth=800\r\n");
}

std::vector<RefusedFileCase> RefusedFileCases() {
    std::vector<RefusedFileCase> cases{
        {"too_large",
         [](const fs::path& file, const fs::path& here) {
             std::string lines;
             const std::string line = "gdb = " + (here / "GDB").string() + "\r\n";
             while (lines.size() <= 256 * 1024) lines += line;
             WriteBytes(file, lines);
         },
         "larger than"},
        {"binary",
         [](const fs::path& file, const fs::path&) {
             WriteBytes(file, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
         },
         "no text"},
        {"another_programs_text",
         [](const fs::path& file, const fs::path&) { WriteBytes(file, "[Recent]\r\nFile1=C:\\notes.txt\r\n"); },
         "line 1"},
    };
#ifndef _WIN32
    cases.push_back({"a_link_to_another_programs_file",
                     [](const fs::path& file, const fs::path& here) {
                         fs::remove(file);
                         fs::create_symlink(here / "other program" / "state.ini", file);
                     },
                     "link"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRecentFile, ::testing::ValuesIn(RefusedFileCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vardolin::test
