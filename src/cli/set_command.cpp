// vardolin-kit set: change settings and save them through the template as the
// editor's Save does, in one kit folder or in every kit folder below a GDB,
// changing nothing in a file but the keys given unless told to.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/history_record.h"
#include "core/fileio.h"
#include "core/gdbplace.h"
#include "core/keytable.h"
#include "core/kitcheck.h"
#include "core/kitfolder.h"
#include "core/kitlock.h"
#include "core/kitsave.h"
#include "core/printable.h"
#include "core/settingstext.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

const std::string kSetUsageText =
    "  vardolin-kit set [--dry-run] [--as-shown] [--no-history] [--template FILE] KITDIR KEY=VALUE...\n"
    "      Load KITDIR as the editor does, change the given settings and save\n"
    "      config.txt through the template. A list setting takes one of its\n"
    "      whole numbers, a colour six hexadecimal digits (blanks around them,\n"
    "      a leading # and lower case are accepted). The template is\n"
    "      the program's own config.txt (Temp/ beside it, or share/vardolin when\n"
    "      installed) unless --template names one.\n"
    "      Only the keys given change: a key the file lacks stays out of it.\n"
    "      A kit whose save would also change a setting not given (a value the\n"
    "      editor loads differently from what the file says), drop lines\n"
    "      (comments, unknown keys) or create config.txt is not saved: what\n"
    "      would change is listed and the exit status is 1. --as-shown saves it\n"
    "      anyway, as the editor shows the kit. A config.txt that holds text\n"
    "      but no setting (Unicode text, say) is never replaced. A file that\n"
    "      would not change is not written again. The file replaced is kept\n"
    "      in the history (see history and restore) unless --no-history is given.\n"
    "  vardolin-kit set --under GDBROOT [--dry-run] [--as-shown] [--any-root] [--no-history] [--template FILE]\n"
    "                   KEY=VALUE...\n"
    "      The same in every folder below GDBROOT that the editor lets you save\n"
    "      (the folders check looks at): one line per kit saved, saying what\n"
    "      changed, and one per kit not saved, saying what else would change.\n"
    "      A kit that fails or is not saved is reported and the others are\n"
    "      still saved. --dry-run lists the same and writes nothing. GDBROOT's\n"
    "      name must end in GDB or gdb unless --any-root is given; only files\n"
    "      named exactly " +
    KitFileNamesInWords() +
    " make a kit\n"
    "      folder here. A config.txt that is a link, and kit folders reached\n"
    "      through a link out of GDBROOT, are named and left alone.\n"
    "  vardolin-kit set --from SOURCEKIT [--only KEY,KEY...] [--dry-run] [--as-shown] [--no-history]\n"
    "                   [--template FILE] TARGET...\n"
    "      Copy SOURCEKIT's settings, as the editor loads them from its\n"
    "      config.txt, to each TARGET kit folder, saved as set saves one kit.\n"
    "      --only copies just the keys named. A key the source's file lacks,\n"
    "      or a list it gives no value the editor can read, is not copied. A\n"
    "      target that fails or is not saved is reported and the others are\n"
    "      still saved. A config.txt that is a link, and a target reached\n"
    "      through a link out of the GDB that holds it, are named and left\n"
    "      alone; SOURCEKIT itself is no TARGET.\n";
const std::string_view kSetUsage = kSetUsageText;

namespace {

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
    auto accepted = AcceptedValue(keyInfo, value);
    if (!accepted) {
        Complain(err, key + ": '" + value + "' is not accepted; " + key + " takes " + AcceptedValuesInWords(keyInfo));
        return std::nullopt;
    }
    return Assignment{*row, std::move(*accepted)};
}

struct KitSet {
    KitDone done;
    bool notAKit = false;
};

// How set saves: what it writes beside the keys given, and whether it writes at all.
struct SetChoice {
    bool dryRun = false;
    // Write the file as the editor shows the kit even where that changes settings
    // not given, drops lines or makes a config.txt; otherwise such a kit is held.
    bool asShown = false;
    LinkRule links = LinkRule::Follow;
    bool noHistory = false;  // keep no history of the saves
};

// One kit as the editor saves it: locked from loading to saving, so that a save
// running beside this one (the editor, another run of this tool) cannot slip in
// between and have its change dropped; loaded as right after start-up; changed;
// and written only if the file changes and is still what was loaded. Only the
// keys given change: a key the file lacks stays out of it, and a kit whose save
// would change anything else is held unless CHOICE says to write it as shown.
// With LISTED (the folder's normal files as the walk found them) the folder is
// not listed again; with PENDING the save is handed back for a batch, lock and
// all, otherwise it is made here and kept in RECORD's run.
KitSet SetOneKit(const fs::path& folder, const std::vector<std::string>* listed,
                 const std::vector<Assignment>& assignments, const KitTemplate& kitTemplate, const fs::path& dataDir,
                 const SetChoice& choice, std::optional<PendingSave>* pending, RunRecord* record) {
    std::optional<KitFolderLock> lock;
    if (!choice.dryRun) {
        auto locked = LockKitFolder(folder);
        if (!locked) return {KitDone::Fail(locked.error())};
        lock.emplace(std::move(*locked));
    }
    KitConfig config = KitConfig::Initial();
    std::string kitText;
    std::optional<std::string> oldBytes;
    LoadResult loaded;
    if (listed) {
        loaded = LoadKitFolder(folder, *listed, dataDir, kitText, config, &oldBytes);
        // A config.txt made after the walk listed the folder is loaded as the
        // editor would load it now, from a fresh listing.
        if (loaded.configStamp.exists && !oldBytes && loaded.problems.empty()) listed = nullptr;
    }
    if (!listed) {
        config = KitConfig::Initial();
        kitText.clear();
        oldBytes.reset();
        loaded = LoadKitFolder(folder, dataDir, kitText, config);
    }
    // A file that holds text but no setting would be replaced by values that are not its own.
    if (loaded.refusal) return {KitDone::Fail(*loaded.refusal)};
    if (!loaded.problems.empty()) return {KitDone::Fail(loaded.problems.front())};
    if (loaded.outcome == LoadOutcome::NotAKit) return {KitDone::Skip(), true};

    EditedRows edited{};
    for (const auto& assignment : assignments) {
        config[assignment.row] = assignment.value;
        edited[assignment.row] = true;
    }
    if (loaded.configStamp.exists && !oldBytes) {
        auto read = ReadFileBytes(folder / kConfigFileName);
        if (!read) return {KitDone::Fail(read.error())};
        oldBytes = std::move(*read);
    }
    const SavePlan plan = PlanKitSave(kitTemplate.saveText, oldBytes, config, edited);
    if (oldBytes && *oldBytes == plan.bytes) return {KitDone{KitDone::State::Unchanged, {}, {}, {}}};
    if (plan.AsksFirst() && !choice.asShown)
        return {KitDone{KitDone::State::Held, vardolin::DescribeRewrite(plan.unasked), {}, {}}};
    KitDone done{KitDone::State::Changed, vardolin::DescribeRewrite(plan.rewrite), {}, {}};
    if (choice.dryRun) return {done};
    if (pending) {
        auto staged = StageReplace(folder / kConfigFileName, plan.bytes, choice.links);
        if (!staged) return {KitDone::Fail(staged.error())};
        pending->emplace(PendingSave{std::move(*lock), std::move(*staged), loaded.configStamp, std::move(oldBytes),
                                     done.changes, HashBytes(plan.bytes)});
        return {done};
    }
    const SaveOptions options{.expected = &loaded.configStamp, .held = &*lock, .links = choice.links};
    const auto kept = record ? record->Before(folder, done.changes, oldBytes) : std::nullopt;
    auto saved = SaveKitBytes(folder, plan.bytes, options);
    if (record) record->After(kept, saved.ok(), HashBytes(plan.bytes));
    if (!saved) return {KitDone::Fail(saved.error())};
    return {done};
}

ExitCode SetOneFolder(const fs::path& folder, const std::string& argument, const std::vector<Assignment>& assignments,
                      const KitTemplate& kitTemplate, const fs::path& dataDir, const SetChoice& choice,
                      const CommandOptions& options, std::ostream& out, std::ostream& err) {
    // A folder the editor would not let you save gets no lock file either.
    const auto names = ListNormalFiles(folder);
    if (!names) {
        Complain(err, names.error().Message());
        return kFailed;
    }
    KitSet set{KitDone::Skip(), true};
    if (IsKitFolder(*names, KitNameRule::Contained)) {
        std::error_code ec;
        const auto place = LocateInGdb(folder, fs::current_path(ec));
        RunRecord record(options, choice.dryRun || choice.noHistory,
                         place ? std::optional<fs::path>(place->root) : std::nullopt, err);
        set = SetOneKit(folder, nullptr, assignments, kitTemplate, dataDir, choice, nullptr, &record);
        record.Finish();
    }
    const std::string file = Printable(PathToUtf8(folder / kConfigFileName));
    if (set.notAKit) {
        Complain(err, argument + " is no kit folder (it holds no " + KitFileNamesInWords() + "); nothing was written");
        return kBadUsage;
    }
    switch (set.done.state) {
        case KitDone::State::Failed:
        case KitDone::State::LeftAlone:
            Complain(err, set.done.error.Message());
            return kFailed;
        case KitDone::State::Held:
            Complain(err, std::string(choice.dryRun ? "would not save " : "not saved ") + file + ": " +
                              std::string(kBesidesTheKeysGiven) + set.done.changes +
                              "; --as-shown saves the kit as the editor shows it");
            return kFailed;
        case KitDone::State::Unchanged:
            out << file << " already holds these settings; nothing was written\n";
            break;
        case KitDone::State::Changed:
            if (choice.dryRun)
                out << "would save " << file << ": " << set.done.changes << "\n";
            else
                out << "saved " << file << "\n";
            break;
        case KitDone::State::Skipped:
            break;
    }
    return kSuccess;
}

ExitCode SetUnder(const fs::path& root, const std::vector<Assignment>& assignments, const KitTemplate& kitTemplate,
                  const fs::path& dataDir, SetChoice choice, const CommandOptions& options, std::ostream& out,
                  std::ostream& err) {
    choice.links = LinkRule::Refuse;
    const BatchWords words{"Saving", choice.dryRun ? "would save" : "saved",
                           choice.dryRun ? "would not save" : "not saved"};
    RunRecord record(options, choice.dryRun || choice.noHistory, root, err);
    const BatchTally tally = RunOverGdb(
        root, words, options, out, err,
        [&](const WalkedFolder& folder, std::optional<PendingSave>& save) {
            return SetOneKit(folder.path, &folder.files, assignments, kitTemplate, dataDir, choice, &save, nullptr)
                .done;
        },
        record);
    record.Finish();
    out << (choice.dryRun ? "Would save " : "Saved ") << Count(tally.changed, "kit folder") << ", " << tally.unchanged
        << " unchanged";
    if (tally.held > 0) out << ", " << tally.held << (choice.dryRun ? " would not be saved" : " not saved");
    out << FailureSummary(tally, choice.dryRun ? "could not be read" : "could not be saved")
        << ClosingScope(tally, choice.dryRun);
    if (tally.held > 0)
        Complain(err, Count(tally.held, "kit folder") + (choice.dryRun ? " would not be saved" : " not saved") +
                          ": saving would also change settings not given, drop lines or create a config.txt, "
                          "as listed; --as-shown saves them as the editor shows them");
    return BatchExit(tally);
}

// The keys --only names; nothing, said on err, when one is no key.
std::optional<std::vector<std::size_t>> OnlyKeys(const std::string& list, std::ostream& err) {
    std::vector<std::size_t> rows;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string key = list.substr(start, comma - start);
        const auto row = FindKeyIndex(key);
        if (!row) {
            Complain(err, (key.empty() ? std::string("--only names an empty key") : "unknown key '" + key + "'") +
                              "; the keys are: " + KnownKeys());
            return std::nullopt;
        }
        if (std::find(rows.begin(), rows.end(), *row) == rows.end()) rows.push_back(*row);
        start = comma + 1;
    }
    return rows;
}

// The settings of SOURCE's config.txt that --from copies, as the editor loads
// them from a fresh start. Nothing, with EXIT set and the cause said, when there
// is nothing sound to copy.
std::optional<std::vector<Assignment>> SourceSettings(const fs::path& source, const std::string& argument,
                                                      const std::optional<std::vector<std::size_t>>& only,
                                                      std::ostream& err, ExitCode& exit) {
    const fs::path file = source / kConfigFileName;
    const std::string fileText = Printable(PathToUtf8(file));
    auto bytes = ReadFileBytes(file);
    if (!bytes) {
        Complain(err, bytes.error().Message() + "; nothing was written");
        exit = bytes.error().code == ErrorCode::NotFound ? kBadUsage : kFailed;
        return std::nullopt;
    }
    const KitRepair repair = PlanKitRepair(*bytes);
    if (repair.absent.size() == kKeyCount) {
        Complain(err, fileText + ": " + NoSettingsCause(*bytes) + "; nothing was written");
        exit = kBadUsage;
        return std::nullopt;
    }
    auto lacks = [&](std::size_t row) {
        return std::find(repair.absent.begin(), repair.absent.end(), row) != repair.absent.end();
    };
    std::vector<std::size_t> rows;
    if (only) {
        rows = *only;
    } else {
        for (std::size_t row = 0; row < kKeyCount; ++row) rows.push_back(row);
    }
    std::vector<Assignment> assignments;
    for (std::size_t row : rows) {
        const KeySpec& keyInfo = kKeyTable[row];
        const std::string key(keyInfo.key);
        const std::string& value = repair.values[row];
        if (lacks(row) || value.empty()) {
            if (!only) continue;
            // A key asked for by name is never passed over in silence.
            Complain(err, fileText + ": " + key + (lacks(row) ? " has no line" : " has no value the editor can read") +
                              " to copy; nothing was written");
            exit = kBadUsage;
            return std::nullopt;
        }
        auto accepted = AcceptedValue(keyInfo, value);
        if (!accepted) {
            Complain(err, fileText + ": " + key + " = " + Printable(value) + " is not accepted; " + key + " takes " +
                              AcceptedValuesInWords(keyInfo) + "; nothing was written");
            exit = kBadUsage;
            return std::nullopt;
        }
        assignments.push_back({row, std::move(*accepted)});
    }
    if (assignments.empty()) {
        Complain(err, argument + " holds no setting to copy; nothing was written");
        exit = kBadUsage;
        return std::nullopt;
    }
    return assignments;
}

// True when ARG reads as KEY=VALUE rather than as a folder: set --from takes
// the settings from its source only, and a typed assignment must not become a
// target folder named "collar=3". A folder so named is given with its path.
bool ReadsAsAssignment(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    return equals != std::string::npos && equals > 0 && arg.find_first_of("/\\") > equals;
}

ExitCode SetFrom(const Arguments& parsed, const std::string& from, const fs::path& dataDir,
                 const CommandOptions& options, std::ostream& out, std::ostream& err) {
    if (parsed.Value("--under")) return Misused(err, "set: --from and --under do not go together", kSetUsage);
    if (parsed.Has("--any-root")) return Misused(err, "set: --any-root goes with --under", kSetUsage);
    if (parsed.operands.empty()) return Misused(err, "set --from needs at least one TARGET kit folder", kSetUsage);
    for (const std::string& target : parsed.operands) {
        if (ReadsAsAssignment(target))
            return Misused(err,
                           "set --from copies the source's settings and takes no KEY=VALUE ('" + target +
                               "'); --only names the keys to copy, and a folder whose name holds '=' is given as ./" +
                               target,
                           kSetUsage);
    }
    std::optional<std::vector<std::size_t>> only;
    if (const auto list = parsed.Value("--only")) {
        only = OnlyKeys(*list, err);
        if (!only) return kBadUsage;
    }
    ExitCode exit = kBadUsage;
    const auto source = ExistingFolder(from, err, exit);
    if (!source) return exit;
    // The source named again as a target, under any spelling or through a link:
    // copying a kit onto itself is a slip of the command line, not a save.
    for (const std::string& target : parsed.operands) {
        if (SamePlace(*source, fs::u8path(target)))
            return Misused(err, "set --from: " + target + " is the source kit itself; nothing was written", kSetUsage);
    }
    const auto assignments = SourceSettings(*source, from, only, err, exit);
    if (!assignments) return exit;
    const auto kitTemplate = TemplateOf(parsed, dataDir, err);
    if (!kitTemplate) return kFailed;
    const SetChoice choice{.dryRun = parsed.Has("--dry-run"),
                           .asShown = parsed.Has("--as-shown"),
                           .links = LinkRule::Refuse,
                           .noHistory = parsed.Has("--no-history")};

    // Every target is done; one that cannot be reached, is no kit or fails
    // leaves the others to be saved.
    ExitCode result = kSuccess;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    std::vector<BulkTarget> targets;
    // The run's GDB, when every target lies in the same one.
    std::optional<fs::path> gdb;
    bool oneGdb = true;
    for (const std::string& target : parsed.operands) {
        ExitCode failure = kFailed;
        const auto folder = ExistingFolder(target, err, failure);
        if (!folder) {
            result = kFailed;
            continue;
        }
        // A folder the editor would not let you save gets no lock file either.
        auto names = ListNormalFiles(*folder);
        if (!names) {
            Complain(err, names.error().Message());
            result = kFailed;
            continue;
        }
        if (!IsKitFolder(*names, KitNameRule::Contained)) {
            Complain(err,
                     target + " is no kit folder (it holds no " + KitFileNamesInWords() + "); nothing was written");
            result = kFailed;
            continue;
        }
        // A link out of the GDB that holds the target is not written through, as
        // over a whole GDB; a kit in no GDB is judged by itself.
        const auto place = LocateInGdb(*folder, here);
        if (!place || (gdb && !SamePlace(*gdb, place->root))) oneGdb = false;
        if (place && !gdb) gdb = place->root;
        targets.push_back({WalkedFolder{*folder, std::move(*names), {}, false, {}}, place ? place->root : *folder});
    }
    if (!oneGdb) gdb.reset();
    const BatchWords words{"Saving", choice.dryRun ? "would save" : "saved",
                           choice.dryRun ? "would not save" : "not saved",
                           "already holds these settings; nothing was written"};
    RunRecord record(options, choice.dryRun || choice.noHistory, gdb, err);
    const BatchTally tally = RunOverKits(
        std::move(targets), words, options, out, err,
        [&](const WalkedFolder& folder, std::optional<PendingSave>& save) {
            return SetOneKit(folder.path, &folder.files, *assignments, *kitTemplate, dataDir, choice, &save, nullptr)
                .done;
        },
        record);
    record.Finish();
    if (tally.held > 0)
        Complain(err, Count(tally.held, "kit folder") + (choice.dryRun ? " would not be saved" : " not saved") +
                          ": saving would also change settings not given, drop lines or create a config.txt, "
                          "as listed; --as-shown saves them as the editor shows them");
    return BatchExit(tally) != kSuccess ? kFailed : result;
}

}  // namespace

ExitCode RunSet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const fs::path& dataDir,
                const CommandOptions& options) {
    ExitCode exit = kSuccess;
    const auto parsed = ParseArguments(args, "set", {"--dry-run", "--any-root", "--as-shown", "--no-history"},
                                       {"--template", "--under", "--from", "--only"}, kSetUsage, out, err, exit);
    if (!parsed) return exit;
    if (const auto from = parsed->Value("--from")) return SetFrom(*parsed, *from, dataDir, options, out, err);
    if (parsed->Value("--only")) return Misused(err, "set: --only goes with --from", kSetUsage);
    const auto under = parsed->Value("--under");
    const std::vector<std::string>& operands = parsed->operands;
    const std::size_t firstAssignment = under ? 0 : 1;
    if (!under && operands.empty()) return Misused(err, "set needs a KITDIR, or --under GDBROOT", kSetUsage);
    if (operands.size() <= firstAssignment) return Misused(err, "set needs at least one KEY=VALUE", kSetUsage);
    // Every assignment is checked before anything is read or written.
    std::vector<Assignment> assignments;
    for (std::size_t i = firstAssignment; i < operands.size(); ++i) {
        auto assignment = ParseAssignment(operands[i], err);
        if (!assignment) return kBadUsage;
        assignments.push_back(std::move(*assignment));
    }
    const std::string& target = under ? *under : operands.front();
    ExitCode failure = kBadUsage;
    const auto folder = ExistingFolder(target, err, failure);
    if (!folder) return failure;
    if (under) {
        if (auto refused = RefuseRoot(*folder, target, parsed->Has("--any-root"))) {
            Complain(err, *refused);
            return kBadUsage;
        }
    } else if (parsed->Has("--any-root")) {
        return Misused(err, "set: --any-root goes with --under", kSetUsage);
    }
    const auto kitTemplate = TemplateOf(*parsed, dataDir, err);
    if (!kitTemplate) return kFailed;
    const SetChoice choice{.dryRun = parsed->Has("--dry-run"),
                           .asShown = parsed->Has("--as-shown"),
                           .noHistory = parsed->Has("--no-history")};
    if (under) return SetUnder(*folder, assignments, *kitTemplate, dataDir, choice, options, out, err);
    return SetOneFolder(*folder, target, assignments, *kitTemplate, dataDir, choice, options, out, err);
}

}  // namespace vardolin::cli
