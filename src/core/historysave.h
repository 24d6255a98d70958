#pragma once
// One change of one kit's config.txt kept in the local history: the bytes it
// replaces go on record before the change is made, and count once it is. The
// editor's Save and Restore go through here; a history that cannot be kept
// never stops the change itself.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/fileio.h"
#include "core/result.h"

namespace vardolin {

struct KeptChange {
    Result<FileStamp> result;             // what CHANGE gave
    std::optional<Error> historyProblem;  // why the bytes replaced are not in the history
    std::string runId;                    // the run that kept them; empty when none did
};

// Runs CHANGE, which replaces KITFOLDER's config.txt (OLDBYTES; none: there is
// none) and returns the new file's stamp, as a run of PROGRAM in HISTORYFOLDER
// (empty: no history is kept) whose one record says WHAT. The caps are the
// caller's to apply (PruneHistory), once per program run: looking over the
// whole history costs far more than one save.
KeptChange ChangeKeepingHistory(const std::filesystem::path& historyFolder, const std::filesystem::path& kitFolder,
                                std::string_view program, std::string_view what,
                                const std::optional<std::string>& oldBytes,
                                const std::function<Result<FileStamp>()>& change);

}  // namespace vardolin
