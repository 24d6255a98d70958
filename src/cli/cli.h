#pragma once
// vardolin-kit: the editor's loading and saving for scripts and batch work.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vardolin::cli {

enum ExitCode : int { kSuccess = 0, kFailed = 1, kBadUsage = 2 };

// args excludes the program name; programDir is the folder of the executable,
// whose Temp/ holds the template.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const std::filesystem::path& programDir);

// The folder that holds the running executable.
std::filesystem::path ProgramDirectory(const char* argv0);

}  // namespace vardolin::cli
