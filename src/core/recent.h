#pragma once
// The GDB folders the editor opened lately and the kit it had loaded last, kept
// in a file of their own beside Setting.ini: the settings file is rewritten
// from its own text whenever a GDB is opened, which would carry them off.
//
// The file is plain text, one entry a line, each line ended by CR LF:
//   gdb = PATH   up to eight, newest first
//   kit = PATH   the kit loaded when the editor last ended
// A path is written as the system names it: its bytes on POSIX, UTF-8 on
// Windows. ParseRecent passes over lines of any other form; ReadRecent refuses a
// file that holds one, as no list this program wrote, and the editor leaves it
// as it is.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
// A file that is there but refused (it cannot be read, is too large, is a link,
// or holds a line this program does not write) is named in refusedFile: what it
// holds is someone else's, so it is never written over.
struct RecentRead {
    Recent recent;
    std::optional<Error> problem;
    std::filesystem::path refusedFile;
};
RecentRead ReadRecent(const std::filesystem::path& folder);
// Replaces FOLDER's Recent.ini whole, making FOLDER first when it does not exist.
// A Recent.ini that is a link is not written through.
Status WriteRecent(const std::filesystem::path& folder, const Recent& recent);

// Puts ROOT first (without a trailing separator); an entry for the same folder further down goes, and the
// oldest goes when there are more than kMaxRecentGdbs.
void AddRecentGdb(Recent& recent, const std::filesystem::path& root);
void RemoveRecentGdb(Recent& recent, const std::filesystem::path& root);

// The longest path the system opens, in its own units: PATH_MAX bytes with the
// ending NUL on POSIX, the UTF-16 units of a long path on Windows.
#ifdef _WIN32
inline constexpr std::size_t kMaxOpenablePath = 32767;
#else
inline constexpr std::size_t kMaxOpenablePath = 4095;
#endif

// Why an entry of the list names no GDB the editor can open.
enum class RecentFault {
    Relative,     // not a full path: it would name a folder below wherever the editor was started
    TooLong,      // longer than the system opens (the whole path, or one of its names)
    NotGdbName,   // the folder's name does not end in GDB or gdb
    Gone,         // nothing is there
    NotFolder,    // a file is there
    BelowFile,    // a name on the way is a file, not a folder
    Loop,         // links that lead round in a circle
    Unreachable,  // the system would not say what is there (no permission, a failing disk)
};
struct RecentRefusal {
    RecentFault fault;
    std::string cause;  // Unreachable: the system's words
};
// What ROOT's name alone tells, without the disk.
std::optional<RecentRefusal> CheckRecentGdbName(const std::filesystem::path& root);
// The name, then whether the system shows a folder there. A folder that is
// there but cannot be listed passes: opening it says why the tree is empty.
std::optional<RecentRefusal> CheckRecentGdb(const std::filesystem::path& root);
// Takes out of RECENT the GDBs whose names alone refuse them, and gives them in
// their order, with why.
std::vector<std::pair<std::filesystem::path, RecentRefusal>> DropMisnamedRecentGdbs(Recent& recent);

}  // namespace vardolin
