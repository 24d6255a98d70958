#include "check_command.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include "fileio.h"
#include "kitcheck.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vardolin::cli {

const char* const kCheckUsage =
    "  vardolin-kit check GDBROOT [--json]\n"
    "      Check every kit folder below GDBROOT as the editor would load it and\n"
    "      list what to fix: missing keys, values the editor reads differently,\n"
    "      a tightness line before the tight line, colours that are not six\n"
    "      hexadecimal digits, lines a save would drop, a missing kit.png.\n"
    "      --json prints one machine-readable report instead of text.\n"
    "      Exit status: 0 nothing found, 1 something to fix, 2 bad usage.\n";

namespace {

constexpr std::array kAllKinds{
    FindingKind::NoConfigFile,         FindingKind::UnreadableConfig, FindingKind::EmptyConfig,
    FindingKind::MissingKey,           FindingKind::ValueLoadsDifferently, FindingKind::TightnessBeforeTight,
    FindingKind::BadColour,            FindingKind::DroppedLine,      FindingKind::NoKitPng,
};

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// A bar on the terminal, drawn only once the work has taken long enough to be worth watching.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, bool enabled) : err_(err), enabled_(enabled), start_(Clock::now()) {}
    ~ProgressBar() { Clear(); }

    void Walking(std::size_t folders) {
        if (!Due()) return;
        Draw("Looking for folders... " + std::to_string(folders));
    }
    void Checking(std::size_t done, std::size_t total) {
        if (!Due()) return;
        constexpr std::size_t kWidth = 30;
        const std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
        Draw("Checking [" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
             std::to_string(done) + "/" + std::to_string(total) + " folders");
    }
    void Clear() {
        if (shownWidth_ == 0) return;
        err_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
        shownWidth_ = 0;
    }

private:
    using Clock = std::chrono::steady_clock;

    bool Due() {
        if (!enabled_) return false;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::milliseconds(500)) return false;
        if (shownWidth_ > 0 && now - last_ < std::chrono::milliseconds(100)) return false;
        last_ = now;
        return true;
    }
    void Draw(const std::string& text) {
        err_ << '\r' << text;
        if (text.size() < shownWidth_) err_ << std::string(shownWidth_ - text.size(), ' ');
        err_ << std::flush;
        shownWidth_ = std::max(shownWidth_, text.size());
    }

    std::ostream& err_;
    bool enabled_;
    Clock::time_point start_;
    Clock::time_point last_{};
    std::size_t shownWidth_ = 0;
};

// JSON string body. Valid UTF-8 passes through; any other byte is taken as the
// single-byte code page's character of that number, so the report stays valid JSON.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto escape = [&](unsigned code) {
        out += "\\u00";
        out += kHex[(code >> 4) & 0xF];
        out += kHex[code & 0xF];
    };
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20 || c == 0x7F) escape(c);
                    else out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid && length >= 3) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            // Overlong forms, UTF-16 surrogates and code points above U+10FFFF are not UTF-8.
            if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
                (c == 0xF4 && second >= 0x90))
                valid = false;
        }
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // U+0080..U+00FF as a JSON escape of the byte's value.
            escape(c);
            ++i;
        }
    }
    out += '"';
}

std::string Json(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

struct KitReport {
    fs::path folder;
    std::vector<Finding> findings;
};

struct Report {
    std::string root;
    std::size_t folders = 0;
    std::size_t kitFolders = 0;
    std::size_t findings = 0;
    std::array<std::size_t, kAllKinds.size()> counts{};
    std::vector<KitReport> kits;  // only kit folders with findings
    std::vector<Error> errors;
};

std::string RelativeText(const fs::path& folder, const fs::path& root) {
    fs::path relative = folder.lexically_relative(root);
    if (relative.empty() || relative == ".") return ".";
    return PathToUtf8(relative);
}

// Folder names may hold any byte; none may reach the terminal as a control code.
std::string Printable(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

void PrintText(const Report& report, const fs::path& root, std::ostream& out) {
    std::string text;
    for (const auto& kit : report.kits) {
        text += Printable(RelativeText(kit.folder, root));
        text += '\n';
        for (const auto& finding : kit.findings) {
            text += "  ";
            text += finding.Message();
            text += '\n';
        }
        if (text.size() > (1u << 16)) {
            out << text;
            text.clear();
        }
    }
    for (const auto& error : report.errors) text += "cannot check " + Printable(error.Message()) + "\n";

    text += "Checked " + std::to_string(report.kitFolders) + " kit folder" + (report.kitFolders == 1 ? "" : "s") +
            " in " + std::to_string(report.folders) + " folder" + (report.folders == 1 ? "" : "s") + ": ";
    if (report.findings == 0 && report.errors.empty()) {
        text += "nothing to fix.\n";
    } else {
        text += std::to_string(report.kits.size()) + " to fix, " + std::to_string(report.findings) + " finding" +
                (report.findings == 1 ? "" : "s");
        std::string byKind;
        for (std::size_t k = 0; k < kAllKinds.size(); ++k) {
            if (report.counts[k] == 0) continue;
            byKind += byKind.empty() ? " (" : ", ";
            byKind += std::string(FindingKindName(kAllKinds[k])) + " " + std::to_string(report.counts[k]);
        }
        if (!byKind.empty()) text += byKind + ")";
        if (!report.errors.empty())
            text += "; " + std::to_string(report.errors.size()) + " folder" + (report.errors.size() == 1 ? "" : "s") +
                    " could not be read";
        text += ".\n";
    }
    out << text;
}

void PrintJson(const Report& report, const fs::path& root, std::ostream& out) {
    std::string json = "{\n  \"root\": " + Json(report.root) + ",\n  \"folders\": " + std::to_string(report.folders) +
                       ",\n  \"kitFolders\": " + std::to_string(report.kitFolders) +
                       ",\n  \"kitFoldersToFix\": " + std::to_string(report.kits.size()) +
                       ",\n  \"findings\": " + std::to_string(report.findings) + ",\n  \"counts\": {";
    for (std::size_t k = 0; k < kAllKinds.size(); ++k) {
        json += k == 0 ? "" : ", ";
        json += Json(FindingKindName(kAllKinds[k])) + ": " + std::to_string(report.counts[k]);
    }
    json += "},\n  \"kits\": [";
    for (std::size_t i = 0; i < report.kits.size(); ++i) {
        const auto& kit = report.kits[i];
        json += i == 0 ? "\n" : ",\n";
        json += "    {\"folder\": " + Json(RelativeText(kit.folder, root)) + ", \"path\": " + Json(PathToUtf8(kit.folder)) +
                ", \"findings\": [";
        for (std::size_t f = 0; f < kit.findings.size(); ++f) {
            const Finding& finding = kit.findings[f];
            json += f == 0 ? "\n" : ",\n";
            json += "      {\"kind\": " + Json(FindingKindName(finding.kind));
            if (finding.line > 0) json += ", \"line\": " + std::to_string(finding.line);
            if (finding.otherLine > 0) json += ", \"otherLine\": " + std::to_string(finding.otherLine);
            if (!finding.key.empty()) json += ", \"key\": " + Json(finding.key);
            if (!finding.text.empty()) json += ", \"text\": " + Json(finding.text);
            if (finding.kind == FindingKind::ValueLoadsDifferently) {
                if (finding.kept) json += ", \"kept\": true";
                else json += ", \"loaded\": " + Json(finding.loaded);
            }
            json += ", \"message\": " + Json(finding.Message()) + "}";
        }
        json += "\n    ]}";
        if (json.size() > (1u << 16)) {
            out << json;
            json.clear();
        }
    }
    json += report.kits.empty() ? "],\n" : "\n  ],\n";
    json += "  \"errors\": [";
    for (std::size_t i = 0; i < report.errors.size(); ++i) {
        json += i == 0 ? "\n" : ",\n";
        json += "    {\"file\": " + Json(report.errors[i].file) + ", \"cause\": " + Json(report.errors[i].cause) + "}";
    }
    json += report.errors.empty() ? "]\n}\n" : "\n  ]\n}\n";
    out << json;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const CheckOptions& options) {
    bool json = false;
    bool optionsEnded = false;
    std::vector<std::string> roots;
    for (const auto& arg : args) {
        if (!optionsEnded && arg == "--json") {
            json = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            out << "Usage:\n" << kCheckUsage;
            return 0;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            err << "vardolin-kit: check: unknown option '" << arg << "'\nUsage:\n" << kCheckUsage;
            return 2;
        } else {
            roots.push_back(arg);
        }
    }
    if (roots.size() != 1) {
        err << "vardolin-kit: check takes exactly one GDBROOT\nUsage:\n" << kCheckUsage;
        return 2;
    }
    const fs::path root = fs::u8path(roots.front());
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        err << "vardolin-kit: " << roots.front() << ": " << (fs::exists(root, ec) ? "not a folder" : "no such folder")
            << "\n";
        return 2;
    }

    ProgressBar progress(err, options.progress);
    FolderWalk walk = WalkFolders(root, [&](std::size_t found) { progress.Walking(found); });

    Report report;
    report.root = roots.front();
    report.folders = walk.folders.size();
    report.errors = std::move(walk.errors);
    for (std::size_t i = 0; i < walk.folders.size(); ++i) {
        progress.Checking(i, walk.folders.size());
        KitFolderCheck checked = CheckKitFiles(walk.folders[i].path, walk.folders[i].files);
        if (checked.error) {
            report.errors.push_back(std::move(*checked.error));
            continue;
        }
        if (!checked.isKit) continue;
        ++report.kitFolders;
        if (checked.findings.empty()) continue;
        report.findings += checked.findings.size();
        for (const auto& finding : checked.findings) {
            for (std::size_t k = 0; k < kAllKinds.size(); ++k) {
                if (kAllKinds[k] == finding.kind) ++report.counts[k];
            }
        }
        report.kits.push_back({std::move(walk.folders[i].path), std::move(checked.findings)});
    }
    progress.Clear();

    if (json) PrintJson(report, root, out);
    else PrintText(report, root, out);
    out.flush();
    return report.findings == 0 && report.errors.empty() ? 0 : 1;
}

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunCheck(args, out, err, CheckOptions{&err == &std::cerr && StderrIsTerminal()});
}

}  // namespace vardolin::cli
