#pragma once
// A program folder with the shipped template beside a GDB, and the tool run in
// process on it, for the commands that go through a whole GDB.

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "tests/support/tempdir.h"
#include "tests/support/template_text.h"
#include "tests/support/tool_run.h"

namespace vardolin::test {

namespace fs = std::filesystem;

inline ToolRun RunTool(const std::vector<std::string>& args, const fs::path& programDir) {
    std::ostringstream out, err;
    ToolRun run;
    run.code = cli::Run(args, out, err, programDir);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Every file below FOLDER with its bytes, hidden ones (the lock files) left out.
inline std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        files[entry.path().lexically_relative(folder).generic_string()] = ReadBytes(entry.path());
    }
    return files;
}

inline std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace vardolin::test
