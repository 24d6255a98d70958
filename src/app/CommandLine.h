#pragma once
// The editor's command line: `vardolin [TOOLKIT OPTIONS] [PATH]`,
// `vardolin --version`, `vardolin --help`, read before the toolkit starts so
// that a mistake is told where no window system can be reached. Paths are kept
// as the system gave them (bytes on POSIX, UTF-16 on Windows), never turned
// into text and back.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardolin::app {

struct EditorCommand {
    enum class Kind { Start, PrintVersion, PrintHelp, Misused };
    Kind kind = Kind::Start;
    std::optional<std::filesystem::path> folder;  // Start: the folder to open
    std::string text;                             // what to print: the version, the help, or why and the usage
    // Start: the positions in the arguments of what the toolkit takes (its own
    // options, such as -platform offscreen or -reverse, with their values), in order.
    std::vector<std::size_t> toolkitArguments;
};

// ARGS are the arguments after the program's name, as given. Before "--" the
// toolkit's own options are picked out for it and one folder may stand; after
// "--" everything is a folder, however it begins, and nothing goes to the toolkit.
EditorCommand ParseEditorArguments(const std::vector<std::filesystem::path>& args);

// The arguments after the program's name as the system holds them: argv's bytes
// on POSIX, the wide command line on Windows (whose argv is in the ANSI code
// page, where a folder such as "Atlético" may not survive).
std::vector<std::filesystem::path> programArguments(int argc, char** argv);

// ARG as the toolkit reads its own options from argv.
std::string toolkitArgument(const std::filesystem::path& arg);

}  // namespace vardolin::app
