// vardolin-kit history and restore: the versions of a kit that saves replaced,
// the runs that saved kits, and putting either back.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/history_record.h"
#include "cli/output.h"
#include "core/fileio.h"
#include "core/gdbplace.h"
#include "core/history.h"
#include "core/historyrestore.h"
#include "core/kitfolder.h"
#include "core/kitlock.h"
#include "core/pathrules.h"
#include "core/printable.h"

namespace fs = std::filesystem;

namespace vardolin::cli {

// Passed to ParseArguments, OnlyFolder and every Misused call in RunHistory, so any wrong call of
// history prints these lines.
const std::string_view kHistoryUsage =
    "  vardolin-kit history KITDIR [--json]\n"
    "      The versions of KITDIR's config.txt that saves replaced, newest first:\n"
    "      number, local time of the save, the program that saved, and what the\n"
    "      save changed. Version N is the file as it was before that save; the\n"
    "      newest 20 versions of a kit are kept. --json prints an array of\n"
    "      {number, time (UTC), program, what, hadConfig, run}.\n"
    "  vardolin-kit history --runs GDBROOT [--json]\n"
    "      The runs that saved kits at or below GDBROOT, newest first, one a\n"
    "      line: the run's ID, its local time, the program and its kits.\n"
    "  vardolin-kit history --clear\n"
    "      Empty the history.\n";

// Both forms of restore share this text: RestoreKit and RestoreRun each pass it to Misused when
// their own form is called wrongly.
const std::string_view kRestoreUsage =
    "  vardolin-kit restore KITDIR [--version N] [--dry-run] [--no-history]\n"
    "      Put back version N (default 1, the newest) of KITDIR's config.txt as\n"
    "      it was, byte for byte, or remove config.txt for a version that had\n"
    "      none. The file replaced is kept in the history as a run of its own.\n"
    "  vardolin-kit restore --run ID GDBROOT [--dry-run] [--no-history]\n"
    "      Put back every kit at or below GDBROOT that run ID saved, as it was\n"
    "      before the run, if its config.txt is still what the run wrote. The\n"
    "      others are listed as changed since, and kits whose version the\n"
    "      history no longer keeps as no longer kept; neither is written, and\n"
    "      the exit status is 1. --dry-run lists the same and writes nothing.\n";

namespace {

// SECONDS since 1970 as FORMAT gives them, in local time or UTC.
std::string TimeText(std::int64_t seconds, bool local, const char* format) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
#ifdef _WIN32
    // The reentrant forms fill the local parts rather than a shared static buffer. The Windows
    // pair takes its arguments in the other order and returns zero on success, while the POSIX
    // pair returns the tm pointer or null.
    const bool known = (local ? localtime_s(&parts, &time) : gmtime_s(&parts, &time)) == 0;
#else
    const bool known = (local ? localtime_r(&time, &parts) : gmtime_r(&time, &parts)) != nullptr;
#endif
    // When the seconds cannot be broken into a date, the raw number is printed instead, so an
    // entry is never dropped from a listing.
    if (!known) return std::to_string(seconds);
    char text[64];
    // strftime returns 0 when the text would not fit in the 64 bytes. Both formats used here give
    // 19 or 20 characters for a four-digit year, so the fallback to plain seconds covers only odd
    // cases.
    const std::size_t length = std::strftime(text, sizeof text, format, &parts);
    return length > 0 ? std::string(text, length) : std::to_string(seconds);
}

// Listings meant to be read use the machine's local zone. The JSON form uses UTC with a trailing
// Z, so its output is the same whatever zone the machine is in.
std::string LocalTime(std::int64_t seconds) { return TimeText(seconds, true, "%Y-%m-%d %H:%M:%S"); }
std::string UtcTime(std::int64_t seconds) { return TimeText(seconds, false, "%Y-%m-%dT%H:%M:%SZ"); }

// The history folder, or nothing with the reason said on err.
std::optional<fs::path> HistoryFolder(const CommandOptions& options, std::ostream& err) {
    // HistoryFolderOf gives either a folder or, in problem, the reason none is known. An empty
    // folder with no problem still gets the generic message below.
    HistoryPlace place = HistoryFolderOf(options.programDir);
    if (!place.folder.empty()) return place.folder;
    Complain(err, place.problem ? place.problem->Message() : "no folder for the history of saved kits is known");
    return std::nullopt;
}

// Says each part of the history that could not be read; true when there was one.
bool SayProblems(const std::vector<Error>& problems, std::ostream& err) {
    // Each unreadable part is reported but the listing or restore goes on. Callers turn a true
    // result into kFailed while still using what was read.
    for (const Error& problem : problems) Complain(err, "the history could not be read whole: " + problem.Message());
    return !problems.empty();
}

// What putting back OLD in place of CURRENT changes, in one line.
std::string RestoreChanges(const std::optional<std::string>& current, const std::optional<std::string>& restored) {
    // A nullopt version means the kit had no config.txt before that save, so putting it back
    // deletes the file rather than writing empty bytes.
    if (!restored) return "removes config.txt";
    return DescribeRewrite(current, *restored);
}

// The bytes a version puts back: none for a kit that had no config.txt.
std::optional<std::string> VersionBytes(const HistoryRecord& record, const HistoryContent& content) {
    // hadConfig false means the save created config.txt, so the version to put back is its
    // absence. A version that had one but whose content holds no bytes is put back as an empty
    // file.
    if (!record.hadConfig) return std::nullopt;
    return content.config.value_or(std::string());
}

ExitCode ListVersions(const fs::path& folder, const fs::path& kit, const std::string& argument, bool json,
                      std::ostream& out, std::ostream& err) {
    // A failure of the whole read stops here. Parts that could not be read come back in problems
    // and only decide the exit status.
    auto versions = KitVersions(folder, kit);
    if (!versions) {
        Complain(err, "the history could not be read: " + versions.error().Message());
        return kFailed;
    }
    const ExitCode exit = SayProblems(versions->problems, err) ? kFailed : kSuccess;
    if (json) {
        // The JSON is built by hand: every entry after the first is preceded by ",\n". number
        // counts from 1, matching the N that restore --version takes.
        std::string text = "[";
        std::size_t number = 0;
        for (const KitVersion& version : versions->versions) {
            text += number == 0 ? "\n" : ",\n";
            text += "  {\"number\": " + std::to_string(++number) + ", \"time\": " + Json(UtcTime(version.run.time)) +
                    ", \"program\": " + Json(version.run.program) + ", \"what\": " + Json(version.record.what) +
                    ", \"hadConfig\": " + (version.record.hadConfig ? "true" : "false") +
                    ", \"run\": " + Json(version.run.runId) + "}";
        }
        // With no entries the text is just "[", so "]\n" closes it as "[]". Otherwise a newline
        // and "]" follow the last entry.
        out << text << (number == 0 ? "]\n" : "\n]\n");
        return exit;
    }
    if (versions->versions.empty()) {
        out << "No version of " << Printable(argument) << " is in the history.\n";
        return exit;
    }
    out << "Versions of " << Printable(argument)
        << ", newest first; restore --version N puts back the file as it was before save N:\n";
    std::size_t number = 0;
    for (const KitVersion& version : versions->versions) {
        // Numbers follow the order KitVersions gives, the same order RestoreKit indexes with
        // wanted - 1, so the N shown here is the N restore expects. The no-config note is shown
        // only for ConfigReplaced records.
        out << ++number << "  " << LocalTime(version.run.time) << "  " << Printable(version.run.program) << ": "
            << Printable(version.record.what)
            << (version.record.kind == HistoryKind::ConfigReplaced && !version.record.hadConfig
                    ? " (there was no config.txt before)"
                    : "")
            << "\n";
    }
    return exit;
}

ExitCode ListRuns(const fs::path& folder, const fs::path& root, bool json, std::ostream& out, std::ostream& err) {
    // HistoryRuns is given the root, and each summary it returns carries the run, its time, its
    // program and its count of kits.
    auto runs = HistoryRuns(folder, root);
    if (!runs) {
        Complain(err, "the history could not be read: " + runs.error().Message());
        return kFailed;
    }
    const ExitCode exit = SayProblems(runs->problems, err) ? kFailed : kSuccess;
    if (json) {
        std::string text = "[";
        for (std::size_t i = 0; i < runs->runs.size(); ++i) {
            const RunSummary& summary = runs->runs[i];
            text += i == 0 ? "\n" : ",\n";
            text += "  {\"run\": " + Json(summary.run.runId) + ", \"time\": " + Json(UtcTime(summary.run.time)) +
                    ", \"program\": " + Json(summary.run.program) + ", \"kits\": " + std::to_string(summary.kits) + "}";
        }
        // Same closing as in ListVersions: "[]" when empty, otherwise a newline before "]".
        out << text << (runs->runs.empty() ? "]\n" : "\n]\n");
        return exit;
    }
    for (const RunSummary& summary : runs->runs) {
        // The run ID is printed without Printable, so it can be copied as is into restore --run
        // ID, which checks it with IsRunId.
        out << summary.run.runId << "  " << LocalTime(summary.run.time) << "  " << Printable(summary.run.program)
            << "  " << Count(summary.kits, "kit") << "\n";
    }
    return exit;
}

// A version number as given: a whole number from 1 on.
std::optional<std::size_t> VersionNumber(const std::string& text) {
    // For an unsigned target, from_chars accepts digits only: no sign, space or plus. The end
    // check rejects trailing text. So "3" gives 3, while "3x", " 3", "-1" and "0" give nothing,
    // and a number too large for size_t fails with result_out_of_range.
    std::size_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number == 0) return std::nullopt;
    return number;
}

// How a restore may write KIT's config.txt: a link is followed only to a file
// inside the GDB that holds the kit (the kit folder, when none does), and
// nothing is written in a kit folder reached through a link out of its GDB.
// Nothing, said on err, when the restore may not write there at all.
std::optional<LinkRule> RestoreLinks(const fs::path& kit, const std::string& argument, bool removing,
                                     std::ostream& err) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    // When LocateInGdb finds no GDB around the kit, the kit folder itself becomes the boundary
    // within, as the comment above says.
    const auto place = LocateInGdb(kit, here);
    const fs::path within = fs::canonical(place ? place->root : kit, ec);
    // A boundary that cannot be resolved, for instance a missing folder, stops the restore before
    // any lock is taken or anything is read or written.
    if (ec) {
        Complain(err, argument + ": cannot be looked at: " + ec.message() + "; nothing was written");
        return std::nullopt;
    }
    if (place) {
        // Both paths are canonical, so a kit folder that is itself a link, or sits under one, is
        // judged by where it really is. For example, GDB/kits/a linking to /elsewhere/a is not
        // below the GDB and is refused. Including::Root accepts a kit that is the GDB folder
        // itself.
        const fs::path resolved = fs::canonical(kit, ec);
        if (ec || !LiesBelow(resolved, within, Including::Root)) {
            Complain(err, argument + " is reached through a link that leads out of " + PathToUtf8(place->root) +
                              ", so nothing was written");
            return std::nullopt;
        }
    }
    const fs::path config = kit / kConfigFileName;
    // A removal takes a link away, never what it leads to.
    if (removing || !fs::is_symlink(fs::symlink_status(config, ec))) return LinkRule::Refuse;
    const fs::path target = fs::weakly_canonical(config, ec);
    // weakly_canonical resolves the link even when its target does not exist yet.
    // Including::NotRoot demands a target strictly inside within, so a link pointing at the
    // boundary folder itself is refused.
    if (!ec && LiesBelow(target, within, Including::NotRoot)) return LinkRule::Follow;
    Complain(err, PathToUtf8(config) + " is a link that leads out of " + PathToUtf8(within) +
                      ", so it was not written through; nothing was written");
    return std::nullopt;
}

// config.txt of FOLDER as it is now: its bytes (none: there is none) and stamp.
Result<std::pair<std::optional<std::string>, FileStamp>> CurrentConfig(const fs::path& folder) {
    // A missing config.txt is an ordinary state, since a version may be its absence. NotFound
    // therefore becomes nullopt with a default stamp, while any other read failure is passed on.
    auto read = ReadFileStamped(folder / kConfigFileName);
    if (read) return std::pair{std::optional<std::string>(std::move(read->bytes)), read->stamp};
    if (read.error().code == ErrorCode::NotFound) return std::pair{std::optional<std::string>(), FileStamp{}};
    return read.error();
}

ExitCode RestoreKit(const Arguments& parsed, const CommandOptions& options, std::ostream& out, std::ostream& err) {
    // Only the KITDIR form arrives here, because RunRestore sends every call with --run to
    // RestoreRun.
    if (parsed.operands.size() != 1)
        return Misused(err, "restore takes exactly one KITDIR, or --run ID GDBROOT", kRestoreUsage);
    const std::string& argument = parsed.operands.front();
    std::size_t wanted = 1;
    if (const auto given = parsed.Value("--version")) {
        const auto number = VersionNumber(*given);
        if (!number) return Misused(err, "restore: --version takes a whole number from 1 on", kRestoreUsage);
        wanted = *number;
    }
    const bool dryRun = parsed.Has("--dry-run");
    // ExistingFolder is handed exit; if it yields no folder, whatever exit then holds is returned,
    // which is kBadUsage unless ExistingFolder changed it.
    ExitCode exit = kBadUsage;
    const auto kit = ExistingFolder(argument, err, exit);
    if (!kit) return exit;
    const auto folder = HistoryFolder(options, err);
    if (!folder) return kFailed;
    auto versions = KitVersions(*folder, *kit);
    if (!versions) {
        Complain(err, "the history could not be read: " + versions.error().Message());
        return kFailed;
    }
    // From here exit records only whether the history was read whole. A partly unreadable history
    // still lets a readable version be restored, but the command then ends with kFailed.
    exit = SayProblems(versions->problems, err) ? kFailed : kSuccess;
    const std::size_t count = versions->versions.size();
    // wanted is at least 1, so once wanted <= count, versions[wanted - 1] is in range. For
    // example, three versions and --version 4 is refused as a usage error that names the count.
    if (wanted > count) {
        Complain(err, argument +
                          (count == 0 ? " has no version in the history"
                                      : " has " + Count(count, "version") + " in the history") +
                          "; nothing was written");
        return kBadUsage;
    }
    const KitVersion& version = versions->versions[wanted - 1];
    // Only ConfigReplaced records hold a config.txt to put back. Other kinds are refused before
    // any lock is taken or any link checked.
    if (version.record.kind != HistoryKind::ConfigReplaced) {
        Complain(err, "version " + std::to_string(wanted) + " of " + argument +
                          " is a change to the kit folder as a whole, which only the editor puts back; "
                          "nothing was written");
        return kFailed;
    }
    const std::optional<std::string> restored = VersionBytes(version.record, version.content);
    // removing is set when the version is an absence, which decides the link rule below. The link
    // checks run before locking so a refused kit is never locked.
    const auto links = RestoreLinks(*kit, argument, !restored, err);
    if (!links) return kFailed;

    // A dry run takes no lock. It returns before the save, so the later &*lock is reached only on
    // the write path, where lock has been set.
    std::optional<KitFolderLock> lock;
    if (!dryRun) {
        auto locked = LockKitFolder(*kit);
        if (!locked) {
            Complain(err, locked.error().Message() + "; nothing was written");
            return kFailed;
        }
        lock.emplace(std::move(*locked));
    }
    // Read under the lock: the bytes compared here and the stamp handed to the write come from the
    // state the lock protects.
    auto current = CurrentConfig(*kit);
    if (!current) {
        Complain(err, current.error().Message() + "; nothing was written");
        return kFailed;
    }
    const std::string file = Printable(PathToUtf8(*kit / kConfigFileName));
    // This compares the optionals themselves, so a kit with no config.txt now and a version that
    // is an absence also counts as already restored.
    if (current->first == restored) {
        out << file << " already is version " << wanted << "; nothing was written\n";
        return exit;
    }
    const std::string changes = RestoreChanges(current->first, restored);
    if (dryRun) {
        out << "would restore " << file << " to version " << wanted << ": " << changes << "\n";
        return exit;
    }
    std::error_code ec;
    // The GDB root, when one is found, is passed to RunRecord; a kit in no GDB gets nullopt.
    const auto place = LocateInGdb(*kit, fs::current_path(ec));
    RunRecord record(options, parsed.Has("--no-history"), place ? std::optional<fs::path>(place->root) : std::nullopt,
                     err);
    // The file being replaced, or its absence, goes to the history before the write, so the
    // restore itself can later be taken back. After then records whether the write happened, with
    // the hash of the restored bytes, or nullopt for a removal.
    const auto kept = record.Before(*kit, "takes back run " + version.run.runId + ": " + changes, current->first);
    // expected is the stamp read under the lock. It is handed to RestoreKitConfig together with
    // the held lock and the link rule RestoreLinks chose.
    const SaveOptions save{.expected = &current->second, .held = &*lock, .links = *links};
    const auto written = RestoreKitConfig(*kit, restored, save);
    record.After(kept, written.ok(), restored ? std::optional(HashBytes(*restored)) : std::nullopt);
    // Finish runs whether or not the write succeeded, so the history record is closed before any
    // error is reported.
    record.Finish();
    if (!written) {
        Complain(err, written.error().Message());
        return kFailed;
    }
    out << "restored " << file << " to version " << wanted << ": " << changes << "\n";
    return exit;
}

// One kit of a run being put back: its first record (what it held before the
// run) and what the run last wrote to it, when that is known.
struct RunKit {
    // Both pointers point into the entries of the run read in RestoreRun, which outlive every
    // RunKit.
    const RunEntry* first = nullptr;
    const RunEntry* last = nullptr;
    // The outer optional is empty while what the run wrote is unknown. An empty inner optional
    // means the run left no config.txt. A value is the hash of the bytes the run wrote last.
    std::optional<std::optional<std::uint64_t>> written;
};

ExitCode RestoreRun(const Arguments& parsed, const std::string& runId, const CommandOptions& options, std::ostream& out,
                    std::ostream& err) {
    // With --run, every kit goes back to its state before the run, so a version number has no
    // meaning there.
    if (parsed.Value("--version")) return Misused(err, "restore: --version goes with KITDIR, not --run", kRestoreUsage);
    if (parsed.operands.size() != 1) return Misused(err, "restore --run ID takes exactly one GDBROOT", kRestoreUsage);
    if (!IsRunId(runId))
        return Misused(err, "restore: '" + runId + "' is no run ID; history --runs GDBROOT lists them", kRestoreUsage);
    const std::string& argument = parsed.operands.front();
    ExitCode exit = kBadUsage;
    const auto root = ExistingFolder(argument, err, exit);
    if (!root) return exit;
    const auto folder = HistoryFolder(options, err);
    if (!folder) return kFailed;
    auto contents = ReadRun(*folder, runId);
    if (!contents) {
        Complain(err, contents.error().Message() + "; nothing was written");
        // An unknown run ID (NotFound) counts as a usage error, while any other failure to read
        // the run is kFailed.
        return contents.error().code == ErrorCode::NotFound ? kBadUsage : kFailed;
    }
    bool failed = SayProblems(contents->problems, err);
    std::error_code ec;
    // The root is made canonical once. Every entry's kit folder is tested against it, and kit
    // names are printed relative to it.
    const fs::path within = fs::canonical(*root, ec);
    if (ec) {
        Complain(err, argument + ": cannot be looked at: " + ec.message() + "; nothing was written");
        return kFailed;
    }

    // The run's kits at or below the root, in the order it saved them.
    std::vector<RunKit> kits;
    // Entries are grouped per kit: the hash narrows the candidates and SameKit decides, so kits
    // with colliding hashes stay apart. For entries for A, B, A, two RunKits result, and A's first
    // is entry 1 while its last is entry 3.
    std::unordered_multimap<std::uint64_t, std::size_t> byHash;
    for (const RunEntry& entry : contents->entries) {
        // Kits outside the root are skipped, so restore --run ID on a subfolder touches only that
        // part of the run.
        if (!LiesBelow(KitFolderOf(entry.record.kit), within, Including::Root)) continue;
        const auto [first, last] = byHash.equal_range(entry.record.kit.hash);
        auto found = std::find_if(first, last, [&](const auto& item) {
            return SameKit(kits[item.second].first->record.kit, entry.record.kit);
        });
        if (found != last) {
            kits[found->second].last = &entry;
            continue;
        }
        byHash.emplace(entry.record.kit.hash, kits.size());
        kits.push_back(RunKit{&entry, &entry, std::nullopt});
    }
    // A run with nothing under the root returns kBadUsage rather than kFailed.
    if (kits.empty()) {
        Complain(err, "run " + runId + " saved no kit at or below " + argument + "; nothing was written");
        return kBadUsage;
    }

    // What the run wrote to each kit: its own notes, else the kit's next version.
    auto notes = ReadRunWrites(*folder, runId);
    // Unreadable notes mark the command failed but are not fatal; every kit then falls back to the
    // next-version lookup below.
    if (!notes) {
        Complain(err, "what the run wrote could not be read: " + notes.error().Message());
        failed = true;
    }
    std::vector<std::uint64_t> unnoted;
    for (RunKit& kit : kits) {
        if (notes) {
            // A note is looked up by the number of the kit's last record, since the run's final
            // write to the kit is what must still stand.
            auto noted = notes->find(kit.last->record.number);
            if (noted != notes->end()) kit.written = noted->second;
        }
        if (!kit.written) unnoted.push_back(kit.last->record.number);
    }
    if (!unnoted.empty()) {
        // For kits with no note, WrittenByNextVersions is asked for the hash, looked up by the
        // same last-record number. A kit found in neither keeps written empty and is later held,
        // not restored.
        auto next = WrittenByNextVersions(*folder, *root, *contents, unnoted);
        if (!next) {
            Complain(err, "the history could not be read: " + next.error().Message());
            failed = true;
        } else {
            failed = SayProblems(next->problems, err) || failed;
            for (RunKit& kit : kits) {
                auto found = next->hashes.find(kit.last->record.number);
                // The !kit.written test keeps any hash already taken from the notes over this
                // fallback.
                if (!kit.written && found != next->hashes.end()) kit.written = found->second;
            }
        }
    }

    const bool dryRun = parsed.Has("--dry-run");
    std::size_t notKept = 0;
    std::size_t wholeFolder = 0;
    std::vector<BulkTarget> targets;
    // kitOf maps each target path back to its RunKit, because the work lambda receives only the
    // WalkedFolder.
    std::map<fs::path, const RunKit*> kitOf;
    for (const RunKit& kit : kits) {
        const fs::path path = KitFolderOf(kit.first->record.kit);
        const std::string name = Printable(RelativeText(path, within));
        // kept is checked on the first record, since that record holds the bytes from before the
        // run.
        if (!kit.first->kept) {
            out << "no longer kept " << name << ": the history keeps the newest " << kVersionsPerKit
                << " versions of a kit, and this one is older\n";
            ++notKept;
            continue;
        }
        // Both records must be ConfigReplaced: the first supplies the bytes to put back, and the
        // last is the write whose hash is compared.
        if (kit.first->record.kind != HistoryKind::ConfigReplaced ||
            kit.last->record.kind != HistoryKind::ConfigReplaced) {
            out << "not restored " << name << ": the run changed the kit folder as a whole, which only the editor "
                << "puts back\n";
            ++wholeFolder;
            continue;
        }
        // A vanished kit folder marks the command failed, but the other kits still go on to the
        // batch.
        if (!fs::is_directory(path, ec)) {
            Complain(err, PathToUtf8(path) + ": the kit folder is no longer there, so it was not restored");
            failed = true;
            continue;
        }
        kitOf.emplace(path, &kit);
        targets.push_back({WalkedFolder{path, {}, {}, false, {}}, within});
    }

    const std::string takesBack = "takes back run " + runId + ": ";
    // Called once for each target by RunOverKits. It keeps RestoreKit's order: lock, read under
    // the lock, compare, and only then stage.
    auto work = [&](const WalkedFolder& target, std::optional<PendingSave>& save) -> KitDone {
        const RunKit& kit = *kitOf.at(target.path);
        std::optional<KitFolderLock> lock;
        if (!dryRun) {
            auto locked = LockKitFolder(target.path);
            if (!locked) return KitDone::Fail(locked.error());
            lock.emplace(std::move(*locked));
        }
        auto current = CurrentConfig(target.path);
        if (!current) return KitDone::Fail(current.error());
        // This is checked after locking and reading, so a kit with nothing on record is reported
        // as held rather than failed.
        if (!kit.written)
            return KitDone{KitDone::State::Held,
                           "what the run wrote to it is not on record, so a change since cannot be ruled out; "
                           "it was not restored",
                           {},
                           {}};
        const std::optional<std::uint64_t> now =
            current->first ? std::optional(HashBytes(*current->first)) : std::nullopt;
        // The current hash must equal what the run wrote. A config.txt edited after the run hashes
        // differently and is held; one deleted since gives nullopt and is held unless the run
        // itself left none.
        if (now != *kit.written)
            return KitDone{
                KitDone::State::Held, "config.txt is no longer what the run wrote, so it was not restored", {}, {}};
        auto content = ReadRecordContent(*folder, runId, kit.first->record);
        if (!content) return KitDone::Fail(content.error());
        std::optional<std::string> restored = VersionBytes(kit.first->record, *content);
        // When the current bytes already equal the bytes from before the run, the kit is Unchanged
        // and gets no save.
        if (restored == current->first) return KitDone{KitDone::State::Unchanged, {}, {}, {}};
        KitDone done{KitDone::State::Changed, RestoreChanges(current->first, restored), {}, {}};
        if (dryRun) return done;
        std::optional<StagedReplace> staged;
        std::uint64_t hash = 0;
        // For a version that is an absence, staged stays empty and hash stays 0.
        if (restored) {
            auto made = StageReplace(target.path / kConfigFileName, *restored, LinkRule::Refuse);
            if (!made) return KitDone::Fail(made.error());
            staged.emplace(std::move(*made));
            hash = HashBytes(*restored);
        }
        // The save is handed back for the batch with the lock, the stamp read under it, and the
        // old bytes for the history; each history entry is labelled "takes back run ID".
        save.emplace(PendingSave{std::move(*lock), std::move(staged), current->second, std::move(current->first),
                                 takesBack + done.changes, hash});
        return done;
    };

    // A dry run keeps no history, just as --no-history does.
    RunRecord record(options, dryRun || parsed.Has("--no-history"), *root, err);
    const BatchWords words{"Restoring", dryRun ? "would restore" : "restored", "changed since",
                           "already holds what it held before the run; nothing was written", ""};
    const BatchTally tally = RunOverKits(std::move(targets), words, options, out, err, work, record, within);
    record.Finish();

    // changed, unchanged and held come from the batch tally. notKept and wholeFolder were counted
    // before the batch, for kits that never entered it.
    out << (dryRun ? "Would restore " : "Restored ") << Count(tally.changed, "kit folder") << " of run " << runId;
    if (tally.unchanged > 0) out << ", " << tally.unchanged << " already as before it";
    if (tally.held > 0) out << ", " << tally.held << " changed since";
    if (notKept > 0) out << ", " << notKept << " no longer kept";
    if (wholeFolder > 0) out << ", " << wholeFolder << " changed as a whole folder";
    out << FailureSummary(tally, dryRun ? "could not be read" : "could not be restored")
        << (tally.stopped ? "; stopped by a signal before the others" : "") << (dryRun ? "; nothing was written" : "")
        << ".\n";
    // A kit left out for history reasons, or any read problem, gives kFailed even when every kit
    // in the batch succeeded.
    if (failed || notKept > 0 || wholeFolder > 0) return kFailed;
    return BatchExit(tally);
}

}  // namespace

ExitCode RunHistory(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CommandOptions& options) {
    ExitCode exit = kSuccess;
    const auto parsed =
        ParseArguments(args, "history", {"--json", "--runs", "--clear"}, {}, kHistoryUsage, out, err, exit);
    if (!parsed) return exit;
    // --clear must stand alone, without operands, --json or --runs.
    if (parsed->Has("--clear")) {
        if (!parsed->operands.empty() || parsed->Has("--json") || parsed->Has("--runs"))
            return Misused(err, "history --clear takes nothing else", kHistoryUsage);
        const auto folder = HistoryFolder(options, err);
        if (!folder) return kFailed;
        Status cleared = ClearHistory(*folder);
        // The notes of run writes are dropped only after ClearHistory succeeded, and the first
        // failure is the one reported.
        if (cleared) cleared = DropRunWrites(*folder, true);
        if (!cleared) {
            Complain(err, "the history could not be emptied: " + cleared.error().Message());
            return kFailed;
        }
        out << "The history of saved kits in " << Printable(PathToUtf8(*folder)) << " is empty.\n";
        return kSuccess;
    }
    if (parsed->Has("--runs")) {
        // history --runs needs an existing GDBROOT, unlike the KITDIR form below.
        const auto root = OnlyFolder(*parsed, "history --runs", "GDBROOT", kHistoryUsage, err, exit);
        if (!root) return exit;
        const auto folder = HistoryFolder(options, err);
        if (!folder) return kFailed;
        return ListRuns(*folder, *root, parsed->Has("--json"), out, err);
    }
    // Without --clear or --runs, exactly one KITDIR operand is required.
    if (parsed->operands.size() != 1)
        return Misused(err, "history takes exactly one KITDIR, or --runs GDBROOT, or --clear", kHistoryUsage);
    const auto folder = HistoryFolder(options, err);
    if (!folder) return kFailed;
    // A kit folder removed since keeps its history, so it need not exist.
    return ListVersions(*folder, fs::u8path(parsed->operands.front()), parsed->operands.front(), parsed->Has("--json"),
                        out, err);
}

ExitCode RunRestore(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const CommandOptions& options) {
    // ParseArguments is handed exit, and whatever it leaves there is returned when parsing yields
    // nothing.
    ExitCode exit = kSuccess;
    const auto parsed = ParseArguments(args, "restore", {"--dry-run", "--no-history"}, {"--version", "--run"},
                                       kRestoreUsage, out, err, exit);
    if (!parsed) return exit;
    // --run takes precedence: with it the single operand is GDBROOT and RestoreRun checks the
    // other options; without it the operand is KITDIR.
    if (const auto run = parsed->Value("--run")) return RestoreRun(*parsed, *run, options, out, err);
    return RestoreKit(*parsed, options, out, err);
}

}  // namespace vardolin::cli
