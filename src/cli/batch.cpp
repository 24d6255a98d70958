#include "batch.h"

#include <algorithm>

#include "keytable.h"
#include "output.h"
#include "printable.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

namespace {

// Values and lines in a listing line are cut, so that one odd file cannot flood it.
constexpr std::size_t kShownLimit = 40;
constexpr std::size_t kDroppedLinesShown = 3;

std::string ShownValue(const SettingLines& settings, std::size_t row) {
    if (settings.line[row] == 0) return "(missing)";
    if (settings.value[row].empty()) return "(empty)";
    return PrintableCut(settings.value[row], kShownLimit);
}

}  // namespace

std::string DescribeRewrite(const std::optional<std::string>& oldBytes, std::string_view newBytes) {
    if (!oldBytes) return "creates config.txt";
    const SettingLines before = ScanSettingLines(*oldBytes);
    const SettingLines after = ScanSettingLines(newBytes);
    std::vector<std::string> parts;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const bool same = before.line[row] != 0 && after.line[row] != 0
                              ? before.value[row] == after.value[row]
                              : (before.line[row] == 0) == (after.line[row] == 0);
        if (!same)
            parts.push_back(std::string(kKeyTable[row].key) + " " + ShownValue(before, row) + " -> " +
                            ShownValue(after, row));
    }
    if (before.TightnessFirst() && !after.TightnessFirst()) parts.emplace_back("the tight line now comes first");
    for (std::size_t i = 0; i < before.dropped.size() && i < kDroppedLinesShown; ++i) {
        const std::size_t line = before.dropped[i];
        parts.push_back("drops line " + std::to_string(line) + ": " + PrintableCut(before.lines[line - 1], kShownLimit));
    }
    if (before.dropped.size() > kDroppedLinesShown)
        parts.push_back("and " + Count(before.dropped.size() - kDroppedLinesShown, "more line"));
    if (parts.empty()) return "lines in the template's order";
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

BatchTally RunOverGdb(const fs::path& root, const BatchWords& words, const CommandOptions& options, std::ostream& out,
                      std::ostream& err, const std::function<KitDone(const WalkedFolder& folder)>& work) {
    ProgressBar progress(err, options.progress);
    FolderWalk walk = WalkFolders(root, [&](std::size_t found) { progress.Walking(found); });
    BatchTally tally;
    tally.folders = walk.folders.size();
    tally.unreadableFolders = walk.errors.size();
    for (const auto& error : walk.errors) {
        progress.Clear();
        Complain(err, "cannot read " + error.Message());
    }
    for (std::size_t i = 0; i < walk.folders.size(); ++i) {
        progress.Working(words.progress, i, walk.folders.size());
        const WalkedFolder& folder = walk.folders[i];
        std::string listing;
        for (const auto& name : folder.files) listing += name;
        // The editor disables saving in a folder that is no kit folder.
        if (!IsKitListing(listing)) continue;
        ++tally.kitFolders;
        KitDone done = work(folder);
        switch (done.state) {
            case KitDone::State::Changed:
                ++tally.changed;
                progress.Clear();
                out << words.changed << " " << Printable(RelativeText(folder.path, root)) << ": " << done.changes
                    << "\n";
                break;
            case KitDone::State::Unchanged: ++tally.unchanged; break;
            case KitDone::State::Skipped: break;
            case KitDone::State::Failed:
                ++tally.failed;
                progress.Clear();
                Complain(err, done.error.Message());
                break;
        }
        std::sort(done.left.begin(), done.left.end());
        done.left.erase(std::unique(done.left.begin(), done.left.end()), done.left.end());
        for (FindingKind kind : done.left) ++tally.left[static_cast<std::size_t>(kind)];
        if (!done.left.empty()) ++tally.kitsLeft;
    }
    progress.Clear();
    return tally;
}

std::string ClosingScope(const BatchTally& tally, bool dryRun) {
    return " (" + Count(tally.kitFolders, "kit folder") + " in " + Count(tally.folders, "folder") + ")" +
           (dryRun ? "; nothing was written" : "") + ".\n";
}

std::string FailureSummary(const BatchTally& tally, std::string_view failedWords) {
    std::string text;
    if (tally.failed > 0) text += ", " + std::to_string(tally.failed) + " " + std::string(failedWords);
    if (tally.unreadableFolders > 0) text += ", " + Count(tally.unreadableFolders, "folder") + " could not be read";
    return text;
}

}  // namespace vardolin::cli
