#pragma once
// The local history of saved kits. Before a save replaces a kit's config.txt,
// the bytes it replaces are kept in a folder of the user's, outside every GDB,
// so that every save can be taken back.
//
// Each program run that saves (one editor Save, one `set --under` over ten
// thousand kits) writes one pack file, runs/<run id>.pack, and only once it has
// something to keep. A run appends its records in batches: the records of a
// batch reach the disk before the batch's files are renamed into place, and a
// commit record follows once they are. Records without a commit after them are
// no part of the history: a run killed between the two leaves nothing that
// names a version which was never saved.
//
// A pack is bytes, little-endian, every length explicit, so that any content
// (CR LF, NUL, names that are not UTF-8) comes back exactly:
//   "VRDLHIST", format version (u32), then entries, each:
//   kind (u8), meta length (u32), content length (u64), check of the content
//   (u64), meta, check of all the entry's bytes before it (u64), content;
//   the checks are HashBytes, and a reader that looks for one kit reads the
//   metas alone, stepping over the contents. The first entry is the run's
//   header, the others records and commits. Texts in a meta are a u32 length
//   and their bytes.
//   header: run id, time (seconds since 1970, i64), program, has GDB (u8), GDB
//   record: key hash (16 hex digits), GDB root, path below it, what, flags (u8:
//           1 = there was a config.txt); content: ConfigReplaced the old
//           bytes, FolderSnapshot a count (u32) and each file's name (text)
//           and bytes (u64 length), FolderAdded none
//   commit: records written so far (u64), how many of them are withdrawn (u32),
//           their numbers (u64 each)
// Readers skip what they cannot read and say so; they never trust a length
// further than the file goes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vardolin {

// Names a history folder of the caller's choice (an absolute path); see FindHistoryFolder.
inline constexpr std::string_view kHistoryDirVariable = "VARDOLIN_HISTORY_DIR";
// How many versions of one kit the history keeps: readers show the newest this
// many, and a pack that holds only older ones is dropped.
inline constexpr std::size_t kVersionsPerKit = 20;
// How many bytes of packs the history keeps: beyond it, whole runs go, oldest
// first. Room for some 30,000 saves of a kit's few-kilobyte config.txt.
inline constexpr std::uintmax_t kHistoryByteCap = 100u * 1024 * 1024;

// What a record keeps. The numbers are those written in a pack.
enum class HistoryKind : std::uint8_t {
    ConfigReplaced = 2,  // the config.txt a save replaced, or that there was none
    FolderSnapshot = 3,  // every file of a kit folder, by its name inside the folder
    FolderAdded = 4,     // a kit folder that did not exist before
};

// Which kit a record is about: the GDB that holds it (the nearest folder at or
// above it whose name ends in GDB or gdb, links resolved, so that two spellings
// of one GDB are one) and the names below it; a kit below no GDB is its
// canonical path. As bytes, '/' between names (UTF-8 on Windows).
struct KitKey {
    std::string gdbRoot;     // empty for a kit below no GDB
    std::string below;       // the names below the GDB; the whole path when there is none
    std::uint64_t hash = 0;  // of both, as the file system compares names

    bool operator==(const KitKey&) const = default;
};

// The key of the kit in KITFOLDER (a relative one is taken from the working
// folder). Only the GDB's own place is asked of the disk: a kit that is gone
// keeps its key.
KitKey KeyOfKit(const std::filesystem::path& kitFolder);
// The kit folder a key names.
std::filesystem::path KitFolderOf(const KitKey& key);
// True when both name one kit, as the file system compares names (regardless
// of case on Windows).
bool SameKit(const KitKey& a, const KitKey& b);

// Seconds since 1970, as runs are stamped.
std::int64_t HistoryNow();

// A run's id: its UTC time and 8 hexadecimal digits that tell apart the runs of
// one second and put them in order, "20240131T235959Z-0a3f9c21". Ids sort as
// the runs started.
bool IsRunId(std::string_view text);

// One file of a kit folder, as a FolderSnapshot keeps it.
struct HistoryFile {
    std::string name;  // inside the kit folder, '/' between names; no "." or ".." names
    std::string bytes;

    bool operator==(const HistoryFile&) const = default;
};

// What a record keeps, read back.
struct HistoryContent {
    std::optional<std::string> config;  // ConfigReplaced: the old config.txt; none: there was none
    std::vector<HistoryFile> files;     // FolderSnapshot
};

// One committed record, without its content.
struct HistoryRecord {
    HistoryKind kind = HistoryKind::ConfigReplaced;
    KitKey kit;
    std::string what;          // what the save changed, in one line
    bool hadConfig = true;     // ConfigReplaced: there was a config.txt before the save
    std::uint64_t number = 0;  // its place among its run's records
    // Where its content lies in the pack, for ReadRecordContent.
    std::uint64_t contentOffset = 0;
    std::uint64_t contentLength = 0;
    std::uint64_t contentCheck = 0;
};

struct RunHeader {
    std::string runId;
    std::int64_t time = 0;               // seconds since 1970
    std::string program;                 // "vardolin", "vardolin-kit set --under GDB collar=3"
    std::optional<std::string> gdbRoot;  // the run's GDB, when it has one, as a KitKey names it
};

// A damaged pack is left out, or read up to the damage, and told here: a
// history that cannot be read whole still gives what it can.
struct KitVersion {
    RunHeader run;
    HistoryRecord record;
    HistoryContent content;
};
struct KitHistory {
    std::vector<KitVersion> versions;  // newest first, at most kVersionsPerKit
    std::vector<Error> problems;
};

struct RunSummary {
    RunHeader run;
    std::size_t kits = 0;  // kits of the run below the GDB asked about
};
struct RunList {
    std::vector<RunSummary> runs;  // newest first
    std::vector<Error> problems;
};

struct RunEntry {
    HistoryRecord record;
    // False once the kit has kVersionsPerKit newer versions: this one counts
    // as dropped and is not shown among the kit's versions.
    bool kept = true;
};
struct RunContents {
    RunHeader run;
    std::vector<RunEntry> entries;  // in the order the run saved them
    std::vector<Error> problems;
};

// Reading. A history folder that does not exist yet holds no versions; one that
// cannot be read at all is an Error.

// The committed versions of the kit in KITFOLDER (which need not exist any more).
Result<KitHistory> KitVersions(const std::filesystem::path& historyFolder, const std::filesystem::path& kitFolder);
// The runs that saved kits at or below GDBROOT.
Result<RunList> HistoryRuns(const std::filesystem::path& historyFolder, const std::filesystem::path& gdbRoot);
// Every committed record of one run. An id that is no run id is refused
// without looking at the disk, so that no id names a file outside the history.
Result<RunContents> ReadRun(const std::filesystem::path& historyFolder, std::string_view runId);
// The content of one record of ReadRun's.
Result<HistoryContent> ReadRecordContent(const std::filesystem::path& historyFolder, std::string_view runId,
                                         const HistoryRecord& record);

namespace history {
class PackFile;
}

// One run being recorded. Add buffers in memory; Flush writes the buffered
// records with one write and one flush to disk, so a bulk run pays per batch,
// not per kit; Commit puts them on record once their files are in place:
//   Add each kit of a batch, Flush, rename the batch's files, Commit.
// Nothing is written before the first Flush: a run that saves nothing leaves
// no file. A write that fails is taken back, so a pack is never left damaged
// by its writer.
class HistoryRun {
public:
    // Makes the history folder and its runs folder when they are missing, and
    // fails when they cannot be written to. HISTORYFOLDER must be absolute.
    static Result<HistoryRun> Begin(const std::filesystem::path& historyFolder, std::string program,
                                    std::optional<std::filesystem::path> gdbRoot, std::int64_t now);

    HistoryRun(HistoryRun&& other) noexcept;
    HistoryRun& operator=(HistoryRun&& other) noexcept;
    HistoryRun(const HistoryRun&) = delete;
    HistoryRun& operator=(const HistoryRun&) = delete;
    ~HistoryRun();

    // The config.txt that a save of KITFOLDER is about to replace: its bytes,
    // or none when there is no config.txt. WHAT says what the save changes, in
    // one line (cut after 64 KiB). Returns the record's number, for Withdraw.
    std::size_t Add(const std::filesystem::path& kitFolder, std::string_view what,
                    std::optional<std::string_view> oldBytes);
    // Every file of KITFOLDER before a change to the folder as a whole. A name
    // that is empty, absolute, or holds a "." or ".." name, a backslash, a
    // colon or a NUL is refused: restoring it could write outside the folder.
    [[nodiscard]] Result<std::size_t> AddFolderSnapshot(const std::filesystem::path& kitFolder, std::string_view what,
                                                        const std::vector<HistoryFile>& files);
    // KITFOLDER did not exist before the change.
    std::size_t AddFolderAdded(const std::filesystem::path& kitFolder, std::string_view what);

    // The save of record NUMBER did not take place (its rename failed): the next
    // Commit leaves it out.
    void Withdraw(std::size_t number);

    // Appends the buffered records and flushes them to disk; call it before the
    // batch's files are renamed into place. On failure the batch's records are
    // dropped and the pack is as it was; the caller decides whether to save.
    [[nodiscard]] Status Flush();
    // Puts the records flushed so far on record; call it after the renames. On
    // failure they stay off the record, and the next Commit tries again.
    [[nodiscard]] Status Commit();

    // The run's id. It may change at the first Flush, in the rare case that
    // another run took the same id.
    const std::string& Id() const { return runId_; }
    std::filesystem::path PackPath() const;

private:
    HistoryRun() = default;
    std::size_t Buffer(HistoryKind kind, const std::filesystem::path& kitFolder, std::string_view what, bool hadConfig,
                       std::string_view content);
    void DropPending();

    std::filesystem::path historyFolder_;
    std::string runId_;
    std::int64_t time_ = 0;
    std::string program_;
    std::optional<std::string> gdbRoot_;
    std::unique_ptr<history::PackFile> pack_;  // open from the first Flush on
    std::uint64_t written_ = 0;                // bytes of the pack that are whole entries
    std::string pending_;                      // encoded records not flushed yet
    std::size_t pendingCount_ = 0;
    std::size_t flushed_ = 0;    // records in the pack
    std::size_t committed_ = 0;  // of those, the ones a commit covers
    std::set<std::size_t> withdrawn_;
    bool broken_ = false;  // a failed write could not be taken back: nothing more is written
    std::map<std::filesystem::path, std::string> canonicalRoots_;  // GDB roots resolved once per run
};

// Drops whole runs: those that hold only versions beyond the kVersionsPerKit
// newest of their kits, those that never committed anything and were last
// written more than a day ago, then the oldest while the packs take more than
// BYTECAP. The run KEEPRUNID, any newer run, the newest run and a run that is
// still being written (by this process or another) are never dropped.
[[nodiscard]] Status PruneHistory(const std::filesystem::path& historyFolder, std::string_view keepRunId,
                                  std::uintmax_t byteCap = kHistoryByteCap);

// Removes every pack; files this code did not make are left alone. The packs
// of runs still under way are kept, and that is told as an Error.
[[nodiscard]] Status ClearHistory(const std::filesystem::path& historyFolder);

}  // namespace vardolin
