// Start-up and shutdown with the process layer replaced by a table in memory.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <cstdlib>
#include <map>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "app/CommandLine.h"
#include "app/Shell.h"
#include "tests/process/fake_process_table.h"
#include "tests/ui/support/Controls.h"
#include "tests/ui/support/KitFixture.h"
#include "ui/FolderModel.h"
#include "ui/FolderTree.h"
#include "ui/Form1.h"

namespace vardolin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Rig for one Shell whose process layer is in memory: process starts are recorded instead of run,
// the process table is a fake, quitting only bumps a counter, and notices are collected as text
// instead of shown in a dialog.
struct ShellRig {
    // The fake table holds 101 and 103 as registration runs (one in upper case), 200 as a run the
    // shell never started, and 104 and 105 under names that only look like the registration
    // program; 102 is left out, so it reads as a process that has already ended.
    explicit ShellRig(std::initializer_list<const char*> controlFiles)
        : table({{101, "regsvr32.exe"},
                 {103, "REGSVR32.EXE"},
                 {200, "regsvr32.exe"},  // another program's registration run
                 {104, "myregsvr32.exe"},
                 {105, "regsvr32.exe.old"}}) {
        // Each named control file is written under Temp in the working folder; registration only
        // runs for files that exist there.
        for (const char* file : controlFiles) {
            WriteBytes(workingDir.path() + "/Temp/" + file, "control");
        }
        // This has to happen before Make, because the Shell is given the fixture's program folder
        // when it is built.
        fixture.PointSettingsAtGdb();
    }

    // Each call builds a fresh Shell on the same rig, so started, nextId, quits and notices carry
    // over from one Shell to the next.
    std::unique_ptr<app::Shell> Make() {
        // The start hook records the command line and folder and hands out ids counting up from
        // 101, so the first registration gets 101, the second 102, and so on; the table hook lets
        // the Shell look up and end those ids.
        app::ProcessHooks hooks{
            [this](const std::string& commandLine, const std::filesystem::path& dir) -> std::optional<proc::ProcessId> {
                started.emplace_back(commandLine, dir);
                return nextId++;
            },
            [this]() -> proc::ProcessTable& { return table; },
        };
        // Building the Shell already starts registration: the first test sees started filled
        // before start() is ever called.
        auto shell = std::make_unique<app::Shell>(ToPath(fixture.ProgramFolder()), ToPath(userConfig.path()),
                                                  ToPath(workingDir.path()), std::move(hooks), [this] { ++quits; });
        // The notifier keeps only the message text, so tests check what would have been shown
        // without opening a dialog.
        shell->window().setNotifier(
            [this](QWidget*, QMessageBox::Icon, const QString&, const QString& text) { notices << text; });
        return shell;
    }

    // The fixture supplies the program folder and the settings folder (TempFolder) that the Shell
    // reads.
    KitFixture fixture;
    QTemporaryDir workingDir;
    QTemporaryDir userConfig;
    proc::testing::FakeProcessTable table;
    // Each start as command line and working folder, in the order the Shell made them.
    std::vector<std::pair<std::string, std::filesystem::path>> started;
    // The next id the start hook returns; it goes up once per start.
    proc::ProcessId nextId = 101;
    // Counts calls to the quit callback; closing and Exit together must bring it to 1 only.
    int quits = 0;
    QStringList notices;
};

TEST(Shell, RegistersOnlyTheControlFilesThatExistInOrder) {
    ShellRig rig({"Cont.ocx", "Fil.ocx"});
    auto shell = rig.Make();
    const auto dir = ToPath(rig.workingDir.path());
    // Commands name the file relative to the working folder with a backslash and run in that
    // folder, one per existing control file, Cont before Fil.
    EXPECT_THAT(rig.started, ElementsAre(Pair("regsvr32 Temp\\Cont.ocx", dir), Pair("regsvr32 Temp\\Fil.ocx", dir)));
    // Two starts from nextId 101 give ids 101 and 102, and the Shell keeps both.
    EXPECT_THAT(shell->startedProcesses(), UnorderedElementsAre(101u, 102u));

    // A second rig with no control files shows that an empty Temp starts nothing.
    ShellRig none({});
    auto quiet = none.Make();
    EXPECT_TRUE(none.started.empty());
}

TEST(Shell, StartReadsSettingsFillsListsAndShows) {
    ShellRig rig({});
    auto shell = rig.Make();
    shell->start();
    ui::Form1& w = shell->window();
    EXPECT_TRUE(w.isVisible());
    // The data folder comes from the fixture's settings, not from the working folder.
    EXPECT_EQ(w.places().dataFolder, ToPath(rig.fixture.TempFolder()));
    EXPECT_FALSE(FolderTreeview1(w)->isHidden());
    // The first combo box in the first group is filled at start; the count is fixed by the shipped
    // kit data.
    EXPECT_EQ(ComboBox(w, 1, 0)->count(), 256);
    EXPECT_TRUE(rig.notices.isEmpty());
}

// The shell takes a relative folder from the working directory it was started
// in, not from wherever the process stands later.
TEST(Shell, StartOpensARelativeFolderFromTheWorkingDirectory) {
    ShellRig rig({});
    // A kit config three levels below the working folder; the test expects "Mine GDB" as the tree
    // root and the Home kit as the loaded folder.
    WriteBytes(rig.workingDir.path() + "/Mine GDB/Team/Home/config.txt", SampleConfig());
    auto shell = rig.Make();
    shell->start(std::filesystem::path("Mine GDB") / "Team" / "Home");
    ui::Form1& w = shell->window();
    EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(u'\n').toStdString();
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(FolderTreeview1(w)->rootFolder())),
              rig.workingDir.path() + "/Mine GDB");
    EXPECT_EQ(QDir::fromNativeSeparators(w.loadedFolder()), rig.workingDir.path() + "/Mine GDB/Team/Home");
    EXPECT_EQ(QDir::fromNativeSeparators(FolderTreeview1(w)->selectedFolder()),
              rig.workingDir.path() + "/Mine GDB/Team/Home");
}

TEST(Shell, UnreadableSettingsAreToldAndStartGoesOn) {
    ShellRig rig({});
    // A Setting.ini line without quotes cannot be read: exactly one notice, the window still
    // shows, and the tree stays hidden because no root was read.
    WriteBytes(rig.fixture.TempFolder() + "/Setting.ini", "no quotes here\r\n");
    auto shell = rig.Make();
    shell->start();
    EXPECT_TRUE(shell->window().isVisible());
    EXPECT_TRUE(FolderTreeview1(shell->window())->isHidden());
    EXPECT_EQ(rig.notices.size(), 1);
}

TEST(Shell, ClosingEndsOnlyOurRegistrationProcessesOnce) {
    // Three control files take ids 101 to 103; 102 is missing from the table, and 200 was started
    // by no Shell, so only 101 and 103 should be ended.
    ShellRig rig({"Cont.ocx", "Png.ocx", "Fil.ocx"});  // ids 101, 102, 103; 102 has ended already
    auto shell = rig.Make();
    shell->start();
    // Closing the window ends the registration runs and quits once.
    shell->window().close();
    EXPECT_THAT(rig.table.terminated, UnorderedElementsAre(101u, 103u));
    EXPECT_EQ(rig.quits, 1);
    // Exit after close must neither quit again nor end any process a second time.
    ExitAction(shell->window())->trigger();
    EXPECT_EQ(rig.quits, 1);
    EXPECT_EQ(rig.table.terminated.size(), 2u);
}

TEST(Shell, ExitEndsTheSameWayAsClosing) {
    ShellRig rig({"Cont.ocx"});
    auto shell = rig.Make();
    shell->start();
    // The reverse order: Exit first, then close adds no second quit.
    ExitAction(shell->window())->trigger();
    EXPECT_THAT(rig.table.terminated, ElementsAre(101u));
    EXPECT_EQ(rig.quits, 1);
    shell->window().close();
    EXPECT_EQ(rig.quits, 1);
}

TEST(Shell, NothingStartedMeansNothingTerminated) {
    // With no control files there is nothing to end, but Exit still quits once.
    ShellRig rig({});
    auto shell = rig.Make();
    shell->start();
    ExitAction(shell->window())->trigger();
    EXPECT_TRUE(rig.table.terminated.empty());
    EXPECT_EQ(rig.quits, 1);
}

// An installed program: the programs in <prefix>/bin, their data in
// <prefix>/share/vardolin, no Temp beside them, and a user with no settings yet.
struct InstalledRig {
    // Builds an installed layout in one temporary folder: an empty bin folder, the shipped
    // template, settings and pictures under share, and a GDB with one kit, Team A.
    InstalledRig() {
        QDir().mkpath(Bin());
        WriteBytes(Data() + "/config.txt", TemplateText());
        WriteBytes(Data() + "/Setting.ini", kShipped);
        WritePicture(Data() + "/No Kit.dle", Qt::yellow);
        WritePicture(Data() + "/Login.dle", Qt::cyan);
        QDir().mkpath(Gdb() + "/Team A");
        WriteBytes(Gdb() + "/Team A/config.txt", SampleConfig());
        WritePicture(Gdb() + "/Team A/kit.png", Qt::red);
    }

    // Starts a Shell with empty process hooks and a no-op quit callback; userConfig, when set,
    // replaces the default user settings folder.
    std::unique_ptr<app::Shell> Start() {
        auto shell = std::make_unique<app::Shell>(ToPath(Bin()), userConfig.value_or(ToPath(UserConfig())),
                                                  ToPath(dir.path()), app::ProcessHooks{}, [] {});
        ui::Form1& w = shell->window();
        // Unlike ShellRig this keeps the title, not the text, so a successful save shows up as
        // "Saved".
        w.setNotifier([this](QWidget*, QMessageBox::Icon, const QString& title, const QString&) { notices << title; });
        // Counts each time the folder chooser is asked and always answers with the GDB folder, so
        // Ctrl+O opens Gdb() without a dialog.
        w.setFolderChooser([this](QWidget*, const QString&, const QString&) {
            ++chooserCalls;
            return Gdb();
        });
        shell->start();
        return shell;
    }

    QString Bin() const { return dir.path() + "/usr/bin"; }
    QString Data() const { return dir.path() + "/usr/share/vardolin"; }
    QString UserConfig() const { return dir.path() + "/home/.config/vardolin"; }
    QString Gdb() const { return dir.path() + "/games/GDB"; }

    // Shipped settings whose dir.input holds only spaces, which the first installed test expects
    // to act as no root.
    static constexpr const char* kShipped = "dir.input = '  '\r\n";
    // Lets a test point the user settings at a folder of its own, such as a home named in
    // non-UTF-8 bytes.
    std::optional<std::filesystem::path> userConfig;  // in place of UserConfig()
    QTemporaryDir dir;
    QStringList notices;
    int chooserCalls = 0;
};

TEST(Shell, InstalledProgramRemembersTheChosenRootForTheUserAndSavesFromItsData) {
    InstalledRig rig;
    // The native GDB path plus one trailing separator, which is how dir.input is expected to be
    // written.
    const std::string root = QDir::toNativeSeparators(rig.Gdb()).toStdString() + QDir::separator().toLatin1();
    {
        auto shell = rig.Start();
        ui::Form1& w = shell->window();
        EXPECT_TRUE(FolderTreeview1(w)->isHidden()) << "the shipped settings hold no root";
        EXPECT_TRUE(rig.notices.isEmpty());

        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Ctrl+O asks the chooser once and opens the folder it returns.
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(rig.chooserCalls, 1);
        EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(", ").toStdString();
        EXPECT_FALSE(FolderTreeview1(w)->isHidden());
        // The chosen root goes into the user's Setting.ini after a leading CRLF, and the installed
        // Setting.ini stays byte for byte as shipped.
        EXPECT_EQ(ReadBytes(rig.UserConfig() + "/Setting.ini"), "\r\ndir.input = '" + root + "'\r\n");
        EXPECT_EQ(ReadBytes(rig.Data() + "/Setting.ini"), InstalledRig::kShipped);

        // Saving fills the installed template.
        ASSERT_TRUE(FolderTreeview1(w)->selectFolder(rig.Gdb() + "/Team A"));
        // Ctrl+S saves the selected kit from the installed template: the kit's config.txt starts
        // with the template's 16-byte head (CRLF, 2 bytes, then "# kit settings", 14 bytes), and
        // the template itself is left unchanged.
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_THAT(rig.notices, ::testing::ElementsAre("Saved"));
        EXPECT_EQ(ReadBytes(rig.Gdb() + "/Team A/config.txt").substr(0, 16), "\r\n# kit settings");
        EXPECT_EQ(ReadBytes(rig.Data() + "/config.txt"), TemplateText());
    }

    // The next start reads the user's file.
    rig.notices.clear();
    // The first Shell is destroyed at the end of the block above; the new one on the same rig must
    // find the root in the user's file, so the chooser count stays at 1.
    auto shell = rig.Start();
    EXPECT_FALSE(FolderTreeview1(shell->window())->isHidden());
    EXPECT_EQ(QDir::cleanPath(FolderTreeview1(shell->window())->rootFolder()), QDir::cleanPath(rig.Gdb()));
    EXPECT_EQ(shell->window().places().dataFolder, ToPath(rig.Data()));
    EXPECT_EQ(rig.chooserCalls, 1);
    EXPECT_TRUE(rig.notices.isEmpty());
}

// Closing an installed editor that opened no GDB leaves no trace in the user's
// home; once a GDB was opened, the next start finds it under Recent GDBs.
TEST(Shell, InstalledProgramKeepsRecentGdbsOnlyOnceOneWasOpened) {
    InstalledRig rig;
    {
        auto shell = rig.Start();
        shell->window().close();
    }
    // A start that opened nothing and then closed must not create the user settings folder at all.
    EXPECT_FALSE(QFileInfo::exists(rig.UserConfig())) << "an untouched start made the settings folder";
    {
        auto shell = rig.Start();
        ui::Form1& w = shell->window();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Opening the GDB and selecting Team A before closing is what should record the GDB and
        // its selected folder.
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(FolderTreeview1(w)->selectFolder(rig.Gdb() + "/Team A"));
        w.close();
    }
    auto shell = rig.Start();
    // The third start lists exactly that GDB under Recent GDBs and reopens Team A.
    ASSERT_EQ(shell->window().recentGdbs().gdbs.size(), 1u);
    EXPECT_EQ(shell->window().recentGdbs().gdbs.front(), ToPath(QDir::toNativeSeparators(rig.Gdb())));
    EXPECT_EQ(QDir::fromNativeSeparators(shell->window().loadedFolder()), rig.Gdb() + "/Team A");
    EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(", ").toStdString();
}

TEST(Shell, NoDataFolderIsToldAtStartAndTheEditorStillStarts) {
    InstalledRig rig;
    // With the data folder gone, start gives one notice, still shows the window, and leaves the
    // tree hidden.
    ASSERT_TRUE(QDir(rig.Data()).removeRecursively());
    auto shell = rig.Start();
    EXPECT_TRUE(shell->window().isVisible());
    EXPECT_TRUE(FolderTreeview1(shell->window())->isHidden());
    EXPECT_EQ(rig.notices.size(), 1);
}

#ifndef _WIN32
// Sets and unsets environment variables for one test, and puts them back after it.
class ScopedEnvironment {
public:
    // For each name, saves its current value (nullopt when unset) before setting or unsetting it,
    // so the destructor can put it back.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            Put(name, value);
        }
    }
    // Puts back every saved value, unsetting names that were unset before.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) Put(name.c_str(), value);
    }

private:
    // A value sets the variable, overwriting any old one; nullopt removes it.
    static void Put(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // The values from before the test, keyed by name.
    std::map<std::string, std::optional<std::string>> saved_;
};

// Where Qt's own settings (the folder dialog's history) would be written, as bytes.
std::string QtSettingsFile() {
    // Asks Qt where a user-scope QSettings named QtProject would be stored, as local 8-bit bytes,
    // so it can be compared with std::filesystem paths.
    return QFile::encodeName(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()).toStdString();
}

TEST(UserConfig, AnUnsetHomeIsTheAccountsHomeForOurSettingsAndQts) {
    // With HOME unset, the test's expected home comes from the account database.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::filesystem::path home(account->pw_dir);
    // Both variables are unset, so the settings folder has to fall back to the account's home.
    ScopedEnvironment environment{{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
    const app::UserConfig config = app::setUpUserConfig();
    EXPECT_EQ(config.settingsFolder, home / ".config" / "vardolin");
    EXPECT_FALSE(config.problem);
    // Qt's own settings file should land under the same home, not in the current folder.
    EXPECT_EQ(QtSettingsFile(), (home / ".config" / "QtProject.conf").native());
}

TEST(UserConfig, ARelativeXdgConfigHomeCountsAsUnset) {
    QTemporaryDir home;
    const std::filesystem::path homePath(QFile::encodeName(home.path()).toStdString());
    // A relative XDG_CONFIG_HOME is ignored: both the settings folder and Qt's file must fall back
    // to HOME/.config.
    ScopedEnvironment environment{{"HOME", homePath.native()}, {"XDG_CONFIG_HOME", "relative/config"}};
    const app::UserConfig config = app::setUpUserConfig();
    EXPECT_EQ(config.settingsFolder, homePath / ".config" / "vardolin");
    EXPECT_EQ(QtSettingsFile(), (homePath / ".config" / "QtProject.conf").native());
}

// A folder named on the command line in bytes that are not UTF-8, read as the
// program reads its arguments: it opens by those bytes, its kit shows in the
// tree, and Setting.ini remembers the GDB by them, so the next start opens it too.
TEST(Shell, ACommandLineFolderInBytesThatAreNotUtf8OpensAndIsRememberedByThem) {
    ShellRig rig({});
    // The GDB and kit names contain bytes that are not UTF-8, and Qt cannot round-trip them, so
    // they are built with std::filesystem.
    const std::filesystem::path gdb = ToPath(rig.workingDir.path()) / "games" / "\xFF\xFEGDB";
    std::filesystem::create_directories(gdb / "caf\xE9");
    WriteBytes(gdb / "caf\xE9" / "config.txt", SampleConfig());
    std::string program = "vardolin";
    std::string folder = "games/\xFF\xFEGDB/caf\xE9";
    // argv is built the way main receives it, ending in a null pointer, and goes through
    // programArguments so the folder keeps its raw bytes.
    std::vector<char*> argv{program.data(), folder.data(), nullptr};
    const app::EditorCommand command = app::ParseEditorArguments(app::programArguments(2, argv.data()));
    ASSERT_EQ(command.kind, app::EditorCommand::Kind::Start);

    // The first start passes the folder from the command line; the second passes none and has to
    // open the same kit from Setting.ini.
    for (int start = 0; start < 2; ++start) {
        auto shell = rig.Make();
        shell->start(start == 0 ? command.folder : std::nullopt);
        ui::Form1& w = shell->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(u'\n').toStdString();
        ui::FolderModel* model = FolderTreeview1(w)->folderModel();
        EXPECT_EQ(model->rootFolder().native(), gdb.native());
        // Polls until the model shows the single kit row, since the row may appear after the
        // window is shown.
        ASSERT_TRUE(QTest::qWaitFor([model] { return model->rowCount() == 1; }));
        EXPECT_TRUE(FolderTreeview1(w)->visualRect(model->index(0, 0)).isValid()) << "the kit's row is not shown";
        ASSERT_TRUE(w.loadedFolderPath().has_value());
        EXPECT_EQ(w.loadedFolderPath()->native(), gdb.native() + "/caf\xE9");
        // After each start, Setting.ini holds the GDB's raw bytes plus a trailing slash.
        EXPECT_EQ(ReadBytes(ToPath(rig.fixture.TempFolder()) / "Setting.ini"),
                  "\r\ndir.input = '" + gdb.native() + "/'\r\n");
        w.close();
    }
    std::filesystem::remove_all(gdb);  // a name Qt's clean-up cannot spell
}

// A home whose name is not UTF-8: the chosen GDB is remembered in that very
// folder, and nothing is made beside it under a name with replacement characters.
TEST(UserConfig, AHomeNamedInBytesThatAreNotUtf8KeepsTheSettingsInIt) {
    InstalledRig rig;
    // The home is built in bytes from Qt's temporary folder, so its name can hold a byte that is
    // not UTF-8.
    const std::filesystem::path homes =
        std::filesystem::path(QFile::encodeName(rig.dir.path()).toStdString()) / "homes";
    const std::filesystem::path home = homes / "ren\xE9";
    std::filesystem::create_directories(home);
    ScopedEnvironment environment{{"HOME", home.native()}, {"XDG_CONFIG_HOME", std::nullopt}};
    const app::UserConfig config = app::setUpUserConfig();
    EXPECT_EQ(config.settingsFolder.native(), home.native() + "/.config/vardolin");
    // Qt can name that folder only lossily: its own settings are kept nowhere rather than beside it.
    EXPECT_NE(QtSettingsFile().rfind(home.native(), 0), 0u);
    EXPECT_EQ(QtSettingsFile().find("\xEF\xBF\xBD"), std::string::npos) << QtSettingsFile();

    // Points the Shell at the folder setUpUserConfig returned, so the save goes into the non-UTF-8
    // home.
    rig.userConfig = config.settingsFolder;
    auto shell = rig.Start();
    ui::Form1& w = shell->window();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(rig.chooserCalls, 1);
    EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(", ").toStdString();
    // Opening a GDB writes Setting.ini under the home's .config/vardolin.
    EXPECT_TRUE(std::filesystem::is_regular_file(home / ".config" / "vardolin" / "Setting.ini"));
    std::vector<std::string> names;
    // Lists everything under homes; only the home itself may exist, with no second folder under a
    // lossy copy of its name.
    for (const auto& entry : std::filesystem::directory_iterator(homes)) names.push_back(entry.path().filename());
    EXPECT_THAT(names, ElementsAre("ren\xE9"));
    shell.reset();
    std::filesystem::remove_all(homes);  // a name Qt's clean-up cannot spell
}
#endif

}  // namespace
}  // namespace vardolin::test
