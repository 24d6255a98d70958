#include "cli.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <system_error>

#include "check_command.h"
#include "fileio.h"
#include "kitconfig.h"
#include "kitfolder.h"
#include "locations.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace vardolin::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage:\n"
    "  vardolin-kit show KITDIR\n"
    "      Print the 33 settings of a kit folder as the editor shows them after\n"
    "      selecting it: one \"key = value\" line each, in the file's key order.\n"
    "  vardolin-kit set [--template FILE] KITDIR KEY=VALUE...\n"
    "      Load KITDIR as the editor does, change the given settings and save\n"
    "      config.txt exactly as \"Save Changed\" does. A list setting takes one of\n"
    "      its whole numbers, a colour six hexadecimal digits. The template is\n"
    "      Temp/config.txt beside this program unless --template names one.\n"
    "  vardolin-kit --help\n"
    "\n"
    "Exit status: 0 success, 1 a file could not be read or written,\n"
    "2 bad usage or input (nothing is written then).\n";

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

struct Loaded {
    KitConfig config = KitConfig::Initial();
    LoadResult result;
};

// Loads DIR as the editor does right after start-up, or reports why it cannot.
std::optional<Loaded> LoadLikeEditor(const std::string& dirArg, const fs::path& programDir, std::ostream& err,
                                     int& exitCode) {
    fs::path dir = fs::u8path(dirArg);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        err << "vardolin-kit: " << dirArg << ": " << (fs::exists(dir, ec) ? "not a folder" : "no such folder")
            << "\n";
        exitCode = kBadUsage;
        return std::nullopt;
    }
    Loaded loaded;
    std::string kitText;
    loaded.result = LoadKitFolder(dir, DataFolderOf(programDir), kitText, loaded.config);
    if (!loaded.result.problems.empty()) {
        for (const auto& problem : loaded.result.problems) err << "vardolin-kit: " << problem.Message() << "\n";
        exitCode = kFailed;
        return std::nullopt;
    }
    return loaded;
}

int Show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& programDir) {
    if (args.size() != 1) {
        err << "vardolin-kit: show takes exactly one KITDIR\n" << kUsage;
        return kBadUsage;
    }
    int exitCode = kSuccess;
    auto loaded = LoadLikeEditor(args[0], programDir, err, exitCode);
    if (!loaded) return exitCode;
    if (loaded->result.outcome == LoadOutcome::NotAKit)
        err << "vardolin-kit: " << args[0] << " holds no config.txt, kit.png, kit.dds or back.png\n";
    std::string text;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        text += kKeyTable[row].key;
        text += " = ";
        // A hand-edited file may hold control bytes; never pass them to the terminal.
        for (unsigned char c : loaded->config[row]) text += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
        text += '\n';
    }
    out << text;
    return kSuccess;
}

struct Assignment {
    std::size_t row;
    std::string value;
};

std::optional<Assignment> ParseAssignment(const std::string& arg, std::ostream& err) {
    auto equals = arg.find('=');
    if (equals == std::string::npos) {
        err << "vardolin-kit: '" << arg << "' is no KEY=VALUE assignment\n";
        return std::nullopt;
    }
    std::string key = arg.substr(0, equals);
    std::string value = arg.substr(equals + 1);
    auto row = FindKeyIndex(key);
    if (!row) {
        err << "vardolin-kit: unknown key '" << key << "'; the keys are: " << KnownKeys() << "\n";
        return std::nullopt;
    }
    const KeySpec& keyInfo = kKeyTable[*row];
    bool valid = keyInfo.kind == KeyKind::List ? IsListEntry(keyInfo, value) : IsColourText(value);
    if (!valid) {
        err << "vardolin-kit: " << key << ": '" << value << "' is not accepted; " << key << " takes "
            << Accepts(keyInfo) << "\n";
        return std::nullopt;
    }
    if (keyInfo.kind == KeyKind::Colour)
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Assignment{*row, value};
}

int Set(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& programDir) {
    std::optional<fs::path> templateFile;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--template") {
            if (i + 1 >= args.size()) {
                err << "vardolin-kit: --template needs a FILE\n";
                return kBadUsage;
            }
            templateFile = fs::u8path(args[++i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.empty()) {
        err << "vardolin-kit: set needs a KITDIR\n" << kUsage;
        return kBadUsage;
    }
    if (rest.size() < 2) {
        err << "vardolin-kit: set needs at least one KEY=VALUE\n" << kUsage;
        return kBadUsage;
    }
    // Every assignment is checked before anything is read or written.
    std::vector<Assignment> assignments;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        auto assignment = ParseAssignment(rest[i], err);
        if (!assignment) return kBadUsage;
        assignments.push_back(std::move(*assignment));
    }
    int exitCode = kSuccess;
    auto loaded = LoadLikeEditor(rest[0], programDir, err, exitCode);
    if (!loaded) return exitCode;
    if (loaded->result.outcome == LoadOutcome::NotAKit) {
        err << "vardolin-kit: " << rest[0]
            << " is no kit folder (it holds no config.txt, kit.png, kit.dds or back.png); nothing was written\n";
        return kBadUsage;
    }
    for (auto& assignment : assignments) loaded->config[assignment.row] = std::move(assignment.value);
    const fs::path dir = fs::u8path(rest[0]);
    Status saved = templateFile ? SaveKitConfigFromTemplate(dir, *templateFile, loaded->config)
                                : SaveKitConfig(dir, DataFolderOf(programDir), loaded->config);
    if (!saved) {
        err << "vardolin-kit: " << saved.error().Message() << "\n";
        return kFailed;
    }
    out << "saved " << PathToUtf8(dir / kConfigFileName) << "\n";
    return kSuccess;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& programDir) {
    if (args.empty()) {
        err << kUsage;
        return kBadUsage;
    }
    const std::string& command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage << "\n" << kCheckUsage;
        return kSuccess;
    }
    if (command == "show") return Show(rest, out, err, programDir);
    if (command == "set") return Set(rest, out, err, programDir);
    if (command == "check") return RunCheck(rest, out, err);
    err << "vardolin-kit: unknown command '" << command << "'\n" << kUsage;
    return kBadUsage;
}

fs::path ProgramDirectory(const char* argv0) {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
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
    fs::path fallback = fs::absolute(fs::path(argv0 ? argv0 : ""), ec2);
    return fallback.parent_path();
}

}  // namespace vardolin::cli
