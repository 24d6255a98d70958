// A link to a folder of the GDB is that folder under a second name: the
// commands that go through a whole GDB handle each kit once, under its own name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tool_run.h"

namespace fs = std::filesystem;
using vardolin::test::ReadBytes;
using vardolin::test::TempDir;
using vardolin::test::WriteBytes;

namespace {

#ifndef _WIN32
struct AliasCase {
    const char* name;
    std::string arguments;  // after the program, before the GDB
    std::string after;      // after the GDB
    const char* out;        // the whole output
    bool writes;            // the command saves kits
};
inline void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.name; }

class AliasesOfKits : public ::testing::TestWithParam<AliasCase> {
protected:
    void SetUp() override {
        for (const char* kit : {"GDB/Teams/Home", "elsewhere/kit"}) {
            WriteBytes(scratch / kit / "config.txt", "collar = 99\r\n");
            WriteBytes(scratch / kit / "kit.png", "png");
        }
        fs::create_directories(scratch / "GDB/Links");
        fs::create_directory_symlink("../Teams/Home", scratch / "GDB/Links/HomeLink");
        fs::create_directory_symlink(scratch / "GDB/Teams", scratch / "GDB/Links/Teams");
        fs::create_directory_symlink("..", scratch / "GDB/Links/Root");
        fs::create_directory_symlink("../elsewhere/kit", scratch / "GDB/Out");
    }

    // The program as a user runs it, from the folder that holds the GDB.
    vardolin::test::ToolRun Run(const std::string& arguments) {
        const std::string command =
            "cd '" + scratch.path().string() + "' && '" + VARDOLIN_KIT_EXE + "' " + arguments + " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        vardolin::test::ToolRun run;
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadBytes(scratch / "out.txt");
        run.err = ReadBytes(scratch / "err.txt");
        return run;
    }

    TempDir scratch;
};

TEST_P(AliasesOfKits, EachKitOnceUnderItsOwnNameAndLinksOutLeftAlone) {
    const AliasCase& c = GetParam();
    const auto run = Run(c.arguments + " GDB" + c.after);
    EXPECT_EQ(run.code, 1) << run.err;
    if (c.out[0] != '\0') {
        EXPECT_EQ(run.out, c.out) << run.err;
    }
    // Whatever the command, the aliases never show, and the folder they lead to shows once.
    for (const char* alias : {"Links/HomeLink", "Links/Teams", "Links/Root"})
        EXPECT_EQ(run.out.find(alias), std::string::npos) << run.out;
    const auto first = run.out.find("Teams/Home");
    EXPECT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Teams/Home", first + 1), std::string::npos) << run.out;
    // A kit of another GDB is never written, and the message says why, as before.
    if (c.writes) {
        EXPECT_NE(run.err.find("vardolin-kit: GDB/Out: this folder is reached through a link that leads out of GDB, "
                               "so it was left alone"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(ReadBytes(scratch / "elsewhere/kit/config.txt"), "collar = 99\r\n");
    EXPECT_EQ(ReadBytes(scratch / "GDB/Teams/Home/config.txt") != "collar = 99\r\n", c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AliasesOfKits,
    ::testing::Values(AliasCase{"check", "check", "", "", false},
                      AliasCase{"set_under", "set --under", " collar=9",
                                "saved Teams/Home: collar 99 -> 9\n"
                                "Saved 1 kit folder, 0 unchanged, 1 left alone (links) (2 kit folders in 5 folders).\n",
                                true},
                      AliasCase{"fix", "fix", "",
                                "fixed Teams/Home: collar 99 -> 9\n"
                                "Fixed 1 kit folder, 1 left alone (links) (2 kit folders in 5 folders).\n"
                                "1 kit folder keep findings that fix leaves to you (missing-key 1); vardolin-kit "
                                "check lists them.\n",
                                true}),
    [](const auto& param) { return std::string(param.param.name); });

// The check counts the folders it read: an alias is none of them.
TEST_F(AliasesOfKits, CheckCountsNoAliasAsAFolder) {
    const auto run = Run("check GDB");
    EXPECT_NE(run.out.find("Out (outside the GDB, reached through a link: fix and set --under leave it alone)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nChecked 2 kit folders in 5 folders: 2 to fix"), std::string::npos) << run.out;
}
#endif

}  // namespace
