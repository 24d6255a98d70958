#include "core/historysave.h"

#include "core/history.h"

namespace vardolin {

KeptChange ChangeKeepingHistory(const std::filesystem::path& historyFolder, const std::filesystem::path& kitFolder,
                                std::string_view program, std::string_view what,
                                const std::optional<std::string>& oldBytes,
                                const std::function<Result<FileStamp>()>& change) {
    if (historyFolder.empty()) return {change(), std::nullopt, {}};
    // The run's GDB by the rule its record keys the kit by, not a second walk up the folders.
    const KitKey key = KeyOfKit(kitFolder);
    std::optional<std::filesystem::path> gdb;
    if (!key.gdbRoot.empty()) gdb = KitFolderOf(KitKey{key.gdbRoot, ".", 0});
    Result<HistoryRun> run = HistoryRun::Begin(historyFolder, std::string(program), gdb, HistoryNow());
    if (!run) return {change(), run.error(), {}};
    run->Add(kitFolder, what, oldBytes ? std::optional<std::string_view>(*oldBytes) : std::nullopt);
    // On record before the file is replaced: a crash between the two leaves a
    // record without its commit, which no reader counts.
    if (const Status flushed = run->Flush(); !flushed) return {change(), flushed.error(), {}};
    KeptChange kept{change(), std::nullopt, {}};
    if (!kept.result) return kept;
    if (const Status committed = run->Commit(); !committed) {
        kept.historyProblem = committed.error();
        return kept;
    }
    kept.runId = run->Id();
    return kept;
}

}  // namespace vardolin
