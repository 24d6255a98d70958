#include "cli/batch.h"

#include <algorithm>
#include <system_error>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "cli/output.h"
#include "cli/stop.h"
#include "core/kitfolder.h"
#include "core/kitsave.h"
#include "core/printable.h"
#include "core/settings.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

std::string DescribeRewrite(const std::optional<std::string>& oldBytes, std::string_view newBytes) {
    return vardolin::DescribeRewrite(CompareRewrite(oldBytes, newBytes));
}

namespace {

// True when FOLDER, links resolved, lies in ROOTTARGET (itself canonical).
bool ResolvesWithin(const fs::path& folder, const fs::path& rootTarget) {
    std::error_code ec;
    const fs::path target = fs::canonical(folder, ec);
    if (ec) return false;
    auto [rootEnd, folderEnd] = std::mismatch(rootTarget.begin(), rootTarget.end(), target.begin(), target.end());
    (void)folderEnd;
    return rootEnd == rootTarget.end();
}

// Why a kit folder is never written by these commands, if it is not.
std::optional<Error> LeftAloneBecause(const WalkedFolder& folder, const fs::path& root, const fs::path& rootTarget) {
    if (folder.outsideRoot || !ResolvesWithin(folder.path, rootTarget))
        return Error{PathToUtf8(folder.path), "this folder is reached through a link that leads out of " +
                                                  PathToUtf8(root) + ", so it was left alone"};
    std::error_code ec;
    const fs::path config = folder.path / kConfigFileName;
    if (fs::is_symlink(fs::symlink_status(config, ec)))
        return Error{PathToUtf8(config),
                     "the file is a link; set --under and fix do not write through links, "
                     "so it was left as it is"};
    return std::nullopt;
}

}  // namespace

namespace {

// A changed kit whose save waits for its batch.
struct Waiting {
    fs::path folder;
    std::string changes;
    std::vector<FindingKind> left;
    bool staleTemporaries = false;  // the walk saw temporary files of ours in the folder
    std::optional<PendingSave> save;
};

// How many saves share one flush. The first batches are small so that the first
// kits are on record soon; later ones large so that the flushes cost little. Each
// waiting kit holds its lock file open, so the batch stays well inside the
// process's limit of open files.
std::size_t BatchLimit(std::size_t batchesDone) {
#ifdef _WIN32
    (void)batchesDone;
    return 1;  // each save is flushed by its own ReplaceFileW: nothing to share
#else
    std::size_t limit = std::size_t{16} << std::min<std::size_t>(batchesDone, 4);
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        limit =
            std::min<std::size_t>(limit, std::max<std::size_t>(1, (static_cast<std::size_t>(files.rlim_cur) - 64) / 2));
    return limit;
#endif
}

// The bookkeeping of one kit folder's outcome.
void CountLeft(BatchTally& tally, KitDone& done) {
    std::sort(done.left.begin(), done.left.end());
    done.left.erase(std::unique(done.left.begin(), done.left.end()), done.left.end());
    for (FindingKind kind : done.left) ++tally.left[static_cast<std::size_t>(kind)];
    if (!done.left.empty()) ++tally.kitsLeft;
}

}  // namespace

BatchTally RunOverGdb(
    const fs::path& root, const BatchWords& words, const CommandOptions& options, std::ostream& out, std::ostream& err,
    const std::function<KitDone(const WalkedFolder& folder, std::optional<PendingSave>& save)>& work) {
    StopOnSignal stop;
    ProgressBar progress(err, options.progress);
    FolderWalk walk = WalkFolders(root, [&](std::size_t found) { progress.Walking(found); });
    std::error_code ec;
    const fs::path rootTarget = fs::canonical(root, ec);
    BatchTally tally;
    tally.folders = walk.folders.size();
    tally.unreadableFolders = walk.errors.size();
    for (const auto& error : walk.errors) {
        progress.Clear();
        Complain(err, "cannot read " + error.Message());
    }

    auto report = [&](const fs::path& folder, KitDone& done) {
        switch (done.state) {
            case KitDone::State::Changed:
                ++tally.changed;
                progress.Clear();
                // On record as soon as the file is replaced, even if the run is killed next.
                out << words.changed << " " << Printable(RelativeText(folder, root)) << ": " << done.changes << "\n"
                    << std::flush;
                break;
            case KitDone::State::Unchanged:
                ++tally.unchanged;
                break;
            case KitDone::State::Held:
                ++tally.held;
                progress.Clear();
                out << words.held << " " << Printable(RelativeText(folder, root)) << ": " << kBesidesTheKeysGiven
                    << done.changes << "\n"
                    << std::flush;
                break;
            case KitDone::State::Skipped:
                break;
            case KitDone::State::LeftAlone:
                ++tally.leftAlone;
                progress.Clear();
                Complain(err, done.error.Message());
                break;
            case KitDone::State::Failed:
                ++tally.failed;
                progress.Clear();
                Complain(err, done.error.Message());
                break;
        }
        CountLeft(tally, done);
    };

    std::vector<Waiting> waiting;
    std::size_t batchesDone = 0;
    std::size_t batchLimit = BatchLimit(batchesDone);
    // Flush the new files, rename each that is still safe to rename, flush the renames.
    auto saveBatch = [&] {
        if (waiting.empty()) return;
        ++batchesDone;
        std::vector<const StagedReplace*> staged;
        for (const Waiting& kit : waiting) staged.push_back(&kit.save->staged);
        const Status flushed = FlushStagedSaves(staged);
        std::vector<const StagedReplace*> renamed;
        for (Waiting& kit : waiting) {
            KitDone done{KitDone::State::Changed, std::move(kit.changes), {}, std::move(kit.left)};
            const fs::path config = kit.folder / kConfigFileName;
            if (!flushed) {
                done = KitDone::Fail({PathToUtf8(config), "the new file could not be flushed to disk (" +
                                                              flushed.error().Message() + "), so it was not replaced"});
            } else if (auto changed = ChangedSinceLoaded(config, kit.save->expected)) {
                done = KitDone::Fail(*changed);
            } else if (Status replaced = CommitStaged(kit.save->staged); !replaced) {
                done = KitDone::Fail(replaced.error());
            } else {
                renamed.push_back(&kit.save->staged);
                if (kit.staleTemporaries) RemoveStaleSaveTemporaries(kit.folder);
            }
            report(kit.folder, done);
        }
        if (!renamed.empty()) {
            if (Status synced = FlushStagedSaves(renamed); !synced) {
                tally.notFlushed = true;
                progress.Clear();
                Complain(err, "the files listed as saved are in place, but flushing them to disk failed (" +
                                  synced.error().Message() + "); a power cut now could lose them");
            }
        }
        // Unrenamed temporary files go, and the locks are released.
        waiting.clear();
        batchLimit = BatchLimit(batchesDone);
    };

    for (std::size_t i = 0; i < walk.folders.size(); ++i) {
        if (stop.Requested()) {
            tally.stopped = true;
            break;
        }
        progress.Working(words.progress, i, walk.folders.size());
        const WalkedFolder& folder = walk.folders[i];
        // The editor disables saving in a folder that is no kit folder; here only exact names count.
        if (!IsKitFolder(folder.files, KitNameRule::Exact)) continue;
        ++tally.kitFolders;
        const auto leftAlone = LeftAloneBecause(folder, root, rootTarget);
        std::optional<PendingSave> save;
        KitDone done = leftAlone ? KitDone{KitDone::State::LeftAlone, {}, *leftAlone, {}} : work(folder, save);
        if (done.state == KitDone::State::Changed && save) {
            const bool stale = std::any_of(folder.saveFiles.begin(), folder.saveFiles.end(),
                                           [](const std::string& name) { return IsSaveTemporaryName(name); });
            waiting.push_back({folder.path, std::move(done.changes), std::move(done.left), stale, std::move(save)});
            if (waiting.size() >= batchLimit) saveBatch();
            continue;
        }
        report(folder.path, done);
    }
    saveBatch();
    progress.Clear();
    if (tally.stopped)
        Complain(err, "stopped by a signal; every kit listed was saved whole, the others were not touched");
    return tally;
}

std::string ClosingScope(const BatchTally& tally, bool dryRun) {
    return " (" + Count(tally.kitFolders, "kit folder") + " in " + Count(tally.folders, "folder") +
           (tally.stopped ? "; stopped by a signal before the others" : "") + ")" +
           (dryRun ? "; nothing was written" : "") + ".\n";
}

ExitCode BatchExit(const BatchTally& tally) {
    return tally.failed == 0 && tally.leftAlone == 0 && tally.held == 0 && tally.unreadableFolders == 0 &&
                   !tally.stopped && !tally.notFlushed
               ? kSuccess
               : kFailed;
}

std::optional<std::string> RefuseRoot(const fs::path& root, std::string_view argument, bool anyRoot) {
    if (anyRoot) return std::nullopt;
    std::error_code ec;
    fs::path whole = fs::absolute(root, ec).lexically_normal();
    if (ec) whole = root.lexically_normal();
    // "GDB/" normalises to "GDB/" with an empty last part.
    if (!whole.has_filename() && whole.has_parent_path() && whole != whole.root_path()) whole = whole.parent_path();
    if (IsGdbFolderName(PathToUtf8(whole.filename()))) return std::nullopt;
    return std::string(argument) +
           ": the folder's name does not end in GDB or gdb, so it is not taken for a GDB and nothing was written; "
           "give --any-root to work on it all the same";
}

std::string FailureSummary(const BatchTally& tally, std::string_view failedWords) {
    std::string text;
    if (tally.failed > 0) text += ", " + std::to_string(tally.failed) + " " + std::string(failedWords);
    if (tally.leftAlone > 0) text += ", " + std::to_string(tally.leftAlone) + " left alone (links)";
    if (tally.unreadableFolders > 0) text += ", " + Count(tally.unreadableFolders, "folder") + " could not be read";
    return text;
}

}  // namespace vardolin::cli
