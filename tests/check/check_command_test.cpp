/*
 * Tests the check command that goes through a whole GDB, mostly run in process through RunCheck
 * and cli::Run, and in two tests through the built programs via the shell. Each test builds a GDB
 * in a temporary folder, either from the generator with a kit count, seed and fault rate, or file
 * by file, then runs the check and looks at the exit code (0 for nothing to fix, 1 for findings, 2
 * for bad usage), the text report and the JSON report. JsonCount reads counts back from the JSON
 * so they can be compared with what the generator says it put in. Tests that need permissions,
 * links or byte names are left out on Windows.
 */
#include "cli/commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/output.h"
#include "tests/support/other_user.h"
#include "tests/support/tempdir.h"
#include "tests/support/tool_run.h"
#include "tools/gen-gdb/gdbgen.h"

namespace fs = std::filesystem;
using vardolin::test::TempDir;
using vardolin::test::ToolRun;
using vardolin::test::WriteBytes;

namespace {

// Runs the check in process with fresh streams; progress goes into CommandOptions and turns on the
// progress bar on err.
ToolRun Check(std::vector<std::string> args, bool progress = false) {
    std::ostringstream out, err;
    ToolRun outcome;
    outcome.code = vardolin::cli::RunCheck(args, out, err, vardolin::cli::CommandOptions{progress});
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// The number after "name": in JSON text (the report writes each count once).
std::size_t JsonCount(const std::string& json, const std::string& name) {
    // The leading quote keeps "folders" from matching inside "kitFolders"; the trailing ": " fixes
    // the format the report is expected to use.
    const std::string label = "\"" + name + "\": ";
    auto at = json.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << name << " in " << json.substr(0, 400);
        return 0;
    }
    // stoul stops at the first character that is not a digit, so for text "folders": 57, it
    // returns 57.
    return std::stoul(json.substr(at + label.size()));
}

// Every fault kind the report counts; a kind the generator did not inject must read 0.
const char* const kKinds[] = {"no-config",
                              "unreadable-config",
                              "empty-config",
                              "no-settings",
                              "missing-key",
                              "value-loads-differently",
                              "tightness-before-tight",
                              "bad-colour",
                              "dropped-line",
                              "no-kit-png",
                              "leftover-temporary",
                              "bad-lock-file"};

}  // namespace

TEST(CheckCommand, FindsExactlyTheFaultsTheGeneratorPutIn) {
    TempDir dir;
    vardolin::gdbgen::GdbShape keyInfo;
    keyInfo.kits = 240;
    keyInfo.seed = 7;
    // With 240 kits at a fault rate of 0.4 under seed 7 the generator yields more than 50 faulty
    // kits, which the assertions below check before relying on it.
    keyInfo.faultRate = 0.4;
    auto made = vardolin::gdbgen::GenerateGdb(dir / "GDB", keyInfo);
    ASSERT_TRUE(made) << made.error().Message();
    ASSERT_GT(made->faultyKits, 50u);
    ASSERT_GE(made->faults.size(), 7u) << "every fault kind should show up at this size";

    auto result = Check({(dir / "GDB").string(), "--json"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "");
    // The check's counts must match the generator's own record of folders, kit folders and faulty
    // kits.
    EXPECT_EQ(JsonCount(result.out, "folders"), made->folders);
    EXPECT_EQ(JsonCount(result.out, "kitFolders"), made->kitFolders);
    EXPECT_EQ(JsonCount(result.out, "kitFoldersToFix"), made->faultyKits);
    EXPECT_EQ(JsonCount(result.out, "findings"), made->faultyKits) << "one finding per injected fault";
    for (const char* kind : kKinds) {
        // faults holds only the kinds that were injected; any other kind is expected to count 0.
        auto expected = made->faults.count(kind) ? made->faults.at(kind) : 0u;
        EXPECT_EQ(JsonCount(result.out, kind), expected) << kind;
    }

    auto text = Check({(dir / "GDB").string()});
    EXPECT_EQ(text.code, 1);
    // The text report must carry the same totals in its summary line; only the tail of the output
    // is printed on failure.
    EXPECT_NE(text.out.find("Checked 240 kit folders in " + std::to_string(made->folders) +
                            " folders: " + std::to_string(made->faultyKits) + " to fix"),
              std::string::npos)
        << text.out.substr(text.out.size() > 400 ? text.out.size() - 400 : 0);
}

TEST(CheckCommand, CleanGdbExitsZero) {
    TempDir dir;
    vardolin::gdbgen::GdbShape keyInfo;
    keyInfo.kits = 40;
    keyInfo.faultRate = 0.0;
    ASSERT_TRUE(vardolin::gdbgen::GenerateGdb(dir / "GDB", keyInfo));
    // The progress bar is drawn only once the check has taken half a second (how
    // long depends on the machine), on one line that is wiped before the report.
    auto result = Check({"--", (dir / "GDB").string()}, true);
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_EQ(result.err.find('\n'), std::string::npos) << result.err;
    if (!result.err.empty()) {
        ASSERT_EQ(result.err.back(), '\r') << result.err;
        // Searching back from the second-to-last byte finds the carriage return that starts the
        // wipe; for err "[##]\r     \r" it is the first one, and only spaces may follow it up to
        // the final carriage return.
        const auto wipe = result.err.rfind('\r', result.err.size() - 2);
        ASSERT_NE(wipe, std::string::npos) << result.err;
        EXPECT_EQ(result.err.find_first_not_of(' ', wipe + 1), result.err.size() - 1) << "the bar is not wiped";
    }
    EXPECT_EQ(result.out,
              "Checked 40 kit folders in " + std::to_string(1 + 1 + 1 + 14 + 40) + " folders: nothing to fix.\n");
}

TEST(CheckCommand, BadUsageExitsTwo) {
    TempDir dir;
    WriteBytes(dir / "file.txt", "x");
    // Each case is a usage error: no GDB, only an option, two GDBs, an unknown option, a missing
    // path, and a path that is a file.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--json"},
        {dir.path().string(), dir.path().string()},
        {dir.path().string(), "--colour"},
        {(dir / "nothing").string()},
        {(dir / "file.txt").string()},
    };
    for (const auto& args : cases) {
        auto result = Check(args);
        // Usage errors print nothing on out and explain themselves on err.
        EXPECT_EQ(result.code, 2) << (args.empty() ? "(no arguments)" : args.front());
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
    std::ostringstream out, err;
    // Through the top-level dispatcher, check with no GDB is also 2, while --help is 0 and prints
    // the usage on out.
    EXPECT_EQ(vardolin::cli::Run({"check"}, out, err, dir.path()), 2);
    EXPECT_EQ(vardolin::cli::Run({"check", "--help"}, out, err, dir.path()), 0);
    EXPECT_NE(out.str().find("check GDBROOT"), std::string::npos);
}

TEST(CheckCommand, JsonEscapesNamesAndBytes) {
    TempDir dir;
#ifdef _WIN32
    // Windows allows neither " nor \ in a folder name: only the bytes are tried there.
    const std::string name = "weird name", escaped = "weird name";
#else
    // In the escaped form each quote becomes backslash-quote and each backslash becomes two
    // backslashes.
    const std::string name = "we\"ird\\name", escaped = "we\\\"ird\\\\name";
#endif
    const fs::path kit = dir / "GDB" / name;
    // The first line holds a lone code-page byte and a tab, and the second is valid UTF-8; both
    // end in CRLF.
    WriteBytes(kit / "config.txt", "caf\xe9\tline\r\n\xc3\xa9t\xc3\xa9\r\n");
    auto result = Check({(dir / "GDB").string(), "--json"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.out.find("\"folder\": \"" + escaped + "\""), std::string::npos) << result.out;
    // A lone code-page byte becomes its escape; valid UTF-8 passes through.
    EXPECT_NE(result.out.find("\"text\": \"caf\\u00e9\\tline\""), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"text\": \"\xc3\xa9t\xc3\xa9\""), std::string::npos) << result.out;
    // Every control byte except newline must reach the JSON escaped.
    for (unsigned char c : result.out) EXPECT_TRUE(c >= 0x20 || c == '\n') << "raw control byte in the report";
}

TEST(CheckCommand, ReportsStayValidWhateverTheBytes) {
    TempDir dir;
    // Bytes that are no UTF-8 lead byte, a cut sequence, and a control code in a folder name
    // (where the system allows one: Windows does not).
#ifdef _WIN32
    const char* folder = "k[2J";
#else
    const char* folder = "k\x01\x1b[2J";
#endif
    // config.txt holds bytes that start no UTF-8 sequence, a multibyte sequence cut short, and a
    // lone lead byte.
    WriteBytes(dir / "GDB" / folder / "config.txt", "\xff\x80\x80\xfe\xf5 x\r\n\xe2\x82\r\n\xc3\r\n");
    auto json = Check({(dir / "GDB").string(), "--json"});
    EXPECT_EQ(json.code, 1);
    EXPECT_NE(json.out.find("\\u00ff\\u0080\\u0080\\u00fe\\u00f5 x"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\\u00e2\\u0082"), std::string::npos) << json.out;
    // Since nothing here is valid UTF-8, every byte of 0x80 or above must come out escaped.
    for (unsigned char c : json.out) EXPECT_LT(c, 0x80) << "a byte outside ASCII passed unescaped";
    auto text = Check({(dir / "GDB").string()});
    EXPECT_EQ(text.code, 1);
    // The text report must not pass the escape byte from the folder name to the terminal.
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << "a control code reached the terminal";
}

#ifndef _WIN32
// A folder or config.txt the user cannot read is a finding with its cause, in
// the text and in the JSON, never a folder taken as empty.
TEST(CheckCommand, WhatCannotBeReadIsReportedWithItsCause) {
    TempDir dir;
    const fs::path root = dir / "GDB";
    WriteBytes(root / "kit" / "config.txt", vardolin::gdbgen::CleanConfigText(1));
    WriteBytes(root / "kit" / "kit.png", "png");
    WriteBytes(root / "locked" / "config.txt", vardolin::gdbgen::CleanConfigText(2));
    // Mode none on the folder keeps it from being listed; on the file below, it keeps config.txt
    // from being opened.
    fs::permissions(root / "locked", fs::perms::none);
    WriteBytes(root / "closed file" / "config.txt", vardolin::gdbgen::CleanConfigText(3));
    WriteBytes(root / "closed file" / "kit.png", "png");
    fs::permissions(root / "closed file" / "config.txt", fs::perms::none);

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        // The check runs inside the callback, and its code and output are copied into outcome,
        // which comes back as child.
        const auto child = vardolin::test::RunAsOtherUser([&](vardolin::test::ChildOutcome& outcome) {
            // If this user can still list the locked folder the test means nothing, so no check
            // runs; the skip below covers that case.
            if (vardolin::test::CanList((root / "locked").string())) return;
            std::vector<std::string> args{root.string()};
            if (json) args.push_back("--json");
            const ToolRun result = Check(args);
            outcome.code = result.code;
            outcome.out = result.out;
            outcome.err = result.err;
        });
        ASSERT_TRUE(child.ran) << child.why;
        if (child.code == -1) GTEST_SKIP() << "not root, and a mode-000 folder is still readable to this user";
        EXPECT_EQ(child.code, 1);
        if (json) {
            // Only kit and closed file count as kit folders; the locked folder is reported as
            // unreadable rather than taken as empty.
            EXPECT_EQ(JsonCount(child.out, "kitFolders"), 2u);
            EXPECT_EQ(JsonCount(child.out, "unreadable-config"), 1u);
            EXPECT_NE(
                child.out.find("\"errors\": [\n    {\"file\": " + vardolin::cli::Json((root / "locked").string()) +
                               ", \"cause\": \"cannot open the folder: Permission denied\"}"),
                std::string::npos)
                << child.out;
        } else {
            EXPECT_NE(
                child.out.find("closed file\n  config.txt cannot be read (cannot open the file: Permission denied)"),
                std::string::npos)
                << child.out;
            EXPECT_NE(child.out.find("cannot check " + (root / "locked").string() +
                                     ": cannot open the folder: Permission denied\n"),
                      std::string::npos)
                << child.out;
            // The summary counts the folder that could not be read apart from the findings.
            EXPECT_NE(child.out.find("Checked 2 kit folders in 3 folders: 1 to fix, 1 finding (unreadable-config 1); "
                                     "1 folder could not be read.\n"),
                      std::string::npos)
                << child.out;
        }
    }
}
#endif

#ifndef _WIN32
// Two folders whose names differ only in being Latin-1 or UTF-8 get the same
// escaped "path"; their bytes tell them apart.
TEST(CheckCommand, JsonNamesAFolderThatIsNotUtf8ByItsBytes) {
    TempDir dir;
    WriteBytes(dir / "GDB" / "latin\xe9" / "kit.png", "png");
    WriteBytes(dir / "GDB" / "latin\xc3\xa9" / "kit.png", "png");
    const auto result = Check({(dir / "GDB").string(), "--json"});
    EXPECT_EQ(result.code, 1);
    // folder_bytes is the name's bytes in lower-case hex, next to the escaped text.
    EXPECT_NE(result.out.find("\"folder\": \"latin\\u00e9\", \"folder_bytes\": \"6c6174696ee9\""), std::string::npos)
        << result.out;
    std::string hex;
    // Builds the hex of the full path in the same form: each byte gives its high nibble then its
    // low nibble, so 'l' (0x6c) gives "6c".
    for (unsigned char c : (dir / "GDB" / "latin\xe9").string()) {
        static constexpr char kHex[] = "0123456789abcdef";
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    EXPECT_NE(result.out.find("\"path_bytes\": \"" + hex + "\""), std::string::npos) << result.out;
    // The UTF-8 name is its own text: no bytes beside it.
    EXPECT_NE(result.out.find("\"folder\": \"latin\xc3\xa9\", \"path\": "), std::string::npos) << result.out;
    // Both folders are kit folders even though their escaped names look alike.
    EXPECT_EQ(JsonCount(result.out, "kitFolders"), 2u);
}

// What a save cut short leaves behind, and lock files no save can use, are told
// with what to do about them.
TEST(CheckCommand, ReportsLeftoversOfCutSavesAndLockFilesNoSaveCanUse) {
    TempDir dir;
    const fs::path root = dir / "GDB";
    for (const char* kit : {"cut", "full lock", "lock folder", "lock link", "fine"}) {
        WriteBytes(root / kit / "config.txt", vardolin::gdbgen::CleanConfigText(1));
        WriteBytes(root / kit / "kit.png", "png");
    }
    // A save's temporary name with its hex part; it counts as leftover-temporary.
    WriteBytes(root / "cut" / ".vardolin-save-0123456789ab.tmp", "half a file");
    WriteBytes(root / "full lock" / ".vardolin-lock", "pid 42");
    fs::create_directories(root / "lock folder" / ".vardolin-lock");
    fs::create_symlink(dir / "elsewhere", root / "lock link" / ".vardolin-lock");
    // An empty lock file is the one a save can use, so fine must not appear in the report.
    WriteBytes(root / "fine" / ".vardolin-lock", "");

    const auto result = Check({root.string()});
    EXPECT_EQ(result.code, 1);
    const std::string& out = result.out;
    EXPECT_NE(out.find("cut\n  .vardolin-save-0123456789ab.tmp is left behind by a save that was cut short; "
                       "the kit's config.txt is whole. Delete it when no save runs"),
              std::string::npos)
        << out;
    // The lock file holds "pid 42", which is 6 bytes; the message reports that size.
    EXPECT_NE(out.find("full lock\n  .vardolin-lock holds 6 bytes where it should be empty, so no save can lock this "
                       "kit and every save here fails. Delete it when no save runs"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("lock folder\n  .vardolin-lock is a folder, so no save"), std::string::npos) << out;
    EXPECT_NE(out.find("lock link\n  .vardolin-lock is a link, so no save"), std::string::npos) << out;
    EXPECT_EQ(out.find("fine\n"), std::string::npos) << out;
    // One leftover from cut and three bad lock files: full lock, lock folder and lock link.
    EXPECT_NE(out.find("(leftover-temporary 1, bad-lock-file 3)"), std::string::npos) << out;
}

// Only a file of exactly a kit file's name makes a kit folder here; a kit
// reached through a link out of the GDB is listed, marked as left alone.
TEST(CheckCommand, KitFoldersByExactNamesAndLinkedOnesMarked) {
    TempDir dir;
    const fs::path root = dir / "GDB";
    // feedback.png and config.txt.bak differ from the kit file names, so docs and notes are not
    // kit folders.
    WriteBytes(root / "docs" / "feedback.png", "png");
    WriteBytes(root / "notes" / "config.txt.bak", "collar = 1\r\n");
    WriteBytes(root / "kit" / "config.txt", vardolin::gdbgen::CleanConfigText(1));
    WriteBytes(root / "kit" / "kit.png", "png");
    WriteBytes(dir / "shared" / "config.txt", vardolin::gdbgen::CleanConfigText(2));
    WriteBytes(dir / "shared" / "kit.png", "png");
    // linked reaches a kit outside the GDB through a folder link; it is counted but marked as left
    // alone.
    fs::create_directory_symlink(dir / "shared", root / "linked");
    const auto text = Check({root.string()});
    EXPECT_EQ(text.code, 0) << text.out;
    EXPECT_EQ(text.out,
              "linked (outside the GDB, reached through a link: fix and set --under leave it alone)\n"
              "Checked 2 kit folders in 5 folders: nothing to fix.\n"
              "1 kit folder outside the GDB, which fix and set --under leave alone.\n");
    // In JSON the same kit carries "outside": true after its path.
    const auto json = Check({root.string(), "--json"});
    EXPECT_NE(json.out.find("\"folder\": \"linked\", \"path\": " + vardolin::cli::Json((root / "linked").string()) +
                            ", \"outside\": true"),
              std::string::npos)
        << json.out;
}
#endif

TEST(CheckCommand, ALinkBackToTheParentDoesNotCountKitsTwice) {
    TempDir dir;
    vardolin::gdbgen::GdbShape gdb;
    gdb.kits = 6;
    gdb.faultRate = 0.0;
    auto made = vardolin::gdbgen::GenerateGdb(dir / "GDB", gdb);
    ASSERT_TRUE(made);
    std::error_code ec;
    // A link to the parent would lead the walk back into the GDB; if links cannot be made the test
    // is skipped.
    fs::create_directory_symlink("..", dir / "GDB" / "up", ec);
    if (ec) GTEST_SKIP() << "folder links cannot be made here: " << ec.message();
    // A second link to the file system root, made inside a generated folder, must not be followed
    // either.
    fs::create_directory_symlink("/", dir / "GDB" / "League 01" / "everything", ec);
    auto result = Check({(dir / "GDB").string()});
    EXPECT_EQ(result.code, 0) << result.out;
    // The counts match a GDB without links, so neither link adds folders or kits.
    EXPECT_EQ(result.out, "Checked 6 kit folders in " + std::to_string(made->folders) + " folders: nothing to fix.\n");
}

#ifndef _WIN32
// Names and file text reach the terminal with every control code masked, C1
// included. (Windows allows no control codes in file names.)
TEST(CheckCommand, TheTextReportMasksControlCodesInNamesAndLines) {
    TempDir dir;
    // The name holds an OSC sequence ending in BEL, a newline, a C1 control as two UTF-8 bytes,
    // and the same control as a lone byte.
    const std::string name =
        "k\x1b]0;owned\x07\nline\xc2\x9b"
        "2J\x9b"
        "2J";
    WriteBytes(dir / "GDB" / name / "config.txt",
               "# \xc2\x9b"
               "31m\r\n");
    auto text = Check({(dir / "GDB").string()});
    EXPECT_EQ(text.code, 1);
    EXPECT_NE(text.out.find("k?]0;owned??line?2J?2J\n  no kit.png"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("a save drops this line: # ?31m\n"), std::string::npos) << text.out;
    // Stops one byte short of the end so that the next-byte lookup stays in range.
    for (std::size_t i = 0; i + 1 < text.out.size(); ++i) {
        const auto c = static_cast<unsigned char>(text.out[i]);
        EXPECT_TRUE(c >= 0x20 || c == '\n') << "control byte " << int(c) << " at " << i;
        // 0xC2 followed by a byte below 0xA0 is a C1 control in UTF-8.
        EXPECT_FALSE(c == 0xC2 && static_cast<unsigned char>(text.out[i + 1]) < 0xA0) << "C1 control at " << i;
        EXPECT_NE(c, 0x9B);
    }
    auto json = Check({(dir / "GDB").string(), "--json"});
    EXPECT_NE(json.out.find("\"folder\": \"k\\u001b]0;owned\\u0007\\nline\\u009b2J\\u009b2J\""), std::string::npos)
        << json.out;
}
#endif

#ifndef _WIN32
TEST(CheckCommand, ExitStatusOfTheProgram) {
    TempDir dir;
    vardolin::gdbgen::GdbShape keyInfo;
    keyInfo.kits = 6;
    keyInfo.faultRate = 0.0;
    ASSERT_TRUE(vardolin::gdbgen::GenerateGdb(dir / "clean", keyInfo));
    WriteBytes(dir / "faulty" / "kit.dds", "");
    auto run = [&](const std::string& args) {
        // Runs the built program through the shell with its output thrown away; the path is quoted
        // to survive spaces.
        const std::string command = std::string("'") + VARDOLIN_KIT_EXE + "' check " + args + " >/dev/null 2>&1";
        int status = std::system(command.c_str());
        // An exit code only when the program exited normally; death by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("'" + (dir / "clean").string() + "'"), 0);
    EXPECT_EQ(run("'" + (dir / "faulty").string() + "' --json"), 1);
    // No GDB is a usage error, 2.
    EXPECT_EQ(run(""), 2);
}

TEST(GenGdb, RefusesAFolderThatHoldsSomething) {
    TempDir dir;
    WriteBytes(dir / "GDB" / "keep.txt", "mine");
    const std::string command =
        std::string("'") + VARDOLIN_GEN_GDB_EXE + "' '" + (dir / "GDB").string() + "' 5 >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // The generator must refuse with code 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(vardolin::test::ReadBytes(dir / "GDB" / "keep.txt"), "mine");
    // One entry left means the generator added nothing beside keep.txt.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "GDB"), fs::directory_iterator()), 1);
}
#endif
