#include <gtest/gtest.h>

#include "settings.h"
#include "tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

struct ParseCase {
    const char* name;
    std::string file;
    std::optional<std::string> root;
};

inline void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseSettingsCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSettingsCases, FindTheRoot) { EXPECT_EQ(ParseSettings(GetParam().file).root, GetParam().root); }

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
                      ParseCase{"NoQuotes", "dir.input = /x\r\n", std::nullopt},
                      ParseCase{"Empty", "", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Settings, TextHoldsCrLfBeforeEachLine) {
    EXPECT_EQ(ParseSettings("dir.input = '  '\r\n").text, "\r\ndir.input = '  '");
    EXPECT_FALSE(ParseSettings("dir.input = '  '\r\n").problem);
    EXPECT_TRUE(ParseSettings("nothing here").problem);
}

TEST(Settings, IsGdbFolderNameIsCaseSensitiveOnTheLastThreeLetters) {
    for (const char* yes : {"D:\\Games\\GDB", "/x/gdb", "/x/mygdb", "GDB"}) EXPECT_TRUE(IsGdbFolderName(yes)) << yes;
    for (const char* no : {"/x/Gdb", "/x/gDB", "/x/GDB/", "DB", ""}) EXPECT_FALSE(IsGdbFolderName(no)) << no;
}

TEST(Settings, ChoosingARootRewritesTheFileAndTheNextStartReadsIt) {
    test::TempDir temp;
    test::WriteBytes(temp / "Setting.ini", "dir.input = '  '\r\n");
    Settings settings = ReadSettings(temp.path());
    EXPECT_FALSE(settings.root);

    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/games/a, b/GDB");
    ASSERT_TRUE(choice.accepted);
    EXPECT_FALSE(choice.writeError);
    EXPECT_EQ(choice.root, std::string("/games/a, b/GDB") + kNativeSeparator);
    EXPECT_EQ(test::ReadBytes(temp / "Setting.ini"),
              std::string("\r\ndir.input = '/games/a, b/GDB") + kNativeSeparator + "'\r\n");
    EXPECT_EQ(ReadSettings(temp.path()).root, choice.root);
}

TEST(Settings, RewriteReplacesEveryCopyOfTheOldQuotedPartAndKeepsTheRest) {
    test::TempDir temp;
    test::WriteBytes(temp / "Setting.ini", "dir.input = '/a/GDB/' # '/a/GDB/'\r\n");
    Settings settings = ReadSettings(temp.path());
    ChooseGdbRoot(settings, temp.path(), "/b/GDB");
    std::string q = std::string("'/b/GDB") + kNativeSeparator + "'";
    EXPECT_EQ(settings.text, "\r\ndir.input = " + q + " # " + q);
}

TEST(Settings, RefusedNameChangesNothing) {
    test::TempDir temp;
    test::WriteBytes(temp / "Setting.ini", "dir.input = '  '\r\n");
    Settings settings = ReadSettings(temp.path());
    Settings before = settings;
    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/games/Kits");
    EXPECT_FALSE(choice.accepted);
    EXPECT_EQ(settings.text, before.text);
    EXPECT_EQ(test::ReadBytes(temp / "Setting.ini"), "dir.input = '  '\r\n");
}

TEST(Settings, MissingFileIsTheNoRootStateAndChoosingCreatesIt) {
    test::TempDir temp;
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
    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/bob's/GDB");
    EXPECT_TRUE(choice.accepted);
    EXPECT_TRUE(choice.writeError);
    EXPECT_EQ(test::ReadBytes(temp / "Setting.ini"), "dir.input = '  '\r\n");
}

TEST(Settings, UnwritableSettingsFileIsReported) {
    test::TempDir temp;
    fs::create_directory(temp / "Setting.ini");  // root ignores permission bits; a folder cannot be replaced
    Settings settings = ReadSettings(temp.path());
    EXPECT_TRUE(settings.problem);
    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "/g/GDB");
    EXPECT_TRUE(choice.accepted);
    ASSERT_TRUE(choice.writeError);
    EXPECT_NE(choice.writeError->Message().find("Setting.ini"), std::string::npos);
}

}  // namespace
