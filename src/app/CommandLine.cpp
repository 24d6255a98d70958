/*
 * Reads the editor's arguments in two passes. The first pass looks only up to the first "--" and
 * returns at once for --version, --help or -h. The second pass sorts every argument: toolkit
 * flags, joined -name=value options and valued options with their next argument are recorded by
 * index, unknown options are refused, and at most one non-empty folder is kept. Because the
 * toolkit's arguments are kept as indices into ARGS, the caller can hand them on exactly as given.
 * Every refusal goes through Misused, which joins the reason with the usage text.
 */
#include "app/CommandLine.h"

#include <array>
#include <string_view>

#include "core/version.h"

namespace fs = std::filesystem;

namespace vardolin::app {

namespace {

constexpr const char* kUsage =
    "Usage: vardolin [PATH]\n"
    "       vardolin -- PATH\n"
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
    "After --, PATH is a folder even if it begins with -.\n"
    "\n"
    "  --version  print the version and end\n"
    "  --help     print this help and end\n"
    "\n"
    "The toolkit's own options (-platform NAME, -style NAME, -reverse ...) are\n"
    "taken before --.\n";

// The toolkit's options that take the next argument as their value, and those
// that stand alone. A toolkit option also reads with two dashes.
constexpr std::array<std::string_view, 13> kToolkitValued{
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger"};
constexpr std::array<std::string_view, 5> kToolkitFlags{"reverse", "widgetcount", "nograb", "dograb", "testability"};
// Valued options the toolkit also reads as -name=value.
constexpr std::array<std::string_view, 3> kToolkitJoined{"style", "stylesheet", "qmljsdebugger"};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view known : names) {
        if (known == name) return true;
    }
    return false;
}

// Compares the system's own form of both, so a path is never converted to text just to be tested.
bool Is(const fs::path& arg, const char* option) { return arg.native() == fs::path(option).native(); }

bool LooksLikeOption(const fs::path& arg) {
    const auto& text = arg.native();
    // A lone "-" has size 1, so it is taken as a folder, not as an option.
    return text.size() > 1 && text.front() == fs::path::value_type('-');
}

// The option's name without its dashes when ARG is all plain ASCII; empty otherwise.
std::string OptionName(const fs::path& arg) {
    const auto& text = arg.native();
    std::string name;
    for (auto unit : text) {
        // Any unit that is a space, a control code or non-ASCII empties the name, and an empty
        // name matches no list, so the argument is refused as an unknown option.
        if (unit <= 0x20 || unit >= 0x7F) return {};
        name += static_cast<char>(unit);
    }
    // Both dash forms give the same name: "--style=fusion" and "-style=fusion" both become
    // "style=fusion", and "-reverse" becomes "reverse".
    if (name.rfind("--", 0) == 0) return name.substr(2);
    return name.substr(1);
}

std::string Shown(const fs::path& arg) {
    std::string shown;
    // Anything outside printable ASCII becomes '?', so a refusal message never carries control
    // bytes or broken encodings.
    for (auto unit : arg.native()) shown += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
    return shown;
}

std::string Version() { return "vardolin " + std::string(kVersion) + "\n"; }

EditorCommand Misused(const std::string& why) {
    return EditorCommand{EditorCommand::Kind::Misused, std::nullopt, "vardolin: " + why + "\n" + kUsage, {}};
}

}  // namespace

EditorCommand ParseEditorArguments(const std::vector<fs::path>& args) {
    // Asked for text only, the rest is not looked at: a folder given beside
    // --version is no mistake, and no window is needed.
    for (const fs::path& arg : args) {
        // Stopping here makes a folder named "--version" after "--" a folder, not a request.
        if (Is(arg, "--")) break;
        if (Is(arg, "--version")) return EditorCommand{EditorCommand::Kind::PrintVersion, std::nullopt, Version(), {}};
        if (Is(arg, "--help") || Is(arg, "-h"))
            return EditorCommand{EditorCommand::Kind::PrintHelp, std::nullopt, std::string(kUsage) + kHelp, {}};
    }
    EditorCommand command;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const fs::path& arg = args[i];
        if (!optionsEnded && Is(arg, "--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && LooksLikeOption(arg)) {
            const std::string name = OptionName(arg);
            const std::size_t equals = name.find('=');
            // Flags are tested first. A joined form counts only for the three names in
            // kToolkitJoined, so "-platform=x" falls through to the refusal below.
            if (Among(kToolkitFlags, name)) {
                command.toolkitArguments.push_back(i);
            } else if (equals != std::string::npos && Among(kToolkitJoined, std::string_view(name).substr(0, equals))) {
                command.toolkitArguments.push_back(i);
            } else if (Among(kToolkitValued, name)) {
                // The value is whatever comes next, even if it begins with a dash: in "-style
                // -reverse" the style is "-reverse". Only a missing value or a following "--" is
                // refused.
                if (i + 1 >= args.size() || Is(args[i + 1], "--")) return Misused(Shown(arg) + " needs a value");
                command.toolkitArguments.push_back(i);
                // The increment skips the value, so it is never read as the folder.
                command.toolkitArguments.push_back(++i);
            } else {
                return Misused("unknown option '" + Shown(arg) + "'");
            }
        } else if (command.folder) {
            return Misused("one folder at most");
        } else if (arg.empty()) {
            return Misused("the folder is an empty text");
        } else {
            command.folder = arg;
        }
    }
    return command;
}

}  // namespace vardolin::app
