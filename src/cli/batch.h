#pragma once
// What set --under and fix share: the walk over a GDB with its progress bar,
// one listing line per kit changed, failures on standard error, and the tally.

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

// What became of one kit folder.
struct KitDone {
    // LeftAlone: a kit these commands never write (reached through a link out of
    // the GDB, or a config.txt that is a link), told on err with error's message.
    // Held: a kit not written because its save would also change what the user
    // did not ask for; listed with those changes.
    enum class State { Changed, Unchanged, Skipped, Failed, LeftAlone, Held };
    State state = State::Skipped;
    std::string changes;            // Changed: DescribeRewrite's line; Held: what was not asked for
    Error error;                    // Failed
    std::vector<FindingKind> left;  // findings the command leaves for the user to fix

    static KitDone Skip(std::vector<FindingKind> left = {}) { return {State::Skipped, {}, {}, std::move(left)}; }
    static KitDone Fail(Error error) { return {State::Failed, {}, std::move(error), {}}; }
};

// A kit's new config.txt, written beside the old one and waiting for its batch
// to be flushed to disk: the kit stays locked until it is renamed into place,
// and is renamed only if config.txt is still what was loaded.
struct PendingSave {
    KitFolderLock lock;
    StagedReplace staged;
    FileStamp expected;
};

struct BatchTally {
    std::size_t folders = 0;
    std::size_t kitFolders = 0;
    std::size_t changed = 0;
    std::size_t unchanged = 0;
    std::size_t failed = 0;
    std::size_t leftAlone = 0;
    std::size_t held = 0;
    std::size_t unreadableFolders = 0;
    bool stopped = false;      // INT or TERM arrived: the kits after the one under way were not done
    bool notFlushed = false;   // the last flush to disk failed: saves listed may not be on disk
    KindCounts left{};         // kit folders per kind of finding left to the user
    std::size_t kitsLeft = 0;  // kit folders with any finding left
};

struct BatchWords {
    std::string_view progress;   // "Saving"
    std::string_view changed;    // before each listed kit: "saved", "would save"
    std::string_view held = {};  // before each kit held back: "not saved", "would not save"
};

// Walks ROOT as check does and hands each kit folder (and its listing) to DO,
// printing the listing line of each kit changed, flushed as soon as its file is
// replaced so that what a killed run did is on record, the line of each kit
// held back with what else its save would change, and the error of each that
// failed. A kit folder reached through a link out of ROOT, or whose
// config.txt is a link, is left alone and told. INT and TERM end the run
// between two kits, never in the middle of a save: the batch under way is
// saved first.
//
// DO may hand back its kit's save instead of making it (SAVE set, state Changed):
// the saves are then made in batches that share their flushes to disk. The new
// files of a batch are flushed at once, then each is renamed over its config.txt
// (if that is still what was loaded) and listed, then the renames are flushed.
// Every config.txt is old or new, whole, at every instant; a failure, a full disk
// included, leaves the kits concerned old and is reported.
BatchTally RunOverGdb(const std::filesystem::path& root, const BatchWords& words, const CommandOptions& options,
                      std::ostream& out, std::ostream& err,
                      const std::function<KitDone(const WalkedFolder& folder, std::optional<PendingSave>& save)>& work);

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
