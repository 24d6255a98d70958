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

// Text of a std::error_code or errno value, for messages.
std::string DescribeError(int errorNumber);

}  // namespace vardolin
