#include "app/CommandLine.h"

#include "core/version.h"

namespace fs = std::filesystem;

namespace vardolin::app {

namespace {

constexpr const char* kUsage =
    "Usage: vardolin [PATH]\n"
    "       vardolin --version\n"
    "       vardolin --help\n";

constexpr const char* kHelp =
    "\n"
    "Starts the Vardolin kit editor.\n"
    "\n"
    "PATH is a GDB folder or any folder inside one; it may be relative to the\n"
    "current folder. The folder tree is rooted at the nearest folder, PATH itself\n"
    "or one above it, whose name ends in GDB or gdb, and that GDB is remembered as\n"
    "\"Open GDB\" remembers it. A folder inside the GDB is highlighted and loaded.\n"
    "Without PATH, the kit loaded when the editor last ended is loaded again.\n"
    "\n"
    "  --version  print the version and end\n"
    "  --help     print this help and end\n";

bool Is(const fs::path& arg, const char* option) { return arg.native() == fs::path(option).native(); }

bool LooksLikeOption(const fs::path& arg) {
    const auto& text = arg.native();
    return text.size() > 1 && text.front() == fs::path::value_type('-');
}

std::string Version() { return "vardolin " + std::string(kVersion) + "\n"; }

}  // namespace

std::optional<EditorCommand> TextOnlyRequest(const std::vector<fs::path>& args) {
    for (const fs::path& arg : args) {
        if (Is(arg, "--")) break;
        if (Is(arg, "--version")) return EditorCommand{EditorCommand::Kind::PrintVersion, std::nullopt, Version()};
        if (Is(arg, "--help") || Is(arg, "-h")) {
            return EditorCommand{EditorCommand::Kind::PrintHelp, std::nullopt, std::string(kUsage) + kHelp};
        }
    }
    return std::nullopt;
}

EditorCommand ParseEditorArguments(const std::vector<fs::path>& args) {
    if (auto request = TextOnlyRequest(args)) return *request;
    auto misused = [](const std::string& why) {
        return EditorCommand{EditorCommand::Kind::Misused, std::nullopt, "vardolin: " + why + "\n" + kUsage};
    };
    EditorCommand command;
    bool optionsEnded = false;
    for (const fs::path& arg : args) {
        if (!optionsEnded && Is(arg, "--")) {
            optionsEnded = true;
        } else if (!optionsEnded && LooksLikeOption(arg)) {
            std::string shown;
            for (auto unit : arg.native()) shown += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
            return misused("unknown option '" + shown + "'");
        } else if (command.folder) {
            return misused("one folder at most");
        } else if (arg.empty()) {
            return misused("the folder is an empty text");
        } else {
            command.folder = arg;
        }
    }
    return command;
}

}  // namespace vardolin::app
