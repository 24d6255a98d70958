// What vardolin-kit prints: every name masked for the terminal, JSON for
// scripts, and output that could not be written never passing for written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <streambuf>

#include "cli/cli.h"
#include "core/keytable.h"
#include "tests/cli/kit_tool_fixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/tool_run.h"

using namespace vardolin;
using vardolin::test::KitTool;
namespace fs = std::filesystem;

namespace {

// An output whose every write fails, as on a full disk.
class FailingBuffer : public std::streambuf {
protected:
    // A single-character write reports end-of-file, so the stream treats it as failed.
    int overflow(int) override { return traits_type::eof(); }
    // A bulk write accepts zero characters, so the stream sets badbit on the first text printed.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Each command, --help included, must return cli::kFailed and report the write failure on the
// error stream instead of ending normally.
TEST_F(KitTool, OutputThatCannotBeWrittenFailsEveryCommand) {
    const std::vector<std::vector<std::string>> commands = {
        {"show", kit.string()},
        {"show", "--json", kit.string()},
        {"check", gdb.path().string()},
        {"check", "--json", gdb.path().string()},
        {"set", "--as-shown", kit.string(), "collar=3"},
        {"--help"},
    };
    for (const auto& args : commands) {
        // For {"--help"} the size is 1, so 1 % 1 picks index 0 again instead of reading past the
        // end.
        SCOPED_TRACE(args.front() + " " + args[1 % args.size()]);
        // A fresh buffer and stream for each command, since a stream that has failed stays failed
        // for later writes.
        FailingBuffer full;
        std::ostream failingOut(&full);
        std::ostringstream errors;
        EXPECT_EQ(cli::Run(args, failingOut, errors, program.path()), cli::kFailed);
        EXPECT_NE(errors.str().find("vardolin-kit: cannot write to standard output"), std::string::npos)
            << errors.str();
    }
}

#ifndef _WIN32
// Runs the real program with the shell's redirections, as a user's script would.
test::ToolRun RunProgram(const std::string& arguments, const std::string& redirection, const fs::path& scratch) {
    const fs::path errFile = scratch / "err.txt";
    const std::string command =
        std::string("'") + VARDOLIN_KIT_EXE + "' " + arguments + " " + redirection + " 2>'" + errFile.string() + "'";
    // std::system runs the line through the shell, so the redirection applies to the program's
    // standard output; errors go to err.txt, which each run overwrites.
    const int status = std::system(command.c_str());
    test::ToolRun run;
    // A program ended by a signal yields -1, which never equals the expected exit code 1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = test::ReadBytes(errFile);
    return run;
}

// /dev/full makes every write fail for lack of space, and >&- starts the program with standard
// output closed.
TEST(KitToolProgram, AFullDiskOrAClosedOutputIsExitOneWithAMessage) {
    test::TempDir gdb;
    test::TempDir scratch;
    test::WriteBytes(gdb / "kit" / "config.txt", "collar = 4\r\n");
    test::WriteBytes(gdb / "kit" / "kit.png", "png");
    // Paths are single-quoted because the command line passes through the shell.
    const std::string kit = "'" + (gdb / "kit").string() + "'";
    const std::string root = "'" + gdb.path().string() + "'";
    struct Case {
        std::string arguments;
        std::string redirection;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"show " + kit, ">/dev/full", "No space left on device"},
        {"show --json " + kit, ">/dev/full", "No space left on device"},
        {"check " + root, ">/dev/full", "No space left on device"},
        {"check --json " + root, ">/dev/full", "No space left on device"},
        {"show " + kit, ">&-", "Bad file descriptor"},
        {"check " + root, ">&-", "Bad file descriptor"},
        {"set " + kit + " collar=5", ">&-", "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.redirection);
        const test::ToolRun run = RunProgram(c.arguments, c.redirection, scratch.path());
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, "vardolin-kit: cannot write to standard output: " + std::string(c.cause) + "\n");
    }
    // The save itself went through, whole: the closed output took nothing of it.
    EXPECT_NE(test::ReadBytes(gdb / "kit" / "config.txt").find("\r\ncollar = 5\r\n"), std::string::npos);
    // The save message went to the closed output, so none of it may end up in the kit's file.
    EXPECT_EQ(test::ReadBytes(gdb / "kit" / "config.txt").find("saved"), std::string::npos);
}
#endif

TEST_F(KitTool, ShowJsonGivesTheSettingsAsOneObjectInTableOrder) {
    test::WriteBytes(kit / "config.txt",
                     test::CrLfLines({"shirt.model = 256", "collar = 12", "shirt.color1 = \"x", "team.color1 = 12"}));
    ASSERT_EQ(Run({"show", "--json", kit.string()}), 0) << err.str();
    // Every key of kKeyTable appears once, in table order: colour keys the file lacks show as
    // "000000", other missing keys as null.
    std::string expected = "{\n";
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const std::string key(kKeyTable[row].key);
        std::string value = kKeyTable[row].kind == KeyKind::Colour ? "\"000000\"" : "null";
        // The file's shirt.model = 256 is shown as "25", so the JSON carries the shown value, not
        // the raw text.
        if (key == "shirt.model") value = "\"25\"";
        if (key == "collar") value = "\"12\"";
        // The file's value "x keeps its quote, escaped as \".
        if (key == "shirt.color1") value = "\"\\\"x\"";
        if (key == "team.color1") value = "\"12\"";
        expected += "  \"" + key + "\": " + value + (row + 1 < kKeyTable.size() ? ",\n" : "\n");
    }
    expected += "}\n";
    EXPECT_EQ(out.str(), expected);
    // The same call with --json after the folder must give byte-identical output.
    EXPECT_EQ(Run({"show", kit.string(), "--json"}), 0) << "the option may follow the folder";
    EXPECT_EQ(out.str(), expected);
}

TEST_F(KitTool, ShowJsonEscapesWhatTheFileHolds) {
    test::WriteBytes(kit / "config.txt", "shirt.color1 = \x1b\xc2\x9b\\\xe9\r\n");
    ASSERT_EQ(Run({"show", "--json", kit.string()}), 0) << err.str();
    EXPECT_NE(out.str().find("\"shirt.color1\": \"\\u001b\\u009b\\\\\\u00e9\""), std::string::npos) << out.str();
}

#ifndef _WIN32
// Folder names reach the terminal masked, in what a command reports and in its
// errors. (Windows allows no control codes in file names.)
TEST_F(KitTool, NamesAreMaskedInEveryLineTheToolPrints) {
    // The name carries an escape sequence, a newline and the pair C2 9B, each masked as one '?',
    // so it prints as "k?[2J?fake?1m".
    const std::string name =
        "k\x1b[2J\nfake\xc2\x9b"
        "1m";
    const fs::path odd = gdb / name;
    test::WriteBytes(odd / "config.txt", kKitFile);
    // Held first (shirt.model = 256 shows as 25), then saved as shown.
    EXPECT_EQ(Run({"set", odd.string(), "collar=3"}), 1);
    EXPECT_NE(err.str().find("not saved " + (gdb / "k?[2J?fake?1m" / "config.txt").string() + ": besides"),
              std::string::npos)
        << err.str();
    // Kept so the closing loop also checks this first error text, which the next Run clears.
    const std::string held = err.str();
    ASSERT_EQ(Run({"set", "--as-shown", odd.string(), "collar=3"}), 0) << err.str();
    EXPECT_EQ(out.str(), "saved " + (gdb / "k?[2J?fake?1m" / "config.txt").string() + "\n");

    fs::create_directories(gdb / (name + "plain"));
    // A folder without kit files is a usage error, exit 2, and its name is still shown masked.
    EXPECT_EQ(Run({"set", (gdb / (name + "plain")).string(), "collar=3"}), 2);
    EXPECT_NE(err.str().find("k?[2J?fake?1mplain is no kit folder"), std::string::npos) << err.str();
    EXPECT_EQ(Run({"show", (gdb / (name + "missing")).string()}), 2);
    EXPECT_NE(err.str().find("k?[2J?fake?1mmissing: no such folder"), std::string::npos) << err.str();
    // A control byte inside a key is masked in the unknown-key message too.
    EXPECT_EQ(Run({"set", odd.string(), "collar\x1b]=3"}), 2);
    EXPECT_NE(err.str().find("unknown key 'collar?]'"), std::string::npos) << err.str();
    for (const std::string& text : {out.str(), err.str(), held}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
    }
}
#endif

}  // namespace
