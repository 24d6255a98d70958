// vardolin-kit set --under: every kit folder below a GDB saved as set saves one.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/folderwalk.h"
#include "core/kitcheck.h"
#include "core/kitfolder.h"
#include "tests/check/batch_support.h"
#include "tests/support/other_user.h"
#include "tests/support/tempdir.h"
#include "tools/gen-gdb/gdbgen.h"

namespace fs = std::filesystem;
using namespace vardolin;
using vardolin::test::FilesBelow;
using vardolin::test::RunTool;
using vardolin::test::TempDir;
using vardolin::test::WriteBytes;

namespace {

std::vector<fs::path> KitFolders(const fs::path& root) {
    std::vector<fs::path> kits;
    for (const auto& folder : WalkFolders(root).folders) {
        if (IsKitFolder(folder.files, KitNameRule::Contained)) kits.push_back(folder.path);
    }
    return kits;
}

KitConfig Loaded(const fs::path& folder, const fs::path& programDir) {
    KitConfig config = KitConfig::Initial();
    std::string kitText;
    (void)LoadKitFolder(folder, programDir / "Temp", kitText, config);
    return config;
}

class SetUnder : public ::testing::Test {
protected:
    void SetUp() override { test::InstallTemplate(program.path()); }

    gdbgen::GeneratedGdb Generate(std::size_t kits, double faultRate, std::uint32_t seed = 5) {
        gdbgen::GdbShape gdb;
        gdb.kits = kits;
        gdb.faultRate = faultRate;
        gdb.seed = seed;
        auto made = gdbgen::GenerateGdb(root, gdb);
        EXPECT_TRUE(made) << made.error().Message();
        return made ? *made : gdbgen::GeneratedGdb{};
    }

    TempDir program;
    TempDir scratch;
    fs::path root = scratch / "GDB";
};

// With --as-shown, faulty kits included: each ends with the values set and
// everything else as the editor loaded it; keys a file lacked stay out of it.
TEST_F(SetUnder, SavesEveryKitFolderAndNothingElse) {
    const auto made = Generate(60, 0.5);
    ASSERT_GT(made.faultyKits, 10u);
    const auto kits = KitFolders(root);
    ASSERT_EQ(kits.size(), made.kitFolders);
    std::vector<KitConfig> before;
    std::vector<std::optional<std::string>> files;
    for (const auto& kit : kits) {
        before.push_back(Loaded(kit, program.path()));
        files.push_back(fs::exists(kit / "config.txt") ? std::optional(test::ReadBytes(kit / "config.txt"))
                                                       : std::nullopt);
    }
    const auto notes = FilesBelow(root / "League 01" / "notes");

    const auto run =
        RunTool({"set", "--under", root.string(), "--as-shown", "collar=3", "team.color1=c0ffee"}, program.path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::LinesStartingWith(run.out, "saved ").size(), made.kitFolders);
    EXPECT_NE(run.out.find("Saved " + std::to_string(made.kitFolders) + " kit folders, 0 unchanged (" +
                           std::to_string(made.kitFolders) + " kit folders in " + std::to_string(made.folders) +
                           " folders).\n"),
              std::string::npos)
        << run.out;
    for (std::size_t i = 0; i < kits.size(); ++i) {
        SCOPED_TRACE(kits[i].string());
        KitConfig expected = before[i];
        expected.Set("collar", "3");
        expected.Set("team.color1", "C0FFEE");
        // A folder without settings of its own gets every key; any other file, the keys it mentions.
        const bool everyKey = !files[i] || files[i]->find_first_not_of(" \t\r\n") == std::string::npos;
        for (std::size_t row = 0; row < kKeyCount; ++row) {
            const bool written = everyKey || files[i]->find(kKeyTable[row].key) != std::string::npos;
            // What the editor showed without a value is saved as "0".
            if (written && kKeyTable[row].kind == KeyKind::List && expected[row].empty()) expected[row] = "0";
        }
        EXPECT_EQ(Loaded(kits[i], program.path()), expected);
    }
    EXPECT_EQ(FilesBelow(root / "League 01" / "notes"), notes) << "a folder that is no kit is left alone";

    // Saved again with the same values, no file changes and none is written: nothing is left to ask about.
    const auto again = RunTool({"set", "--under", root.string(), "collar=3", "team.color1=C0FFEE"}, program.path());
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(test::LinesStartingWith(again.out, "saved ").empty()) << again.out;
    EXPECT_NE(again.out.find("Saved 0 kit folders, " + std::to_string(made.kitFolders) + " unchanged"),
              std::string::npos);
}

TEST_F(SetUnder, DryRunListsWhatWouldChangeAndWritesNothing) {
    Generate(30, 0.4, 9);
    const auto before = FilesBelow(scratch.path());
    const auto dry = RunTool({"set", "--under", root.string(), "--dry-run", "collar=3"}, program.path());
    EXPECT_EQ(FilesBelow(scratch.path()), before);
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a dry run leaves no lock file: " << entry.path();
    EXPECT_NE(dry.out.find("; nothing was written.\n"), std::string::npos) << dry.out;

    // The real run lists the same kits, saved and not saved, with the same changes, and ends the same.
    const auto real = RunTool({"set", "--under", root.string(), "collar=3"}, program.path());
    EXPECT_EQ(real.code, dry.code) << real.err << dry.err;
    const std::vector<std::pair<std::string, std::string>> words{{"would save ", "saved "},
                                                                 {"would not save ", "not saved "}};
    for (const auto& [would, did] : words) {
        SCOPED_TRACE(did);
        auto listed = test::LinesStartingWith(dry.out, would);
        auto done = test::LinesStartingWith(real.out, did);
        ASSERT_EQ(listed.size(), done.size());
        EXPECT_FALSE(listed.empty());
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(listed[i].substr(would.size()), done[i].substr(did.size()));
    }
}

TEST_F(SetUnder, TheListingSaysWhatEachSaveChanges) {
    WriteBytes(root / "a" / "config.txt", gdbgen::CleanConfigText(3));
    WriteBytes(root / "b" / "config.txt", "# notes\r\ncollar = 99\r\nname.shape = 2\r\n");
    WriteBytes(root / "c" / "kit.png", "png");
    // What the save would change beyond collar holds b and c back.
    const auto held = RunTool({"set", "--under", root.string(), "--dry-run", "collar=3"}, program.path());
    EXPECT_EQ(held.code, 1);
    EXPECT_NE(held.out.find("would not save b: besides the keys given, drops line 1: # notes\n"), std::string::npos)
        << held.out;
    EXPECT_NE(held.out.find("would not save c: besides the keys given, creates config.txt\n"), std::string::npos)
        << held.out;
    EXPECT_NE(held.out.find(", 2 would not be saved ("), std::string::npos) << held.out;
    EXPECT_NE(held.err.find("2 kit folders would not be saved: saving would also change"), std::string::npos)
        << held.err;

    // As shown, the whole change is listed; keys b lacks stay out, its name.shape is kept.
    const auto shown =
        RunTool({"set", "--under", root.string(), "--dry-run", "--as-shown", "collar=3"}, program.path());
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("would save b: collar 99 -> 3, drops line 1: # notes\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("would save c: creates config.txt\n"), std::string::npos) << shown.out;
}

// The lines of a config.txt that say something, blanks after them dropped, in order.
std::vector<std::string> SayingLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty()) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool HasAny(const std::vector<Finding>& findings, std::initializer_list<FindingKind> kinds) {
    return std::any_of(findings.begin(), findings.end(), [&](const Finding& finding) {
        return std::find(kinds.begin(), kinds.end(), finding.kind) != kinds.end();
    });
}

// Over a GDB with faults of every kind, set writes the key given and nothing else
// into each kit it saves (a key the file lacks stays out); a kit whose save would
// change what else the file says, drop lines or make a config.txt is listed and
// keeps its files, the dry run lists the same, and --as-shown saves them too.
TEST_F(SetUnder, WritesOnlyTheKeyGivenAndListsTheKitsThatWouldChangeOtherwise) {
    const auto made = Generate(300, 0.5, 17);
    ASSERT_GT(made.faults.at("missing-key"), 3u);
    const auto kits = KitFolders(root);
    const auto before = FilesBelow(root);
    std::vector<std::vector<Finding>> findings;
    for (const auto& kit : kits) findings.push_back(CheckKitFolder(kit).findings);

    const auto dry = RunTool({"set", "--under", root.string(), "--dry-run", "name.y=7"}, program.path());
    EXPECT_EQ(FilesBelow(root), before);
    const auto run = RunTool({"set", "--under", root.string(), "name.y=7"}, program.path());
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(dry.code, 1) << dry.err;
    // The listing names kits with the system's separators; the checks below use '/'.
    const auto listed = [](std::string name) {
#ifdef _WIN32
        std::replace(name.begin(), name.end(), '\\', '/');
#endif
        return name;
    };
    std::set<std::string> held, wouldHold;
    for (const auto& line : test::LinesStartingWith(run.out, "not saved "))
        held.insert(listed(line.substr(10, line.find(": besides the keys given, ") - 10)));
    for (const auto& line : test::LinesStartingWith(dry.out, "would not save "))
        wouldHold.insert(listed(line.substr(15, line.find(": besides the keys given, ") - 15)));
    EXPECT_EQ(wouldHold, held);
    EXPECT_NE(run.out.find(", " + std::to_string(held.size()) + " not saved ("), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(std::to_string(held.size()) + " kit folders not saved: "), std::string::npos) << run.err;

    const auto after = FilesBelow(root);
    std::size_t lacking = 0;
    for (std::size_t i = 0; i < kits.size(); ++i) {
        const std::string name = kits[i].lexically_relative(root).generic_string();
        SCOPED_TRACE(name);
        const std::string config = name + "/config.txt";
        // What the file says otherwise, or lines it has that a save does not write, or no file: held.
        if (HasAny(findings[i], {FindingKind::ValueLoadsDifferently, FindingKind::DroppedLine,
                                 FindingKind::NoConfigFile, FindingKind::EmptyConfig})) {
            EXPECT_EQ(held.count(name), 1u);
        }
        if (held.count(name) != 0) {
            EXPECT_EQ(after.count(config), before.count(config));
            if (before.count(config) != 0) {
                EXPECT_EQ(after.at(config), before.at(config));
            }
            continue;
        }
        // Saved (or already so): the file says what it said, with name.y = 7.
        std::vector<std::string> expected;
        for (const auto& line : SayingLines(before.at(config))) {
            if (line.rfind("name.y = ", 0) != 0) expected.push_back(line);
        }
        expected.push_back("name.y = 7");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SayingLines(after.at(config)), expected);
        if (HasAny(findings[i], {FindingKind::MissingKey})) ++lacking;
    }
    EXPECT_GT(lacking, 3u) << "kits lacking a key were saved";
    EXPECT_GT(held.size(), 20u);

    // As shown, the kits held are saved too, and every kit shows name.y = 7.
    const auto shown = RunTool({"set", "--under", root.string(), "--as-shown", "name.y=7"}, program.path());
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_TRUE(test::LinesStartingWith(shown.out, "not saved ").empty()) << shown.out;
    EXPECT_EQ(test::LinesStartingWith(shown.out, "saved ").size(), held.size()) << shown.out;
    for (const auto& kit : kits) EXPECT_EQ(Loaded(kit, program.path()).Get("name.y"), "7") << kit;
}

struct FailingKit {
    const char* name;
    std::function<void(const fs::path& kit)> spoil;
    const char* message;
};

// A kit that cannot be saved is named with its cause and keeps its file; the others are still saved.
TEST_F(SetUnder, AKitThatFailsIsReportedAndTheOthersAreSaved) {
    const std::vector<FailingKit> cases = {
        {"read-only config.txt",
         [](const fs::path& kit) {
             fs::permissions(kit / "config.txt", fs::perms::owner_write, fs::perm_options::remove);
         },
         "read-only"},
        {"config.txt in UTF-16",
         [](const fs::path& kit) {
             WriteBytes(kit / "config.txt", std::string("\xff\xfe"
                                                        "c\0o\0",
                                                        6));
         },
         "none of the kit settings could be read"},
        {"another program's text",
         [](const fs::path& kit) { WriteBytes(kit / "config.txt", "[Window]\r\nwidth=800\r\n"); },
         "save it as ANSI text or delete it"},
    };
    Generate(9, 0.0);
    const auto kits = KitFolders(root);
    ASSERT_EQ(kits.size(), 9u);
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].spoil(kits[2 * i + 1]);
    std::vector<std::string> spoiled;
    for (std::size_t i = 0; i < cases.size(); ++i) spoiled.push_back(test::ReadBytes(kits[2 * i + 1] / "config.txt"));

    const auto run = RunTool({"set", "--under", root.string(), "name.y=7"}, program.path());
    EXPECT_EQ(run.code, 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NE(run.err.find((kits[2 * i + 1] / "config.txt").string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(cases[i].message), std::string::npos) << run.err;
        EXPECT_EQ(test::ReadBytes(kits[2 * i + 1] / "config.txt"), spoiled[i]);
    }
    EXPECT_NE(run.out.find("Saved 6 kit folders, 0 unchanged, 3 could not be saved (9 kit folders"), std::string::npos)
        << run.out;
    for (std::size_t i = 0; i < kits.size(); i += 2) EXPECT_EQ(Loaded(kits[i], program.path()).Get("name.y"), "7");
}

#ifndef _WIN32
TEST_F(SetUnder, AFolderThatCannotBeReadIsReported) {
    Generate(3, 0.0);
    const auto kits = KitFolders(root);
    fs::permissions(kits[1], fs::perms::none);
    const auto child = test::RunAsOtherUser([&](test::ChildOutcome& outcome) {
        if (test::CanList(kits[1].string())) return;
        const auto run = RunTool({"set", "--under", root.string(), "--dry-run", "name.y=7"}, program.path());
        outcome.code = run.code;
        outcome.out = run.out;
        outcome.err = run.err;
    });
    ASSERT_TRUE(child.ran) << child.why;
    if (child.code == -1) GTEST_SKIP() << "not root, and a mode-000 folder is still readable to this user";
    EXPECT_EQ(child.code, 1);
    EXPECT_NE(child.err.find("cannot read " + kits[1].string() + ": cannot open the folder: Permission denied"),
              std::string::npos)
        << child.err;
    EXPECT_NE(child.out.find("Would save 2 kit folders, 0 unchanged, 1 folder could not be read"), std::string::npos)
        << child.out;
}

// Runs the real tool with its standard output on a pipe or file; returns its pid.
pid_t StartTool(const std::vector<std::string>& args, int outFd, int errFd) {
    const pid_t child = fork();
    if (child == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(VARDOLIN_KIT_EXE)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VARDOLIN_KIT_EXE, argv.data());
        _exit(127);
    }
    return child;
}

// The kits whose config.txt holds LINE, by their folder relative to ROOT.
std::set<std::string> KitsHolding(const fs::path& root, const std::string& line) {
    std::set<std::string> kits;
    for (const auto& kit : KitFolders(root)) {
        if (test::ReadBytes(kit / "config.txt").find(line) != std::string::npos)
            kits.insert(kit.lexically_relative(root).string());
    }
    return kits;
}

std::vector<std::string> TemporariesBelow(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().rfind(".vardolin-save-", 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

// A reader that goes away (| head -2) does not end the run: every kit is saved,
// the failed write is told, and the exit status is 1.
TEST_F(SetUnder, AClosedPipeIsReportedAndEveryKitIsStillSaved) {
    const auto made = Generate(400, 0.0, 31);
    int out[2];
    // The reading end must not stay open in the tool, or the pipe would never close.
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    TempDir logs;
    const int errFd = open((logs / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = StartTool({"set", "--under", root.string(), "team.color2=0A1B2C"}, out[1], errFd);
    close(out[1]);
    close(errFd);
    std::string head;
    char c = 0;
    for (int lines = 0; lines < 2 && read(out[0], &c, 1) == 1;) {
        head += c;
        if (c == '\n') ++lines;
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(test::LinesStartingWith(head, "saved ").size(), 2u) << head;
    EXPECT_NE(test::ReadBytes(logs / "err").find("cannot write to standard output: Broken pipe"), std::string::npos)
        << test::ReadBytes(logs / "err");
    EXPECT_EQ(KitsHolding(root, "\r\nteam.color2 = 0A1B2C\r\n").size(), made.kitFolders);
}

// TERM in the middle of a run: the save under way is finished, no temporary file
// is left, every kit saved is listed in the output file (block-buffered as it is)
// and every kit listed is saved; the run closes with its summary and exit status 1.
// What a run stopped by a signal left: its exit status (as waitpid gives it) and what it printed.
struct StoppedRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the tool with ARGS until it has listed a few saves, then sends SIGNAL
// again and again during the next saves, and waits for it to end. A few saves,
// not more: on a loaded machine this process may be off the processor long
// enough for the tool to save all the kits before the signal is sent.
StoppedRun RunAndStop(const std::vector<std::string>& args, int signal) {
    TempDir logs;
    const int outFd = open((logs / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open((logs / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = StartTool(args, outFd, errFd);
    close(outFd);
    close(errFd);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (test::LinesStartingWith(test::ReadBytes(logs / "out"), "saved ").size() < 3 &&
           std::chrono::steady_clock::now() < deadline)
        usleep(1000);
    for (int i = 0; i < 5; ++i) {
        kill(child, signal);
        usleep(200);
    }
    StoppedRun run;
    EXPECT_EQ(waitpid(child, &run.status, 0), child);
    run.out = test::ReadBytes(logs / "out");
    run.err = test::ReadBytes(logs / "err");
    return run;
}

// A stopped run ended by itself, with status 1, said why, and left no temporary
// file; every kit it listed is saved and every kit saved is listed.
void ExpectStoppedWithEverySaveOnRecord(const StoppedRun& run, const fs::path& root,
                                        const std::set<std::string>& listed, const std::set<std::string>& saved) {
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << (WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0);
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(TemporariesBelow(root), std::vector<std::string>{});
    EXPECT_EQ(listed, saved);
    EXPECT_LT(saved.size(), 1000u) << "the run was not stopped";
    EXPECT_NE(run.err.find("stopped by a signal"), std::string::npos) << run.err;
}

TEST_F(SetUnder, ATermEndsTheRunBetweenKitsWithEverySaveOnRecord) {
    Generate(1000, 0.0, 41);
    const StoppedRun run = RunAndStop({"set", "--under", root.string(), "team.color2=0A1B2C"}, SIGTERM);
    std::set<std::string> listedKits;
    for (const auto& line : test::LinesStartingWith(run.out, "saved "))
        listedKits.insert(line.substr(6, line.find(": ") - 6));
    const auto saved = KitsHolding(root, "\r\nteam.color2 = 0A1B2C\r\n");
    ExpectStoppedWithEverySaveOnRecord(run, root, listedKits, saved);
    EXPECT_NE(run.out.find("Saved " + std::to_string(saved.size()) + " kit folders"), std::string::npos) << run.out;
}

// set --from over many targets stops as set --under does: INT or TERM ends the
// run between two kits, the saves under way are finished and listed, no
// temporary file is left, and every kit listed is saved and every kit saved listed.
class SetFromStopped : public SetUnder, public ::testing::WithParamInterface<int> {};

TEST_P(SetFromStopped, EndsBetweenKitsWithEverySaveOnRecord) {
    Generate(1000, 0.0, 43);
    const fs::path source = scratch / "source";
    WriteBytes(source / "config.txt", "team.color2 = 0A1B2C\r\n");
    std::vector<std::string> args{"set", "--from", source.string(), "--only", "team.color2"};
    for (const auto& kit : KitFolders(root)) args.push_back(kit.string());
    const auto holdingBefore = KitsHolding(root, "\r\nteam.color2 = 0A1B2C\r\n");
    const StoppedRun run = RunAndStop(args, GetParam());
    std::set<std::string> listedKits;
    for (const auto& line : test::LinesStartingWith(run.out, "saved ")) {
        const fs::path file = line.substr(6, line.find("/config.txt: ") - 6);
        listedKits.insert(file.lexically_relative(root).string());
    }
    std::set<std::string> saved;
    for (const auto& kit : KitsHolding(root, "\r\nteam.color2 = 0A1B2C\r\n"))
        if (holdingBefore.count(kit) == 0) saved.insert(kit);
    ExpectStoppedWithEverySaveOnRecord(run, root, listedKits, saved);
}

INSTANTIATE_TEST_SUITE_P(Signals, SetFromStopped, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& param) { return param.param == SIGTERM ? "term" : "int"; });

// A disk that fills up in the middle of a batch: the kits whose new file could
// not be written are reported and keep their old file, every other kit is saved
// and listed, and no temporary file is left. Needs a small file system of its
// own, so only where this test may mount one.
TEST_F(SetUnder, AFullDiskMidBatchLeavesEveryKitOldOrNewAndIsReported) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir disk;
    const std::string size = "size=" + std::to_string(1 << 20);
    if (mount("tmpfs", disk.path().c_str(), "tmpfs", 0, size.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        const fs::path& at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk.path()};
    const fs::path gdb = disk / "GDB";
    constexpr int kKits = 40;
    std::vector<std::string> before;
    for (int n = 0; n < kKits; ++n) {
        const fs::path kit = gdb / ("Kit " + std::to_string(10 + n));
        fs::create_directories(kit);
        before.push_back("# kit " + std::to_string(n) + "\r\ncollar = " + std::to_string(n) + "\r\n");
        WriteBytes(kit / "config.txt", before.back());
    }
    // Fill the disk but for a few pages: fewer than the first batch needs.
    {
        std::FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string page(4096, 'x');
        while (std::fwrite(page.data(), 1, page.size(), filler) == page.size() && std::fflush(filler) == 0) {}
        std::fclose(filler);
        std::error_code ec;
        fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 6 * 4096, ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    // Dropping each kit's comment is accepted: the disk is what this is about.
    const auto run = RunTool({"set", "--under", gdb.string(), "--as-shown", "collar=3"}, program.path());
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    std::size_t saved = 0, kept = 0;
    const auto listed = test::LinesStartingWith(run.out, "saved ");
    for (int n = 0; n < kKits; ++n) {
        const std::string name = "Kit " + std::to_string(10 + n);
        SCOPED_TRACE(name);
        const std::string now = test::ReadBytes(gdb / name / "config.txt");
        const bool isListed = std::any_of(listed.begin(), listed.end(), [&](const std::string& line) {
            return line.rfind("saved " + name + ":", 0) == 0;
        });
        if (now == before[n]) {
            ++kept;
            EXPECT_FALSE(isListed);
            EXPECT_NE(run.err.find(name), std::string::npos) << "a kit left old is not reported: " << run.err;
        } else {
            ++saved;
            EXPECT_TRUE(isListed);
            EXPECT_NE(now.find("\r\ncollar = 3\r\n"), std::string::npos);
            EXPECT_EQ(now.find("# kit"), std::string::npos) << "not the whole new file";
        }
    }
    EXPECT_GT(saved, 0u);
    EXPECT_GT(kept, 0u) << "the disk never filled up";
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Saved " + std::to_string(saved) + " kit folders, 0 unchanged, " + std::to_string(kept) +
                           " could not be saved"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(TemporariesBelow(gdb), std::vector<std::string>{});
}

// The root must be a GDB by its own name, however it is spelled, or --any-root is given.
TEST_F(SetUnder, TakesAGdbByItsOwnNameOrAnyRootWhenAskedTo) {
    Generate(3, 0.0);
    fs::create_directories(root / "sub");
    for (const fs::path& spelled : {fs::path(root.string() + "/"), root / ".", root / "sub" / ".."}) {
        const auto run = RunTool({"set", "--under", spelled.string(), "--dry-run", "collar=3"}, program.path());
        EXPECT_EQ(run.code, 0) << spelled << run.err;
    }
    const fs::path kits = scratch / "kits";
    fs::create_directories(kits / "home");
    WriteBytes(kits / "home" / "kit.png", "png");
    const auto refused = RunTool({"set", "--under", kits.string(), "collar=3"}, program.path());
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("--any-root"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(kits / "home" / "config.txt"));
    // The kit has no config.txt: creating one is asked for with --as-shown.
    const auto taken =
        RunTool({"set", "--under", kits.string(), "--any-root", "--as-shown", "collar=3"}, program.path());
    EXPECT_EQ(taken.code, 0) << taken.err;
    EXPECT_EQ(Loaded(kits / "home", program.path()).Get("collar"), "3");
}

// Two runs at once, each setting another key, lose neither change in any kit.
TEST_F(SetUnder, RunsAtTheSameTimeLoseNothing) {
    Generate(45, 0.0, 21);
    const std::string exe = std::string("'") + VARDOLIN_KIT_EXE + "' set --under '" + root.string() + "' ";
    const std::string both = "(" + exe + "collar=3 >/dev/null & " + exe + "name.y=7 >/dev/null & " + exe +
                             "team.color2=ABCDEF >/dev/null & wait)";
    ASSERT_EQ(std::system(both.c_str()), 0);
    for (const auto& kit : KitFolders(root)) {
        SCOPED_TRACE(kit.string());
        const KitConfig config = Loaded(kit, program.path());
        EXPECT_EQ(config.Get("collar"), "3");
        EXPECT_EQ(config.Get("name.y"), "7");
        EXPECT_EQ(config.Get("team.color2"), "ABCDEF");
    }
}
#endif

TEST_F(SetUnder, BadUsageWritesNothing) {
    Generate(3, 0.0);
    const auto before = FilesBelow(scratch.path());
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"set", "--under", root.string()}, 2},
        {{"set", "--under"}, 2},
        {{"set", "--under", root.string(), "collar=99"}, 2},
        {{"set", "--under", (scratch / "nothing").string(), "collar=1"}, 2},
        {{"set", "--under", root.string(), "--template", (scratch / "none.txt").string(), "collar=1"}, 1},
    };
    for (const auto& [args, code] : cases) {
        const auto run = RunTool(args, program.path());
        EXPECT_EQ(run.code, code) << args.back() << "\n" << run.err;
        EXPECT_NE(run.err, "");
    }
    EXPECT_EQ(FilesBelow(scratch.path()), before);
}

}  // namespace
