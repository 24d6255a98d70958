#pragma once
// What putting back a whole run needs beside the history: which bytes each of
// its saves wrote. A pack keeps the bytes a save replaced, not the bytes it
// wrote, and a kit may only be put back while its config.txt is still what the
// run wrote: anything else (an edit by hand, another program's save) would be
// lost without a word.
//
// So a run that saves notes, for each of its records, the hash of the bytes it
// wrote (HashBytes; none where it removed config.txt), in the history folder's
// "written" folder, one file per run, written once when the run ends. A run cut
// short, or one whose program keeps no notes (the editor's), has none; for its
// records the kit's next version in the history tells instead: the bytes the
// next save replaced are those this run wrote, unless the file was changed in
// between, and then the current file is not those bytes either and the kit is
// rightly taken as changed since. A record with neither cannot be told.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/history.h"
#include "core/result.h"

namespace vardolin {

inline constexpr std::string_view kWrittenFolderName = "written";

// The hash of the bytes each record's save wrote, by record number; none: the
// save left no config.txt.
using WrittenHashes = std::map<std::uint64_t, std::optional<std::uint64_t>>;

// The notes of one run being recorded.
class RunWrites {
public:
    // Record RECORD's save took place and wrote bytes of HASH (none: removed the file).
    void Note(std::size_t record, std::optional<std::uint64_t> hash) { hashes_[record] = hash; }
    bool Empty() const { return hashes_.empty(); }
    const WrittenHashes& Hashes() const { return hashes_; }

    // Writes the notes of run RUNID, whole, into the history folder; nothing
    // when there are none. A "written" folder that is a link is not followed.
    [[nodiscard]] Status Save(const std::filesystem::path& historyFolder, std::string_view runId) const;

private:
    WrittenHashes hashes_;
};

// The notes of run RUNID; empty when it has none.
Result<WrittenHashes> ReadRunWrites(const std::filesystem::path& historyFolder, std::string_view runId);

struct NextVersions {
    WrittenHashes hashes;  // the records whose kit has a next version
    std::vector<Error> problems;
};

// For RECORDS of RUN (record numbers), the hash of what each kit's next save
// replaced: the first later record of the same kit among the runs that saved
// kits at or below GDBROOT. A record whose kit has no later version, or whose
// next change was to the kit folder as a whole, is left out.
Result<NextVersions> WrittenByNextVersions(const std::filesystem::path& historyFolder,
                                           const std::filesystem::path& gdbRoot, const RunContents& run,
                                           const std::vector<std::uint64_t>& records);

// Removes the notes of runs whose pack is gone (after PruneHistory), or of
// every run (after ClearHistory, with ALL).
[[nodiscard]] Status DropRunWrites(const std::filesystem::path& historyFolder, bool all);

}  // namespace vardolin
