// vardolin-kit check: what a modder must fix in a whole GDB.

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/fileio.h"
#include "core/folderwalk.h"
#include "core/kitcheck.h"
#include "core/printable.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

namespace {

// The kit file names with a line break before the last one, as the help text's width needs.
std::string KitFileNamesWrapped() {
    // Swaps the last space of the names for a line break and six spaces, so the final name opens a
    // new help line indented like the lines around it.
    std::string words = KitFileNamesInWords();
    words.replace(words.rfind(' '), 1, "\n      ");
    return words;
}

}  // namespace

// Built at start-up as a std::string because it splices in KitFileNamesWrapped; kCheckUsage below
// is only a view of these bytes, so this string must stay defined ahead of it in this file.
const std::string kCheckUsageText =
    "  vardolin-kit check GDBROOT [--json]\n"
    "      Check every kit folder below GDBROOT as the editor would load it and\n"
    "      list what to fix: missing keys, values the editor reads differently,\n"
    "      a tightness line before the tight line, colours that are not six\n"
    "      hexadecimal digits, lines a save would drop, a missing kit.png, and\n"
    "      folders or files that cannot be read, temporary files a save cut\n"
    "      short left behind, and lock files no save can use. Kit folders are\n"
    "      those with a file named exactly " +
    KitFileNamesWrapped() +
    "; those reached through a link out of GDBROOT are marked,\n"
    "      as fix and set --under leave them alone.\n"
    "      --json prints one machine-readable report instead of text.\n";
const std::string_view kCheckUsage = kCheckUsageText;

namespace {

// Large reports go out in pieces of about this size, each checked as it is written.
constexpr std::size_t kOutputChunk = 1u << 16;

// One folder that the report lists, with its findings, which may be none when it is listed only
// for lying outside the root.
struct KitReport {
    fs::path folder;
    std::vector<Finding> findings;
    bool outside = false;  // reached through a link out of the root: the writers leave it alone
};

// Totals of one check: folders counts every walked folder that is not an alias, readable or not;
// kitFolders only those CheckKitFiles calls kits; kitsToFix every folder with a finding, kit or
// not; counts is indexed by each FindingKind's numeric value.
struct Report {
    std::string root;
    std::size_t folders = 0;
    std::size_t kitFolders = 0;
    std::size_t findings = 0;
    std::size_t kitsToFix = 0;
    std::size_t outside = 0;
    KindCounts counts{};
    std::vector<KitReport> kits;  // only kit folders with findings or outside the root
    std::vector<Error> errors;
};

// Writes TEXT and empties it once it has grown large; false when the output failed.
bool WritePiece(std::ostream& out, std::string& text, bool last) {
    // Holds text back until it reaches kOutputChunk bytes or LAST is set, then writes and clears
    // it: 70,000 buffered bytes go out at once, 60,000 wait for the next piece. A false return
    // lets the printers stop early.
    if (!last && text.size() < kOutputChunk) return true;
    out << text;
    text.clear();
    return static_cast<bool>(out);
}

// Lists each reported folder relative to the root with its findings indented below, then the
// unreadable folders, then one closing line of counts, all passed through Printable. A failed
// write during the folder list ends the printing there.
void PrintText(const Report& report, const fs::path& root, std::ostream& out) {
    std::string text;
    for (const auto& kit : report.kits) {
        text += Printable(RelativeText(kit.folder, root));
        if (kit.outside) text += " (outside the GDB, reached through a link: fix and set --under leave it alone)";
        text += '\n';
        for (const auto& finding : kit.findings) {
            text += "  ";
            text += Printable(finding.Message());
            text += '\n';
        }
        if (!WritePiece(out, text, false)) return;
    }
    for (const auto& error : report.errors) text += "cannot check " + Printable(error.Message()) + "\n";

    text += "Checked " + Count(report.kitFolders, "kit folder") + " in " + Count(report.folders, "folder") + ": ";
    // Kits outside the root are not findings: with nothing else, the line still says nothing to
    // fix and the outside note follows it.
    if (report.findings == 0 && report.errors.empty()) {
        text += "nothing to fix.\n";
    } else {
        if (report.findings > 0) {
            text += std::to_string(report.kitsToFix) + " to fix, " + Count(report.findings, "finding");
            text += " (" + CountsByKind(report.counts) + ")";
        }
        if (!report.errors.empty()) {
            if (report.findings > 0) text += "; ";
            text += Count(report.errors.size(), "folder") + " could not be read";
        }
        text += ".\n";
    }
    if (report.outside > 0)
        text += Count(report.outside, "kit folder") + " outside the GDB, which fix and set --under leave alone.\n";
    WritePiece(out, text, true);
}

// Builds the JSON by hand in the same pieces as the text report. counts names every kind in
// kFindingKinds, zero or not; per finding, line and otherLine are left out when zero and key and
// text when empty.
void PrintJson(const Report& report, const fs::path& root, std::ostream& out) {
    std::string json = "{\n  ";
    AppendJsonName(json, "root", report.root);
    json += ",\n  \"folders\": " + std::to_string(report.folders) +
            ",\n  \"kitFolders\": " + std::to_string(report.kitFolders) +
            ",\n  \"kitFoldersToFix\": " + std::to_string(report.kitsToFix) +
            ",\n  \"findings\": " + std::to_string(report.findings) + ",\n  \"counts\": {";
    for (std::size_t k = 0; k < kFindingKinds.size(); ++k) {
        json += k == 0 ? "" : ", ";
        json += Json(FindingKindName(kFindingKinds[k])) + ": " + std::to_string(report.counts[k]);
    }
    json += "},\n  \"kits\": [";
    for (std::size_t i = 0; i < report.kits.size(); ++i) {
        const auto& kit = report.kits[i];
        json += i == 0 ? "\n" : ",\n";
        json += "    {";
        AppendJsonName(json, "folder", RelativeText(kit.folder, root));
        json += ", ";
        AppendJsonName(json, "path", PathToUtf8(kit.folder));
        if (kit.outside) json += ", \"outside\": true";
        json += ", \"findings\": [";
        for (std::size_t f = 0; f < kit.findings.size(); ++f) {
            const Finding& finding = kit.findings[f];
            json += f == 0 ? "\n" : ",\n";
            json += "      {\"kind\": " + Json(FindingKindName(finding.kind));
            if (finding.line > 0) json += ", \"line\": " + std::to_string(finding.line);
            if (finding.otherLine > 0) json += ", \"otherLine\": " + std::to_string(finding.otherLine);
            if (!finding.key.empty()) json += ", \"key\": " + Json(finding.key);
            if (!finding.text.empty()) json += ", \"text\": " + Json(finding.text);
            // A value that loads differently carries either kept or the value the editor loads
            // instead, never both.
            if (finding.kind == FindingKind::ValueLoadsDifferently) {
                if (finding.kept)
                    json += ", \"kept\": true";
                else
                    json += ", \"loaded\": " + Json(finding.loaded);
            }
            json += ", \"message\": " + Json(finding.Message()) + "}";
        }
        json += "\n    ]}";
        if (!WritePiece(out, json, false)) return;
    }
    json += report.kits.empty() ? "],\n" : "\n  ],\n";
    json += "  \"errors\": [";
    for (std::size_t i = 0; i < report.errors.size(); ++i) {
        json += i == 0 ? "\n" : ",\n";
        json += "    {";
        AppendJsonName(json, "file", report.errors[i].file);
        json += ", \"cause\": " + Json(report.errors[i].cause) + "}";
    }
    json += report.errors.empty() ? "]\n}\n" : "\n  ]\n}\n";
    WritePiece(out, json, true);
}

}  // namespace

// Walks the one GDBROOT operand, checks each folder's kit files and leftover save files, gathers a
// Report and prints it as text or JSON on out. Exits kFailed on any finding or unreadable folder;
// kits merely outside the root still exit kSuccess.
ExitCode RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const CommandOptions& options) {
    ExitCode exit = kSuccess;
    const auto parsed = ParseArguments(args, "check", {"--json"}, {}, kCheckUsage, out, err, exit);
    if (!parsed) return exit;
    const auto root = OnlyFolder(*parsed, "check", "GDBROOT", kCheckUsage, err, exit);
    if (!root) return exit;

    ProgressBar progress(err, options.progress);
    // The walk reports how many folders it has found so far, which the bar shows before the total
    // is known.
    FolderWalk walk = WalkFolders(*root, [&](std::size_t found) { progress.Walking(found); });

    Report report;
    report.root = parsed->operands.front();
    report.errors = std::move(walk.errors);
    for (std::size_t i = 0; i < walk.folders.size(); ++i) {
        // Advanced before the alias test, so aliases still move the bar and its total matches
        // walk.folders.
        progress.Working("Checking", i, walk.folders.size());
        WalkedFolder& folder = walk.folders[i];
        // The folder an alias leads to is checked under its own name: no kit is told twice.
        if (folder.IsAlias()) continue;
        // Counted before the kit files are read, so a folder that then fails is in both the folder
        // total and the errors.
        ++report.folders;
        KitFolderCheck checked = CheckKitFiles(folder.path, folder.files);
        if (checked.error) {
            report.errors.push_back(std::move(*checked.error));
            continue;
        }
        // What saves left behind is told wherever it lies.
        for (auto& finding : CheckSaveFiles(folder.path, folder.saveFiles))
            checked.findings.push_back(std::move(finding));
        if (checked.isKit) ++report.kitFolders;
        const bool outside = checked.isKit && folder.outsideRoot;
        // A folder with no findings stays out of kits unless it is a kit reached through a link,
        // which is listed only to be marked.
        if (checked.findings.empty() && !outside) continue;
        report.findings += checked.findings.size();
        for (const auto& finding : checked.findings) ++report.counts[static_cast<std::size_t>(finding.kind)];
        if (!checked.findings.empty()) ++report.kitsToFix;
        if (outside) ++report.outside;
        report.kits.push_back({std::move(folder.path), std::move(checked.findings), outside});
    }
    // Clears the bar from err before the report goes out, so the two do not interleave on a
    // terminal.
    progress.Clear();

    if (parsed->Has("--json"))
        PrintJson(report, *root, out);
    else
        PrintText(report, *root, out);
    return report.findings == 0 && report.errors.empty() ? kSuccess : kFailed;
}

}  // namespace vardolin::cli
