#pragma once
// Where a folder named by the user (a command-line argument, a dropped folder)
// stands: the GDB folder that holds it, and the folder inside it.

#include <filesystem>
#include <optional>

#include "core/result.h"

namespace vardolin {

struct GdbPlace {
    std::filesystem::path root;                // the GDB folder, absolute, without a trailing separator
    std::optional<std::filesystem::path> kit;  // the folder inside it; none when the folder is the GDB itself
};

// True when a folder's own name ends in exactly "GDB" or "gdb", the rule by
// which "Open GDB" accepts a folder.
bool IsGdbName(const std::filesystem::path& name);

// Finds the GDB of FOLDER: the nearest folder, FOLDER itself or one above it,
// whose name ends in "GDB" or "gdb". A relative FOLDER is taken from
// workingDir. The path is taken as written (".." steps back a name), so a
// link inside the GDB stays inside it. Fails, saying why, when FOLDER is no
// folder, cannot be looked at, or lies below no such folder.
Result<GdbPlace> LocateInGdb(const std::filesystem::path& folder, const std::filesystem::path& workingDir);

}  // namespace vardolin
