#pragma once
// One run that saves many kits: set over a GDB, settings copied to many kits,
// fix. Every such run goes through RunBulk, so that each has the same promises:
// a kit reached through a link out of its GDB is never written, every config.txt
// is old or new, whole, at every instant, a saved kit is told as soon as its file
// is in place, and a stop request (INT, TERM, the editor's own) ends the run
// between two kits with no temporary file left behind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/fileio.h"
#include "core/folderwalk.h"
#include "core/history.h"
#include "core/historyrestore.h"
#include "core/kitcheck.h"
#include "core/kitlock.h"
#include "core/result.h"

namespace vardolin {

// What became of one kit folder.
struct KitDone {
    // LeftAlone: a kit a bulk run never writes (reached through a link out of its
    // GDB, or a config.txt that is a link), with error's message.
    // Held: a kit not written because its save would also change what the user
    // did not ask for; changes says what.
    enum class State { Changed, Unchanged, Skipped, Failed, LeftAlone, Held };
    State state = State::Skipped;
    std::string changes;            // Changed: what the save changes; Held: what was not asked for
    Error error;                    // Failed, LeftAlone
    std::vector<FindingKind> left;  // findings the run leaves for the user to fix

    static KitDone Skip(std::vector<FindingKind> left = {}) { return {State::Skipped, {}, {}, std::move(left)}; }
    static KitDone Fail(Error error) { return {State::Failed, {}, std::move(error), {}}; }
};

// A kit's new config.txt, written beside the old one and waiting for its batch
// to be flushed to disk: the kit stays locked until it is renamed into place,
// and is renamed only if config.txt is still what was loaded. With no staged
// file the save removes config.txt instead (a restore of a kit that had none).
struct PendingSave {
    KitFolderLock lock;
    std::optional<StagedReplace> staged;
    FileStamp expected;
    // For the history: the bytes the save replaces (none: there is no
    // config.txt), what it changes in one line, and the hash of what it writes.
    std::optional<std::string> oldBytes;
    std::string what;
    std::uint64_t newHash = 0;
};

// How many kit folders have each kind of finding.
using KindCounts = std::array<std::size_t, kFindingKinds.size()>;

// One kit folder of a run, and the GDB it is worked on as part of.
struct BulkTarget {
    WalkedFolder folder;
    // A folder that resolves outside this one is left alone. For a kit named on
    // its own, the GDB that holds it, or the kit folder itself when none does.
    std::filesystem::path gdb;
};

struct BulkTally {
    std::size_t folders = 0;     // folders looked at to find the kits (a walk's count)
    std::size_t kitFolders = 0;  // kit folders reached before the run ended
    std::size_t changed = 0;
    std::size_t unchanged = 0;
    std::size_t failed = 0;
    std::size_t leftAlone = 0;
    std::size_t held = 0;
    std::size_t unreadableFolders = 0;  // a walk's folders that could not be read
    bool stopped = false;               // asked to stop: the kits after the one under way were not done
    bool notFlushed = false;            // the last flush to disk failed: saves told may not be on disk
    KindCounts left{};                  // kit folders per kind of finding left to the user
    std::size_t kitsLeft = 0;           // kit folders with any finding left
};

// What the one who started a run hears of it, in order, while it runs.
class BulkListener {
public:
    virtual ~BulkListener() = default;
    // Kit INDEX of COUNT is about to be worked on.
    virtual void Working(std::size_t index, std::size_t count) = 0;
    // What became of a kit. A saved kit is told right after its file took the
    // old one's place, before the next is renamed, so that a listener that puts
    // it on record at once leaves a true record however the run ends.
    virtual void Done(const BulkTarget& target, const KitDone& done) = 0;
    // The renames of a batch are in place but could not be flushed to disk.
    virtual void NotFlushed(const Error& error) = 0;
    // The history could not be written: the run keeps none from here on, and
    // its saves go on. Told once, before the saves it concerns.
    virtual void HistoryNotKept(const Error& error) = 0;
};

// The work on one kit. It may hand its save back in SAVE instead of making it
// (state Changed): the saves are then made in batches that share their flushes.
using BulkWork = std::function<KitDone(const WalkedFolder& folder, std::optional<PendingSave>& save)>;

struct BulkOptions {
    // INT and TERM ask the run to stop, as a user who stops a tool expects; the
    // handlers that were there come back after the run.
    bool stopOnSignals = true;
    // Asked before each kit; true ends the run there (the editor's Cancel).
    std::function<bool()> stopRequested;
    // Where the bytes each save replaces are kept, so that it can be taken
    // back: asked once, when the first batch is about to be saved, so that a
    // run that saves nothing makes no history at all; none, or null: no
    // history. Each batch is added and flushed before its first rename, the
    // record of a rename that failed is withdrawn, and the batch is committed
    // once its renames are on disk: no file and no flush per kit. A work that
    // saves a kit itself (not handed back) records that save itself.
    std::function<HistoryRun*()> history;
    // Receives, for each record committed, the hash of what its save wrote.
    RunWrites* writes = nullptr;
};

// Works on each of TARGETS in order. A kit folder that resolves outside its
// GDB, or whose config.txt is a link, is left alone and told; WORK never sees it.
// Saves handed back are made in batches: the history of the batch is flushed
// and the new files of a batch are flushed at once, then each is renamed over
// its config.txt (if that is still what was loaded) and told, then the renames
// are flushed and the history committed. A history that cannot be written is
// told once and the run goes on without it. A failure, a full disk
// included, leaves the kits concerned old and is told. A stop request ends the
// run between two kits: the batch under way is saved and told first.
BulkTally RunBulk(std::vector<BulkTarget> targets, const BulkWork& work, BulkListener& listener,
                  const BulkOptions& options = {});

// How many saves share one flush, after BATCHESDONE batches. The first batches
// are small so that the first kits are on record soon, later ones large so that
// flushes cost little; each waiting kit holds files open, so a batch stays well
// inside what the process may open. One where the system flushes each file as
// it replaces it.
std::size_t SavesPerFlush(std::size_t batchesDone);

// While one lives, INT and TERM only ask for a stop; the handlers that were
// there come back when it ends, unless a stop was asked (then the run is ending,
// and a second Ctrl+C must not cut what it says last). Not to be nested.
class StopOnSignal {
public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // True once INT or TERM arrived.
    bool Requested() const;
};

// A closed pipe or socket on standard output must not end a program between two
// saves: the failed write is told instead. Nothing where there is no SIGPIPE.
void IgnoreBrokenPipes();

}  // namespace vardolin
