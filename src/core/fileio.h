#pragma once
// File access as bytes, with errors as values. Nothing is converted: CR LF stays CR LF.

#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace vardolin {

// Reads the whole file. Refuses folders and anything that is not a regular file.
Result<std::string> ReadFileBytes(const std::filesystem::path& file);

// Replaces FILE with bytes so that a crash or a full disk never leaves a partial
// file: writes a temporary file in the same folder, flushes it to disk, then
// renames it over FILE. A read-only FILE is refused. On failure FILE is untouched
// and the temporary file is removed. The temporary name holds none of the kit
// file names the loader looks for.
Status ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The path as UTF-8 text, for messages and listings.
std::string PathToUtf8(const std::filesystem::path& path);

// True for what the platform's file manager hides: dot files on Linux, the
// hidden or system attribute on Windows. Such files are no part of a kit.
bool IsHiddenOrSystem(const std::filesystem::path& path);

// Text of a std::error_code or errno value, for messages.
std::string DescribeError(int errorNumber);

}  // namespace vardolin
