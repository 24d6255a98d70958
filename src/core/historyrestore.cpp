/*
 * Keeps notes of what each run wrote and finds what later runs wrote over the same kits.
 * RunWrites::Save writes a header line, then one "number hash" line per entry, to a file named
 * after the run id in a notes folder inside the history folder, and ReadRunWrites parses it back
 * into WrittenHashes. WrittenByNextVersions walks the runs after a given one, oldest first, to
 * find for each chosen record the first later record of the same kit and, when that record
 * replaced config.txt, the hash of what it held. DropRunWrites deletes the notes whose pack is
 * gone, or all of them. A link in place of the notes folder or a notes file is refused, not
 * followed.
 */
#include "core/historyrestore.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <unordered_map>

#include "core/fileio.h"

namespace fs = std::filesystem;

namespace vardolin {

namespace {

constexpr std::string_view kNotesHeader = "vardolin written 1\n";
constexpr std::string_view kNotesSuffix = ".txt";
// The packs' own names, as history.h lays them out: runs/<run id>.pack.
constexpr std::string_view kRunsFolder = "runs";
constexpr std::string_view kPackSuffix = ".pack";

// Always 16 lower-case hex digits, zero-padded and filled from the last digit: 42 becomes
// 000000000000002a, the exact width ParseNote demands.
std::string HexText(std::uint64_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    return text;
}

fs::path NotesFolder(const fs::path& historyFolder) { return historyFolder / std::string(kWrittenFolderName); }

fs::path NotesFile(const fs::path& historyFolder, std::string_view runId) {
    return NotesFolder(historyFolder) / (std::string(runId) + std::string(kNotesSuffix));
}

// Whether FOLDER is a folder of its own: a link there is not followed, so that
// nothing the notes write or remove lies outside the history folder.
bool IsOwnFolder(const fs::path& folder) {
    // symlink_status examines the entry itself, so a link to a folder is not a folder here; an
    // error such as a missing path also gives false.
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(folder, ec)) && !ec;
}

// One "NUMBER HASH" line ("-" for no file); nothing for a line that is not one.
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> ParseNote(std::string_view line) {
    // Splits at the first space: the number must be decimal digits only, and the hash exactly 16
    // hex digits or "-". Example: "12 000000000000002a" gives (12, 42), "12 -" gives (12, no
    // file), and "12  -" is refused because its hash part " -" is 2 characters long.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::uint64_t number = 0;
    const std::string_view digits = line.substr(0, space);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const std::string_view hash = line.substr(space + 1);
    if (hash == "-") return std::pair{number, std::optional<std::uint64_t>()};
    std::uint64_t value = 0;
    if (hash.size() != 16) return std::nullopt;
    auto [hashEnd, hashError] = std::from_chars(hash.data(), hash.data() + hash.size(), value, 16);
    if (hashError != std::errc() || hashEnd != hash.data() + hash.size()) return std::nullopt;
    return std::pair{number, std::optional<std::uint64_t>(value)};
}

// The hash of what a record's content says config.txt held; nothing when the
// record is about the kit folder as a whole.
std::optional<std::optional<std::uint64_t>> ConfigHash(const HistoryRecord& record, const HistoryContent& content) {
    // Three outcomes: nothing for any other kind of record, an empty hash when the record had no
    // config or its content holds none, and otherwise the hash of the config's bytes.
    if (record.kind != HistoryKind::ConfigReplaced) return std::nullopt;
    if (!record.hadConfig || !content.config) return std::optional<std::uint64_t>();
    return std::optional<std::uint64_t>(HashBytes(*content.config));
}

}  // namespace

Status RunWrites::Save(const fs::path& historyFolder, std::string_view runId) const {
    // A run that gathered no hashes leaves no notes file; ReadRunWrites then gives an empty map
    // for it.
    if (hashes_.empty()) return Ok();
    if (!IsRunId(runId)) return Error{std::string(runId), "this is no run of the history"};
    const fs::path folder = NotesFolder(historyFolder);
    std::error_code ec;
    // As private as the packs beside it.
    if (fs::create_directory(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
    if (ec) return Error{PathToUtf8(folder), "could not be made: " + ec.message()};
    // Checked after the create because an entry of that name that already existed may be a link or
    // a file.
    if (!IsOwnFolder(folder))
        return Error{PathToUtf8(folder), "is no folder of the history's (a link is not followed)"};
    std::string text(kNotesHeader);
    for (const auto& [number, hash] : hashes_) {
        text += std::to_string(number);
        text += ' ';
        text += hash ? HexText(*hash) : std::string("-");
        text += '\n';
    }
    // The whole text is handed over in one call, and LinkRule::Refuse keeps a link in place of the
    // notes file from being written through.
    auto written = ReplaceFileAtomically(NotesFile(historyFolder, runId), text, LinkRule::Refuse);
    if (!written) return written.error();
    return Ok();
}

Result<WrittenHashes> ReadRunWrites(const fs::path& historyFolder, std::string_view runId) {
    if (!IsRunId(runId)) return Error{std::string(runId), "this is no run of the history"};
    WrittenHashes hashes;
    const fs::path folder = NotesFolder(historyFolder);
    std::error_code ec;
    // A missing notes folder or file is no error: it gives an empty map, as for a run that wrote
    // nothing.
    if (!fs::exists(fs::symlink_status(folder, ec))) return hashes;
    if (!IsOwnFolder(folder))
        return Error{PathToUtf8(folder), "is no folder of the history's (a link is not followed)"};
    const fs::path file = NotesFile(historyFolder, runId);
    const auto status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return hashes;
    if (!fs::is_regular_file(status)) return Error{PathToUtf8(file), "is no regular file, so it was not read"};
    auto bytes = ReadFileBytes(file);
    if (!bytes) return bytes.error();
    std::string_view text = *bytes;
    if (!text.starts_with(kNotesHeader)) return Error{PathToUtf8(file), "is not a list of what a run wrote"};
    text.remove_prefix(kNotesHeader.size());
    // A line cut short (a full disk) ends the notes; those before it stand.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // A last piece with no newline is dropped, which is how a line cut short ends the notes.
        if (end == std::string_view::npos) break;
        const auto note = ParseNote(text.substr(0, end));
        // A complete line that does not parse fails the whole read, unlike a last line that was
        // cut short.
        if (!note) return Error{PathToUtf8(file), "holds a line that is not a note of what a run wrote"};
        // A number that appears again overwrites the earlier hash.
        hashes[note->first] = note->second;
        text.remove_prefix(end + 1);
    }
    return hashes;
}

// RECORDS picks which of RUN's records to follow; each is matched by kit to the first later record
// of that kit, and after that match the kit is no longer sought.
Result<NextVersions> WrittenByNextVersions(const fs::path& historyFolder, const fs::path& gdbRoot,
                                           const RunContents& run, const std::vector<std::uint64_t>& records) {
    NextVersions next;
    // The kits still looked for, by their key's hash.
    std::unordered_multimap<std::uint64_t, std::pair<KitKey, std::uint64_t>> wanted;
    for (const RunEntry& entry : run.entries) {
        if (std::find(records.begin(), records.end(), entry.record.number) != records.end())
            wanted.emplace(entry.record.kit.hash, std::pair{entry.record.kit, entry.record.number});
    }
    // Nothing is sought, so the runs are never listed.
    if (wanted.empty()) return next;
    auto runs = HistoryRuns(historyFolder, gdbRoot);
    if (!runs) return runs.error();
    next.problems = std::move(runs->problems);
    // Newest first in the list: the runs after RUN, oldest of them first.
    std::vector<std::string> later;
    for (const RunSummary& summary : runs->runs) {
        // Run ids are compared as strings, and the later runs are those whose id sorts after
        // RUN's.
        if (summary.run.runId > run.run.runId) later.push_back(summary.run.runId);
    }
    std::reverse(later.begin(), later.end());
    // Going oldest first makes the first record found for a kit its next version rather than some
    // later one.
    for (const std::string& id : later) {
        if (wanted.empty()) break;
        auto contents = ReadRun(historyFolder, id);
        // An unreadable run is noted as a problem and skipped; its kits stay sought in the runs
        // after it.
        if (!contents) {
            next.problems.push_back(contents.error());
            continue;
        }
        for (const Error& problem : contents->problems) next.problems.push_back(problem);
        for (const RunEntry& entry : contents->entries) {
            const auto [first, last] = wanted.equal_range(entry.record.kit.hash);
            auto found = std::find_if(first, last,
                                      [&](const auto& item) { return SameKit(item.second.first, entry.record.kit); });
            if (found == last) continue;
            const std::uint64_t number = found->second.second;
            // Erased at the first match whatever the record's kind: any next record of the kit
            // ends the search, but only a config replacement gives a hash.
            wanted.erase(found);
            if (entry.record.kind != HistoryKind::ConfigReplaced) continue;
            auto content = ReadRecordContent(historyFolder, id, entry.record);
            if (!content) {
                next.problems.push_back(content.error());
                continue;
            }
            // ConfigHash always has a value here because the kind was checked above; an empty
            // inner hash means that next version held no config.
            if (auto hash = ConfigHash(entry.record, *content)) next.hashes[number] = *hash;
        }
    }
    return next;
}

// With ALL false, only the notes whose run has no pack left as a regular file go; with ALL true,
// every note goes and then the notes folder.
Status DropRunWrites(const fs::path& historyFolder, bool all) {
    const fs::path folder = NotesFolder(historyFolder);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) return Ok();
    if (!IsOwnFolder(folder))
        return Error{PathToUtf8(folder), "is no folder of the history's (a link is not followed)"};
    const fs::path packs = historyFolder / std::string(kRunsFolder);
    Status result = Ok();
    fs::directory_iterator entries(folder, ec);
    if (ec) return Error{PathToUtf8(folder), "could not be read: " + ec.message()};
    // Gathered first and removed afterwards, so the folder is not changed while it is iterated.
    std::vector<fs::path> dropped;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = PathToUtf8(entry.path().filename());
        if (!name.ends_with(kNotesSuffix)) continue;
        const std::string runId = name.substr(0, name.size() - kNotesSuffix.size());
        // Only the notes this code makes; anything else someone put there stays.
        if (!IsRunId(runId)) continue;
        // A pack that is missing, or is a link, lets its notes go; a pack that is a regular file
        // keeps them.
        if (!all && fs::is_regular_file(fs::symlink_status(packs / (runId + std::string(kPackSuffix)), ec))) continue;
        dropped.push_back(entry.path());
    }
    for (const fs::path& file : dropped) {
        // remove() takes a link away, never what it leads to.
        if (!fs::remove(file, ec) && ec && result)
            result = Error{PathToUtf8(file), "could not be removed: " + ec.message()};
    }
    if (all) fs::remove(folder, ec);  // only when empty
    return result;
}

}  // namespace vardolin
