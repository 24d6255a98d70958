#pragma once
// What the commands that save many kits share (set --under, set --from, fix): the
// walk over a GDB with its progress bar, one listing line per kit changed,
// failures on standard error, and the tally.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/bulkrun.h"
#include "core/fileio.h"
#include "core/kitcheck.h"
#include "core/kitlock.h"
#include "core/result.h"

namespace vardolin::cli {

// What replacing config.txt's OLD bytes (none: there was no file) by NEW changes,
// as one printable line: "collar 99 -> 9, name.size 7 -> 0, drops line 1: # notes".
std::string DescribeRewrite(const std::optional<std::string>& oldBytes, std::string_view newBytes);

// What a listing says before the changes of a kit that set does not save
// because the save would change more than the keys given.
inline constexpr std::string_view kBesidesTheKeysGiven = "besides the keys given, ";

// A bulk run's outcome, with the walk's own counts when it went over a GDB.
using BatchTally = BulkTally;

struct BatchWords {
    std::string_view progress;                         // "Saving"
    std::string_view changed;                          // before each listed kit: "saved", "would save"
    std::string_view held = {};                        // before each kit held back: "not saved", "would not save"
    std::string_view unchanged = {};                   // after each kit that needs no save; empty: not listed
    std::string_view heldLead = kBesidesTheKeysGiven;  // before what a kit held back would have changed
};

class RunRecord;

// Walks ROOT as check does and hands each kit folder (only files named exactly
// as the editor names them make one here) to RunBulk with WORK, printing the
// listing line of each kit changed (flushed as soon as its file is replaced, so
// that what a killed run did is on record), the line of each kit held back
// with what else its save would change, and the error of each that failed or
// was left alone. INT and TERM end the run between two kits. The saves go on
// RECORD's run of the history, when it keeps one.
BatchTally RunOverGdb(const std::filesystem::path& root, const BatchWords& words, const CommandOptions& options,
                      std::ostream& out, std::ostream& err, const BulkWork& work, RunRecord& record);

// The same for kit folders named one by one, each in the GDB that holds it; each
// kit is named by its config.txt, or by its path below NAMESBELOW when one is
// given. A stopped run is said on err.
BatchTally RunOverKits(std::vector<BulkTarget> targets, const BatchWords& words, const CommandOptions& options,
                       std::ostream& out, std::ostream& err, const BulkWork& work, RunRecord& record,
                       const std::filesystem::path& namesBelow = {});

// " (N kit folders in M folders)." and, for a dry run, that nothing was written; ends the closing line.
std::string ClosingScope(const BatchTally& tally, bool dryRun);

// ", 3 could not be read" style parts of the closing line: the failed kits,
// the kits left alone and unreadable folders.
std::string FailureSummary(const BatchTally& tally, std::string_view failedWords);

// The exit status of a run with this tally.
ExitCode BatchExit(const BatchTally& tally);

// Nothing when ROOT may be worked on by fix and set --under: its own name (after
// dropping trailing separators and resolving "." and "..") ends in "GDB" or
// "gdb", as the editor asks of the folder it opens, or ANYROOT is given.
// Otherwise the message for the user.
std::optional<std::string> RefuseRoot(const std::filesystem::path& root, std::string_view argument, bool anyRoot);

}  // namespace vardolin::cli
