/*
 * Routes the tool's command line to the command functions and holds the helpers those commands
 * share: option parsing, usage complaints, checks on a folder operand and reading the template.
 * Run is the entry: it wraps standard output in a WatchedOutput, builds CommandOptions, and hands
 * Dispatch the data folder found from the program's folder, which ProgramDirectory supplies.
 * Commands say their problems through Complain and Misused, and Run raises a successful exit code
 * to kFailed afterwards when standard output or standard error failed.
 */
#include "cli/cli.h"

#include <iostream>
#include <string_view>
#include <system_error>

#include "cli/commands.h"
#include "cli/history_record.h"
#include "cli/output.h"
#include "core/fileio.h"
#include "core/locations.h"
#include "core/printable.h"
#include "core/version.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace vardolin::cli {

namespace {

constexpr std::string_view kHelpOption = "--help";

constexpr std::string_view kExitStatus =
    "Exit status: 0 done (check: nothing to fix); 1 check found something to fix,\n"
    "or a kit, folder or file could not be read or written, the output included,\n"
    "or set did not save a kit that would change more than the keys given\n"
    "(set --under, set --from and fix still do every other kit), or restore --run\n"
    "left a kit that changed since the run or is no longer kept; 2 bad usage, a\n"
    "value the editor could not hold, or a version or run the history does not\n"
    "hold (nothing is written then).\n";

// A command's own help: its usage and what the exit statuses mean.
void PrintHelp(std::ostream& out, std::string_view usage) { out << "Usage:\n" << usage << "\n" << kExitStatus; }

void PrintAllHelp(std::ostream& out) {
    out << "Usage:\n"
        << kShowUsage << kGetUsage << kSetUsage << kCheckUsage << kFixUsage << kHistoryUsage << kRestoreUsage
        << "  vardolin-kit --help\n"
        << "  vardolin-kit --version | version\n\n"
        << kExitStatus;
}

// With no command the full help goes to err with exit 2, while asking for help puts it on out with
// exit 0; an unknown command is told and followed by the full help. Show and get are given the
// data folder but not the options.
ExitCode Dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& dataDir,
                  const CommandOptions& options) {
    if (args.empty()) {
        PrintAllHelp(err);
        return kBadUsage;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == kHelpOption || command == "-h" || command == "help") {
        PrintAllHelp(out);
        return kSuccess;
    }
    if (command == "--version" || command == "version") {
        if (!rest.empty()) return Misused(err, command + " takes no arguments", "  vardolin-kit --version | version\n");
        out << "vardolin-kit " << kVersion << "\n";
        return kSuccess;
    }
    if (command == "show") return RunShow(rest, out, err, dataDir);
    if (command == "get") return RunGet(rest, out, err, dataDir);
    if (command == "set") return RunSet(rest, out, err, dataDir, options);
    if (command == "check") return RunCheck(rest, out, err, options);
    if (command == "fix") return RunFix(rest, out, err, dataDir, options);
    if (command == "history") return RunHistory(rest, out, err, options);
    if (command == "restore") return RunRestore(rest, out, err, options);
    Complain(err, "unknown command '" + command + "'");
    PrintAllHelp(err);
    return kBadUsage;
}

}  // namespace

// Returns a copy of the value, or nothing when the option was not given.
std::optional<std::string> Arguments::Value(std::string_view option) const {
    auto it = values.find(option);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// Reads ARGS in one pass. An argument is an operand after "--", when it is a single character, or
// when it does not start with '-', so a lone "-" is an operand. A valued option takes the next
// argument whatever it looks like: "--template -x" takes -x as the value.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, std::string_view command,
                                        std::initializer_list<std::string_view> flags,
                                        std::initializer_list<std::string_view> valued, std::string_view usage,
                                        std::ostream& out, std::ostream& err, ExitCode& exit) {
    auto among = [](std::initializer_list<std::string_view> names, std::string_view arg) {
        for (std::string_view name : names) {
            if (name == arg) return true;
        }
        return false;
    };
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            parsed.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == kHelpOption || arg == "-h") {
            parsed.flags.emplace(kHelpOption);
        } else if (among(flags, arg)) {
            parsed.flags.insert(arg);
        } else if (among(valued, arg)) {
            if (i + 1 >= args.size()) {
                exit = Misused(err, std::string(command) + ": " + arg + " needs a value", usage);
                return std::nullopt;
            }
            // Given twice, one of the two would be dropped without a word.
            if (!parsed.values.emplace(arg, args[++i]).second) {
                exit = Misused(err, std::string(command) + ": " + arg + " is given twice", usage);
                return std::nullopt;
            }
        } else {
            exit = Misused(err, std::string(command) + ": unknown option '" + arg + "'", usage);
            return std::nullopt;
        }
    }
    // Help is looked at only after every argument, so an unknown option anywhere, even after
    // --help, still ends in a usage error with exit 2.
    if (parsed.Has(kHelpOption)) {
        PrintHelp(out, usage);
        exit = kSuccess;
        return std::nullopt;
    }
    return parsed;
}

ExitCode Misused(std::ostream& err, std::string_view message, std::string_view usage) {
    Complain(err, message);
    err << "Usage:\n" << usage;
    return kBadUsage;
}

std::optional<fs::path> OnlyFolder(const Arguments& arguments, std::string_view command, std::string_view what,
                                   std::string_view usage, std::ostream& err, ExitCode& exit) {
    if (arguments.operands.size() != 1) {
        exit = Misused(err, std::string(command) + " takes exactly one " + std::string(what), usage);
        return std::nullopt;
    }
    return ExistingFolder(arguments.operands.front(), err, exit);
}

std::optional<KitTemplate> TemplateOf(const Arguments& arguments, const fs::path& dataDir, std::ostream& err) {
    const auto named = arguments.Value("--template");
    auto checked = ReadKitTemplate(named ? fs::u8path(*named) : dataDir / std::string(kConfigFileName));
    if (checked) return std::move(*checked);
    Complain(err, checked.error().Message());
    return std::nullopt;
}

void Complain(std::ostream& err, std::string_view text) { err << "vardolin-kit: " << Printable(text) << "\n"; }

// fs::status follows links, so a link to a folder is accepted. A cause other than not found or not
// a folder means the path cannot be reached: exit 1. Otherwise exit 2, saying "not a folder" when
// something else is there.
std::optional<fs::path> ExistingFolder(const std::string& argument, std::ostream& err, ExitCode& failure) {
    const fs::path folder = fs::u8path(argument);
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    if (fs::is_directory(status)) return folder;
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        // The folder may well exist; the cause says why it cannot be reached.
        Complain(err, argument + ": cannot open the folder: " + ec.message());
        failure = kFailed;
        return std::nullopt;
    }
    Complain(err, argument + (fs::exists(status) ? ": not a folder" : ": no such folder"));
    failure = kBadUsage;
    return std::nullopt;
}

// The progress bar is drawn only when err is std::cerr and standard error is a terminal, so a
// stream passed in by a caller never gets it.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& programDir) {
    const CommandOptions options{&err == &std::cerr && StderrIsTerminal(), ProgramText(args), programDir};
    // A full disk or a closed standard output must not pass for a report written.
    WatchedOutput watched(out.rdbuf());
    std::ostream watchedOut(&watched);
    ExitCode code = Dispatch(args, watchedOut, err, DataFolderOf(programDir), options);
    watchedOut.flush();
    // A failed write sets badbit on the caller's stream too and turns success into kFailed; a
    // command's own failure or usage status is kept.
    if (watched.failed()) {
        const int cause = watched.cause();
        Complain(err, "cannot write to standard output" + (cause != 0 ? ": " + DescribeError(cause) : std::string()));
        out.setstate(std::ios::badbit);
        if (code == kSuccess) code = kFailed;
    }
    err.flush();
    // A failed standard error likewise turns success into kFailed.
    if (!err && code == kSuccess) code = kFailed;
    return code;
}

// Asks the system for the executable's path: GetModuleFileNameW on Windows, the /proc/self/exe
// link elsewhere, then falls back to argv0 made absolute against the working folder.
fs::path ProgramDirectory(const char* argv0) {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer size means the name was cut short, so it is not used and argv0
    // is tried.
    if (length > 0 && length < buffer.size()) {
        buffer.resize(length);
        return fs::path(buffer).parent_path();
    }
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
#endif
    std::error_code ec2;
    // A null argv0 is taken as an empty path.
    fs::path fallback = fs::absolute(fs::path(argv0 ? argv0 : ""), ec2);
    return fallback.parent_path();
}

}  // namespace vardolin::cli
