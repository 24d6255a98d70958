// The local history of saved kits: the bytes a save replaces come back exactly,
// only committed batches count, the caps drop the oldest versions and runs,
// damaged packs are told and passed by, and nothing is written outside the
// history folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/history.h"
#include "core/locations.h"
#include "tests/support/other_user.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

// Runs are timed from this fixed second, and tests add whole seconds to it to order runs. That
// gives run ids a known prefix.
constexpr std::int64_t kSomeTime = 1700000000;  // 2023-11-14T22:13:20Z

// A history folder and a GDB with kits in it.
struct Place {
    // dir must stay declared first: members initialise in declaration order, and history and gdb
    // are built from it.
    test::TempDir dir;
    fs::path history = dir / "home" / "history";
    fs::path gdb = dir / "Games" / "GDB";

    // Creates the kit folder, along with the GDB above it on first use, and returns its path.
    fs::path Kit(const std::string& name) const {
        const fs::path kit = gdb / name;
        fs::create_directories(kit);
        return kit;
    }
    fs::path Runs() const { return history / "runs"; }
    // Packs live at <history>/runs/<run id>.pack. The prune, clear and damage tests reach them by
    // this path.
    fs::path Pack(const std::string& runId) const { return Runs() / (runId + ".pack"); }
};

struct Save {
    fs::path kit;
    std::optional<std::string> old;  // the config.txt replaced; none: there was none
};

// One run that saves SAVES in one batch and commits it; its id.
std::string RecordRun(const fs::path& history, std::int64_t now, const std::vector<Save>& saves,
                      const std::string& program = "vardolin-kit set --under GDB collar=3") {
    // Begins with no GDB root given, then adds, flushes and commits in that order. A failing step
    // is recorded as a test failure, but the run's id is still returned. An empty id is returned
    // only when Begin fails.
    Result<HistoryRun> run = HistoryRun::Begin(history, program, std::nullopt, now);
    if (!run) {
        ADD_FAILURE() << run.error().Message();
        return {};
    }
    for (const Save& save : saves) {
        // Turns the optional string into an optional view of save.old, which lives as long as
        // saves does.
        run->Add(save.kit, "collar 1 -> 3", save.old ? std::optional<std::string_view>(*save.old) : std::nullopt);
    }
    if (const Status flushed = run->Flush(); !flushed) ADD_FAILURE() << flushed.error().Message();
    if (const Status committed = run->Commit(); !committed) ADD_FAILURE() << committed.error().Message();
    return run->Id();
}

// The committed versions of KIT, oldest bytes last; a failure when they cannot be read.
std::vector<std::optional<std::string>> VersionBytes(const fs::path& history, const fs::path& kit) {
    // Any problem KitVersions reports counts as a test failure, so callers only compare bytes from
    // a clean read.
    std::vector<std::optional<std::string>> bytes;
    const Result<KitHistory> read = KitVersions(history, kit);
    if (!read) {
        ADD_FAILURE() << read.error().Message();
        return bytes;
    }
    for (const Error& problem : read->problems) ADD_FAILURE() << problem.Message();
    for (const KitVersion& version : read->versions) bytes.push_back(version.content.config);
    return bytes;
}

std::vector<std::string> PackNames(const fs::path& runs) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form yields an empty list when the runs folder is missing, instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(runs, ec)) names.push_back(entry.path().filename().string());
    // Run ids begin with their time, so sorting puts older runs first. For example, ids[2] comes
    // before ids[3] in the prune expectations.
    std::sort(names.begin(), names.end());
    return names;
}

// Uses generic separators so the path compares equal to the gdbRoot strings the history stores.
std::string Canonical(const fs::path& folder) { return fs::canonical(folder).generic_string(); }

// ---- The bytes come back exactly ----

struct BytesCase {
    const char* name;
    std::optional<std::string> old;
};

void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.name; }

class HistoryKeepsBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(HistoryKeepsBytes, ThroughAddFlushCommitAndKitVersions) {
    const BytesCase& c = GetParam();
    Place place;
    const fs::path kit = place.Kit("Arsenal");
    // Unlike RecordRun, this passes the GDB, so the run's gdbRoot can be checked against its
    // canonical form.
    Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin", place.gdb, kSomeTime);
    ASSERT_TRUE(run) << run.error().Message();
    run->Add(kit, "collar 1 -> 3", c.old ? std::optional<std::string_view>(*c.old) : std::nullopt);
    ASSERT_TRUE(run->Flush());
    ASSERT_TRUE(run->Commit());

    const Result<KitHistory> read = KitVersions(place.history, kit);
    ASSERT_TRUE(read) << read.error().Message();
    EXPECT_TRUE(read->problems.empty());
    ASSERT_EQ(read->versions.size(), 1u);
    const KitVersion& version = read->versions[0];
    // An absent config.txt comes back as nullopt, and hadConfig keeps it apart from the empty_file
    // row, whose bytes are an empty string.
    EXPECT_EQ(version.content.config, c.old);
    EXPECT_EQ(version.record.hadConfig, c.old.has_value());
    EXPECT_EQ(version.record.kind, HistoryKind::ConfigReplaced);
    EXPECT_EQ(version.record.what, "collar 1 -> 3");
    EXPECT_EQ(version.run.runId, run->Id());
    EXPECT_EQ(version.run.time, kSomeTime);
    EXPECT_EQ(version.run.program, "vardolin");
    EXPECT_EQ(version.run.gdbRoot, Canonical(place.gdb));
    EXPECT_EQ(version.record.kit.gdbRoot, Canonical(place.gdb));
    EXPECT_EQ(version.record.kit.below, "Arsenal");
}

std::string RandomBytes(std::size_t size) {
    // A fixed seed gives the same bytes on every run. The mask keeps each value to one byte.
    std::mt19937 bits(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(bits() & 0xFF);
    return bytes;
}

// The nul_bytes row takes 19 characters, the 18 written plus the literal's own terminator. So its
// embedded NULs are kept and the content ends in two of them.
INSTANTIATE_TEST_SUITE_P(Contents, HistoryKeepsBytes,
                         ::testing::Values(BytesCase{"crlf_lines", test::CrLfLines({"collar = 1", "tight = 0", ""})},
                                           BytesCase{"lone_cr_and_lf", std::string("a = 1\rb = 2\nc = 3\r\n")},
                                           BytesCase{"nul_bytes", std::string("collar = 1\0\0tight\0", 19)},
                                           BytesCase{"not_utf8", std::string("name = 'Ren\xE9'\r\n\xFF\xFE\x80")},
                                           BytesCase{"empty_file", std::string()}, BytesCase{"no_file", std::nullopt},
                                           // Larger than what a reader takes at once, so that it steps over it.
                                           BytesCase{"larger_than_a_read", RandomBytes(100 * 1024)}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(HistoryFolderSnapshot, KeepsEveryFileByItsNameAndRefusesNamesOutsideTheFolder) {
    Place place;
    const fs::path kit = place.Kit("Ajax");
    const std::vector<HistoryFile> files{
        {"config.txt", "collar = 1\r\n"}, {"pics/shirt.png", std::string("\x89PNG\0\0", 6)}, {"empty", ""}};
    Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin-kit pack", place.gdb, kSomeTime);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->AddFolderSnapshot(kit, "replaced by a pack", files));
    // Records a folder that does not exist yet. It has no bytes and is known only by its name.
    run->AddFolderAdded(place.gdb / "Brand New", "added by a pack");
    // Each name would reach outside the snapshot or is not a plain relative name: empty, absolute,
    // parent steps, doubled or dot parts, a backslash, a drive prefix, or an embedded NUL (kept by
    // the length 8). Each must be refused and leave no version behind.
    for (const std::string& name :
         {std::string(), std::string("/etc/passwd"), std::string("../up"), std::string("a/../../b"),
          std::string("a//b"), std::string("./a"), std::string("a/."), std::string("back\\slash"),
          std::string("C:drive"), std::string("nul\0byte", 8)}) {
        const Result<std::size_t> refused = run->AddFolderSnapshot(kit, "bad", {{name, "x"}});
        EXPECT_FALSE(refused) << name;
    }
    ASSERT_TRUE(run->Flush());
    ASSERT_TRUE(run->Commit());

    const Result<KitHistory> read = KitVersions(place.history, kit);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->versions.size(), 1u) << "only the snapshot; the refused ones were never kept";
    EXPECT_EQ(read->versions[0].record.kind, HistoryKind::FolderSnapshot);
    EXPECT_EQ(read->versions[0].content.files, files);

    // A folder that did not exist is known by its name alone.
    const Result<KitHistory> added = KitVersions(place.history, place.gdb / "Brand New");
    ASSERT_TRUE(added);
    ASSERT_EQ(added->versions.size(), 1u);
    EXPECT_EQ(added->versions[0].record.kind, HistoryKind::FolderAdded);
}

// ---- Which kit a record is about ----

TEST(HistoryKitKey, OneKitHasOneKeyHoweverItsPathIsWritten) {
    Place place;
    const fs::path kit = place.Kit("Kit");
    // The key splits a kit into the canonical root of its nearest GDB and the part below it. The
    // spellings after this must all reduce to the same key and hash.
    const KitKey key = KeyOfKit(kit);
    EXPECT_EQ(key.gdbRoot, Canonical(place.gdb));
    EXPECT_EQ(key.below, "Kit");
    EXPECT_EQ(KitFolderOf(key), fs::canonical(kit));
    for (const fs::path& spelling :
         {place.gdb / "Kit" / "", place.gdb / "." / "Kit", place.gdb / "Other" / ".." / "Kit"}) {
        EXPECT_TRUE(SameKit(KeyOfKit(spelling), key)) << spelling;
        EXPECT_EQ(KeyOfKit(spelling).hash, key.hash) << spelling;
    }
    EXPECT_FALSE(SameKit(KeyOfKit(place.Kit("Kit2")), key));

    // A kit that is gone keeps its key, so its history can bring it back.
    fs::remove_all(kit);
    // The key of a removed folder is expected to equal the key taken while it existed.
    EXPECT_EQ(KeyOfKit(kit), key);

    // The nearest GDB above the kit holds it.
    const KitKey nested = KeyOfKit(place.gdb / "Teams" / "MiniGDB" / "Kit");
    // "MiniGDB" ends in GDB, so it is the nearest GDB, even though this folder was never created.
    // The part below it is the root's canonical path with the rest joined by '/'.
    EXPECT_EQ(nested.gdbRoot, Canonical(place.gdb) + "/Teams/MiniGDB");
    EXPECT_EQ(nested.below, "Kit");

    // A kit below no GDB is its canonical path.
    fs::create_directories(place.dir / "loose" / "Kit");
    const KitKey loose = KeyOfKit(place.dir / "loose" / "." / "Kit");
    EXPECT_TRUE(loose.gdbRoot.empty());
    // With no GDB above, gdbRoot is empty and below holds the whole canonical path, with the "."
    // step gone.
    EXPECT_EQ(loose.below, Canonical(place.dir / "loose" / "Kit"));
}

#ifdef _WIN32
TEST(HistoryKitKey, NamesThatDifferOnlyInCaseAreOneKitOnWindows) {
    Place place;
    const fs::path kit = place.gdb / L"Atl\u00e9tico";
    fs::create_directories(kit);
    // Every name differs in case only, including the accented letter, and "gdb" still ends in gdb.
    // The record is written under this spelling and read back under the real one.
    const fs::path shouted = place.dir / L"GAMES" / L"gdb" / L"ATL\u00c9TICO";
    EXPECT_TRUE(SameKit(KeyOfKit(shouted), KeyOfKit(kit)));
    EXPECT_EQ(KeyOfKit(shouted).hash, KeyOfKit(kit).hash);
    RecordRun(place.history, kSomeTime, {{shouted, "old"}});
    EXPECT_EQ(VersionBytes(place.history, kit), (std::vector<std::optional<std::string>>{"old"}));
}
#else
TEST(HistoryKitKey, AGdbReachedThroughALinkIsTheSameGdbAndNamesAreBytes) {
    Place place;
    // 0xE9 alone is not valid UTF-8. The name must be kept as those bytes, not re-encoded.
    const fs::path kit = place.Kit("Ren\xE9");
    std::error_code ec;
    // The error_code form turns a failed link into a reported message, not a thrown exception.
    fs::create_directory_symlink(place.gdb, place.dir / "LinkGDB", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_TRUE(SameKit(KeyOfKit(place.dir / "LinkGDB" / "Ren\xE9"), KeyOfKit(kit)));
    EXPECT_EQ(KeyOfKit(kit).below, "Ren\xE9");

    RecordRun(place.history, kSomeTime, {{place.dir / "LinkGDB" / "Ren\xE9", "old"}});
    EXPECT_EQ(VersionBytes(place.history, kit), (std::vector<std::optional<std::string>>{"old"}));
}
#endif

// ---- Only committed batches count ----

TEST(HistoryCommit, RecordsFlushedButNeverCommittedAreNoVersion) {
    Place place;
    const fs::path a = place.Kit("A");
    const fs::path b = place.Kit("B");
    {
        Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin-kit fix", place.gdb, kSomeTime);
        ASSERT_TRUE(run);
        run->Add(a, "first", std::string_view("a1"));
        ASSERT_TRUE(run->Flush());
        ASSERT_TRUE(run->Commit());
        // The run is killed between the flush and the renames of its second batch.
        run->Add(a, "second", std::string_view("a2"));
        run->Add(b, "second", std::string_view("b1"));
        ASSERT_TRUE(run->Flush());
    }
    EXPECT_EQ(VersionBytes(place.history, a), (std::vector<std::optional<std::string>>{"a1"}));
    EXPECT_TRUE(VersionBytes(place.history, b).empty());
}

TEST(HistoryCommit, APackCutAfterItsFirstCommitKeepsTheFirstBatch) {
    Place place;
    const fs::path a = place.Kit("A");
    const fs::path b = place.Kit("B");
    std::uintmax_t firstBatch = 0;
    fs::path pack;
    {
        Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin-kit fix", place.gdb, kSomeTime);
        ASSERT_TRUE(run);
        run->Add(a, "first", std::string_view("a1"));
        ASSERT_TRUE(run->Flush());
        ASSERT_TRUE(run->Commit());
        pack = run->PackPath();
        // The pack's size right after the first commit is where that batch ends cleanly.
        firstBatch = fs::file_size(pack);
        // 200 bytes make the second batch more than 100 bytes long, which the cut inside it below
        // relies on.
        run->Add(b, "second", std::string_view(std::string(200, 'b')));
        ASSERT_TRUE(run->Flush());
        ASSERT_TRUE(run->Commit());
    }
    const std::string whole = test::ReadBytes(pack);
    ASSERT_GT(whole.size(), firstBatch + 100);

    // Cut exactly after the first commit: a clean end.
    fs::resize_file(pack, firstBatch);
    EXPECT_EQ(VersionBytes(place.history, a), (std::vector<std::optional<std::string>>{"a1"}));
    EXPECT_TRUE(VersionBytes(place.history, b).empty());

    // Cut inside the second batch's record: told, and the first batch still kept.
    test::WriteBytes(pack, whole.substr(0, firstBatch + 100));
    const Result<KitHistory> read = KitVersions(place.history, a);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->versions.size(), 1u);
    EXPECT_EQ(read->versions[0].content.config, "a1");
    ASSERT_EQ(read->problems.size(), 1u);
    EXPECT_EQ(read->problems[0].file, pack.string());
    EXPECT_NE(read->problems[0].cause.find("middle of an entry"), std::string::npos) << read->problems[0].cause;
}

TEST(HistoryCommit, AWithdrawnSaveIsLeftOutOfTheCommit) {
    Place place;
    const fs::path a = place.Kit("A");
    const fs::path b = place.Kit("B");
    Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin-kit set", place.gdb, kSomeTime);
    ASSERT_TRUE(run);
    run->Add(a, "collar", std::string_view("a1"));
    const std::size_t bRecord = run->Add(b, "collar", std::string_view("b1"));
    ASSERT_TRUE(run->Flush());
    // Withdrawing after the flush and before the commit leaves b1 out. B's only version is then
    // the later b2.
    run->Withdraw(bRecord);  // its config.txt changed on disk, so it was not renamed into place
    ASSERT_TRUE(run->Commit());
    run->Add(b, "collar again", std::string_view("b2"));
    ASSERT_TRUE(run->Flush());
    ASSERT_TRUE(run->Commit());
    EXPECT_EQ(VersionBytes(place.history, a), (std::vector<std::optional<std::string>>{"a1"}));
    EXPECT_EQ(VersionBytes(place.history, b), (std::vector<std::optional<std::string>>{"b2"}));
}

TEST(HistoryCommit, ARunThatSavedNothingLeavesNoFile) {
    Place place;
    {
        Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin", place.gdb, kSomeTime);
        ASSERT_TRUE(run);
        run->Add(place.Kit("A"), "never flushed", std::string_view("a"));
        // The added record was never flushed, so the commit has nothing to seal. The runs folder
        // exists, but no pack is written.
        EXPECT_TRUE(run->Commit());  // nothing flushed, nothing to commit
    }
    EXPECT_TRUE(fs::is_directory(place.Runs()));
    EXPECT_TRUE(PackNames(place.Runs()).empty());
}

TEST(HistoryCommit, AFolderThatIsNoFullPathKeepsNoHistory) {
    // An empty path and a relative path are both refused. The check afterwards shows nothing was
    // created relative to the working folder.
    for (const fs::path& folder : {fs::path(), fs::path("relative") / "history"}) {
        const Result<HistoryRun> run = HistoryRun::Begin(folder, "vardolin", std::nullopt, kSomeTime);
        EXPECT_FALSE(run) << folder;
    }
    EXPECT_FALSE(fs::exists("relative"));
}

// ---- Run ids ----

TEST(HistoryRunId, TwoRunsInOneSecondGetTwoIdsAndBothAreKept) {
    Place place;
    const fs::path kit = place.Kit("A");
    const std::string first = RecordRun(place.history, kSomeTime, {{kit, "one"}});
    // Both runs share one second, so they differ in the part after the time. Each has its own pack
    // and its own version.
    const std::string second = RecordRun(place.history, kSomeTime, {{kit, "two"}});
    EXPECT_NE(first, second);
    for (const std::string& id : {first, second}) {
        EXPECT_TRUE(IsRunId(id)) << id;
        // 17 characters: the 16 of the time stamp and the dash.
        EXPECT_EQ(id.substr(0, 17), "20231114T221320Z-");
    }
    EXPECT_EQ(PackNames(place.Runs()).size(), 2u);
    EXPECT_EQ(VersionBytes(place.history, kit).size(), 2u);
}

TEST(HistoryRunId, NamesTheUtcTimeOfTheRun) {
    Place place;
    const fs::path kit = place.Kit("A");
    const std::pair<std::int64_t, const char*> times[] = {
        {0, "19700101T000000Z-"},          {951782399, "20000228T235959Z-"},
        {951782400, "20000229T000000Z-"},   // a leap day
        {4107542400, "21000301T000000Z-"},  // 2100 is no leap year
        {-5, "19700101T000000Z-"},          // a clock before 1970 names 1970
    };
    for (const auto& [now, prefix] : times) {
        Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin", std::nullopt, now);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->Id().substr(0, 17), prefix) << now;
    }
}

struct IdCase {
    const char* name;
    std::string id;
};

void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }

class HistoryRefusesRunIds : public ::testing::TestWithParam<IdCase> {};

// A file starting with the pack magic sits at history/secret.pack. An id such as "../secret" would
// reach it if it were joined as runs/<id>.pack. The test expects refusal by form alone, while a
// real id still reads.
TEST_P(HistoryRefusesRunIds, ThatAreNoRunIdWithoutLookingAtTheDisk) {
    Place place;
    const fs::path kit = place.Kit("A");
    const std::string real = RecordRun(place.history, kSomeTime, {{kit, "x"}});
    // A file the id would name, were it taken as a path.
    test::WriteBytes(place.history / "secret.pack", "VRDLHIST");
    const std::string& id = GetParam().id;
    EXPECT_FALSE(IsRunId(id));
    const Result<RunContents> run = ReadRun(place.history, id);
    ASSERT_FALSE(run);
    EXPECT_NE(run.error().cause.find("no run of the history"), std::string::npos) << run.error().cause;
    EXPECT_FALSE(ReadRecordContent(place.history, id, HistoryRecord{}));
    EXPECT_TRUE(ReadRun(place.history, real));
}

// Besides path tricks, the form is strict. The hex after the dash is lower case and exactly 8
// digits, so "0000000A", a 7-digit id and a ".pack" suffix all fail.
INSTANTIATE_TEST_SUITE_P(Ids, HistoryRefusesRunIds,
                         ::testing::Values(IdCase{"empty", ""}, IdCase{"dot_dot", ".."},
                                           IdCase{"up_to_a_file", "../secret"},
                                           IdCase{"slash", "20231114T221320Z-0000/../"},
                                           IdCase{"absolute", "/etc/passwd"},
                                           IdCase{"upper_case_hex", "20231114T221320Z-0000000A"},
                                           IdCase{"backslash", "20231114T221320Z-000000\\a"},
                                           IdCase{"with_the_pack_suffix", "20231114T221320Z-00000000.pack"},
                                           IdCase{"one_digit_short", "20231114T221320Z-0000000"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(HistoryRunId, ARunThatIsNotThereIsNotFound) {
    Place place;
    RecordRun(place.history, kSomeTime, {{place.Kit("A"), "x"}});
    // This id has the right form but no pack. So it is NotFound, unlike the malformed ids, which
    // are refused as no run at all.
    const Result<RunContents> run = ReadRun(place.history, "20231114T221320Z-00000000");
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().code, ErrorCode::NotFound);
}

// ---- The caps ----

TEST(HistoryVersions, TwentyOneSavesOfAKitKeepTheNewestTwenty) {
    Place place;
    const fs::path kit = place.Kit("A");
    // 21 runs, one second apart, each save one version. Version 0, the oldest, is the one dropped.
    for (int i = 0; i <= 20; ++i) RecordRun(place.history, kSomeTime + i, {{kit, "version " + std::to_string(i)}});

    const Result<KitHistory> read = KitVersions(place.history, kit);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->versions.size(), kVersionsPerKit);
    // Newest first: index i holds "version " followed by 20 - i. Index 0 holds version 20, and the
    // last index holds version 1.
    for (std::size_t i = 0; i < kVersionsPerKit; ++i) {
        EXPECT_EQ(read->versions[i].content.config, "version " + std::to_string(20 - i));
        EXPECT_EQ(read->versions[i].run.time, kSomeTime + 20 - static_cast<std::int64_t>(i));
    }
}

TEST(HistoryVersions, TwoSavesOfAKitInOneRunShowTheLaterFirst) {
    Place place;
    const fs::path kit = place.Kit("A");
    Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin", place.gdb, kSomeTime);
    ASSERT_TRUE(run);
    // Two batches of one run share its time, yet the later batch must come first.
    for (const char* bytes : {"before the first save", "before the second save"}) {
        run->Add(kit, "collar", std::string_view(bytes));
        ASSERT_TRUE(run->Flush());
        ASSERT_TRUE(run->Commit());
    }
    EXPECT_EQ(VersionBytes(place.history, kit),
              (std::vector<std::optional<std::string>>{"before the second save", "before the first save"}));
}

TEST(HistoryPrune, TheByteCapDropsTheOldestRunsButNeverTheNewest) {
    Place place;
    const fs::path kit = place.Kit("A");
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(RecordRun(place.history, kSomeTime + i, {{kit, std::string(10000, 'x')}}));
    std::uintmax_t packBytes = fs::file_size(place.Pack(ids[0]));

    // The cap is two and a half packs. Dropping the two oldest leaves about two packs, which fits,
    // so ids[2] and ids[3] remain.
    ASSERT_TRUE(PruneHistory(place.history, ids[3], packBytes * 2 + packBytes / 2));
    EXPECT_EQ(PackNames(place.Runs()), (std::vector<std::string>{ids[2] + ".pack", ids[3] + ".pack"}));

    // A cap smaller than the newest run alone still keeps it.
    ASSERT_TRUE(PruneHistory(place.history, ids[3], 0));
    EXPECT_EQ(PackNames(place.Runs()), (std::vector<std::string>{ids[3] + ".pack"}));
    EXPECT_EQ(VersionBytes(place.history, kit).size(), 1u);
}

TEST(HistoryPrune, TheRunKeptAndTheRunsAfterItAreSpared) {
    Place place;
    const fs::path kit = place.Kit("A");
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(RecordRun(place.history, kSomeTime + i, {{kit, "x"}}));
    // The run passed in and every later run are spared even at zero. Only ids[0], the older one,
    // goes.
    ASSERT_TRUE(PruneHistory(place.history, ids[1], 0));
    EXPECT_EQ(PackNames(place.Runs()),
              (std::vector<std::string>{ids[1] + ".pack", ids[2] + ".pack", ids[3] + ".pack"}));
}

// onlyA holds only A's oldest version. alsoB holds an old A version and B's sole version. After 20
// newer A runs, onlyA serves nothing, while alsoB still serves B.
TEST(HistoryPrune, ARunWhoseVersionsAreAllBeyondTheNewestTwentyIsDropped) {
    Place place;
    const fs::path a = place.Kit("A");
    const fs::path b = place.Kit("B");
    const std::string onlyA = RecordRun(place.history, kSomeTime, {{a, "oldest a"}});
    const std::string alsoB = RecordRun(place.history, kSomeTime + 1, {{a, "old a"}, {b, "only b"}});
    std::string newest;
    for (int i = 0; i < 20; ++i) newest = RecordRun(place.history, kSomeTime + 2 + i, {{a, "a"}});
    ASSERT_EQ(PackNames(place.Runs()).size(), 22u);

    // No cap is passed here, so only the version rule below decides.
    ASSERT_TRUE(PruneHistory(place.history, newest));
    EXPECT_FALSE(fs::exists(place.Pack(onlyA)));
    EXPECT_TRUE(fs::exists(place.Pack(alsoB))) << "it holds the one version of B";
    EXPECT_EQ(PackNames(place.Runs()).size(), 21u);
    EXPECT_EQ(VersionBytes(place.history, b), (std::vector<std::optional<std::string>>{"only b"}));
}

TEST(HistoryPrune, ARunThatNeverCommittedIsDroppedOnceItIsADayOld) {
    Place place;
    const fs::path kit = place.Kit("A");
    std::vector<std::string> cut;
    for (int i = 0; i < 2; ++i) {
        Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin-kit set", place.gdb, kSomeTime + i);
        ASSERT_TRUE(run);
        run->Add(kit, "killed before its renames", std::string_view("x"));
        ASSERT_TRUE(run->Flush());
        cut.push_back(run->Id());
    }
    const std::string newest = RecordRun(place.history, kSomeTime + 5, {{kit, "kept"}});
    // Only the first uncommitted pack is backdated 48 hours. The second keeps a fresh time, so it
    // may belong to a run still going.
    fs::last_write_time(place.Pack(cut[0]), fs::file_time_type::clock::now() - std::chrono::hours(48));

    ASSERT_TRUE(PruneHistory(place.history, newest));
    EXPECT_FALSE(fs::exists(place.Pack(cut[0])));
    EXPECT_TRUE(fs::exists(place.Pack(cut[1]))) << "it may be a run still under way";
}

TEST(HistoryPrune, ARunStillBeingWrittenIsNeitherPrunedNorCleared) {
    Place place;
    const fs::path kit = place.Kit("A");
    // ended is older than the long run, and the editor's run below is newer. The open run must
    // survive both prune and clear.
    const std::string ended = RecordRun(place.history, kSomeTime - 1, {{kit, "ended"}});
    Result<HistoryRun> longRun = HistoryRun::Begin(place.history, "vardolin-kit set", place.gdb, kSomeTime);
    ASSERT_TRUE(longRun);
    longRun->Add(kit, "first batch", std::string_view("long"));
    ASSERT_TRUE(longRun->Flush());
    ASSERT_TRUE(longRun->Commit());
    // Meanwhile the editor saves the kit and keeps the history small.
    const std::string editor = RecordRun(place.history, kSomeTime + 1, {{kit, "editor"}}, "vardolin");

    // A zero cap drops ended but keeps the open run's pack, though that run is older than
    // editor's.
    ASSERT_TRUE(PruneHistory(place.history, editor, 0));
    EXPECT_FALSE(fs::exists(place.Pack(ended)));
    EXPECT_TRUE(fs::exists(longRun->PackPath()));
    // Clear reports the open run as still under way, yet removes what it can, including editor's
    // pack.
    const Status cleared = ClearHistory(place.history);
    ASSERT_FALSE(cleared);
    EXPECT_NE(cleared.error().cause.find("still under way"), std::string::npos) << cleared.error().cause;
    EXPECT_FALSE(fs::exists(place.Pack(editor)));

    longRun->Add(kit, "second batch", std::string_view("long 2"));
    ASSERT_TRUE(longRun->Flush());
    ASSERT_TRUE(longRun->Commit());
    EXPECT_EQ(VersionBytes(place.history, kit), (std::vector<std::optional<std::string>>{"long 2", "long"}));
    const fs::path pack = longRun->PackPath();
    // Assigning an error ends the run object. After that, clear succeeds and removes its pack too.
    longRun = Error{"", "ended"};
    ASSERT_TRUE(ClearHistory(place.history));
    EXPECT_FALSE(fs::exists(pack));
}

TEST(HistoryClear, RemovesThePacksAndNothingElse) {
    Place place;
    const fs::path kit = place.Kit("A");
    RecordRun(place.history, kSomeTime, {{kit, "x"}});
    RecordRun(place.history, kSomeTime + 1, {{kit, "y"}});
    test::WriteBytes(place.Runs() / "notes.txt", "mine");
    test::WriteBytes(place.history / "readme.txt", "mine too");

    // Only .pack files are removed. A stray file in runs and one beside it stay.
    ASSERT_TRUE(ClearHistory(place.history));
    EXPECT_EQ(PackNames(place.Runs()), (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(test::ReadBytes(place.history / "readme.txt"), "mine too");
    EXPECT_TRUE(VersionBytes(place.history, kit).empty());

    fs::remove(place.Runs() / "notes.txt");
    // Once runs holds nothing else, the folder itself goes. Clearing again with nothing left still
    // succeeds.
    ASSERT_TRUE(ClearHistory(place.history));
    EXPECT_FALSE(fs::exists(place.Runs())) << "an empty runs folder goes too";
    EXPECT_TRUE(ClearHistory(place.history)) << "nothing to clear";
}

// ---- Runs by GDB ----

TEST(HistoryRuns, ListsTheRunsOfAGdbAndMarksKitsWhoseVersionWasDropped) {
    Place place;
    const fs::path a = place.Kit("A");
    const fs::path b = place.Kit("B");
    const fs::path otherGdb = place.dir / "Other" / "GDB";
    fs::create_directories(otherGdb / "C");
    const std::string both =
        RecordRun(place.history, kSomeTime, {{a, "a0"}, {b, std::nullopt}}, "vardolin-kit set --under GDB collar=3");
    const std::string other = RecordRun(place.history, kSomeTime + 1, {{otherGdb / "C", "c0"}});
    for (int i = 0; i < 20; ++i) RecordRun(place.history, kSomeTime + 2 + i, {{a, "a"}}, "vardolin");

    // A trailing separator must still match the GDB. The other GDB's run is left out, leaving 21:
    // both plus 20 later runs.
    const Result<RunList> runs = HistoryRuns(place.history, place.gdb / "");
    ASSERT_TRUE(runs);
    EXPECT_TRUE(runs->problems.empty());
    ASSERT_EQ(runs->runs.size(), 21u);
    for (std::size_t i = 0; i + 1 < runs->runs.size(); ++i) {
        EXPECT_GT(runs->runs[i].run.runId, runs->runs[i + 1].run.runId) << "newest first";
        EXPECT_EQ(runs->runs[i].kits, 1u);
        EXPECT_EQ(runs->runs[i].run.program, "vardolin");
    }
    EXPECT_EQ(runs->runs.back().run.runId, both);
    EXPECT_EQ(runs->runs.back().run.program, "vardolin-kit set --under GDB collar=3");
    // The oldest run, both, saved two kits and kept its longer program text.
    EXPECT_EQ(runs->runs.back().kits, 2u);

    const Result<RunList> otherRuns = HistoryRuns(place.history, otherGdb);
    ASSERT_TRUE(otherRuns);
    ASSERT_EQ(otherRuns->runs.size(), 1u);
    EXPECT_EQ(otherRuns->runs[0].run.runId, other);

    const Result<RunContents> contents = ReadRun(place.history, both);
    ASSERT_TRUE(contents) << contents.error().Message();
    EXPECT_EQ(contents->run.runId, both);
    ASSERT_EQ(contents->entries.size(), 2u);
    EXPECT_EQ(contents->entries[0].record.kit, KeyOfKit(a));
    // A's record in both lies beyond its newest kVersionsPerKit versions, so it is marked not
    // kept. Its bytes can still be read through the run below.
    EXPECT_FALSE(contents->entries[0].kept) << "A has twenty newer versions";
    EXPECT_EQ(contents->entries[1].record.kit, KeyOfKit(b));
    EXPECT_TRUE(contents->entries[1].kept);
    EXPECT_FALSE(contents->entries[1].record.hadConfig);

    const Result<HistoryContent> aBytes = ReadRecordContent(place.history, both, contents->entries[0].record);
    ASSERT_TRUE(aBytes);
    EXPECT_EQ(aBytes->config, "a0");
    EXPECT_EQ(VersionBytes(place.history, a).size(), kVersionsPerKit);
    // The last version KitVersions shows is from a later run, not a0 from the dropped record.
    EXPECT_EQ(VersionBytes(place.history, a).back(), "a") << "the dropped version is not shown";
}

// ---- Damaged packs ----

std::uint32_t U32At(const std::string& bytes, std::size_t at) {
    // Reads four bytes as little-endian. For example, bytes 10 00 00 00 give 16. The unsigned char
    // cast keeps bytes of 0x80 and up from sign-extending.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// Where the first record starts: after the magic and version, and the header
// entry (21 bytes of kind, lengths and content check, its meta, its check).
std::size_t FirstRecordAt(const std::string& pack) { return 12 + 21 + U32At(pack, 13) + 8; }

struct DamageCase {
    const char* name;
    // Each capture-free lambda in the table converts to this plain function pointer.
    std::string (*damage)(std::string pack);
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class HistoryDamagedPacks : public ::testing::TestWithParam<DamageCase> {};

TEST_P(HistoryDamagedPacks, AreToldAndPassedBy) {
    Place place;
    const fs::path kit = place.Kit("A");
    const std::string good = RecordRun(place.history, kSomeTime, {{kit, "good"}});
    // The 100-byte content makes the first record long enough for the damages at offsets 30 and 60
    // to fall inside it.
    const std::string bad = RecordRun(place.history, kSomeTime + 1, {{kit, std::string(100, 'b')}});
    test::WriteBytes(place.Pack(bad), GetParam().damage(test::ReadBytes(place.Pack(bad))));

    const Result<KitHistory> read = KitVersions(place.history, kit);
    ASSERT_TRUE(read) << read.error().Message();
    ASSERT_EQ(read->versions.size(), 1u);
    EXPECT_EQ(read->versions[0].run.runId, good);
    EXPECT_EQ(read->versions[0].content.config, "good");
    ASSERT_EQ(read->problems.size(), 1u);
    // Only the damaged pack is reported. The good run's version still reads.
    EXPECT_EQ(read->problems[0].file, place.Pack(bad).string());

    const Result<RunList> runs = HistoryRuns(place.history, place.gdb);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->runs.size(), 1u);
    EXPECT_EQ(runs->problems.size(), 1u);
    const Result<RunContents> contents = ReadRun(place.history, bad);
    // A damaged run may be refused outright, or read with no entries and at least one problem.
    // Either way no record is trusted.
    EXPECT_TRUE(!contents || (contents->entries.empty() && !contents->problems.empty()));
    // Pruning must get past the damaged pack and keep the good run.
    EXPECT_TRUE(PruneHistory(place.history, good));
    EXPECT_TRUE(fs::exists(place.Pack(good)));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, HistoryDamagedPacks,
    ::testing::Values(DamageCase{"bad_magic",
                                 [](std::string pack) {
                                     pack[0] = 'X';
                                     return pack;
                                 }},
                      DamageCase{"another_format_version",
                                 [](std::string pack) {
                                     // Byte 8 is the first byte after the 8-byte magic. Setting it
                                     // to 2 names a format version other than the 1 the last row
                                     // writes.
                                     pack[8] = 2;
                                     return pack;
                                 }},
                      DamageCase{"shorter_than_the_magic", [](std::string pack) { return pack.substr(0, 5); }},
                      DamageCase{"cut_in_the_middle_of_a_record",
                                 [](std::string pack) { return pack.substr(0, FirstRecordAt(pack) + 60); }},
                      DamageCase{"cut_in_the_middle_of_an_entry_head",
                                 [](std::string pack) { return pack.substr(0, FirstRecordAt(pack) + 3); }},
                      DamageCase{"huge_content_length",
                                 [](std::string pack) {
                                     // With 0x40 as the top byte, the length is at least
                                     // 0x40000000, far past the end of the pack.
                                     pack[FirstRecordAt(pack) + 12] =
                                         '\x40';  // the top byte of the record's content length
                                     return pack;
                                 }},
                      DamageCase{"huge_meta_length",
                                 [](std::string pack) {
                                     // The four bytes after the kind, read as in U32At, become
                                     // 0xFFFFFFFF.
                                     for (std::size_t i = 1; i <= 4; ++i) pack[FirstRecordAt(pack) + i] = '\xFF';
                                     return pack;
                                 }},
                      DamageCase{"a_flipped_byte_in_a_record",
                                 [](std::string pack) {
                                     // Thirty bytes in lies past the head, so the record's check
                                     // no longer matches.
                                     pack[FirstRecordAt(pack) + 30] ^= 0x01;
                                     return pack;
                                 }},
                      DamageCase{"unknown_entry_kind",
                                 [](std::string pack) {
                                     // Nine is used here as a kind the reader does not know.
                                     pack[FirstRecordAt(pack)] = 9;
                                     return pack;
                                 }},
                      DamageCase{"garbage_after_the_magic",
                                 [](std::string pack) {
                                     // A well-formed 12-byte magic and version 1, followed by
                                     // random bytes as long as the real pack.
                                     return std::string("VRDLHIST\x01\0\0\0", 12) + RandomBytes(pack.size());
                                 }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(HistoryDamagedPacks, AVersionWhoseBytesDoNotMatchTheirCheckIsToldAndNotShown) {
    Place place;
    const fs::path kit = place.Kit("A");
    const std::string good = RecordRun(place.history, kSomeTime, {{kit, "good"}});
    const std::string bad = RecordRun(place.history, kSomeTime + 1, {{kit, std::string(100, 'b')}});
    std::string pack = test::ReadBytes(place.Pack(bad));
    // The entry heads stay intact, so ReadRun still lists the record, while its content check
    // fails.
    pack[pack.size() - 60] ^= 0x01;  // inside the content, before the commit's 41 bytes
    test::WriteBytes(place.Pack(bad), pack);

    const Result<KitHistory> read = KitVersions(place.history, kit);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->versions.size(), 1u);
    EXPECT_EQ(read->versions[0].run.runId, good);
    ASSERT_EQ(read->problems.size(), 1u);
    EXPECT_NE(read->problems[0].cause.find("do not match"), std::string::npos) << read->problems[0].cause;

    const Result<RunContents> contents = ReadRun(place.history, bad);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->entries.size(), 1u);
    // The listed record's bytes must be refused because they do not match their check.
    EXPECT_FALSE(ReadRecordContent(place.history, bad, contents->entries[0].record));
}

// ---- Nothing outside the history folder ----

#ifndef _WIN32
TEST(HistoryLinks, ARunsFolderThatIsALinkIsRefused) {
    Place place;
    fs::create_directories(place.history);
    fs::create_directories(place.dir / "elsewhere");
    // runs is a link to a folder outside the history. Begin, KitVersions and ClearHistory must all
    // refuse it, and nothing may land in elsewhere.
    fs::create_directory_symlink(place.dir / "elsewhere", place.Runs());
    const Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin", std::nullopt, kSomeTime);
    ASSERT_FALSE(run);
    EXPECT_NE(run.error().cause.find("link"), std::string::npos) << run.error().cause;
    EXPECT_FALSE(KitVersions(place.history, place.Kit("A")));
    EXPECT_FALSE(ClearHistory(place.history));
    EXPECT_TRUE(fs::is_empty(place.dir / "elsewhere"));
}

TEST(HistoryLinks, APackThatIsALinkIsNeitherReadNorFollowed) {
    Place place;
    const fs::path kit = place.Kit("A");
    const std::string real = RecordRun(place.history, kSomeTime, {{kit, "real"}});
    // A link named as a pack, leading to another run's pack kept outside.
    const std::string outside = RecordRun(place.dir / "outside", kSomeTime + 1, {{kit, "outside"}});
    fs::create_symlink(place.dir / "outside" / "runs" / (outside + ".pack"), place.Pack(outside));

    // The link is neither read nor counted as a version.
    EXPECT_EQ(VersionBytes(place.history, kit), (std::vector<std::optional<std::string>>{"real"}));
    ASSERT_TRUE(ClearHistory(place.history));
    EXPECT_FALSE(fs::exists(place.Pack(real)));
    // Clear removes place's own pack, but the file the link points to remains.
    EXPECT_TRUE(fs::exists(place.dir / "outside" / "runs" / (outside + ".pack"))) << "what a link leads to stays";
}

TEST(HistoryPermissions, AHistoryFolderThatCannotBeWrittenGivesAnError) {
    Place place;
    fs::create_directories(place.history);
    // Opens the scratch folder to everyone so the other user can reach history.
    fs::permissions(place.dir.path(), fs::perms::all);
    // History is readable but not writable by anyone but its owner, so the other user's Begin
    // cannot make runs there.
    fs::permissions(place.history, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const test::ChildOutcome outcome = test::RunAsOtherUser([&](test::ChildOutcome& child) {
        const Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin", std::nullopt, kSomeTime);
        // Exit code 0 means Begin failed, as expected. On success the child reports "began".
        child.code = run ? 1 : 0;
        child.out = run ? "began" : run.error().Message();
    });
    // The test is skipped where no other user can be switched to.
    if (!outcome.ran) GTEST_SKIP() << outcome.why;
    EXPECT_EQ(outcome.code, 0) << outcome.out;
    EXPECT_FALSE(fs::exists(place.Runs()));
}

TEST(HistoryPermissions, AFlushThatCannotWriteDropsItsBatchAndTheNextOneIsKept) {
    Place place;
    const fs::path kit = place.Kit("A");
    fs::permissions(place.dir.path(), fs::perms::all);
    fs::create_directories(place.dir / "home");
    fs::permissions(place.dir / "home", fs::perms::all);
    const test::ChildOutcome outcome = test::RunAsOtherUser([&](test::ChildOutcome& child) {
        Result<HistoryRun> run = HistoryRun::Begin(place.history, "vardolin", std::nullopt, kSomeTime);
        if (!run) {
            child.code = 1;
            child.out = run.error().Message();
            return;
        }
        // The child made runs itself, so as its owner it can take write access away and later give
        // it back.
        fs::permissions(place.Runs(), fs::perms::owner_read | fs::perms::owner_exec);
        run->Add(kit, "first", std::string_view("lost"));
        const Status refused = run->Flush();
        fs::permissions(place.Runs(), fs::perms::owner_all);
        run->Add(kit, "second", std::string_view("kept"));
        const Status flushed = run->Flush();
        const Status committed = run->Commit();
        // Code 0 only when the first flush was refused and the second batch flushed and committed.
        // The refusal's message is passed back for the check below.
        child.code = !refused && flushed && committed ? 0 : 2;
        child.out = refused ? "the read-only flush went through" : refused.error().Message();
    });
    if (!outcome.ran) GTEST_SKIP() << outcome.why;
    ASSERT_EQ(outcome.code, 0) << outcome.out;
    EXPECT_NE(outcome.out.find("cannot create a history file"), std::string::npos) << outcome.out;
    // Only the second batch's version exists, in one pack, so the failed flush left no file
    // behind.
    EXPECT_EQ(VersionBytes(place.history, kit), (std::vector<std::optional<std::string>>{"kept"}));
    EXPECT_EQ(PackNames(place.Runs()).size(), 1u);
}
#endif

// ---- Where the history lives ----

TEST(HistoryFolder, TheOverrideWinsAndTheUnpackedLayoutKeepsItBesideTheSettings) {
    test::TempDir dir;
    const Locations unpacked = UnpackedLocations(dir / "prog" / "Temp");
    const UserEnvironment none;
    // The unpacked layout keeps history in the settings folder prog/Temp. An absolute override
    // replaces it, while a relative one is ignored.
    EXPECT_EQ(FindHistoryFolder(unpacked, none, std::nullopt).folder, dir / "prog" / "Temp" / "history");
    const std::string chosen = (dir / "chosen").generic_string();
    EXPECT_EQ(FindHistoryFolder(unpacked, none, chosen).folder, fs::path(chosen));
    EXPECT_EQ(FindHistoryFolder(unpacked, none, std::string("relative")).folder, dir / "prog" / "Temp" / "history");
}

#ifndef _WIN32
struct FolderCase {
    const char* name;
    std::optional<std::string> overrideDir;
    // The initializer lists fill these four fields in this order.
    UserEnvironment environment;  // xdgConfigHome, home, accountHome, xdgDataHome
    std::string folder;           // expected; empty: none, with a problem
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class HistoryFolderCases : public ::testing::TestWithParam<FolderCase> {};

TEST_P(HistoryFolderCases, ForAUserWhoseSettingsAreTheirOwn) {
    const FolderCase& c = GetParam();
    Locations places;
    places.perUser = true;
    // A per-user setup whose settings folder is given. The rows show it is not where the history
    // goes.
    places.settingsWriteFolder = "/home/ann/.config/vardolin";
    const HistoryPlace place = FindHistoryFolder(places, c.environment, c.overrideDir);
    EXPECT_EQ(place.folder.native(), c.folder);
    // A problem is reported exactly when no folder is expected.
    EXPECT_EQ(place.problem.has_value(), c.folder.empty());
}

// The rows show the order used: an absolute override, then an absolute XDG data home, then HOME,
// then the account's home. The config home is never used: the xdg_data_home row gives "/conf" yet
// lands under "/xdg".
INSTANTIATE_TEST_SUITE_P(
    Environments, HistoryFolderCases,
    ::testing::Values(
        FolderCase{"override", "/srv/history", {std::nullopt, "/home/ann", "/home/ann", "/xdg"}, "/srv/history"},
        FolderCase{"relative_override_is_ignored",
                   "history",
                   {std::nullopt, "/home/ann", "/home/ann", "/xdg"},
                   "/xdg/vardolin/history"},
        FolderCase{"xdg_data_home", std::nullopt, {"/conf", "/home/ann", "/home/ann", "/xdg"}, "/xdg/vardolin/history"},
        FolderCase{"relative_xdg_data_home_is_ignored",
                   std::nullopt,
                   {std::nullopt, "/home/ann", "/home/ann", "data"},
                   "/home/ann/.local/share/vardolin/history"},
        FolderCase{"home",
                   std::nullopt,
                   {std::nullopt, "/home/ann", "/home/x", std::nullopt},
                   "/home/ann/.local/share/vardolin/history"},
        FolderCase{"home_unset_takes_the_accounts_home",
                   std::nullopt,
                   {std::nullopt, std::nullopt, "/root", std::nullopt},
                   "/root/.local/share/vardolin/history"},
        FolderCase{"home_not_utf8_keeps_its_bytes",
                   std::nullopt,
                   {std::nullopt, "/home/ren\xE9", "/home/x", std::nullopt},
                   "/home/ren\xE9/.local/share/vardolin/history"},
        FolderCase{"none_known", std::nullopt, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, ""}),
    [](const auto& param) { return std::string(param.param.name); });
#endif

}  // namespace
