#pragma once
// vardolin-kit: the editor's loading and saving for scripts and batch work.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vardolin::cli {

// The exit status of every command.
enum ExitCode : int {
    kSuccess = 0,
    kFailed = 1,    // something to fix, or a file or folder could not be read or written (output included)
    kBadUsage = 2,  // arguments or values the command cannot take; nothing was written
};

// args excludes the program name; programDir is the folder of the executable,
// whose data folder (Temp beside it, or share/vardolin when installed) holds the template. Whatever a command prints is flushed and
// checked: output that could not be written makes a successful command fail.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const std::filesystem::path& programDir);

// The folder that holds the running executable.
std::filesystem::path ProgramDirectory(const char* argv0);

}  // namespace vardolin::cli
