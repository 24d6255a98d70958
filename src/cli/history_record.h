#pragma once
// How the commands that save keep the local history: each invocation is one
// run, whose records hold the bytes each save replaced. A history that cannot
// be written is said once and never stops a save.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "core/history.h"
#include "core/historyrestore.h"
#include "core/locations.h"

namespace vardolin::cli {

// The history folder as the editor finds it (VARDOLIN_HISTORY_DIR first), for
// the program in PROGRAMDIR.
HistoryPlace HistoryFolderOf(const std::filesystem::path& programDir);

// "vardolin-kit" and ARGS as typed, each quoted where a shell would need it,
// made printable: the program a run is listed under.
std::string ProgramText(const std::vector<std::string>& args);

// One invocation's run in the history. It is begun at the first save, so that
// an invocation that saves nothing leaves no trace in the history folder, and
// one whose saves all failed has its pack, and the folders it made, taken away.
class RunRecord {
public:
    // OFF (--no-history, or a dry run, which saves nothing): nothing is kept or
    // said. GDBROOT is the GDB the run works on, when it has one.
    RunRecord(const CommandOptions& options, bool off, const std::optional<std::filesystem::path>& gdbRoot,
              std::ostream& err);
    ~RunRecord();
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    // The run to record into, begun on the first call; null when none is kept.
    HistoryRun* Run();
    RunWrites* Writes() { return off_ ? nullptr : &writes_; }

    // The history could not be written: said once, and nothing more is kept.
    void Lost(const Error& error);
    // Called before a save: a history that could not be begun is said now, so
    // that a run that saves nothing says nothing of it.
    void SayIfNotKept();

    // A save made on its own, not in a batch: put on record before it (the
    // number of its record, none when nothing is kept) and committed after it.
    std::optional<std::size_t> Before(const std::filesystem::path& kitFolder, std::string_view what,
                                      const std::optional<std::string>& oldBytes);
    void After(std::optional<std::size_t> record, bool saved, std::optional<std::uint64_t> newHash);

    // Once the saves are done: notes what the run wrote, and drops the runs
    // beyond the history's caps. Called by the destructor when not before.
    void Finish();

private:
    // Takes the pack of a run that kept nothing away again, with the folders it made.
    void TakeBack();

    std::ostream& err_;
    const CommandOptions& options_;
    std::optional<std::filesystem::path> gdbRoot_;
    bool off_ = false;
    bool begun_ = false;
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> made_;  // folders the run made, innermost first
    std::optional<HistoryRun> run_;
    std::optional<Error> notBegun_;  // why no run was begun, until said
    bool lost_ = false;
    bool finished_ = false;
    RunWrites writes_;
};

}  // namespace vardolin::cli
