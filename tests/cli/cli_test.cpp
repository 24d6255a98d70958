/*
 * Drives the command-line tool through the KitTool fixture. The fixture's Run takes the arguments
 * and fills out and err, and Line reads one key's value from the last show. Each test checks the
 * exit code, what was printed, and the exact bytes left in config.txt. Exit 0 means done, 1 means
 * a kit was held or failed, and 2 means a refusal or a usage error. Where nothing may be written,
 * the file is compared against the fixture's kKitFile. The last test runs the built executable
 * through std::system instead of the in-process Run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "cli/cli.h"
#include "core/keytable.h"
#include "tests/cli/kit_tool_fixture.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
using vardolin::test::KitTool;
namespace fs = std::filesystem;

namespace {

// Every key of kKeyTable must appear once, in table order, with nothing after it. Each output line
// is cut to the key's length plus three for " = ", so collar (6 letters) must open its line with
// the 9 characters "collar = ". The getline after the loop fails only if no extra line was
// printed.
TEST_F(KitTool, ShowPrintsAllKeysInTableOrderAsTheEditorShowsThem) {
    ASSERT_EQ(Run({"show", kit.string()}), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    for (const auto& keyInfo : kKeyTable) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.substr(0, keyInfo.key.size() + 3), std::string(keyInfo.key) + " = ");
    }
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(Line("shirt.model"), "25");
    EXPECT_EQ(Line("collar"), "12");
    EXPECT_EQ(Line("short.model"), "") << "no entry selected";
    EXPECT_EQ(Line("shirt.color1"), "ff00aa");
    EXPECT_EQ(Line("team.color2"), "000000");
    EXPECT_EQ(Line("name.shape"), "2") << "read like every other key";
}

TEST_F(KitTool, ShowNeverPassesControlBytesToTheTerminal) {
    // The escape byte 0x1b is the control byte here. Show prints it as '?' and keeps the printable
    // rest, so a value cannot drive the terminal.
    test::WriteBytes(kit / "config.txt", "shirt.color1 = \x1b[31mX\r\n");
    ASSERT_EQ(Run({"show", kit.string()}), 0) << err.str();
    EXPECT_EQ(Line("shirt.color1"), "?[31mX");
}

// A folder with no config.txt is still shown with exit 0: list keys come out empty, colours come
// out as 000000, and a note on err says the file is missing.
TEST_F(KitTool, ShowOnAFolderWithoutKitFilesShowsTheClearedState) {
    fs::create_directories(gdb / "empty");
    ASSERT_EQ(Run({"show", (gdb / "empty").string()}), 0);
    EXPECT_EQ(Line("collar"), "");
    EXPECT_EQ(Line("shirt.color1"), "000000");
    EXPECT_NE(err.str().find("holds no config.txt"), std::string::npos);
}

TEST_F(KitTool, SetThenShowGivesBackTheReadKeys) {
    std::vector<std::string> args{"set", kit.string()};
    std::map<std::string, std::string> wanted;
    for (const auto& keyInfo : kKeyTable) {
        // List keys get their largest allowed value and the rest get the hex text abcdef, which is
        // expected back upper-cased as ABCDEF. name.shape, written as 3 below, is therefore a list
        // key whose max is 3.
        std::string value = keyInfo.kind == KeyKind::List ? std::to_string(keyInfo.max) : "abcdef";
        args.push_back(std::string(keyInfo.key) + "=" + value);
        wanted[std::string(keyInfo.key)] = keyInfo.kind == KeyKind::List ? value : "ABCDEF";
    }
    ASSERT_EQ(Run(args), 0) << err.str();
    ASSERT_EQ(Run({"show", kit.string()}), 0);
    for (const auto& keyInfo : kKeyTable) {
        std::string key(keyInfo.key);
        EXPECT_EQ(Line(key), wanted[key]) << key;
    }
    std::string file = test::ReadBytes(kit / "config.txt");
    EXPECT_NE(file.find("\r\nname.shape = 3\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nshirt.color1 = ABCDEF\r\n"), std::string::npos);
}

// The fixture's shirt.model = 256 shows as 25: saving collar alone would change
// it too, so the kit is held until --as-shown says to write what the editor shows.
TEST_F(KitTool, SetWritesUnchangedValuesAsTheEditorWouldOnlyWhenAskedTo) {
    // Exit 1 here means the save was held: the message names the key that would change beyond
    // those given (shirt.model 256 -> 25) and points to --as-shown. The file must stay byte for
    // byte the fixture's.
    EXPECT_EQ(Run({"set", kit.string(), "collar=3"}), 1);
    EXPECT_NE(err.str().find("not saved " + (kit / "config.txt").string() +
                             ": besides the keys given, shirt.model 256 -> 25; --as-shown"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(test::ReadBytes(kit / "config.txt"), kKitFile);

    // With --as-shown the save goes ahead, and the written file opens with an empty CR LF line.
    ASSERT_EQ(Run({"set", "--as-shown", kit.string(), "collar=3"}), 0) << err.str();
    // short.model is not in the file and was not given: it stays out.
    EXPECT_EQ(test::ReadBytes(kit / "config.txt"),
              "\r\n" + test::CrLfLines({"shirt.model = 25", "collar = 3", "name.shape = 2", "shirt.color1 = ff00aa"}));
}

// One set that must be refused. Its name labels the test through PrintTo and the name generator,
// assignments follow the kit folder on the command line, and message is a piece of the expected
// error.
struct Refusal {
    const char* name;
    std::vector<std::string> assignments;
    const char* message;
};

inline void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class KitToolRefusals : public KitTool, public ::testing::WithParamInterface<Refusal> {};

// A refusal exits 2 before anything is written, even when an earlier assignment (collar=3 in
// UnknownKey) was valid.
TEST_P(KitToolRefusals, ExitTwoNameTheKeyAndWriteNothing) {
    std::vector<std::string> args{"set", kit.string()};
    for (const auto& a : GetParam().assignments) args.push_back(a);
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
    EXPECT_EQ(test::ReadBytes(kit / "config.txt"), kKitFile);
}

// Each case hits one bound. shirt.model=256 is one past 0..255, tight=-1 is below 0..1, collar=05
// fails on its leading zero, and team.color1 needs exactly six hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, KitToolRefusals,
    ::testing::Values(Refusal{"UnknownKey", {"collar=3", "colour=3"}, "unknown key 'colour'"},
                      Refusal{"ListOutOfRange", {"shirt.model=256"}, "shirt.model takes a whole number from 0 to 255"},
                      Refusal{"LeadingZero", {"collar=05"}, "collar: '05' is not accepted"},
                      Refusal{"Negative", {"tight=-1"}, "tight takes a whole number from 0 to 1"},
                      Refusal{"EmptyList", {"collar="}, "collar: '' is not accepted"},
                      Refusal{"ShortColour", {"team.color1=FFF"}, "team.color1 takes six hexadecimal digits"},
                      Refusal{"NonHexColour", {"team.color1=GGGGGG"}, "team.color1"},
                      Refusal{"NoEquals", {"collar"}, "no KEY=VALUE"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(KitTool, UsageErrorsExitTwo) {
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"show"}), 2);
    EXPECT_EQ(Run({"show", (gdb / "missing").string()}), 2);
    EXPECT_NE(err.str().find("no such folder"), std::string::npos);
    EXPECT_EQ(Run({"set", kit.string()}), 2);
    EXPECT_EQ(Run({"set", (gdb / "missing").string(), "collar=1"}), 2);
    EXPECT_EQ(Run({"frobnicate"}), 2);
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out.str().find("vardolin-kit show [--json] KITDIR"), std::string::npos);
}

TEST_F(KitTool, SetRefusesAFolderThatIsNoKit) {
    fs::create_directories(gdb / "plain");
    EXPECT_EQ(Run({"set", (gdb / "plain").string(), "collar=1"}), 2);
    // is_empty proves the refused set created nothing in the folder, lock file included.
    EXPECT_TRUE(fs::is_empty(gdb / "plain")) << "nothing written, not even a lock file";
}

TEST_F(KitTool, MissingTemplateFailsWithExitOneAndKeepsTheFile) {
    // Without the template in the program folder's Temp, set exits 1, names the template, and
    // leaves config.txt untouched.
    fs::remove(program / "Temp" / "config.txt");
    EXPECT_EQ(Run({"set", kit.string(), "collar=1"}), 1);
    EXPECT_NE(err.str().find("template"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(kit / "config.txt"), kKitFile);
}

TEST_F(KitTool, TemplateOptionIsUsed) {
    // rfind at position 0 is a starts-with test, so the saved file must begin with the custom
    // template's own comment line before shirt.model.
    const std::string mine = test::TemplateText("# mine\r\n");
    test::WriteBytes(gdb / "mine.txt", mine);
    ASSERT_EQ(Run({"set", "--as-shown", "--template", (gdb / "mine.txt").string(), kit.string(), "name.y=4"}), 0)
        << err.str();
    const std::string written = test::ReadBytes(kit / "config.txt");
    EXPECT_EQ(written.rfind("\r\n# mine\r\nshirt.model = ", 0), 0u) << written;
    EXPECT_NE(written.find("\r\nname.y = 4\r\n"), std::string::npos) << written;
}

TEST_F(KitTool, UnreadableConfigFailsWithExitOne) {
    fs::remove(kit / "config.txt");
    fs::create_directory(kit / "config.txt");  // listed only inside a longer name, and no file
    test::WriteBytes(kit / "config.txt.bak", "x");
    EXPECT_EQ(Run({"show", kit.string()}), 1);
    EXPECT_NE(err.str().find("folder"), std::string::npos);
}

// The commands over a whole GDB, on every platform: fix, then set --under.
TEST_F(KitTool, FixThenSetUnderGoThroughEveryKitFolder) {
    const fs::path away = gdb / "Team" / "away";
    test::WriteBytes(away / "config.txt", test::CrLfLines({"collar = 99", "name.shape = 3"}));
    test::WriteBytes(gdb / "notes" / "readme.txt", "notes");

    // The scratch folder is not named like a GDB.
    EXPECT_EQ(Run({"fix", gdb.path().string()}), 2);
    EXPECT_NE(err.str().find("--any-root"), std::string::npos) << err.str();
    ASSERT_EQ(Run({"fix", "--any-root", gdb.path().string()}), 0) << err.str();
    EXPECT_NE(out.str().find(": shirt.model 256 -> 25\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(": collar 99 -> 9\n"), std::string::npos) << out.str();
    // Folders with no kit, such as notes, still count among the five folders walked.
    EXPECT_NE(out.str().find("Fixed 2 kit folders (2 kit folders in 5 folders)."), std::string::npos) << out.str();
    EXPECT_EQ(test::ReadBytes(away / "config.txt"), "\r\ncollar = 9\r\nname.shape = 3\r\n")
        << "missing keys stay missing, name.shape keeps its value";

    // Fixed kits hold only what the editor shows: set --under adds the key given and nothing else.
    ASSERT_EQ(Run({"set", "--under", gdb.path().string(), "--any-root", "name.y=4"}), 0) << err.str();
    EXPECT_NE(out.str().find("Saved 2 kit folders, 0 unchanged (2 kit folders in 5 folders)."), std::string::npos)
        << out.str();
    // name.y goes in between collar and name.shape, not at the end of the file.
    EXPECT_EQ(test::ReadBytes(away / "config.txt"), "\r\ncollar = 9\r\nname.y = 4\r\nname.shape = 3\r\n");
    for (const fs::path& folder : {kit, away}) {
        ASSERT_EQ(Run({"show", folder.string()}), 0) << err.str();
        EXPECT_EQ(Line("name.y"), "4");
    }
    // Line reads the last show, which was away's, so collar keeps the 9 that fix wrote.
    EXPECT_EQ(Line("collar"), "9");
    EXPECT_EQ(test::ReadBytes(gdb / "notes" / "readme.txt"), "notes");
    EXPECT_FALSE(fs::exists(gdb / "notes" / "config.txt"));
}

// No fixture program folder is given here, so the template must be found beside the executable.
// Exit status 0 from std::system means the save went through.
TEST(KitToolProgram, RealExecutableFindsTheTemplateBesideItself) {
    test::TempDir gdb;
    test::WriteBytes(gdb / "k" / "config.txt", "collar = 4\r\n");
#ifdef _WIN32
    // cmd.exe drops the outermost pair of quotes of a command line that starts with one.
    std::string command = "\"\"" + fs::absolute(VARDOLIN_KIT_EXE).make_preferred().string() + "\" set \"" +
                          (gdb / "k").string() + "\" name.y=2 >NUL 2>&1\"";
#else
    std::string command =
        std::string("\"") + VARDOLIN_KIT_EXE + "\" set \"" + (gdb / "k").string() + "\" name.y=2 >/dev/null 2>&1";
#endif
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test::ReadBytes(gdb / "k" / "config.txt"), "\r\ncollar = 4\r\nname.y = 2\r\n")
        << "the key given and the file's own, nothing more";
}

}  // namespace
