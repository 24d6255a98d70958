/*
 * Tests how FindLocations picks three folders: the data folder, the folder settings are read from,
 * and the folder they are written to. Its inputs are a program folder, a user settings folder and
 * a probe that says whether a folder is writable. Each case builds a Layout under one temporary
 * root and reports where each answer points. Further tests follow ReadSettings and ChooseGdbRoot
 * through a whole start: a chosen root goes only to the write folder, and the installed
 * Setting.ini stays byte for byte as kShipped. On POSIX systems, FindConfigHome is checked against
 * environment triples, and a Temp the user truly may not write gives per-user settings.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/locations.h"
#include "core/settings.h"
#include "tests/support/tempdir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

// A shipped Setting.ini whose dir.input quotes hold only blanks. A first start reads no root and
// no problem from it. Tests compare files with it afterwards to show the shipped copy was not
// rewritten.
constexpr const char* kShipped = "dir.input = '  '\r\n";

// A prefix as a package lays it out (bin/, share/vardolin/), a user's home, and
// optionally an unpacked program's Temp folder inside bin/.
struct Layout {
    // Members are initialised in declaration order. root must come before every path built from
    // it, and program before temp, or those paths would be built from an unconstructed TempDir.
    test::TempDir root;
    fs::path program = root / "prefix" / "bin";
    fs::path temp = program / "Temp";
    // This path is what InstalledDataFolder derives from bin/, as checked further down.
    fs::path installed = root / "prefix" / "share" / "vardolin";
    // The per-user folder handed to FindLocations. Nothing here creates it, so a test can see
    // whether a save made it.
    fs::path user = root / "home" / ".config" / "vardolin";

    // Only the program folder is made here. Temp, installed and user come into being only where a
    // case writes a file into them.
    Layout() { fs::create_directories(program); }
};

// Maps a folder returned by FindLocations back to the Layout folder it equals. Any other path is
// Nowhere.
enum class Where { Temp, Installed, User, Nowhere };

// The first four flags build the layout. data, read and write are the expected answers, and
// problem is whether Locations must report one.
struct LocationCase {
    const char* name;
    bool temp;          // a Temp folder beside the program
    bool tempWritable;  // ... that the caller may write to
    bool installed;     // <prefix>/share/vardolin
    bool userFile;      // the user's own Setting.ini
    Where data;
    Where read;
    Where write;
    // Defaults to false, so only the two nothing_found rows expect a problem.
    bool problem = false;
};

inline void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class LocationCases : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationCases, DecideDataAndSettingsFolders) {
    const LocationCase& c = GetParam();
    Layout layout;
    if (c.temp) test::WriteBytes(layout.temp / "Setting.ini", kShipped);
    if (c.installed) test::WriteBytes(layout.installed / "Setting.ini", kShipped);
    if (c.userFile) test::WriteBytes(layout.user / "Setting.ini", "dir.input = '/mine/GDB/'\r\n");
    // Records every folder the probe is handed, so the test can check below that the installed
    // folder is never probed.
    std::set<fs::path> asked;
    auto probe = [&](const fs::path& folder) {
        asked.insert(folder);
        // Every folder counts as writable except the Temp folder when the case says it is not.
        return folder != layout.temp || c.tempWritable;
    };

    const Locations places = FindLocations(layout.program, layout.user, probe);

    auto where = [&](const fs::path& folder) {
        if (folder == layout.temp) return Where::Temp;
        if (folder == layout.installed) return Where::Installed;
        if (folder == layout.user) return Where::User;
        return Where::Nowhere;
    };
    EXPECT_EQ(where(places.dataFolder), c.data);
    EXPECT_EQ(where(places.settingsReadFolder), c.read);
    EXPECT_EQ(where(places.settingsWriteFolder), c.write);
    // perUser must be true exactly when settings are written to the user folder, whatever was
    // read.
    EXPECT_EQ(places.perUser, c.write == Where::User);
    EXPECT_EQ(places.problem.has_value(), c.problem);
    // Only the folder beside the program is asked about: an installed data folder
    // is never written, even by a user (root) who could.
    EXPECT_FALSE(asked.count(layout.installed));
}

// For example, read_only_temp has a Temp with Setting.ini that is not writable, no installed copy
// and no user file. The expected answer is data and reading from Temp, writing to User. Both
// nothing_found rows still name Temp as the data folder, with problem set.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LocationCases,
    ::testing::Values(
        // An unpacked program with a writable Temp keeps everything there; a user file is not looked at.
        LocationCase{"unpacked_writable_temp", true, true, false, true, Where::Temp, Where::Temp, Where::Temp},
        LocationCase{"unpacked_beside_an_installed_copy", true, true, true, false, Where::Temp, Where::Temp,
                     Where::Temp},
        // Installed: read the shipped file until the user has one, always write the user's.
        LocationCase{"installed_first_run", false, false, true, false, Where::Installed, Where::Installed, Where::User},
        LocationCase{"installed_user_file_exists", false, false, true, true, Where::Installed, Where::User,
                     Where::User},
        // An unpacked folder on a read-only place: its data, the user's settings.
        LocationCase{"read_only_temp", true, false, false, false, Where::Temp, Where::Temp, Where::User},
        LocationCase{"read_only_temp_user_file_exists", true, false, true, true, Where::Temp, Where::User, Where::User},
        // No data anywhere: told at start; the user's settings still work.
        LocationCase{"nothing_found", false, false, false, false, Where::Temp, Where::Temp, Where::User, true},
        LocationCase{"nothing_found_user_file_exists", false, false, false, true, Where::Temp, Where::User, Where::User,
                     true}),
    [](const auto& param) { return std::string(param.param.name); });

// A plain file named Temp is not taken as a data folder, even with a probe that calls everything
// writable. The installed folder wins for data, and settings are written per user. DataFolderOf
// must agree with FindLocations.
TEST(Locations, ATempThatIsNoFolderIsPassedOverForTheInstalledData) {
    Layout layout;
    test::WriteBytes(layout.temp, "not a folder");
    test::WriteBytes(layout.installed / "Setting.ini", kShipped);
    const Locations places = FindLocations(layout.program, layout.user, [](const fs::path&) { return true; });
    EXPECT_EQ(places.dataFolder, layout.installed);
    EXPECT_EQ(places.settingsWriteFolder, layout.user);
    EXPECT_EQ(DataFolderOf(layout.program), layout.installed);
}

// An empty or relative user folder gives an empty write folder. ChooseGdbRoot still accepts the
// root for this run but reports writeError. Neither the shipped file nor a Setting.ini in the
// working directory may be written.
TEST(Locations, UnknownUserFolderMeansTheChoiceIsUsedButNotRemembered) {
    for (const fs::path& unknown : {fs::path(), fs::path("relative") / "vardolin"}) {
        Layout layout;
        test::WriteBytes(layout.installed / "Setting.ini", kShipped);
        const Locations places = FindLocations(layout.program, unknown);
        EXPECT_EQ(places.settingsReadFolder, layout.installed);
        EXPECT_TRUE(places.settingsWriteFolder.empty()) << unknown;

        Settings settings = ReadSettings(places.settingsReadFolder);
        const RootChoice choice = ChooseGdbRoot(settings, places.settingsWriteFolder, "/games/GDB");
        EXPECT_TRUE(choice.accepted);
        EXPECT_TRUE(choice.writeError);
        EXPECT_EQ(test::ReadBytes(layout.installed / "Setting.ini"), kShipped);
        // A relative path, so this checks the current working directory, where a write to an empty
        // folder path would land.
        EXPECT_FALSE(fs::exists("Setting.ini"));
    }
}

// The whole round as the editor runs it when installed: first start reads the
// shipped file, choosing a root makes the user's folder and file, the next start
// reads that; the shipped file never changes.
TEST(Locations, InstalledProgramRemembersTheRootPerUser) {
    Layout layout;
    test::WriteBytes(layout.installed / "Setting.ini", kShipped);
    test::WriteBytes(layout.installed / "config.txt", "shirt.model\r\n");
    // The user folder's parent must not exist yet, so creating the folders is part of what the
    // choice is tested to do.
    ASSERT_FALSE(fs::exists(layout.user.parent_path()));

    Locations first = FindLocations(layout.program, layout.user);
    Settings settings = ReadSettings(first.settingsReadFolder);
    EXPECT_FALSE(settings.root);
    EXPECT_FALSE(settings.problem);
    const RootChoice choice = ChooseGdbRoot(settings, first.settingsWriteFolder, "/games/GDB");
    ASSERT_TRUE(choice.accepted);
    EXPECT_FALSE(choice.writeError);
    // The written file is a CRLF, then the root with one native separator appended, in quotes. On
    // POSIX this is "\r\ndir.input = '/games/GDB/'\r\n".
    EXPECT_EQ(test::ReadBytes(layout.user / "Setting.ini"),
              std::string("\r\ndir.input = '/games/GDB") + kNativeSeparator + "'\r\n");
    EXPECT_EQ(test::ReadBytes(layout.installed / "Setting.ini"), kShipped);

    // On the second start the user's file now exists, so reading moves to it while data stays in
    // the installed folder.
    Locations next = FindLocations(layout.program, layout.user);
    EXPECT_EQ(next.settingsReadFolder, layout.user);
    EXPECT_EQ(next.dataFolder, layout.installed);
    EXPECT_EQ(ReadSettings(next.settingsReadFolder).root, choice.root);
}

// The user's file cannot be parsed, yet it is still the one read. The result is no root and a
// problem, not a fallback to the valid shipped root.
TEST(Locations, ABrokenUserFileIsReadAndReportedNotSkipped) {
    Layout layout;
    test::WriteBytes(layout.installed / "Setting.ini", "dir.input = '/shipped/GDB/'\r\n");
    test::WriteBytes(layout.user / "Setting.ini", "no quotes\r\n");
    const Locations places = FindLocations(layout.program, layout.user);
    const Settings settings = ReadSettings(places.settingsReadFolder);
    EXPECT_FALSE(settings.root);
    EXPECT_TRUE(settings.problem);
}

TEST(Locations, TheUserFolderCannotBeMadeIsReported) {
    Layout layout;
    test::WriteBytes(layout.installed / "Setting.ini", kShipped);
    // A regular file stands where the user folder's parent would be, so the folder cannot be
    // created.
    test::WriteBytes(layout.user.parent_path(), "a file where the folder should be");
    const Locations places = FindLocations(layout.program, layout.user);
    Settings settings = ReadSettings(places.settingsReadFolder);
    const RootChoice choice = ChooseGdbRoot(settings, places.settingsWriteFolder, "/games/GDB");
    EXPECT_TRUE(choice.accepted);
    ASSERT_TRUE(choice.writeError);
    EXPECT_EQ(test::ReadBytes(layout.installed / "Setting.ini"), kShipped);
}

#ifndef _WIN32
// environment holds three optional strings in the order the rows use them: the config-home
// variable, HOME, then the account's home.
struct ConfigHomeCase {
    const char* name;
    UserEnvironment environment;
    // Compared through native(), so the exact bytes count. An empty string expects no folder and a
    // problem naming HOME.
    std::string folder;  // the expected bytes; empty: none, with a problem
};

inline void PrintTo(const ConfigHomeCase& c, std::ostream* os) { *os << c.name; }

class ConfigHomeCases : public ::testing::TestWithParam<ConfigHomeCase> {};

TEST_P(ConfigHomeCases, FollowTheXdgRuleAsBytes) {
    const ConfigHomeCase& c = GetParam();
    const ConfigHome home = FindConfigHome(c.environment);
    EXPECT_EQ(home.folder.native(), c.folder);
    EXPECT_EQ(home.problem.has_value(), c.folder.empty());
    if (home.problem) {
        EXPECT_NE(home.problem->Message().find("HOME"), std::string::npos) << home.problem->Message();
    }
}

// Traces: a relative or empty XDG_CONFIG_HOME counts as unset, giving HOME plus /.config. An
// empty, relative or missing HOME falls to the account's home. With no absolute candidate at all,
// the result is empty with a problem.
INSTANTIATE_TEST_SUITE_P(
    Environments, ConfigHomeCases,
    ::testing::Values(
        ConfigHomeCase{"xdg_config_home", {"/xdg", "/home/ann", "/home/ann"}, "/xdg"},
        ConfigHomeCase{
            "relative_xdg_config_home_counts_as_unset", {"conf", "/home/ann", "/home/ann"}, "/home/ann/.config"},
        ConfigHomeCase{"empty_xdg_config_home", {"", "/home/ann", "/home/ann"}, "/home/ann/.config"},
        ConfigHomeCase{"home_unset_takes_the_accounts_home", {std::nullopt, std::nullopt, "/root"}, "/root/.config"},
        ConfigHomeCase{"empty_home_takes_the_accounts_home", {std::nullopt, "", "/home/ann"}, "/home/ann/.config"},
        ConfigHomeCase{
            "relative_home_takes_the_accounts_home", {std::nullopt, "ann", "/home/ann"}, "/home/ann/.config"},
        ConfigHomeCase{"home_wins_over_the_account", {std::nullopt, "/srv/ann", "/home/ann"}, "/srv/ann/.config"},
        ConfigHomeCase{
            "home_not_utf8_keeps_its_bytes", {std::nullopt, "/home/ren\xE9", "/home/x"}, "/home/ren\xE9/.config"},
        ConfigHomeCase{"no_home_known", {std::nullopt, std::nullopt, std::nullopt}, ""},
        ConfigHomeCase{"account_home_relative", {std::nullopt, std::nullopt, ""}, ""}),
    [](const auto& param) { return std::string(param.param.name); });
#endif

// The installed data folder is derived from the program folder's path alone, so it moves with the
// program; /opt/moved need not exist.
TEST(Locations, InstalledDataIsFoundRelativeToTheProgramFolder) {
    const fs::path program = fs::path("/opt") / "moved" / "bin";
    EXPECT_EQ(InstalledDataFolder(program), (fs::path("/opt") / "moved" / "share" / "vardolin").lexically_normal());
}

TEST(Locations, TheSystemIsAskedWhetherAFolderIsWritable) {
    test::TempDir temp;
    EXPECT_TRUE(IsWritableFolder(temp.path()));
    EXPECT_FALSE(IsWritableFolder(temp / "missing"));
    test::WriteBytes(temp / "file", "x");
    EXPECT_FALSE(IsWritableFolder(temp / "file"));
    // Only the file written above may remain, so probing left no trial file or folder behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1) << "nothing left behind";

    // The default probe is the system's: a writable Temp keeps the settings there.
    fs::create_directories(temp / "bin" / "Temp");
    // No probe is passed, so the system's check is used; the freshly made Temp is writable, and
    // settings stay beside the program.
    EXPECT_FALSE(FindLocations(temp / "bin", temp / "user").perUser);
}

#ifndef _WIN32
TEST(Locations, ATempTheUserMayNotWriteMeansPerUserSettings) {
    // Permission bits do not stop root from writing, so the read-only case cannot be built there.
    if (geteuid() == 0) GTEST_SKIP() << "root may write wherever the mount allows";
    test::TempDir temp;
    fs::create_directories(temp / "bin" / "Temp");
    // Owner may read and enter but not write, which IsWritableFolder must report as not writable.
    fs::permissions(temp / "bin" / "Temp", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(IsWritableFolder(temp / "bin" / "Temp"));
    EXPECT_TRUE(FindLocations(temp / "bin", temp / "user").perUser);
}
#endif

}  // namespace
