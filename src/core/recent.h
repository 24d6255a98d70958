#pragma once
// The GDB folders the editor opened lately and the kit it had loaded last, kept
// in a file of their own beside Setting.ini: the settings file is rewritten
// from its own text whenever a GDB is opened, which would carry them off.
//
// The file is plain text, one entry a line, each line ended by CR LF:
//   gdb = PATH   up to eight, newest first
//   kit = PATH   the kit loaded when the editor last ended
// A path is written as the system names it: its bytes on POSIX, UTF-8 on
// Windows. Lines of any other form are passed over.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vardolin {

inline constexpr std::string_view kRecentFileName = "Recent.ini";
inline constexpr std::size_t kMaxRecentGdbs = 8;

struct Recent {
    std::vector<std::filesystem::path> gdbs;  // newest first, at most kMaxRecentGdbs, each once
    std::optional<std::filesystem::path> lastKit;

    bool operator==(const Recent&) const = default;
};

Recent ParseRecent(std::string_view bytes);
std::string FormatRecent(const Recent& recent);

// Reads FOLDER's Recent.ini. No file is an empty list, quietly; a file that
// cannot be read is an empty list and the reason.
struct RecentRead {
    Recent recent;
    std::optional<Error> problem;
};
RecentRead ReadRecent(const std::filesystem::path& folder);
// Replaces FOLDER's Recent.ini whole, making FOLDER first when it does not exist.
Status WriteRecent(const std::filesystem::path& folder, const Recent& recent);

// Puts ROOT first (without a trailing separator); an entry for the same folder further down goes, and the
// oldest goes when there are more than kMaxRecentGdbs.
void AddRecentGdb(Recent& recent, const std::filesystem::path& root);
void RemoveRecentGdb(Recent& recent, const std::filesystem::path& root);

// Whether FOLDER lies below ROOT, by their names as written (a trailing separator
// on either does not count).
bool IsBelow(const std::filesystem::path& folder, const std::filesystem::path& root);

}  // namespace vardolin
