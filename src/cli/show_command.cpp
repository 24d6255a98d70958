// vardolin-kit show: a kit folder's settings as the editor shows them.

#include <string>

#include "cli/commands.h"
#include "core/keytable.h"
#include "core/kitfolder.h"
#include "cli/output.h"
#include "core/printable.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

const std::string_view kShowUsage =
    "  vardolin-kit show [--json] KITDIR\n"
    "      Print the 33 settings of a kit folder as the editor shows them after\n"
    "      selecting it: one \"key = value\" line each, in the file's key order.\n"
    "      --json prints one JSON object instead, the keys in the same order;\n"
    "      a list setting without a value is null there.\n";

std::optional<LoadedKit> LoadLikeEditor(const fs::path& folder, const fs::path& dataDir, std::ostream& err) {
    LoadedKit loaded;
    std::string kitText;
    loaded.result = LoadKitFolder(folder, dataDir, kitText, loaded.config);
    if (loaded.result.problems.empty()) return loaded;
    for (const auto& problem : loaded.result.problems) Complain(err, problem.Message());
    return std::nullopt;
}

ExitCode RunShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const fs::path& dataDir) {
    ExitCode exit = kSuccess;
    const auto parsed = ParseArguments(args, "show", {"--json"}, {}, kShowUsage, out, err, exit);
    if (!parsed) return exit;
    const auto folder = OnlyFolder(*parsed, "show", "KITDIR", kShowUsage, err, exit);
    if (!folder) return exit;
    const std::string& argument = parsed->operands.front();
    auto loaded = LoadLikeEditor(*folder, dataDir, err);
    if (!loaded) return kFailed;
    if (loaded->result.outcome == LoadOutcome::NotAKit)
        Complain(err, argument + " holds no " + KitFileNamesInWords());

    std::string text;
    if (parsed->Has("--json")) {
        text = "{";
        for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
            text += row == 0 ? "\n  " : ",\n  ";
            text += Json(kKeyTable[row].key) + ": ";
            const std::string& value = loaded->config[row];
            // A list with no entry selected holds no value; an empty colour field holds "".
            text += kKeyTable[row].kind == KeyKind::List && value.empty() ? std::string("null") : Json(value);
        }
        text += "\n}\n";
    } else {
        for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
            text += kKeyTable[row].key;
            text += " = ";
            text += Printable(loaded->config[row]);
            text += '\n';
        }
    }
    out << text;
    return kSuccess;
}

}  // namespace vardolin::cli
