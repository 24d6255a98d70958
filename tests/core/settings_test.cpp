/*
 * Tests how ParseSettings finds the GDB root in the text of Setting.ini, and what ChooseGdbRoot
 * then writes back. ReadSettings turns a folder's Setting.ini into a Settings that holds the text,
 * the root, any problem, and unreadFile when a file was there but could not be read. ChooseGdbRoot
 * edits that same Settings and writes it to the folder it is given, so each test reads before it
 * chooses. A choice can be used even when it is not stored, and writeError says why. CheckGdbRoot
 * reports why a root cannot be listed, with an ErrorCode and a cause.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/fileio.h"
#include "core/settings.h"
#include "tests/support/tempdir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

struct ParseCase {
    const char* name;
    std::string file;
    // The root the parse should find; nullopt for the two-blank marker, for a value with no quotes
    // and for an empty file.
    std::optional<std::string> root;
};

inline void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseSettingsCases : public ::testing::TestWithParam<ParseCase> {};

// Only root is compared here; text and problem are checked in the test below.
TEST_P(ParseSettingsCases, FindTheRoot) { EXPECT_EQ(ParseSettings(GetParam().file).root, GetParam().root); }

// Exactly two blanks between quotes mean no root, and the marker wins even when a path comes
// before it. One blank, three blanks and empty quotes are taken as roots. Any key works alike,
// only the first quoted part counts, and a comma stays inside the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSettingsCases,
    ::testing::Values(ParseCase{"Marker", "dir.input = '  '\r\n", std::nullopt},
                      ParseCase{"MarkerWinsOverPath", "dir.input = 'C:\\GDB\\'\r\ndir.input = '  '\r\n", std::nullopt},
                      ParseCase{"Path", "dir.input = 'C:\\Games\\GDB\\'\r\n", "C:\\Games\\GDB\\"},
                      ParseCase{"OneBlankIsNoMarker", "dir.input = ' '\r\n", " "},
                      ParseCase{"ThreeBlanks", "dir.input = '   '\r\n", "   "},
                      ParseCase{"AdjacentQuotes", "dir.input = ''\r\n", ""},
                      ParseCase{"OtherKeyWorksAlike", "folder = '/x/GDB/'\r\n", "/x/GDB/"},
                      ParseCase{"SecondPathIgnored", "dir.input = '/a/GDB/' '/b/GDB/'\r\n", "/a/GDB/"},
                      ParseCase{"CommaInPathSurvives", "dir.input = '/mods/a, b/GDB/'\r\n", "/mods/a, b/GDB/"},
                      ParseCase{"NoQuotes", "dir.input = /x\r\n", std::nullopt}, ParseCase{"Empty", "", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// The stored text puts CRLF before each line and drops the one at the end, so "X\r\n" becomes
// "\r\nX". A text with no quoted value is a problem.
TEST(Settings, TextHoldsCrLfBeforeEachLine) {
    EXPECT_EQ(ParseSettings("dir.input = '  '\r\n").text, "\r\ndir.input = '  '");
    EXPECT_FALSE(ParseSettings("dir.input = '  '\r\n").problem);
    EXPECT_TRUE(ParseSettings("nothing here").problem);
}

// Only the last three letters matter, and they must be all upper case or all lower case. A
// trailing separator, a name shorter than three letters and the empty name all fail.
TEST(Settings, IsGdbFolderNameIsCaseSensitiveOnTheLastThreeLetters) {
    for (const char* yes : {"D:\\Games\\GDB", "/x/gdb", "/x/mygdb", "GDB"}) EXPECT_TRUE(IsGdbFolderName(yes)) << yes;
    for (const char* no : {"/x/Gdb", "/x/gDB", "/x/GDB/", "DB", ""}) EXPECT_FALSE(IsGdbFolderName(no)) << no;
}

TEST(Settings, ChoosingARootRewritesTheFileAndTheNextStartReadsIt) {
    test::TempDir temp;
    test::WriteBytes(temp / "Setting.ini", "dir.input = '  '\r\n");
    Settings settings = ReadSettings(temp.path());
    EXPECT_FALSE(settings.root);

    // The comma stays inside the path, and the native separator is appended, so "/games/a, b/GDB"
    // becomes "/games/a, b/GDB" plus kNativeSeparator.
    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/games/a, b/GDB");
    ASSERT_TRUE(choice.accepted);
    EXPECT_FALSE(choice.writeError);
    EXPECT_EQ(choice.root, std::string("/games/a, b/GDB") + kNativeSeparator);
    // The file is the stored text, with its leading CRLF, followed by one closing CRLF.
    EXPECT_EQ(test::ReadBytes(temp / "Setting.ini"),
              std::string("\r\ndir.input = '/games/a, b/GDB") + kNativeSeparator + "'\r\n");
    EXPECT_EQ(ReadSettings(temp.path()).root, choice.root);
}

TEST(Settings, RewriteReplacesEveryCopyOfTheOldQuotedPartAndKeepsTheRest) {
    test::TempDir temp;
    // The old quoted part is written twice, the second time after "#".
    test::WriteBytes(temp / "Setting.ini", "dir.input = '/a/GDB/' # '/a/GDB/'\r\n");
    Settings settings = ReadSettings(temp.path());
    ChooseGdbRoot(settings, temp.path(), "/b/GDB");
    std::string q = std::string("'/b/GDB") + kNativeSeparator + "'";
    // Both copies are replaced, so the rewrite is a text replace, not a parse by key.
    EXPECT_EQ(settings.text, "\r\ndir.input = " + q + " # " + q);
}

TEST(Settings, RefusedNameChangesNothing) {
    test::TempDir temp;
    test::WriteBytes(temp / "Setting.ini", "dir.input = '  '\r\n");
    Settings settings = ReadSettings(temp.path());
    Settings before = settings;
    // "Kits" does not end in GDB, so the choice is refused before anything is written.
    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/games/Kits");
    EXPECT_FALSE(choice.accepted);
    EXPECT_EQ(settings.text, before.text);
    EXPECT_EQ(test::ReadBytes(temp / "Setting.ini"), "dir.input = '  '\r\n");
}

TEST(Settings, MissingFileIsTheNoRootStateAndChoosingCreatesIt) {
    test::TempDir temp;
    // A missing file gives no root and no problem, so a first start is not shown as an error.
    Settings settings = ReadSettings(temp.path());
    EXPECT_FALSE(settings.root);
    EXPECT_FALSE(settings.problem);
    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/g/GDB");
    ASSERT_TRUE(choice.accepted);
    EXPECT_FALSE(choice.writeError);
    EXPECT_EQ(ReadSettings(temp.path()).root, choice.root);
}

TEST(Settings, QuoteInTheChosenPathIsUsedButNotStored) {
    test::TempDir temp;
    test::WriteBytes(temp / "Setting.ini", "dir.input = '  '\r\n");
    Settings settings = ReadSettings(temp.path());
    // The single quote would close the stored quoted value early. So the root is accepted and
    // used, the write is reported as an error, and the file keeps its marker.
    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/bob's/GDB");
    EXPECT_TRUE(choice.accepted);
    EXPECT_TRUE(choice.writeError);
    EXPECT_EQ(test::ReadBytes(temp / "Setting.ini"), "dir.input = '  '\r\n");
}

TEST(Settings, UnwritableSettingsFileIsReported) {
    test::TempDir temp;
    fs::create_directory(temp / "Setting.ini");  // root ignores permission bits; a folder cannot be replaced
    Settings settings = ReadSettings(temp.path());
    // A folder at the file's place is a read problem, and it also cannot be replaced, so the write
    // must fail as well.
    EXPECT_TRUE(settings.problem);
    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/g/GDB");
    EXPECT_TRUE(choice.accepted);
    ASSERT_TRUE(choice.writeError);
    // The message names Setting.ini so the user can tell which file could not be written.
    EXPECT_NE(choice.writeError->Message().find("Setting.ini"), std::string::npos);
}

// A settings file that is there but was not read holds what nobody has seen: the
// choice is used, said not to be remembered, and the file is left as it was.
struct UnreadCase {
    const char* name;
    // Puts something at the Setting.ini path that ReadSettings will not read.
    std::function<void(const fs::path& file)> make;
};

inline void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

class UnreadSettings : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadSettings, AreKeptWhileTheChosenRootIsUsed) {
    test::TempDir temp;
    const fs::path file = temp / "Setting.ini";
    GetParam().make(file);
    // symlink_status does not follow links, so what was on disk is recorded as it is.
    const auto before = fs::symlink_status(file);
    // Only a regular file has a size to compare afterwards.
    const auto sizeBefore = fs::is_regular_file(before) ? fs::file_size(file) : 0;

    Settings settings = ReadSettings(temp.path());
    EXPECT_FALSE(settings.root);
    ASSERT_TRUE(settings.problem);
    EXPECT_EQ(settings.unreadFile, file);

    const RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/games/GDB");
    EXPECT_TRUE(choice.accepted);
    EXPECT_EQ(choice.root, std::string("/games/GDB") + kNativeSeparator);
    ASSERT_TRUE(choice.writeError);
    EXPECT_NE(choice.writeError->Message().find("Setting.ini"), std::string::npos) << choice.writeError->Message();
    // The cause says the file was not read, which is why the choice was not stored.
    EXPECT_NE(choice.writeError->cause.find("could not be read"), std::string::npos) << choice.writeError->Message();
    // The type, and for a regular file the size, must be unchanged, so the unread content is
    // neither replaced nor cut.
    EXPECT_EQ(fs::symlink_status(file).type(), before.type());
    if (fs::is_regular_file(before)) {
        EXPECT_EQ(fs::file_size(file), sizeBefore);
    }
}

std::vector<UnreadCase> UnreadCases() {
    std::vector<UnreadCase> cases{
        {"one_byte_over_16_mb",
         [](const fs::path& file) {
             test::WriteBytes(file, "dir.input = '/kept/GDB/'\r\n");
             // Pads the file to one byte past kMaxReadBytes, so only its size puts it past the
             // limit.
             fs::resize_file(file, kMaxReadBytes + 1);
         }},
        {"a_folder", [](const fs::path& file) { fs::create_directory(file); }},
    };
#ifndef _WIN32
    // A named pipe sits at the settings path; the test expects ReadSettings to report it as
    // unread.
    cases.push_back({"a_named_pipe", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadSettings, ::testing::ValuesIn(UnreadCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The unread file is the one that would be written over: one read from elsewhere
// (the shipped file of an installed program) stops nothing.
TEST(Settings, AnUnreadFileElsewhereDoesNotStopTheUsersOwnFile) {
    test::TempDir temp;
    fs::create_directories(temp / "shipped" / "Setting.ini");
    // The shipped folder's unreadFile names a path inside that folder.
    Settings settings = ReadSettings(temp / "shipped");
    ASSERT_FALSE(settings.unreadFile.empty());
    // The write goes to a different folder, so that unread file stands in its way.
    const RootChoice choice = ChooseGdbRoot(settings, temp / "user", "/games/GDB");
    EXPECT_FALSE(choice.writeError) << choice.writeError->Message();
    EXPECT_EQ(ReadSettings(temp / "user").root, choice.root);
}

TEST(Settings, ARootThatCannotBeListedIsToldWhy) {
    test::TempDir temp;
    fs::create_directories(temp / "GDB" / "Team");
    test::WriteBytes(temp / "file-GDB", "x");
    // A GDB folder is accepted with or without a trailing separator, and an empty GDB is accepted
    // too.
    EXPECT_FALSE(CheckGdbRoot(temp / "GDB"));
    EXPECT_FALSE(CheckGdbRoot(temp / "GDB" / ""));
    fs::create_directories(temp / "Empty GDB");
    EXPECT_FALSE(CheckGdbRoot(temp / "Empty GDB")) << "an empty GDB is still a GDB";

    // A missing folder, a regular file and an empty path each give a problem with a cause.
    for (const fs::path& bad : {temp / "gone" / "GDB", temp / "file-GDB", fs::path()}) {
        const auto problem = CheckGdbRoot(bad);
        ASSERT_TRUE(problem) << bad;
        EXPECT_FALSE(problem->cause.empty());
    }
    EXPECT_EQ(CheckGdbRoot(temp / "gone" / "GDB")->code, ErrorCode::NotFound);
    // With a trailing separator, a regular file is reported as NotRegularFile.
    EXPECT_EQ(CheckGdbRoot(temp / "file-GDB" / "")->code, ErrorCode::NotRegularFile) << "a file is no folder";
#ifndef _WIN32
    // root ignores permission bits, so this check runs only for another user.
    if (geteuid() != 0) {
        // Execute-only lets the folder be entered but not listed. Full rights come back before the
        // asserts, so the temporary folder can still be removed.
        fs::permissions(temp / "GDB", fs::perms::owner_exec);
        const auto problem = CheckGdbRoot(temp / "GDB");
        fs::permissions(temp / "GDB", fs::perms::owner_all);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->code, ErrorCode::AccessDenied);
    }
#endif
}

}  // namespace
