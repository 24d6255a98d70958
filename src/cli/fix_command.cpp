// vardolin-kit fix: rewrite the kits whose config.txt says something else than
// the editor shows, so that the file says what the editor shows.

#include <algorithm>
#include <optional>
#include <string>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/history_record.h"
#include "core/fileio.h"
#include "core/keytable.h"
#include "core/kitcheck.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "core/kitlock.h"
#include "core/printable.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

const std::string_view kFixUsage =
    "  vardolin-kit fix GDBROOT [--dry-run] [--fill-missing] [--any-root] [--no-history] [--template FILE]\n"
    "      Save every kit below GDBROOT that check flags for a value the editor\n"
    "      loads differently, a tightness line before the tight line, or lines a\n"
    "      save would drop, through the template with the values the editor\n"
    "      loads, so that the file says what the editor shows (short.number.side\n"
    "      = 9 becomes 0, as for every key). A key the file lacks stays\n"
    "      out of it unless --fill-missing is given: then it gets the editor's\n"
    "      default (0, or 000000 for a colour), and kits lacking keys are fixed\n"
    "      too. Lists each kit and what changed; --dry-run writes nothing.\n"
    "      GDBROOT's name must end in GDB or gdb unless --any-root is given;\n"
    "      a config.txt that is a link, and kit folders reached through a link\n"
    "      out of GDBROOT, are named and left alone. The files replaced are\n"
    "      kept in the history unless --no-history is given.\n";

namespace {

struct FixChoice {
    bool fillMissing = false;
    bool dryRun = false;
};

bool Handles(FindingKind kind, const FixChoice& choice) {
    switch (kind) {
        case FindingKind::ValueLoadsDifferently:
        case FindingKind::TightnessBeforeTight:
        case FindingKind::DroppedLine:
            return true;
        case FindingKind::MissingKey:
            return choice.fillMissing;
        default:
            return false;
    }
}

bool AnyHandled(const std::vector<Finding>& findings, const FixChoice& choice) {
    return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) { return Handles(f.kind, choice); });
}

std::vector<FindingKind> NotHandled(const std::vector<Finding>& findings, const FixChoice& choice) {
    std::vector<FindingKind> left;
    for (const auto& finding : findings) {
        if (!Handles(finding.kind, choice)) left.push_back(finding.kind);
    }
    return left;
}

// A config.txt that cannot be read, or holds no setting at all, is told and kept:
// rewriting it from the template would empty it of whatever it holds.
[[nodiscard]] std::optional<Error> Unfixable(const fs::path& folder, const std::vector<Finding>& findings) {
    for (const auto& finding : findings) {
        if (finding.kind == FindingKind::UnreadableConfig)
            return Error{PathToUtf8(folder / kConfigFileName), finding.text + ", so it was not fixed"};
        if (finding.kind == FindingKind::NoSettings)
            return Error{PathToUtf8(folder / kConfigFileName), finding.text + "; it was left as it is"};
    }
    return std::nullopt;
}

// The findings of a folder's check that are about config.txt's text, as
// CheckConfigText gives them.
std::vector<Finding> TextFindings(const std::vector<Finding>& findings) {
    std::vector<Finding> text;
    for (const auto& finding : findings) {
        if (finding.kind != FindingKind::NoConfigFile && finding.kind != FindingKind::NoKitPng &&
            finding.kind != FindingKind::UnreadableConfig)
            text.push_back(finding);
    }
    return text;
}

// What show prints for each key of a kit file, from a fresh start.
KitConfig Shown(std::string_view bytes) {
    KitConfig config = KitConfig::Initial();
    ApplyKitText(BuildKitText(bytes), config);
    return config;
}

// The kit's save is handed back in PENDING, lock and all, for its batch.
KitDone FixOneKit(const WalkedFolder& folder, const KitTemplate& kitTemplate, const FixChoice& choice,
                  std::optional<PendingSave>& pending) {
    // A first look without the lock: most kits need nothing.
    std::string firstBytes;
    const KitFolderCheck first = CheckKitFiles(folder.path, folder.files, &firstBytes);
    if (auto unfixable = Unfixable(folder.path, first.findings)) return KitDone::Fail(*unfixable);
    if (!AnyHandled(first.findings, choice)) return KitDone::Skip(NotHandled(first.findings, choice));

    std::optional<KitFolderLock> lock;
    if (!choice.dryRun) {
        auto locked = LockKitFolder(folder.path);
        if (!locked) return KitDone::Fail(locked.error());
        lock.emplace(std::move(*locked));
    }
    auto read = ReadFileStamped(folder.path / kConfigFileName);
    if (!read) return KitDone::Fail(read.error());
    const std::string& oldBytes = read->bytes;
    // Unchanged since the first look (the usual case): its findings about the text stand.
    const auto findings = oldBytes == firstBytes ? TextFindings(first.findings) : CheckConfigText(oldBytes);
    if (auto unfixable = Unfixable(folder.path, findings)) return KitDone::Fail(*unfixable);
    if (!AnyHandled(findings, choice)) return KitDone::Skip(NotHandled(findings, choice));

    KitRepair repair = PlanKitRepair(oldBytes);
    KitTemplate used = kitTemplate;
    if (!choice.fillMissing) used.saveText = SaveTextWithout(kitTemplate.saveText, repair.absent);
    KitConfig filled = repair.values;
    const std::string newBytes = FillKitTemplate(used.saveText, filled) + std::string(kCrLf);

    // The rewritten file must read back as the editor shows it; a template that
    // cannot give that (one with other lines, or tightness before tight1) is not used.
    std::vector<Finding> after = CheckConfigText(newBytes);
    if (AnyHandled(after, choice))
        return KitDone::Fail({PathToUtf8(used.file),
                              "a save with this template would still leave \"" + after.front().Message() + "\" in " +
                                  PathToUtf8(folder.path / kConfigFileName) + ", so it was not fixed"});
    // Every value the editor showed before the fix, it shows after it.
    const KitConfig shownBefore = Shown(oldBytes);
    const KitConfig shownAfter = Shown(newBytes);
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const bool hadValue = kKeyTable[row].kind == KeyKind::Colour || !shownBefore[row].empty();
        if (hadValue && shownAfter[row] != shownBefore[row])
            return KitDone::Fail({PathToUtf8(folder.path / kConfigFileName),
                                  "a fix with this template would change what the editor shows for " +
                                      std::string(kKeyTable[row].key) + " (" + shownBefore[row] + " -> " +
                                      shownAfter[row] + "), so it was not fixed"});
    }
    std::vector<FindingKind> left = NotHandled(after, choice);
    for (const auto& finding : first.findings) {
        // Findings about the folder's files, not about config.txt's text.
        if (finding.kind == FindingKind::NoKitPng) left.push_back(finding.kind);
    }

    KitDone done{KitDone::State::Changed, DescribeRewrite(oldBytes, newBytes), {}, std::move(left)};
    if (choice.dryRun) return done;
    // The bytes checked above are the bytes written.
    auto staged = StageReplace(folder.path / kConfigFileName, newBytes, LinkRule::Refuse);
    if (!staged) return KitDone::Fail(staged.error());
    pending.emplace(
        PendingSave{std::move(*lock), std::move(*staged), read->stamp, oldBytes, done.changes, HashBytes(newBytes)});
    return done;
}

}  // namespace

ExitCode RunFix(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& dataDir,
                const CommandOptions& options) {
    ExitCode exit = kSuccess;
    const auto parsed = ParseArguments(args, "fix", {"--dry-run", "--fill-missing", "--any-root", "--no-history"},
                                       {"--template"}, kFixUsage, out, err, exit);
    if (!parsed) return exit;
    const auto root = OnlyFolder(*parsed, "fix", "GDBROOT", kFixUsage, err, exit);
    if (!root) return exit;
    if (auto refused = RefuseRoot(*root, parsed->operands.front(), parsed->Has("--any-root"))) {
        Complain(err, *refused);
        return kBadUsage;
    }
    const auto kitTemplate = TemplateOf(*parsed, dataDir, err);
    if (!kitTemplate) return kFailed;

    const FixChoice choice{parsed->Has("--fill-missing"), parsed->Has("--dry-run")};
    const BatchWords words{"Fixing", choice.dryRun ? "would fix" : "fixed"};
    RunRecord record(options, choice.dryRun || parsed->Has("--no-history"), *root, err);
    const BatchTally tally = RunOverGdb(
        *root, words, options, out, err,
        [&](const WalkedFolder& folder, std::optional<PendingSave>& save) {
            return FixOneKit(folder, *kitTemplate, choice, save);
        },
        record);
    record.Finish();

    out << (choice.dryRun ? "Would fix " : "Fixed ") << Count(tally.changed, "kit folder")
        << FailureSummary(tally, choice.dryRun ? "could not be read" : "could not be fixed")
        << ClosingScope(tally, choice.dryRun);
    if (tally.kitsLeft > 0) {
        out << Count(tally.kitsLeft, "kit folder") << " keep findings that fix leaves to you ("
            << CountsByKind(tally.left) << "); vardolin-kit check lists them.\n";
    }
    return BatchExit(tally);
}

}  // namespace vardolin::cli
