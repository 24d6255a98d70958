// The local history through vardolin-kit: every save keeps the bytes it
// replaces, history lists them, restore puts a kit's version or a whole run
// back, and a history that cannot be written never stops a save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/bulkrun.h"
#include "core/fileio.h"
#include "core/history.h"
#include "core/historyrestore.h"
#include "core/kitlock.h"
#include "tests/cli/kit_tool_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/tempdir.h"
#include "tools/gen-gdb/gdbgen.h"

namespace vardolin::test {
namespace {

namespace fs = std::filesystem;

// PATH as the tool takes a folder on its command line: bytes on POSIX, UTF-8 on Windows.
std::string Arg(const fs::path& path) {
#ifdef _WIN32
    // u8string gives the path as UTF-8 bytes, and copying them into a std::string hands the tool
    // those same bytes.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

void SetHistoryDir(const fs::path& folder) {
#ifdef _WIN32
    _putenv_s("VARDOLIN_HISTORY_DIR", Arg(folder).c_str());
#else
    // The last argument, 1, overwrites any value left by an earlier test.
    setenv("VARDOLIN_HISTORY_DIR", folder.c_str(), 1);
#endif
}

void UnsetHistoryDir() {
#ifdef _WIN32
    // On Windows, _putenv_s with an empty value removes the variable.
    _putenv_s("VARDOLIN_HISTORY_DIR", "");
#else
    unsetenv("VARDOLIN_HISTORY_DIR");
#endif
}

// A kit tool whose history lies in the test's own scratch folder.
class History : public KitTool {
protected:
    // The base fixture runs first so kit exists. The kit then gets kClean so that a set changes
    // only the keys given, and VARDOLIN_HISTORY_DIR sends the tool to this test's history folder.
    void SetUp() override {
        KitTool::SetUp();
        WriteBytes(kit / "config.txt", kClean);
        SetHistoryDir(history);
    }
    // Unsetting the variable keeps later tests in the same process from writing history into this
    // scratch folder after it is gone.
    void TearDown() override { UnsetHistoryDir(); }

    // The packs the history holds.
    std::size_t Packs() const {
        // The error_code overload makes a missing runs folder count as zero packs instead of
        // throwing. Each entry adds one when its extension is .pack.
        std::error_code ec;
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(history / "runs", ec))
            count += entry.path().extension() == ".pack";
        return count;
    }

    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Settings the editor shows as written, so that set changes only the keys given.
    static inline const std::string kClean = CrLfLines({"shirt.model = 25", "collar = 12", "name.shape = 2"});

    // scratch is declared before history, so it is built first and history's initializer can join
    // a path onto it. Swapping the two would use an unbuilt TempDir.
    TempDir scratch;
    fs::path history = scratch / "history";
};

// ---- set twice, list, put the first back: for names in UTF-8 and in no encoding ----

class KitVersionList : public History, public ::testing::WithParamInterface<const char*> {};

TEST_P(KitVersionList, SetTwiceThenRestoreBringsBackTheOriginalBytes) {
    kit = gdb / fs::u8path(GetParam());
    WriteBytes(kit / "config.txt", kClean);
    WriteBytes(kit / "kit.png", "png");
    ASSERT_EQ(Run({"set", Arg(kit), "collar=3"}), 0) << err.str();
    ASSERT_EQ(Run({"set", Arg(kit), "collar=5"}), 0) << err.str();
    const std::string written = ReadBytes(kit / "config.txt");

    ASSERT_EQ(Run({"history", Arg(kit)}), 0) << err.str();
    auto lines = OutLines();
    // Two sets leave two versions, numbered from the newest. Version 1 holds the bytes collar=5
    // replaced (collar 3), and version 2 holds the original kClean that collar=3 replaced.
    ASSERT_EQ(lines.size(), 3u) << out.str();  // a heading, then newest first
    // rfind at position 0 is a starts-with test: the line opens with the number and two spaces.
    EXPECT_EQ(lines[1].rfind("1  ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("collar=5: collar 3 -> 5"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("2  ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("vardolin-kit set "), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("collar=3: collar 12 -> 3"), std::string::npos) << lines[2];

    // Version 2 is the one kept by the first set, so restoring it brings back kClean.
    ASSERT_EQ(Run({"restore", Arg(kit), "--version", "2"}), 0) << err.str();
    EXPECT_EQ(ReadBytes(kit / "config.txt"), kClean) << "the original bytes, CR LF and all";
    EXPECT_EQ(err.str(), "");

    // The restore is a version of its own, and so can be taken back.
    ASSERT_EQ(Run({"history", Arg(kit)}), 0);
    lines = OutLines();
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_NE(lines[1].find("vardolin-kit restore "), std::string::npos) << lines[1];
    // Without --version the newest version is taken. After the restore, that is the version the
    // restore made, holding the bytes collar=5 wrote, so the file returns to written.
    ASSERT_EQ(Run({"restore", Arg(kit)}), 0) << err.str();
    EXPECT_EQ(ReadBytes(kit / "config.txt"), written);
}

// A name in no encoding only where names are bytes.
#ifdef _WIN32
const char* const kKitNames[] = {"kit", "Atl\xC3\xA9tico Norte"};
#else
const char* const kKitNames[] = {"kit", "Atl\xC3\xA9tico Norte", "latin\xE9 club"};
#endif
// Test names use the parameter index, since the kit names are not valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Names, KitVersionList, ::testing::ValuesIn(kKitNames),
                         [](const auto& param) { return std::to_string(param.index); });

// bare holds only kit.png, so the set with --as-shown creates config.txt, and its version records
// that there was none.
TEST_F(History, AVersionThatHadNoConfigIsRestoredByRemovingTheFile) {
    const fs::path bare = gdb / "bare";
    WriteBytes(bare / "kit.png", "png");
    ASSERT_EQ(Run({"set", Arg(bare), "collar=3", "--as-shown"}), 0) << err.str();
    ASSERT_TRUE(fs::exists(bare / "config.txt"));
    ASSERT_EQ(Run({"history", Arg(bare)}), 0);
    EXPECT_NE(out.str().find("(there was no config.txt before)"), std::string::npos) << out.str();

    ASSERT_EQ(Run({"restore", Arg(bare), "--dry-run"}), 0) << err.str();
    // Restoring a version without a config means deleting the file; the dry run only reports that.
    EXPECT_NE(out.str().find("removes config.txt"), std::string::npos) << out.str();
    EXPECT_TRUE(fs::exists(bare / "config.txt")) << "a dry run writes nothing";
    ASSERT_EQ(Run({"restore", Arg(bare)}), 0) << err.str();
    EXPECT_FALSE(fs::exists(bare / "config.txt"));
    EXPECT_TRUE(fs::exists(bare / "kit.png"));
}

#ifndef _WIN32
// After a save, config.txt is swapped for a symlink to a file in another temp folder. Restore must
// refuse with exit 1 and leave both the link and the outside file as they were.
TEST_F(History, RestoreDoesNotWriteThroughALinkOutOfTheGdb) {
    TempDir elsewhere;
    WriteBytes(elsewhere / "config.txt", "outside\r\n");
    ASSERT_EQ(Run({"set", Arg(kit), "collar=3"}), 0) << err.str();
    fs::remove(kit / "config.txt");
    fs::create_symlink(elsewhere / "config.txt", kit / "config.txt");
    EXPECT_EQ(Run({"restore", Arg(kit)}), 1);
    EXPECT_NE(err.str().find("is a link that leads out of"), std::string::npos) << err.str();
    EXPECT_EQ(ReadBytes(elsewhere / "config.txt"), "outside\r\n");
    EXPECT_TRUE(fs::is_symlink(kit / "config.txt"));
}
#endif

// One history command that must be refused: exit is the code expected, and said is a piece of its
// error message.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // KIT stands for the fixture's kit, GDB for its GDB
    int exit;
    const char* said;
};

class HistoryRefusals : public History, public ::testing::WithParamInterface<RefusalCase> {};

// One set runs first, so the kit has exactly one version. The refused command must then leave the
// file as that set wrote it.
TEST_P(HistoryRefusals, WriteNothing) {
    ASSERT_EQ(Run({"set", Arg(kit), "collar=3"}), 0) << err.str();
    const std::string before = ReadBytes(kit / "config.txt");
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "KIT" ? Arg(kit) : arg == "GDB" ? Arg(gdb.path()) : arg);
    EXPECT_EQ(Run(args), GetParam().exit) << err.str();
    EXPECT_NE(err.str().find(GetParam().said), std::string::npos) << err.str();
    EXPECT_EQ(ReadBytes(kit / "config.txt"), before);
}

// With one version kept, --version 2 is past the end, and --version may not be combined with
// --run. Each case exits 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryRefusals,
    ::testing::Values(
        RefusalCase{"versionBeyondTheKept", {"restore", "KIT", "--version", "2"}, 2, "has 1 version"},
        RefusalCase{"versionNotANumber", {"restore", "KIT", "--version", "first"}, 2, "whole number"},
        RefusalCase{"noSuchRun", {"restore", "--run", "20000101T000000Z-00000000", "GDB"}, 2, "no run of that name"},
        RefusalCase{"notARunId", {"restore", "--run", "../x", "GDB"}, 2, "is no run ID"},
        RefusalCase{
            "versionWithRun", {"restore", "--run", "x", "GDB", "--version", "1"}, 2, "--version goes with KITDIR"},
        RefusalCase{"clearTakesNothingElse", {"history", "--clear", "KIT"}, 2, "takes nothing else"}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- every save path keeps one run, unless told not to ----

struct SavePath {
    const char* name;
    std::vector<std::string> args;  // KIT, OTHER and GDB stand for the folders
};

class SavePaths : public History, public ::testing::WithParamInterface<SavePath> {
protected:
    void SetUp() override {
        History::SetUp();
        // A line a save drops, for fix; kit.png, so that set --under sees a kit by its exact names.
        WriteBytes(kit / "config.txt", kClean + "; kept by hand\r\n");
        // other holds collar 7, the value that set --from copies with --only collar.
        WriteBytes(other / "config.txt", CrLfLines({"collar = 7"}));
        WriteBytes(other / "kit.png", "png");
    }

    // Replaces the KIT, OTHER and GDB placeholders with real paths; noHistory appends --no-history
    // at the end.
    std::vector<std::string> Args(bool noHistory) const {
        std::vector<std::string> args;
        for (const std::string& arg : GetParam().args) {
            args.push_back(arg == "KIT" ? Arg(kit) : arg == "OTHER" ? Arg(other) : arg == "GDB" ? Arg(root) : arg);
        }
        if (noHistory) args.push_back("--no-history");
        return args;
    }

    // root is named GDB, so fix and set --under take it without the --any-root the fixture's
    // scratch folder needs. root is built from KitTool's gdb and other from root, so their
    // declaration order matters.
    fs::path root = gdb / "GDB";
    fs::path other = root / "other";

    // The whole-GDB commands reach only kits under root, so the fixture's kit moves in and kit
    // follows it.
    void MoveKitIntoRoot() {
        fs::create_directories(root);
        fs::rename(kit, root / "kit");
        kit = root / "kit";
    }
};

TEST_P(SavePaths, KeepOneRunWhoseRecordSaysWhatChanged) {
    MoveKitIntoRoot();
    const std::string before = ReadBytes(kit / "config.txt");
    ASSERT_EQ(Run(Args(false)), 0) << err.str();
    ASSERT_NE(ReadBytes(kit / "config.txt"), before);
    // Each save path, whether it covers one kit or a whole GDB, keeps exactly one pack for the
    // command.
    EXPECT_EQ(Packs(), 1u);
    ASSERT_EQ(Run({"history", Arg(kit)}), 0);
    const auto lines = OutLines();
    // The output is a heading and one version, and the version names the command taken from the
    // case's first argument.
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_NE(lines[1].find("vardolin-kit " + std::string(GetParam().args.front()) + " "), std::string::npos)
        << lines[1];
    ASSERT_EQ(Run({"restore", Arg(kit)}), 0) << err.str();
    EXPECT_EQ(ReadBytes(kit / "config.txt"), before);
}

TEST_P(SavePaths, NoHistoryKeepsNoPack) {
    MoveKitIntoRoot();
    const std::string before = ReadBytes(kit / "config.txt");
    ASSERT_EQ(Run(Args(true)), 0) << err.str();
    EXPECT_NE(ReadBytes(kit / "config.txt"), before);
    EXPECT_EQ(Packs(), 0u);
    EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SavePaths,
    ::testing::Values(SavePath{"setOneKit", {"set", "KIT", "collar=3", "--as-shown"}},
                      SavePath{"setUnder", {"set", "--under", "GDB", "collar=3", "--as-shown"}},
                      SavePath{"setFrom", {"set", "--from", "OTHER", "--only", "collar", "--as-shown", "KIT"}},
                      SavePath{"fix", {"fix", "GDB"}}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- a history that cannot be written ----
#ifndef _WIN32

struct ReadOnlyCase {
    const char* name;
    bool under;  // set --under over two kits, or set on one
};

class ReadOnlyHistory : public History, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyHistory, TheSaveIsMadeAndSaidOnce) {
    // Room the other user may write kits into; a history folder it may not write.
    const fs::path open = scratch / "open" / "GDB";
    fs::create_directories(open);
    fs::permissions(scratch / "open", fs::perms::all);
    fs::permissions(open, fs::perms::all);
    fs::create_directories(history);
    // The history folder can be read and entered by all but written by none, so no pack can be
    // created in it.
    fs::permissions(history, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // RunAsOtherUser runs the lambda as another user and hands back the outcome it fills. The
    // child writes the kits itself and calls cli::Run in process.
    const auto child = RunAsOtherUser([&](ChildOutcome& outcome) {
        for (const char* name : {"a", "b"}) {
            WriteBytes(open / name / "config.txt", kClean);
            WriteBytes(open / name / "kit.png", "png");
        }
        std::vector<std::string> args{"set"};
        if (GetParam().under) args.push_back("--under");
        args.push_back(GetParam().under ? open.string() : (open / "a").string());
        args.push_back("collar=3");
        std::ostringstream childOut, childErr;
        outcome.code = cli::Run(args, childOut, childErr, program.path());
        // What the kits hold afterwards, in place of what the tool printed.
        outcome.out =
            ReadBytes(open / "a" / "config.txt") + (GetParam().under ? ReadBytes(open / "b" / "config.txt") : "");
        outcome.err = childErr.str();
    });
    // Where no other user can be taken on, the test is skipped rather than failed.
    if (!child.ran) GTEST_SKIP() << child.why;
    EXPECT_EQ(child.code, 0) << child.err;
    // outcome.out holds the kits' bytes, so no remaining "collar = 12" means every kit was saved
    // despite the history.
    EXPECT_EQ(child.out.find("collar = 12"), std::string::npos) << "every kit was saved";
    std::size_t said = 0;
    // Moving at one past each match keeps find from returning the same place again. The message
    // must appear once, even for two kits under --under.
    for (std::size_t at = 0; (at = child.err.find("the history could not be kept", at)) != std::string::npos; ++at)
        ++said;
    EXPECT_EQ(said, 1u) << child.err;
    EXPECT_EQ(Packs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReadOnlyHistory,
                         ::testing::Values(ReadOnlyCase{"oneKit", false}, ReadOnlyCase{"under", true}),
                         [](const auto& param) { return std::string(param.param.name); });
#endif

// ---- a whole run put back ----

// The bytes of every config.txt below ROOT, by its path below ROOT.
std::map<std::string, std::string> Configs(const fs::path& root) {
    // Keys are each kit's folder below root in generic form with '/', so they compare the same on
    // every platform.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() == "config.txt")
            files[entry.path().parent_path().lexically_relative(root).generic_string()] = ReadBytes(entry.path());
    }
    return files;
}

TEST_F(History, RestoreRunPutsBackEveryKitButTheOneChangedByHand) {
    const fs::path root = scratch / "Club GDB";
    // A generated GDB of 24 kits with no faults and a fixed seed.
    gdbgen::GdbShape shape;
    shape.kits = 24;
    shape.faultRate = 0;
    shape.seed = 9;
    ASSERT_TRUE(gdbgen::GenerateGdb(root, shape));
    const auto original = Configs(root);

    ASSERT_EQ(Run({"set", "--under", Arg(root), "collar=70"}), 0) << err.str();
    const auto saved = Configs(root);
    ASSERT_EQ(Run({"history", "--runs", Arg(root)}), 0) << err.str();
    const auto runs = OutLines();
    ASSERT_EQ(runs.size(), 1u) << out.str();
    EXPECT_NE(runs[0].find("vardolin-kit set --under"), std::string::npos) << runs[0];
    // The run line reports the kit count after two spaces, and that count must equal the number of
    // config.txt files found. The line's first word is the run ID.
    EXPECT_NE(runs[0].find("  " + std::to_string(original.size()) + " kits"), std::string::npos) << runs[0];
    const std::string id = runs[0].substr(0, runs[0].find(' '));

    // One kit changed by hand since the run.
    const std::string changed = saved.begin()->first;
    const std::string byHand = saved.begin()->second + "; by hand\r\n";
    WriteBytes(root / changed / "config.txt", byHand);

    // The dry run exits 1 because one kit will be left, yet writes nothing. With the hand-changed
    // kit set back, every file equals what the run saved.
    EXPECT_EQ(Run({"restore", "--run", id, Arg(root), "--dry-run"}), 1) << err.str();
    EXPECT_NE(out.str().find("would restore "), std::string::npos) << out.str();
    auto now = Configs(root);
    EXPECT_EQ(now[changed], byHand);
    now[changed] = saved.at(changed);
    EXPECT_EQ(now, saved) << "a dry run writes nothing";

    // The real restore also exits 1 for the one kit it leaves, and every other kit gets back its
    // bytes from before the run.
    EXPECT_EQ(Run({"restore", "--run", id, Arg(root)}), 1) << err.str();
    // The tool names the kit with the system's separators.
    const std::string changedShown = fs::path(changed).make_preferred().string();
    EXPECT_NE(out.str().find("changed since " + changedShown + ": "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("1 changed since"), std::string::npos) << out.str();
    now = Configs(root);
    EXPECT_EQ(now[changed], byHand) << "not restored";
    now[changed] = original.at(changed);
    EXPECT_EQ(now, original) << "every other kit's bytes back as they were";

    // The restore is a run of its own, newest first.
    ASSERT_EQ(Run({"history", "--runs", Arg(root)}), 0);
    ASSERT_EQ(OutLines().size(), 2u) << out.str();
    EXPECT_NE(OutLines()[0].find("vardolin-kit restore --run " + id), std::string::npos) << out.str();
}

TEST_F(History, WithoutNotesTheNextVersionTellsWhatTheRunWrote) {
    const fs::path root = scratch / "GDB";
    for (const char* name : {"a", "b"}) {
        WriteBytes(root / name / "config.txt", kClean);
        WriteBytes(root / name / "kit.png", "png");
    }
    ASSERT_EQ(Run({"set", "--under", Arg(root), "collar=3"}), 0) << err.str();
    ASSERT_EQ(Run({"history", "--runs", Arg(root)}), 0);
    const std::string id = OutLines()[0].substr(0, OutLines()[0].find(' '));
    // A later save of a, then a's file as the run wrote it again; b as it was.
    ASSERT_EQ(Run({"set", Arg(root / "a"), "collar=4"}), 0);
    ASSERT_EQ(Run({"set", Arg(root / "a"), "collar=3"}), 0);
    // A run whose notes are lost: the editor's own runs keep none.
    fs::remove_all(history / "written");
    // With the run's notes removed, a's next version (kept by the collar=4 save) holds what the
    // run wrote, and a's file matches it, so a is restored to kClean. b has no later version, so
    // it is reported and left.
    EXPECT_EQ(Run({"restore", "--run", id, Arg(root)}), 1) << err.str();
    EXPECT_EQ(ReadBytes(root / "a" / "config.txt"), kClean) << out.str();
    EXPECT_NE(out.str().find("changed since b: what the run wrote to it is not on record"), std::string::npos)
        << out.str();
}

// ---- the batches of a bulk run ----

// A listener that keeps what it is told.
class Told final : public BulkListener {
public:
    void Working(std::size_t, std::size_t) override {}
    // Done is called per target, and its state is stored under the folder's last name: a, b or c.
    void Done(const BulkTarget& target, const KitDone& done) override {
        states[target.folder.path.filename().string()] = done.state;
    }
    void NotFlushed(const Error&) override {}
    // The test expects no calls here, since b's failure is a failed save, not a history that could
    // not be kept.
    void HistoryNotKept(const Error&) override { ++lost; }

    std::map<std::string, KitDone::State> states;
    int lost = 0;
};

TEST_F(History, ARenameThatFailsLeavesNoVersionBehind) {
    const fs::path root = scratch / "GDB";
    std::vector<BulkTarget> targets;
    for (const char* name : {"a", "b", "c"}) {
        WriteBytes(root / name / "config.txt", kClean);
        targets.push_back({WalkedFolder{root / name, {"config.txt"}, {}, false, {}}, root});
    }
    // A history run is begun directly, and RunBulk receives it through options.history and records
    // what it writes in writes.
    auto run = HistoryRun::Begin(history, "test", root, HistoryNow());
    ASSERT_TRUE(run) << run.error().Message();
    RunWrites writes;
    BulkOptions options;
    // Set to false so the bulk run does not react to signals inside the test process.
    options.stopOnSignals = false;
    options.history = [&run] { return &*run; };
    options.writes = &writes;
    Told told;
    const std::string added = kClean + "; saved\r\n";
    RunBulk(
        targets,
        [&](const WalkedFolder& folder, std::optional<PendingSave>& save) {
            auto lock = LockKitFolder(folder.path);
            auto read = ReadFileStamped(folder.path / "config.txt");
            auto staged = StageReplace(folder.path / "config.txt", added);
            // Lock, read and staging must all succeed before a save can be pending. Any failure
            // reports the kit as failed with nothing staged.
            if (!lock || !read || !staged) return KitDone::Fail({"", "could not stage"});
            // The pending save owns the lock and the staged file and carries the read stamp and
            // bytes. Those bytes are what the kit's version is expected to hold.
            save.emplace(PendingSave{std::move(*lock), std::move(*staged), read->stamp, read->bytes, "adds a line",
                                     HashBytes(added)});
            // Another program writes b between its load and its batch's rename.
            if (folder.path.filename() == "b") WriteBytes(folder.path / "config.txt", "edited elsewhere\r\n");
            // Changed is returned for b too, so b's failure can only come later, when its batch
            // finds the file written since it was read.
            return KitDone{KitDone::State::Changed, "adds a line", {}, {}};
        },
        told, options);

    EXPECT_EQ(told.states["a"], KitDone::State::Changed);
    EXPECT_EQ(told.states["b"], KitDone::State::Failed);
    EXPECT_EQ(told.lost, 0);
    // a and c each keep one version holding the bytes they had, kClean; b's failed rename leaves
    // no version.
    for (const auto& [name, versions] : std::map<std::string, std::size_t>{{"a", 1}, {"b", 0}, {"c", 1}}) {
        auto kept = KitVersions(history, root / name);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->versions.size(), versions) << name;
        if (!kept->versions.empty()) {
            EXPECT_EQ(kept->versions.front().content.config, kClean) << name;
        }
    }
    auto contents = ReadRun(history, run->Id());
    ASSERT_TRUE(contents) << contents.error().Message();
    // The run records only the two saves that landed. writes holds the hash of the added bytes for
    // each, keyed by record number.
    ASSERT_EQ(contents->entries.size(), 2u);
    EXPECT_EQ(writes.Hashes().size(), 2u);
    for (const RunEntry& entry : contents->entries)
        EXPECT_EQ(writes.Hashes().at(entry.record.number), HashBytes(added));
}

// ---- listing for programs, and emptying ----

// Just enough JSON to hold the history's: objects, arrays, strings, numbers, true and false.
struct JsonValue;
using JsonObject = std::map<std::string, JsonValue>;
using JsonArray = std::vector<JsonValue>;
struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> value;
};

// A recursive-descent reader: at_ is the cursor into text_. Each method returns false on anything
// it cannot read and leaves at_ after what it took.
class JsonReader {
public:
    explicit JsonReader(std::string text) : text_(std::move(text)) {}

    // Succeeds only if one value is read and nothing but whitespace follows, so trailing text
    // fails the parse.
    bool Read(JsonValue& value) {
        if (!Value(value)) return false;
        Blanks();
        return at_ == text_.size();
    }

private:
    void Blanks() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
    }
    // Skips blanks first, so callers can expect a character with whitespace before it; on a
    // mismatch at_ stays on that character.
    bool Take(char c) {
        Blanks();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool String(std::string& out) {
        if (!Take('"')) return false;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (static_cast<unsigned char>(text_[at_]) < 0x20) return false;
            if (text_[at_] == '\\') {
                if (++at_ >= text_.size()) return false;
                if (text_[at_] == 'u') {
                    if (at_ + 4 >= text_.size()) return false;
                    out += '?';
                    at_ += 5;
                    continue;
                }
                if (std::string_view("\"\\/bfnrt").find(text_[at_]) == std::string_view::npos) return false;
            }
            // For other escapes this appends the escaped character itself, so \n becomes the
            // letter n.
            out += text_[at_++];
        }
        return Take('"');
    }
    bool Value(JsonValue& value) {
        Blanks();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        // The first character decides the kind: a quote, a bracket, a brace, the word true or
        // false, and otherwise a number.
        if (c == '"') {
            std::string text;
            if (!String(text)) return false;
            value.value = std::move(text);
            return true;
        }
        if (c == '[') {
            ++at_;
            JsonArray array;
            if (!Take(']')) {
                do {
                    array.emplace_back();
                    if (!Value(array.back())) return false;
                } while (Take(','));
                if (!Take(']')) return false;
            }
            value.value = std::move(array);
            return true;
        }
        if (c == '{') {
            ++at_;
            JsonObject object;
            if (!Take('}')) {
                do {
                    std::string name;
                    // object[name] creates the member before its value is read, so a repeated name
                    // keeps the last value read.
                    if (!String(name) || !Take(':') || !Value(object[name])) return false;
                } while (Take(','));
                if (!Take('}')) return false;
            }
            value.value = std::move(object);
            return true;
        }
        for (const auto& [word, literal] : {std::pair{"true", true}, std::pair{"false", false}}) {
            // compare returns 0 only when the 4 or 5 characters at at_ match the word.
            if (text_.compare(at_, std::string_view(word).size(), word) == 0) {
                at_ += std::string_view(word).size();
                value.value = literal;
                return true;
            }
        }
        std::size_t used = 0;
        try {
            // stod reads the longest number at the front of the rest of the text and reports its
            // length in used. For "12,3", used is 2 and at_ lands on the comma. Anything stod
            // cannot read throws and becomes a failed read.
            value.value = std::stod(text_.substr(at_), &used);
        } catch (...) {
            return false;
        }
        at_ += used;
        return true;
    }

    std::string text_;
    std::size_t at_ = 0;
};

TEST_F(History, JsonListsTheVersionsAndClearEmptiesTheHistory) {
    ASSERT_EQ(Run({"set", Arg(kit), "collar=3"}), 0) << err.str();
    ASSERT_EQ(Run({"set", Arg(kit), "collar=4"}), 0) << err.str();
    ASSERT_EQ(Run({"history", Arg(kit), "--json"}), 0) << err.str();
    JsonValue parsed;
    ASSERT_TRUE(JsonReader(out.str()).Read(parsed)) << out.str();
    const auto* versions = std::get_if<JsonArray>(&parsed.value);
    ASSERT_NE(versions, nullptr);
    ASSERT_EQ(versions->size(), 2u);
    const auto& newest = std::get<JsonObject>(versions->front().value);
    // JSON numbers come back as double, so the version number is compared as 1.0; the newest
    // version, from collar=4, comes first.
    EXPECT_EQ(std::get<double>(newest.at("number").value), 1.0);
    EXPECT_EQ(std::get<std::string>(newest.at("what").value), "collar 3 -> 4");
    EXPECT_EQ(std::get<bool>(newest.at("hadConfig").value), true);
    const std::string time = std::get<std::string>(newest.at("time").value);
    EXPECT_EQ(time.size(), 20u) << time;  // 2024-01-31T23:59:59Z
    EXPECT_EQ(time.back(), 'Z') << time;
    EXPECT_EQ(std::get<std::string>(newest.at("program").value).rfind("vardolin-kit set ", 0), 0u);

    // --clear empties the history: no pack is left, the JSON list is an empty array, and restore
    // has nothing to take, so it exits 2.
    ASSERT_EQ(Run({"history", "--clear"}), 0) << err.str();
    EXPECT_EQ(Packs(), 0u);
    ASSERT_EQ(Run({"history", Arg(kit), "--json"}), 0);
    EXPECT_EQ(out.str(), "[]\n");
    EXPECT_EQ(Run({"restore", Arg(kit)}), 2);
    EXPECT_NE(err.str().find("has no version in the history"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace vardolin::test
