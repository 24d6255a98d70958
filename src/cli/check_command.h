#pragma once
// vardolin-kit check: what a modder must fix in a whole GDB.

#include <ostream>
#include <string>
#include <vector>

namespace vardolin::cli {

struct CheckOptions {
    bool progress = false;  // draw a progress bar on err while a long check runs
};

// args excludes "check". Exit status: 0 clean, 1 something to fix (or a folder
// that could not be read), 2 bad usage.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const CheckOptions& options);

// As above, with a progress bar when err is the process's standard error and that is a terminal.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the check sub-command, for the tool's overall help.
extern const char* const kCheckUsage;

}  // namespace vardolin::cli
