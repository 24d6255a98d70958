/*
 * Runs a bulk save over many kit folders and turns the outcome into command-line output and an
 * exit code. RunOverGdb walks a GDB root for kit folders, and RunOverKits takes a list of them.
 * Both pass their targets to RunListed, which runs RunBulk with a Listing as its listener and the
 * RunRecord supplying the history and the writes. The returned tally feeds ClosingScope,
 * FailureSummary and BatchExit.
 */
#include "cli/batch.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "cli/history_record.h"
#include "cli/output.h"
#include "core/kitfolder.h"
#include "core/kitsave.h"
#include "core/pathrules.h"
#include "core/printable.h"
#include "core/settings.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

// Compares the old bytes, if there are any, with the new ones and lets the core's DescribeRewrite
// word the difference.
std::string DescribeRewrite(const std::optional<std::string>& oldBytes, std::string_view newBytes) {
    return vardolin::DescribeRewrite(CompareRewrite(oldBytes, newBytes));
}

namespace {

// Prints what a bulk run tells as it runs: a line on out for each kit saved or
// held back, flushed at once, and on err each kit that failed or was left alone.
class Listing final : public BulkListener {
public:
    // Keeps references to words, both streams, the bar and the record, so these must outlive the
    // Listing; RunListed holds them across its RunBulk call.
    Listing(const BatchWords& words, std::ostream& out, std::ostream& err, ProgressBar& progress,
            std::function<std::string(const BulkTarget&)> name, RunRecord& record)
        : words_(words), out_(out), err_(err), progress_(progress), name_(std::move(name)), record_(record) {}

    void Working(std::size_t index, std::size_t count) override { progress_.Working(words_.progress, index, count); }

    // Saved and held kits go to out, left-alone and failed ones to err, and skipped ones nowhere;
    // the bar is cleared before each line is printed.
    void Done(const BulkTarget& target, const KitDone& done) override {
        switch (done.state) {
            case KitDone::State::Changed:
                progress_.Clear();
                record_.SayIfNotKept();
                // On record as soon as the file is replaced, even if the run is killed next.
                out_ << words_.changed << " " << Printable(name_(target)) << ": " << done.changes << "\n" << std::flush;
                break;
            case KitDone::State::Held:
                progress_.Clear();
                out_ << words_.held << " " << Printable(name_(target)) << ": " << words_.heldLead << done.changes
                     << "\n"
                     << std::flush;
                break;
            case KitDone::State::Unchanged:
                // An empty unchanged word turns these lines off, and the bar is then left
                // untouched.
                if (words_.unchanged.empty()) break;
                progress_.Clear();
                out_ << Printable(name_(target)) << " " << words_.unchanged << "\n" << std::flush;
                break;
            case KitDone::State::Skipped:
                break;
            case KitDone::State::LeftAlone:
            case KitDone::State::Failed:
                progress_.Clear();
                Complain(err_, done.error.Message());
                break;
        }
    }

    void NotFlushed(const Error& error) override {
        progress_.Clear();
        Complain(err_, "the files listed as saved are in place, but flushing them to disk failed (" + error.Message() +
                           "); a power cut now could lose them");
    }

    void HistoryNotKept(const Error& error) override {
        progress_.Clear();
        record_.Lost(error);
    }

private:
    const BatchWords& words_;
    std::ostream& out_;
    std::ostream& err_;
    ProgressBar& progress_;
    std::function<std::string(const BulkTarget&)> name_;
    RunRecord& record_;
};

BatchTally RunListed(std::vector<BulkTarget> targets, const BatchWords& words, ProgressBar& progress, std::ostream& out,
                     std::ostream& err, const BulkWork& work, std::function<std::string(const BulkTarget&)> name,
                     RunRecord& record) {
    Listing listing(words, out, err, progress, std::move(name), record);
    BulkOptions options;
    // Passed as a callback, so RunBulk decides when record.Run() is called.
    options.history = [&record] { return record.Run(); };
    options.writes = record.Writes();
    const BatchTally tally = RunBulk(std::move(targets), work, listing, options);
    // Cleared once more after the run, so the stop notice and any closing text begin on a clean
    // line.
    progress.Clear();
    if (tally.stopped)
        Complain(err, "stopped by a signal; every kit listed was saved whole, the others were not touched");
    return tally;
}

}  // namespace

BatchTally RunOverGdb(const fs::path& root, const BatchWords& words, const CommandOptions& options, std::ostream& out,
                      std::ostream& err, const BulkWork& work, RunRecord& record) {
    ProgressBar progress(err, options.progress);
    FolderWalk walk = WalkFolders(root, [&](std::size_t found) { progress.Walking(found); });
    // An unreadable folder is reported but does not end the walk; its count goes into
    // unreadableFolders, which makes BatchExit fail.
    for (const auto& error : walk.errors) {
        progress.Clear();
        Complain(err, "cannot read " + error.Message());
    }
    std::vector<BulkTarget> targets;
    std::size_t folders = 0;
    for (WalkedFolder& folder : walk.folders) {
        // The folder an alias leads to is done under its own name: no kit is saved twice.
        if (folder.IsAlias()) continue;
        // Counts every walked folder that is not an alias, whether it is a kit or not.
        ++folders;
        // The editor disables saving in a folder that is no kit folder; here only exact names count.
        if (IsKitFolder(folder.files, KitNameRule::Exact)) targets.push_back({std::move(folder), root});
    }
    BatchTally tally = RunListed(
        std::move(targets), words, progress, out, err, work,
        [&](const BulkTarget& target) { return RelativeText(target.folder.path, root); }, record);
    tally.folders = folders;
    tally.unreadableFolders = walk.errors.size();
    return tally;
}

BatchTally RunOverKits(std::vector<BulkTarget> targets, const BatchWords& words, const CommandOptions& options,
                       std::ostream& out, std::ostream& err, const BulkWork& work, RunRecord& record,
                       const fs::path& namesBelow) {
    ProgressBar progress(err, options.progress);
    // Read before targets is moved away; each target given counts as one folder.
    const std::size_t count = targets.size();
    BatchTally tally = RunListed(
        std::move(targets), words, progress, out, err, work,
        [&](const BulkTarget& target) {
            // With no namesBelow, a kit is named by the full path of its config file; otherwise it
            // is named by its folder's path relative to namesBelow.
            return namesBelow.empty() ? PathToUtf8(target.folder.path / kConfigFileName)
                                      : RelativeText(target.folder.path, namesBelow);
        },
        record);
    tally.folders = count;
    return tally;
}

// The stop note goes inside the parentheses and the dry-run note after them, so a stopped dry run
// ends "...before the others); nothing was written." followed by a newline.
std::string ClosingScope(const BatchTally& tally, bool dryRun) {
    return " (" + Count(tally.kitFolders, "kit folder") + " in " + Count(tally.folders, "folder") +
           (tally.stopped ? "; stopped by a signal before the others" : "") + ")" +
           (dryRun ? "; nothing was written" : "") + ".\n";
}

// Success needs zero failed, left-alone and held kits, no unreadable folder, no stop and
// notFlushed unset; unchanged and skipped kits never count against it.
ExitCode BatchExit(const BatchTally& tally) {
    return tally.failed == 0 && tally.leftAlone == 0 && tally.held == 0 && tally.unreadableFolders == 0 &&
                   !tally.stopped && !tally.notFlushed
               ? kSuccess
               : kFailed;
}

// Returns the refusal text, or nothing when --any-root was given or the folder's name passes
// IsGdbFolderName.
std::optional<std::string> RefuseRoot(const fs::path& root, std::string_view argument, bool anyRoot) {
    if (anyRoot) return std::nullopt;
    std::error_code ec;
    // The name is judged on the absolute path when fs::absolute succeeds, and on the path as given
    // when it fails.
    const fs::path absolute = fs::absolute(root, ec);
    const fs::path whole = PlainFolderPath(ec ? root : absolute);
    if (IsGdbFolderName(PathToUtf8(whole.filename()))) return std::nullopt;
    return std::string(argument) +
           ": the folder's name does not end in GDB or gdb, so it is not taken for a GDB and nothing was written; "
           "give --any-root to work on it all the same";
}

// Each non-zero count adds a part led by a comma: failed 2 with failedWords "failed" gives ", 2
// failed". All zeros give an empty string, and held kits are never listed here.
std::string FailureSummary(const BatchTally& tally, std::string_view failedWords) {
    std::string text;
    if (tally.failed > 0) text += ", " + std::to_string(tally.failed) + " " + std::string(failedWords);
    if (tally.leftAlone > 0) text += ", " + std::to_string(tally.leftAlone) + " left alone (links)";
    if (tally.unreadableFolders > 0) text += ", " + Count(tally.unreadableFolders, "folder") + " could not be read";
    return text;
}

}  // namespace vardolin::cli
