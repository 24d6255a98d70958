// vardolin-kit show: a kit folder's settings as the editor shows them.

#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/keytable.h"
#include "core/kitfolder.h"
#include "core/printable.h"
#include "core/settingstext.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

const std::string_view kShowUsage =
    "  vardolin-kit show [--json] KITDIR\n"
    "      Print the 33 settings of a kit folder as the editor shows them after\n"
    "      selecting it: one \"key = value\" line each, in the file's key order.\n"
    "      --json prints one JSON object instead, the keys in the same order;\n"
    "      a list setting without a value is null there.\n";

const std::string_view kGetUsage =
    "  vardolin-kit get KITDIR KEY\n"
    "      Print the value of one setting as show prints it; an empty line for a\n"
    "      list setting without a value.\n";

std::optional<LoadedKit> LoadLikeEditor(const fs::path& folder, const fs::path& dataDir, std::ostream& err) {
    LoadedKit loaded;
    std::string kitText;
    loaded.result = LoadKitFolder(folder, dataDir, kitText, loaded.config);
    if (loaded.result.problems.empty()) return loaded;
    for (const auto& problem : loaded.result.problems) Complain(err, problem.Message());
    return std::nullopt;
}

ExitCode RunShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& dataDir) {
    ExitCode exit = kSuccess;
    const auto parsed = ParseArguments(args, "show", {"--json"}, {}, kShowUsage, out, err, exit);
    if (!parsed) return exit;
    const auto folder = OnlyFolder(*parsed, "show", "KITDIR", kShowUsage, err, exit);
    if (!folder) return exit;
    const std::string& argument = parsed->operands.front();
    auto loaded = LoadLikeEditor(*folder, dataDir, err);
    if (!loaded) return kFailed;
    // A folder that is not a kit is only warned about: its settings are still printed and the
    // command still succeeds.
    if (loaded->result.outcome == LoadOutcome::NotAKit) Complain(err, argument + " holds no " + KitFileNamesInWords());

    std::string text;
    if (parsed->Has("--json")) {
        text = "{";
        // Rows of kKeyTable and entries of config share one index, so each row gives both the
        // key's name and kind and its loaded value.
        for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
            // The first entry follows the brace after a newline alone, the later ones after a
            // comma, so no trailing comma appears; two keys give "{\n  a: x,\n  b: y\n}\n", each
            // name and value quoted by Json.
            text += row == 0 ? "\n  " : ",\n  ";
            text += Json(kKeyTable[row].key) + ": ";
            const std::string& value = loaded->config[row];
            // A list with no entry selected holds no value; an empty colour field holds "".
            text += kKeyTable[row].kind == KeyKind::List && value.empty() ? std::string("null") : Json(value);
        }
        text += "\n}\n";
    } else {
        text = SettingsText(loaded->config);
    }
    out << text;
    return kSuccess;
}

ExitCode RunGet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& dataDir) {
    ExitCode exit = kSuccess;
    const auto parsed = ParseArguments(args, "get", {}, {}, kGetUsage, out, err, exit);
    if (!parsed) return exit;
    // Exactly two operands are accepted, in the order KITDIR then KEY.
    if (parsed->operands.size() != 2) return Misused(err, "get takes a KITDIR and a KEY", kGetUsage);
    const std::string& argument = parsed->operands[0];
    const std::string& key = parsed->operands[1];
    // The key is checked first: a misspelt key needs no folder read to be told.
    const auto row = FindKeyIndex(key);
    if (!row) {
        Complain(err, "unknown key '" + key + "'");
        return kBadUsage;
    }
    // Preset to kBadUsage, so a folder rejected by ExistingFolder exits as misuse unless
    // ExistingFolder sets another code.
    ExitCode failure = kBadUsage;
    const auto folder = ExistingFolder(argument, err, failure);
    if (!folder) return failure;
    auto loaded = LoadLikeEditor(*folder, dataDir, err);
    if (!loaded) return kFailed;
    if (loaded->result.outcome == LoadOutcome::NotAKit) Complain(err, argument + " holds no " + KitFileNamesInWords());
    // Unlike the JSON form of show, a list without a value is not marked here and prints as an
    // empty line.
    out << Printable(loaded->config[*row]) << '\n';
    return kSuccess;
}

}  // namespace vardolin::cli
