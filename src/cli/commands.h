#pragma once
// The commands of vardolin-kit and what they share. Each command takes its
// arguments without the command's name and returns the tool's exit status;
// dataDir is the program's data folder, with the template and the placeholder pictures.

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"

namespace vardolin::cli {

struct CommandOptions {
    bool progress = false;  // draw a progress bar on err while a long command runs
    // The command line as the history names the run: "vardolin-kit set KIT collar=3".
    std::string program = "vardolin-kit";
    // The folder of the executable, by which the history folder is found as the editor finds it.
    std::filesystem::path programDir = {};
};

ExitCode RunShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::filesystem::path& dataDir);
ExitCode RunGet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::filesystem::path& dataDir);
ExitCode RunSet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::filesystem::path& dataDir, const CommandOptions& options);
ExitCode RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const CommandOptions& options);
ExitCode RunFix(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::filesystem::path& dataDir, const CommandOptions& options);
ExitCode RunHistory(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CommandOptions& options);
ExitCode RunRestore(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CommandOptions& options);

// The usage lines of each command, for its own errors and the tool's overall help.
extern const std::string_view kShowUsage;
extern const std::string_view kGetUsage;
extern const std::string_view kSetUsage;
extern const std::string_view kCheckUsage;
extern const std::string_view kFixUsage;
extern const std::string_view kHistoryUsage;
extern const std::string_view kRestoreUsage;

// A command's arguments: options may stand anywhere before "--", and everything
// after "--" is an operand, so that a folder named "-x" can still be given.
struct Arguments {
    std::vector<std::string> operands;
    std::set<std::string, std::less<>> flags;                // options without a value that were given
    std::map<std::string, std::string, std::less<>> values;  // options with a value that were given

    bool Has(std::string_view flag) const { return flags.count(flag) != 0; }
    std::optional<std::string> Value(std::string_view option) const;
};

// Parses ARGS of COMMAND, which accepts the options FLAGS (no value) and VALUED
// (the next argument is the value). Returns nothing, with EXIT set, when there
// is nothing more to do: "--help" or "-h" printed the help on out (exit 0), or
// an unknown option or a missing value was told on err with USAGE (exit 2).
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, std::string_view command,
                                        std::initializer_list<std::string_view> flags,
                                        std::initializer_list<std::string_view> valued, std::string_view usage,
                                        std::ostream& out, std::ostream& err, ExitCode& exit);

// MESSAGE and USAGE on err; the exit status of a usage mistake.
ExitCode Misused(std::ostream& err, std::string_view message, std::string_view usage);

// The one operand of a command that takes exactly one folder (WHAT: "KITDIR" or
// "GDBROOT"), checked as ExistingFolder does; nothing, with EXIT set, otherwise.
std::optional<std::filesystem::path> OnlyFolder(const Arguments& arguments, std::string_view command,
                                                std::string_view what, std::string_view usage, std::ostream& err,
                                                ExitCode& exit);

// The template named by --template, or config.txt of the data folder: read
// and checked once, before any kit is touched. Nothing, said on err, when it cannot be used.
std::optional<KitTemplate> TemplateOf(const Arguments& arguments, const std::filesystem::path& dataDir,
                                      std::ostream& err);

// "vardolin-kit: " and TEXT made printable, as one line on err.
void Complain(std::ostream& err, std::string_view text);

// The folder given on the command line, or a message when it is none.
// FAILURE receives 2 for no such folder or not a folder, 1 for one that cannot be reached.
std::optional<std::filesystem::path> ExistingFolder(const std::string& argument, std::ostream& err, ExitCode& failure);

// A kit folder loaded as the editor loads it right after start-up.
struct LoadedKit {
    KitConfig config = KitConfig::Initial();
    LoadResult result;
};
// Nothing, with each problem said on err, when the folder or its config.txt could not be read.
std::optional<LoadedKit> LoadLikeEditor(const std::filesystem::path& folder, const std::filesystem::path& dataDir,
                                        std::ostream& err);

}  // namespace vardolin::cli
