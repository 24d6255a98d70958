#include "core/bulkrun.h"

#include <algorithm>
#include <csignal>
#include <system_error>

#include "core/bulkrun_platform.h"
#include "core/kitfolder.h"
#include "core/pathrules.h"

namespace fs = std::filesystem;

namespace vardolin {

namespace {

// All a handler may safely do: set a flag of this type.
volatile std::sig_atomic_t stopRequested = 0;

using Handler = void (*)(int);
Handler previousInt = SIG_DFL;
Handler previousTerm = SIG_DFL;

void AskToStop(int signalNumber) {
    platform::KeepSignalHandler(signalNumber, AskToStop);
    stopRequested = 1;
}

// True when FOLDER, links resolved, lies in GDBTARGET (itself canonical).
bool ResolvesWithin(const fs::path& folder, const fs::path& gdbTarget) {
    std::error_code ec;
    const fs::path target = fs::canonical(folder, ec);
    return !ec && LiesBelow(target, gdbTarget, Including::Root);
}

// Why a kit folder is never written by a bulk run, if it is not. A link is
// followed only where the user looks: a run over many kits writing through
// one would change files of another GDB, or no kit's at all.
[[nodiscard]] std::optional<Error> LeftAloneBecause(const BulkTarget& target, const fs::path& gdbTarget) {
    const WalkedFolder& folder = target.folder;
    if (folder.outsideRoot || !ResolvesWithin(folder.path, gdbTarget))
        return Error{PathToUtf8(folder.path), "this folder is reached through a link that leads out of " +
                                                  PathToUtf8(target.gdb) + ", so it was left alone"};
    std::error_code ec;
    const fs::path config = folder.path / kConfigFileName;
    if (fs::is_symlink(fs::symlink_status(config, ec)))
        return Error{PathToUtf8(config),
                     "the file is a link; a run over many kits does not write through links, "
                     "so it was left as it is"};
    return std::nullopt;
}

// A changed kit whose save waits for its batch.
struct Waiting {
    std::size_t index;
    KitDone done;
    bool staleTemporaries = false;  // the listing saw temporary files of ours in the folder
    std::optional<PendingSave> save;
};

void CountLeft(BulkTally& tally, KitDone& done) {
    std::sort(done.left.begin(), done.left.end());
    done.left.erase(std::unique(done.left.begin(), done.left.end()), done.left.end());
    for (FindingKind kind : done.left) ++tally.left[static_cast<std::size_t>(kind)];
    if (!done.left.empty()) ++tally.kitsLeft;
}

void Count(BulkTally& tally, const KitDone& done) {
    switch (done.state) {
        case KitDone::State::Changed:
            ++tally.changed;
            break;
        case KitDone::State::Unchanged:
            ++tally.unchanged;
            break;
        case KitDone::State::Held:
            ++tally.held;
            break;
        case KitDone::State::LeftAlone:
            ++tally.leftAlone;
            break;
        case KitDone::State::Failed:
            ++tally.failed;
            break;
        case KitDone::State::Skipped:
            break;
    }
}

}  // namespace

std::size_t SavesPerFlush(std::size_t batchesDone) {
    if (platform::FlushesEachReplace()) return 1;
    const std::size_t wanted = std::size_t{16} << std::min<std::size_t>(batchesDone, 4);
    // Each waiting kit holds its lock file and its new file open.
    return std::min(wanted, std::max<std::size_t>(1, platform::OpenFileBudget() / 2));
}

BulkTally RunBulk(std::vector<BulkTarget> targets, const BulkWork& work, BulkListener& listener,
                  const BulkOptions& options) {
    std::optional<StopOnSignal> signals;
    if (options.stopOnSignals) signals.emplace();
    auto stopAsked = [&] {
        return (signals && signals->Requested()) || (options.stopRequested && options.stopRequested());
    };

    BulkTally tally;
    auto tell = [&](std::size_t index, KitDone& done) {
        Count(tally, done);
        CountLeft(tally, done);
        listener.Done(targets[index], done);
    };

    // The canonical GDB of each target, looked up once for the many kits of one GDB.
    fs::path lastGdb, lastGdbTarget;
    auto gdbTarget = [&](const fs::path& gdb) {
        if (gdb != lastGdb || lastGdbTarget.empty()) {
            std::error_code ec;
            lastGdb = gdb;
            lastGdbTarget = fs::canonical(gdb, ec);
            if (ec) lastGdbTarget.clear();
        }
        return lastGdbTarget;
    };

    // Asked for at the first batch; once it fails, the run goes on without it.
    HistoryRun* history = nullptr;
    bool historyAsked = false;
    auto loseHistory = [&](const Error& error) {
        history = nullptr;
        listener.HistoryNotKept(error);
    };

    std::vector<Waiting> waiting;
    std::size_t batchesDone = 0;
    std::size_t batchLimit = SavesPerFlush(batchesDone);
    // Put the batch on record and flush the new files, rename each that is still
    // safe to rename and tell it, flush the renames, commit the record.
    auto saveBatch = [&] {
        if (waiting.empty()) return;
        ++batchesDone;
        if (!historyAsked) {
            historyAsked = true;
            if (options.history) history = options.history();
        }
        std::vector<std::optional<std::size_t>> records(waiting.size());
        if (history) {
            for (std::size_t k = 0; k < waiting.size(); ++k) {
                const PendingSave& save = *waiting[k].save;
                records[k] =
                    history->Add(targets[waiting[k].index].folder.path, save.what,
                                 save.oldBytes ? std::optional<std::string_view>(*save.oldBytes) : std::nullopt);
            }
            if (Status kept = history->Flush(); !kept) {
                records.assign(waiting.size(), std::nullopt);
                loseHistory(kept.error());
            }
        }
        std::vector<const StagedReplace*> staged;
        for (const Waiting& kit : waiting) {
            if (kit.save->staged) staged.push_back(&*kit.save->staged);
        }
        const Status flushed = FlushStagedSaves(staged);
        std::vector<const StagedReplace*> renamed;
        bool anyRecorded = false;
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            Waiting& kit = waiting[k];
            const fs::path& folder = targets[kit.index].folder.path;
            const fs::path config = folder / kConfigFileName;
            KitDone done = std::move(kit.done);
            bool saved = false;
            if (!flushed) {
                done = KitDone::Fail({PathToUtf8(config), "the new file could not be flushed to disk (" +
                                                              flushed.error().Message() + "), so it was not replaced"});
            } else if (auto changed = ChangedSinceLoaded(config, kit.save->expected)) {
                done = KitDone::Fail(*changed);
            } else if (!kit.save->staged) {
                // remove() takes a link away, never what it leads to.
                std::error_code ec;
                fs::remove(config, ec);
                if (ec)
                    done = KitDone::Fail({PathToUtf8(config), "could not be removed: " + ec.message()});
                else
                    saved = true;
            } else if (Status replaced = CommitStaged(*kit.save->staged); !replaced) {
                done = KitDone::Fail(replaced.error());
            } else {
                renamed.push_back(&*kit.save->staged);
                saved = true;
            }
            if (saved && kit.staleTemporaries) RemoveStaleSaveTemporaries(folder);
            if (records[k] && history) {
                if (!saved) {
                    history->Withdraw(*records[k]);
                } else {
                    anyRecorded = true;
                    if (options.writes)
                        options.writes->Note(*records[k],
                                             kit.save->staged ? std::optional(kit.save->newHash) : std::nullopt);
                }
            }
            tell(kit.index, done);
        }
        if (!renamed.empty()) {
            if (Status synced = FlushStagedSaves(renamed); !synced) {
                tally.notFlushed = true;
                listener.NotFlushed(synced.error());
            }
        }
        // A batch none of whose saves took place needs no commit: its records
        // are withdrawn by the next commit, or count for nothing without one.
        if (history && anyRecorded) {
            if (Status committed = history->Commit(); !committed) loseHistory(committed.error());
        }
        // Unrenamed temporary files go, and the locks are released.
        waiting.clear();
        batchLimit = SavesPerFlush(batchesDone);
    };

    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (stopAsked()) {
            tally.stopped = true;
            break;
        }
        listener.Working(i, targets.size());
        const WalkedFolder& folder = targets[i].folder;
        ++tally.kitFolders;
        std::optional<PendingSave> save;
        KitDone done;
        if (auto leftAlone = LeftAloneBecause(targets[i], gdbTarget(targets[i].gdb))) {
            done = KitDone{KitDone::State::LeftAlone, {}, std::move(*leftAlone), {}};
        } else {
            done = work(folder, save);
        }
        if (done.state == KitDone::State::Changed && save) {
            const bool stale = std::any_of(folder.saveFiles.begin(), folder.saveFiles.end(),
                                           [](const std::string& name) { return IsSaveTemporaryName(name); });
            waiting.push_back({i, std::move(done), stale, std::move(save)});
            if (waiting.size() >= batchLimit) saveBatch();
            continue;
        }
        tell(i, done);
    }
    // A stop asked during the last kits still has their batch saved and told.
    saveBatch();
    return tally;
}

StopOnSignal::StopOnSignal() {
    stopRequested = 0;
    previousInt = std::signal(SIGINT, AskToStop);
    previousTerm = std::signal(SIGTERM, AskToStop);
}

StopOnSignal::~StopOnSignal() {
    // Once asked to stop, the run is ending: a repeated INT or TERM (a second
    // Ctrl+C, a service manager's retries) must not cut the summary that follows.
    if (stopRequested != 0) return;
    std::signal(SIGINT, previousInt == SIG_ERR ? SIG_DFL : previousInt);
    std::signal(SIGTERM, previousTerm == SIG_ERR ? SIG_DFL : previousTerm);
}

bool StopOnSignal::Requested() const { return stopRequested != 0; }

void IgnoreBrokenPipes() { platform::IgnoreSigpipe(); }

}  // namespace vardolin
