#pragma once
// The editor's command line: `vardolin [PATH]`, `vardolin --version`,
// `vardolin --help`. Paths are kept as the system gave them (bytes on POSIX,
// UTF-16 on Windows), never turned into text and back.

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
};

// ARGS are the arguments after the program's name, with the toolkit's own
// options (-platform, -style ...) already taken out.
EditorCommand ParseEditorArguments(const std::vector<std::filesystem::path>& args);

// Whether ARGS ask only for text (--version, --help): answered before any window
// system is reached, so that they work where there is none.
std::optional<EditorCommand> TextOnlyRequest(const std::vector<std::filesystem::path>& args);

}  // namespace vardolin::app
