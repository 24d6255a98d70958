#pragma once
// The two rules every comparison of folder paths goes by: how a folder path is
// written plainly, and when one path lies below another. Only names count here:
// nothing on the disk is looked at.

#include <filesystem>

namespace vardolin {

// FOLDER in one spelling: lexically normal ("a/./b" and "a/c/../b" are "a/b",
// separators the system's own) and without a separator after its last name, so
// that "GDB/", "GDB/." and "GDB" are one path. A root keeps its separator ("/",
// "C:\"): it is no name.
std::filesystem::path PlainFolderPath(const std::filesystem::path& folder);

// Whether two names of one folder's entries name the same entry, as the file
// system compares them: byte for byte on POSIX, without regard to case on
// Windows (drive letters included).
bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b);

enum class Including { Root, NotRoot };

// Whether PATH lies below ROOT: after PlainFolderPath on both, ROOT's names are
// PATH's first names, name by name (SameFileName), so "GDB2" is not below "GDB".
// With Including::Root, ROOT itself counts too. An empty ROOT or PATH has nothing
// below it. No link is followed and ".." goes up by name: give both canonical to
// ask where the folders are on the disk, as written to ask where they are named.
bool LiesBelow(const std::filesystem::path& path, const std::filesystem::path& root, Including including);

// The names of PATH after ROOT's when PATH lies below ROOT or is ROOT (as
// LiesBelow decides it), "." for ROOT itself; an empty path otherwise.
std::filesystem::path PathBelow(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace vardolin
