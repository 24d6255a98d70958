// vardolin-kit set: change settings and save as the editor's "Save Changed" does.

#include <algorithm>
#include <cctype>
#include <string>

#include "commands.h"
#include "fileio.h"
#include "keytable.h"
#include "kitfolder.h"
#include "printable.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

const std::string_view kSetUsage =
    "  vardolin-kit set [--template FILE] KITDIR KEY=VALUE...\n"
    "      Load KITDIR as the editor does, change the given settings and save\n"
    "      config.txt exactly as \"Save Changed\" does. A list setting takes one of\n"
    "      its whole numbers, a colour six hexadecimal digits. The template is\n"
    "      Temp/config.txt beside this program unless --template names one.\n";

namespace {

std::string Accepts(const KeySpec& keyInfo) {
    if (keyInfo.kind == KeyKind::Colour) return "six hexadecimal digits, such as FF0000";
    return "a whole number from 0 to " + std::to_string(keyInfo.max) + " without leading zeros";
}

std::string KnownKeys() {
    std::string keys;
    for (const auto& keyInfo : kKeyTable) {
        if (!keys.empty()) keys += ", ";
        keys += keyInfo.key;
    }
    return keys;
}

struct Assignment {
    std::size_t row;
    std::string value;
};

std::optional<Assignment> ParseAssignment(const std::string& arg, std::ostream& err) {
    auto equals = arg.find('=');
    if (equals == std::string::npos) {
        Complain(err, "'" + arg + "' is no KEY=VALUE assignment");
        return std::nullopt;
    }
    std::string key = arg.substr(0, equals);
    std::string value = arg.substr(equals + 1);
    auto row = FindKeyIndex(key);
    if (!row) {
        Complain(err, "unknown key '" + key + "'; the keys are: " + KnownKeys());
        return std::nullopt;
    }
    const KeySpec& keyInfo = kKeyTable[*row];
    bool valid = keyInfo.kind == KeyKind::List ? IsListEntry(keyInfo, value) : IsColourText(value);
    if (!valid) {
        Complain(err, key + ": '" + value + "' is not accepted; " + key + " takes " + Accepts(keyInfo));
        return std::nullopt;
    }
    if (keyInfo.kind == KeyKind::Colour)
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Assignment{*row, value};
}

}  // namespace

ExitCode RunSet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& programDir,
                const CommandOptions&) {
    auto parsed = ParseArguments(args, "set", {}, {"--template"}, kSetUsage, err);
    if (!parsed) return kBadUsage;
    if (parsed->Has("--help")) {
        out << "Usage:\n" << kSetUsage;
        return kSuccess;
    }
    const auto& rest = parsed->operands;
    if (rest.empty()) {
        Complain(err, "set needs a KITDIR");
        err << "Usage:\n" << kSetUsage;
        return kBadUsage;
    }
    if (rest.size() < 2) {
        Complain(err, "set needs at least one KEY=VALUE");
        err << "Usage:\n" << kSetUsage;
        return kBadUsage;
    }
    std::vector<Assignment> assignments;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        auto assignment = ParseAssignment(rest[i], err);
        if (!assignment) return kBadUsage;
        assignments.push_back(std::move(*assignment));
    }
    ExitCode failure = kBadUsage;
    const auto dir = ExistingFolder(rest[0], err, failure);
    if (!dir) return failure;
    auto loaded = LoadLikeEditor(*dir, programDir, err);
    if (!loaded) return kFailed;
    if (loaded->result.outcome == LoadOutcome::NotAKit) {
        Complain(err, rest[0] + " is no kit folder (it holds no config.txt, kit.png, kit.dds or back.png); nothing was written");
        return kBadUsage;
    }
    for (auto& assignment : assignments) loaded->config[assignment.row] = std::move(assignment.value);
    const auto templateFile = parsed->Value("--template");
    Status saved = templateFile ? SaveKitConfigFromTemplate(*dir, fs::u8path(*templateFile), loaded->config)
                                : SaveKitConfig(*dir, programDir / "Temp", loaded->config);
    if (!saved) {
        Complain(err, saved.error().Message());
        return kFailed;
    }
    out << "saved " << Printable(PathToUtf8(*dir / kConfigFileName)) << "\n";
    return kSuccess;
}

const std::string_view kFixUsage = "";
ExitCode RunFix(const std::vector<std::string>&, std::ostream&, std::ostream& err, const fs::path&,
                const CommandOptions&) {
    Complain(err, "fix: not yet");
    return kBadUsage;
}

}  // namespace vardolin::cli
