/*
 * Keeps a history of saved kits, one pack file per run of the program in the runs folder, and
 * reads it back. A HistoryRun buffers records (a config replaced, a folder's snapshot, a folder
 * added); Flush appends them to the pack, making the pack with its preamble and header on the
 * first call, and Commit appends a commit entry that puts the flushed records on record, less any
 * withdrawn. Each entry carries a check over its head and meta and another over its content.
 * ReadPack keeps only records that a commit follows and stops at the first damaged entry. The
 * readers and PruneHistory scan packs newest first and count each kit's versions against
 * kVersionsPerKit.
 */
#include "core/history.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/fileio.h"
#include "core/gdbplace.h"
#include "core/history_platform.h"
#include "core/pathrules.h"

namespace fs = std::filesystem;

namespace vardolin {

namespace {

using history::PackEntry;
using history::PackFile;
using history::RunsFolder;

// Every pack starts with these bytes and then kFormatVersion; ReadPack passes by a file whose
// magic or version differs, saying so, instead of reading it as damaged.
constexpr std::string_view kMagic = "VRDLHIST";
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kPreambleBytes = 12;  // the magic and the format version

// The kind is an entry's first byte. The three record kinds share their numbers with HistoryKind,
// as the static_asserts check, so Buffer and ReadPack convert between them by a plain cast.
enum class EntryKind : std::uint8_t {
    Header = 1,
    ConfigReplaced = 2,
    FolderSnapshot = 3,
    FolderAdded = 4,
    Commit = 5,
};
static_assert(static_cast<int>(EntryKind::ConfigReplaced) == static_cast<int>(HistoryKind::ConfigReplaced));
static_assert(static_cast<int>(EntryKind::FolderSnapshot) == static_cast<int>(HistoryKind::FolderSnapshot));
static_assert(static_cast<int>(EntryKind::FolderAdded) == static_cast<int>(HistoryKind::FolderAdded));

// Kind, meta length, content length, content check.
constexpr std::size_t kEntryHeadBytes = 1 + 4 + 8 + 8;
// A check over an entry's head and meta, written after the meta and before the content, so that a
// reader can trust the lengths before stepping over the content.
constexpr std::size_t kCheckBytes = 8;
// Far more than two paths and a line of text: a longer meta is no entry this program wrote.
constexpr std::uint32_t kMaxMetaBytes = 16u << 20;
// A what text longer than this is cut by CutWhat before it is written.
constexpr std::size_t kMaxWhatBytes = 64 * 1024;
// A kit's hash is written as this many lower-case hexadecimal digits at the start of a record's
// meta.
constexpr std::size_t kHashTextBytes = 16;
// Bit of a record's flags byte: set when a ConfigReplaced record holds the config as it was; when
// it is clear, ReadPack accepts such a record only with empty content.
constexpr std::uint8_t kHadConfigFlag = 1;
constexpr std::string_view kPackSuffix = ".pack";
// A run that committed nothing and was last written this long ago has ended.
constexpr std::int64_t kStaleSeconds = 24 * 60 * 60;
// 9999-12-31T23:59:59Z, the last second a run id can name.
constexpr std::int64_t kLatestTime = 253402300799;
// How much a reader takes from a pack at once: a few entries' metas.
constexpr std::size_t kReadChunk = 16 * 1024;

// ---- Bytes in and out ----

void PutU8(std::string& out, std::uint8_t value) { out.push_back(static_cast<char>(value)); }

template <class T>
void PutLittle(std::string& out, T value) {
    // Least significant byte first: PutLittle<std::uint32_t>(out, 0x01020304) appends the bytes 04
    // 03 02 01.
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

// A text is written as its length in four little-endian bytes, then its bytes, which is the form
// Fields::Text reads back.
void PutText(std::string& out, std::string_view text) {
    PutLittle<std::uint32_t>(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

template <class T>
T ReadLittle(std::string_view bytes) {
    // Reads at most sizeof(T) bytes; bytes the view lacks count as zero, so a short view gives a
    // smaller value instead of reading past its end.
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T) && i < bytes.size(); ++i)
        value |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(bytes[i])) << (8 * i));
    return value;
}

// Appends one entry to OUT.
void AppendEntry(std::string& out, EntryKind kind, std::string_view meta, std::string_view content) {
    // Layout of an entry: kind, meta length, content length, content hash, the meta, then a hash
    // over all of those from START, then the content. The check is taken over OUT's bytes from
    // START on, so OUT may already hold earlier entries, as the header does before the records in
    // Flush.
    const std::size_t start = out.size();
    PutU8(out, static_cast<std::uint8_t>(kind));
    PutLittle<std::uint32_t>(out, static_cast<std::uint32_t>(meta.size()));
    PutLittle<std::uint64_t>(out, content.size());
    PutLittle<std::uint64_t>(out, HashBytes(content));
    out.append(meta);
    PutLittle<std::uint64_t>(out, HashBytes(std::string_view(out).substr(start)));
    out.append(content);
}

// The fields of a meta, read in turn; once one is missing, every later one is too.
class Fields {
public:
    explicit Fields(std::string_view bytes) : rest_(bytes) {}

    std::uint8_t U8() {
        const std::string_view bytes = Take(1);
        return bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
    }
    template <class T>
    T Little() {
        return ReadLittle<T>(Take(sizeof(T)));
    }
    // The length comes first; a length beyond what is left makes Take fail, so the text is empty
    // and every later field is missing too.
    std::string Text() { return std::string(Take(Little<std::uint32_t>())); }
    std::string Bytes() {
        const auto size = Little<std::uint64_t>();
        // An overlong size clears ok_ before the take, so Take returns nothing; the min only keeps
        // the cast to size_t in range.
        if (size > rest_.size()) ok_ = false;
        return std::string(Take(static_cast<std::size_t>(std::min<std::uint64_t>(size, rest_.size()))));
    }
    std::string_view Raw(std::size_t size) { return Take(size); }

    bool ok() const { return ok_; }
    // Every field read and nothing left over.
    bool whole() const { return ok_ && rest_.empty(); }

private:
    // Once one take fails, every later one fails too, even one that would fit, so no field after a
    // missing one is read from the wrong bytes.
    std::string_view Take(std::size_t size) {
        if (!ok_ || size > rest_.size()) {
            ok_ = false;
            return {};
        }
        const std::string_view taken = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return taken;
    }

    std::string_view rest_;
    bool ok_ = true;
};

// Fills from the last digit back, four bits at a time, so every hash has exactly 16 digits: 0x1f
// gives "000000000000001f".
std::string HashText(std::uint64_t hash) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(kHashTextBytes, '0');
    for (std::size_t i = kHashTextBytes; i-- > 0; hash >>= 4) text[i] = kHex[hash & 15u];
    return text;
}

// The inverse of HashText: exactly 16 digits, lower case only, so a text in upper case or with 15
// digits gives nothing.
std::optional<std::uint64_t> ParseHash(std::string_view text) {
    if (text.size() != kHashTextBytes) return std::nullopt;
    std::uint64_t hash = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        hash = (hash << 4) | static_cast<std::uint64_t>(digit);
    }
    return hash;
}

// ---- Run ids ----

void PutDigits(std::string& out, std::int64_t value, int width) {
    // Writes VALUE's last WIDTH decimal digits, padded with zeros on the left: 7 at width 2 gives
    // "07".
    std::string digits(static_cast<std::size_t>(width), '0');
    for (std::size_t i = digits.size(); i-- > 0; value /= 10) digits[i] = static_cast<char>('0' + value % 10);
    out += digits;
}

// SECONDS (0 to kLatestTime) as a run id's time, by the proleptic Gregorian
// calendar, without the system's time zone tables.
std::string RunIdFor(std::int64_t seconds, std::uint32_t suffix) {
    // Splits SECONDS into days and the second of the day, then counts from 0000-03-01 in 400-year
    // eras of 146097 days, so that February and its leap day fall at the end of a year. Example:
    // 86399 gives day 0 and second 86399; shifted 719468, era 4, dayOfEra 135080, yearOfEra 369,
    // dayOfYear 306, monthFromMarch 10, so day 1, month 1, year 1970: "19700101T235959Z".
    const std::int64_t days = seconds / 86400;
    const std::int64_t ofDay = seconds % 86400;
    const std::int64_t shifted = days + 719468;  // days since 0000-03-01
    const std::int64_t era = shifted / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    std::string id;
    PutDigits(id, year, 4);
    PutDigits(id, month, 2);
    PutDigits(id, day, 2);
    id += 'T';
    PutDigits(id, ofDay / 3600, 2);
    PutDigits(id, ofDay / 60 % 60, 2);
    PutDigits(id, ofDay % 60, 2);
    id += "Z-";
    // HashText gives 16 digits, the first 8 of which are zero for a 32-bit suffix, so the last 8
    // make the id's tail.
    id += HashText(suffix).substr(8);
    return id;
}

// The suffix starts with the microsecond of the system clock, so that the runs
// of one second sort as they started (a script that sets a kit twice in one
// second, say), and ends with random bits, so that two processes that start in
// the same microsecond still differ.
std::string NewRunId(std::int64_t time) {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() % 1'000'000;
    std::random_device device;
    // The microsecond, 0 to 999999, fits in 20 bits; shifted by 12 it fills the top of the 32-bit
    // suffix above 12 random bits, so within one second the suffixes sort as the runs started.
    const std::uint32_t suffix = (static_cast<std::uint32_t>(micro < 0 ? 0 : micro) << 12) | (device() & 0xFFFu);
    return RunIdFor(time, suffix);
}

std::string PackName(std::string_view runId) { return std::string(runId) + std::string(kPackSuffix); }

// A file is a pack only when what comes before ".pack" is a whole run id; any other file in the
// runs folder is passed by.
bool IsPackName(std::string_view name) {
    return name.size() > kPackSuffix.size() && name.ends_with(kPackSuffix) &&
           IsRunId(name.substr(0, name.size() - kPackSuffix.size()));
}

// ---- Kit keys ----

fs::path AbsolutePath(const fs::path& path) {
    if (path.is_absolute()) return path;
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // When fs::absolute fails, the path is kept as given.
    return ec ? path : absolute;
}

// FOLDER with every link resolved, as far as it exists.
std::string CanonicalText(const fs::path& folder) {
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists and keeps the rest as
    // written; on failure the folder is used as it is.
    fs::path resolved = fs::weakly_canonical(folder, ec);
    if (ec || resolved.empty()) resolved = folder;
    return history::KeyText(PlainFolderPath(resolved));
}

// The key as the file system compares names, for maps of kits.
std::string MatchKey(const KitKey& key) {
    // The NUL between the two parts keeps ("a", "b/c") apart from ("a/b", "c"), since no path
    // holds a NUL.
    std::string text = history::MatchForm(key.gdbRoot);
    text.push_back('\0');
    text += history::MatchForm(key.below);
    return text;
}

KitKey MakeKey(std::string gdbRoot, std::string below) {
    KitKey key{std::move(gdbRoot), std::move(below), 0};
    // The hash is taken over the match form, so SameKit can turn most other kits away without
    // comparing texts.
    key.hash = HashBytes(MatchKey(key));
    return key;
}

// The GDB is found by names, as LocateInGdb finds it, but without asking the
// disk whether the kit is there: a kit that was removed keeps its history.
// ROOTS keeps the roots resolved so far, so that a bulk run resolves its GDB once.
KitKey KeyOfKitIn(const fs::path& kitFolder, std::map<fs::path, std::string>* roots) {
    const fs::path whole = PlainFolderPath(AbsolutePath(kitFolder));
    for (fs::path at = whole; at.has_relative_path(); at = at.parent_path()) {
        if (!IsGdbName(at.filename())) continue;
        std::string root;
        if (roots != nullptr) {
            auto found = roots->find(at);
            // The first kit of a GDB resolves the GDB on the disk; every later kit of it takes the
            // resolved text from ROOTS.
            if (found == roots->end()) found = roots->emplace(at, CanonicalText(at)).first;
            root = found->second;
        } else {
            root = CanonicalText(at);
        }
        // Only the GDB is resolved; the part below it is keyed as written, so the kit need not
        // exist.
        return MakeKey(std::move(root), history::KeyText(PathBelow(whole, at)));
    }
    // A folder below no GDB name is keyed by its whole resolved path, with an empty gdbRoot.
    return MakeKey({}, CanonicalText(whole));
}

// The kit's whole path, as the file system compares names.
std::string MatchPath(const KitKey& key) {
    // The same cases as KitFolderOf: an empty gdbRoot means below is the whole path, and "." as
    // below stands for the GDB itself.
    if (key.gdbRoot.empty()) return history::MatchForm(key.below);
    if (key.below == ".") return history::MatchForm(key.gdbRoot);
    return history::MatchForm(key.gdbRoot + "/" + key.below);
}

// Whether the kit lies at or below the folder whose match form is FOLDER.
bool KitLiesBelow(const KitKey& key, const std::string& folder) {
    if (folder.empty()) return false;
    const std::string path = MatchPath(key);
    if (path == folder) return true;
    // Matches only at a '/': with folder "/a/gdb", "/a/gdb/k" lies below it but "/a/gdbx" does
    // not. A folder that already ends in '/', such as a disk's root, needs no separator after it.
    return folder.back() == '/' ? path.starts_with(folder)
                                : path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// A name in a folder's snapshot that names a file inside the folder on every system.
bool IsSnapshotName(std::string_view name) {
    // Refuses an absolute name, a backslash, a colon, a NUL, and any part that is empty, "." or
    // "..": "a/b.txt" passes, while "a//b", "../x" and "c:x" fail.
    if (name.empty() || name.front() == '/') return false;
    if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
    // The loop runs until AT passes the size, so a trailing '/' leaves an empty last part and the
    // name fails: "a/" is refused.
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = name.find('/', at);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

std::string CutWhat(std::string_view what) {
    if (what.size() <= kMaxWhatBytes) return std::string(what);
    // At the start of a UTF-8 character, so that the cut leaves no half of one.
    std::size_t end = kMaxWhatBytes;
    while (end > 0 && (static_cast<unsigned char>(what[end]) & 0xC0u) == 0x80u) --end;
    return std::string(what.substr(0, end));
}

// ---- Reading packs ----

// Reads a pack from the start, a chunk at a time, stepping over contents.
class PackReader {
public:
    PackReader(const PackFile& file, std::uint64_t size) : file_(file), size_(size) {}

    std::uint64_t position() const { return position_; }
    std::uint64_t remaining() const { return size_ - position_; }
    // Clamped, so the position never passes the size known at the start.
    void Skip(std::uint64_t bytes) { position_ += std::min(bytes, remaining()); }

    // The next SIZE bytes, which the caller knows the file holds; valid until the next call.
    Result<std::string_view> Take(std::size_t size) {
        // Reads anew only when the wanted bytes are not all in the buffer, taking at least
        // kReadChunk but never past the known size, so several heads and metas come from one read.
        if (position_ < bufferStart_ || position_ + size > bufferStart_ + buffer_.size()) {
            buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max(size, kReadChunk), remaining())));
            auto got = file_.ReadAt(position_, buffer_.data(), buffer_.size());
            if (!got) return got.error();
            buffer_.resize(*got);
            bufferStart_ = position_;
            if (*got < size)
                return Error{PathToUtf8(file_.path()), "the history file became shorter while it was read"};
        }
        // The view points into buffer_, so the next Take that reads may leave it dangling;
        // ReadPack copies the head for that reason before taking the meta.
        const std::string_view bytes = std::string_view(buffer_).substr(position_ - bufferStart_, size);
        position_ += size;
        return bytes;
    }

private:
    // A reference: the PackFile must outlive the reader.
    const PackFile& file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::string buffer_;
    std::uint64_t bufferStart_ = 0;
};

// What a pack holds up to its last commit, or up to where it is damaged.
struct PackRead {
    bool hasHeader = false;
    RunHeader run;
    std::vector<HistoryRecord> records;  // committed, in the order they were written
    std::optional<Error> problem;
    // Kept open so that LoadContent can later read the records' contents from the same file.
    std::optional<PackFile> file;  // open, for the contents
};

Error Damaged(const PackFile& file, std::uint64_t at, const std::string& why) {
    return Error{PathToUtf8(file.path()), "this history file is damaged from byte " + std::to_string(at) + " on (" +
                                              why + "); the versions it held before that are still kept"};
}

bool IsRecordKind(EntryKind kind) {
    return kind == EntryKind::ConfigReplaced || kind == EntryKind::FolderSnapshot || kind == EntryKind::FolderAdded;
}

// Reads entries in order, checking each head and meta against its check before trusting its
// fields. It stops at the first problem and keeps what was committed before it, so a damaged tail
// costs only the versions written after the last good commit. An empty file is no run at all and
// no problem.
PackRead ReadPack(const RunsFolder& runs, const PackEntry& entry) {
    PackRead pack;
    auto opened = runs.OpenForReading(entry.name);
    if (!opened) {
        pack.problem = opened.error();
        return pack;
    }
    const PackFile& file = *opened;
    auto size = file.Size();
    if (!size) {
        pack.problem = size.error();
        return pack;
    }
    // Made, then cut short before its first write reached the disk: it never held a version.
    if (*size == 0) return pack;

    PackReader reader(file, *size);
    auto fail = [&](std::uint64_t at, const std::string& why) { pack.problem = Damaged(file, at, why); };
    if (*size < kPreambleBytes) {
        fail(0, "it ends before its first entry");
        return pack;
    }
    if (auto preamble = reader.Take(kPreambleBytes); !preamble) {
        pack.problem = preamble.error();
        return pack;
    } else if (preamble->substr(0, kMagic.size()) != kMagic) {
        pack.problem = Error{PathToUtf8(file.path()),
                             "this file does not start as a history file of this program does, so it was passed by"};
        return pack;
    } else if (ReadLittle<std::uint32_t>(preamble->substr(kMagic.size())) != kFormatVersion) {
        pack.problem = Error{PathToUtf8(file.path()),
                             "this history file was written by another version of the program, which keeps its "
                             "history in another form, so it was passed by"};
        return pack;
    }

    std::vector<HistoryRecord> pending;  // written, not committed yet
    std::uint64_t written = 0;           // records read so far
    while (reader.remaining() > 0) {
        const std::uint64_t start = reader.position();
        // An entry needs at least its head and its check; fewer bytes left is a cut-short tail.
        if (reader.remaining() < kEntryHeadBytes + kCheckBytes) {
            fail(start, "it ends in the middle of an entry: a save cut short, or a run still under way");
            break;
        }
        auto headBytes = reader.Take(kEntryHeadBytes);
        if (!headBytes) {
            pack.problem = headBytes.error();
            break;
        }
        // The head is copied because the next Take may refill the buffer, and the check covers
        // head and meta together.
        std::string entryBytes(*headBytes);
        const auto kind = static_cast<EntryKind>(static_cast<unsigned char>(entryBytes[0]));
        const auto metaLength = ReadLittle<std::uint32_t>(std::string_view(entryBytes).substr(1));
        const auto contentLength = ReadLittle<std::uint64_t>(std::string_view(entryBytes).substr(5));
        const auto contentCheck = ReadLittle<std::uint64_t>(std::string_view(entryBytes).substr(13));
        if (kind != EntryKind::Header && kind != EntryKind::Commit && !IsRecordKind(kind)) {
            fail(start, "an entry of a kind this program never writes");
            break;
        }
        if (metaLength > kMaxMetaBytes) {
            fail(start, "an entry longer than any this program writes");
            break;
        }
        // Both lengths are checked against what is left before anything is taken; the content is
        // checked by subtraction, so a huge contentLength cannot overflow a sum.
        if (metaLength + kCheckBytes > reader.remaining() ||
            contentLength > reader.remaining() - metaLength - kCheckBytes) {
            fail(start,
                 "it ends in the middle of an entry, or an entry's length is wrong: a save cut short, or a run still "
                 "under way");
            break;
        }
        auto metaAndCheck = reader.Take(metaLength + kCheckBytes);
        if (!metaAndCheck) {
            pack.problem = metaAndCheck.error();
            break;
        }
        entryBytes.append(metaAndCheck->substr(0, metaLength));
        if (HashBytes(entryBytes) != ReadLittle<std::uint64_t>(metaAndCheck->substr(metaLength))) {
            fail(start, "an entry does not match its check");
            break;
        }
        // The content is not read here, only its place, for LoadContent to read and check when a
        // version is wanted.
        const std::uint64_t contentOffset = reader.position();
        reader.Skip(contentLength);
        Fields fields(std::string_view(entryBytes).substr(kEntryHeadBytes));

        if (kind == EntryKind::Header) {
            // A header may only be the first entry, right after the preamble.
            if (pack.hasHeader || start != kPreambleBytes) {
                fail(start, "a second header");
                break;
            }
            pack.run.runId = fields.Text();
            pack.run.time = static_cast<std::int64_t>(fields.Little<std::uint64_t>());
            pack.run.program = fields.Text();
            const bool hasRoot = fields.U8() != 0;
            std::string root = fields.Text();
            if (hasRoot) pack.run.gdbRoot = std::move(root);
            if (!fields.whole()) {
                fail(start, "its header cannot be read");
                break;
            }
            // The header's run id must match the file's name, so a pack renamed to another run
            // reads as damaged.
            if (PackName(pack.run.runId) != entry.name) {
                fail(start, "it names another run");
                break;
            }
            pack.hasHeader = true;
            continue;
        }
        if (!pack.hasHeader) {
            fail(start, "it has no header");
            break;
        }
        if (kind == EntryKind::Commit) {
            const auto total = fields.Little<std::uint64_t>();
            const auto withdrawnCount = fields.Little<std::uint32_t>();
            // Records are numbered from 0 across the whole pack. After 5 records with 2 committed,
            // written is 5 and pending holds 3, so firstPending is 2 and a commit may withdraw
            // only 2, 3 or 4.
            const std::uint64_t firstPending = written - pending.size();
            std::unordered_set<std::uint64_t> withdrawn;
            bool withdrawnPending = true;  // a commit withdraws only records it commits
            for (std::uint32_t i = 0; i < withdrawnCount && fields.ok(); ++i) {
                const auto number = fields.Little<std::uint64_t>();
                withdrawnPending = withdrawnPending && number >= firstPending && number < written;
                withdrawn.insert(number);
            }
            // TOTAL must count every record written so far, committed ones included, as
            // HistoryRun::Commit writes flushed_.
            if (!fields.whole() || total != written || !withdrawnPending) {
                fail(start, "a commit that does not match the records before it");
                break;
            }
            // Withdrawn records are dropped here and never reach a reader.
            for (HistoryRecord& record : pending) {
                if (!withdrawn.count(record.number)) pack.records.push_back(std::move(record));
            }
            pending.clear();
            continue;
        }

        HistoryRecord record;
        record.kind = static_cast<HistoryKind>(kind);
        const std::optional<std::uint64_t> hash = ParseHash(fields.Raw(kHashTextBytes));
        std::string root = fields.Text();
        std::string below = fields.Text();
        record.what = fields.Text();
        const std::uint8_t flags = fields.U8();
        record.hadConfig = (flags & kHadConfigFlag) != 0;
        // Any missing or left-over byte in the meta, or a ConfigReplaced record that had no config
        // yet holds content, makes the record unreadable.
        if (!hash || !fields.whole() ||
            (kind == EntryKind::ConfigReplaced && !record.hadConfig && contentLength != 0)) {
            fail(start, "a record that cannot be read");
            break;
        }
        record.kit = KitKey{std::move(root), std::move(below), *hash};
        // The record's number is its place among all records of the pack, the number
        // HistoryRun::Buffer gave it.
        record.number = written++;
        record.contentOffset = contentOffset;
        record.contentLength = contentLength;
        record.contentCheck = contentCheck;
        pending.push_back(std::move(record));
    }
    // Records with no commit after them were never put on record: their saves may not have taken place.
    pack.file.emplace(std::move(*opened));
    return pack;
}

Result<HistoryContent> LoadContent(const PackFile& file, const HistoryRecord& record) {
    auto size = file.Size();
    if (!size) return size.error();
    // Compared by subtraction, so offset plus length cannot overflow.
    if (record.contentOffset > *size || record.contentLength > *size - record.contentOffset)
        return Error{PathToUtf8(file.path()), "this version does not lie in the history file"};
    std::string bytes(static_cast<std::size_t>(record.contentLength), '\0');
    auto got = file.ReadAt(record.contentOffset, bytes.data(), bytes.size());
    if (!got) return got.error();
    if (*got != bytes.size() || HashBytes(bytes) != record.contentCheck)
        return Damaged(file, record.contentOffset, "the bytes of a version do not match their check");

    HistoryContent content;
    switch (record.kind) {
        case HistoryKind::ConfigReplaced:
            // With hadConfig clear the config stays empty: there was none before the save.
            if (record.hadConfig) content.config = std::move(bytes);
            break;
        case HistoryKind::FolderSnapshot: {
            // A snapshot is a 32-bit count, then for each file its name as a text and its bytes
            // after a 64-bit length, as AddFolderSnapshot writes it.
            Fields fields(bytes);
            const auto count = fields.Little<std::uint32_t>();
            for (std::uint32_t i = 0; i < count && fields.ok(); ++i) {
                HistoryFile one;
                one.name = fields.Text();
                one.bytes = fields.Bytes();
                // Only a name read whole is checked; a cut-short one ends the loop through ok()
                // and is reported by whole() below.
                if (fields.ok() && !IsSnapshotName(one.name))
                    return Damaged(file, record.contentOffset, "a file of a folder's snapshot is named outside it");
                content.files.push_back(std::move(one));
            }
            if (!fields.whole()) return Damaged(file, record.contentOffset, "a folder's snapshot that cannot be read");
            break;
        }
        case HistoryKind::FolderAdded:
            break;
    }
    return content;
}

// The packs of the history, newest first; none when there is no history yet.
struct History {
    std::optional<RunsFolder> runs;
    std::vector<PackEntry> packs;
};

// Opens the runs folder without making it: a folder that is not there means no history yet, not a
// failure.
Result<History> OpenHistory(const fs::path& historyFolder) {
    if (historyFolder.empty()) return Error{"", "no folder for the history of saved kits is known"};
    History history;
    auto runs = RunsFolder::Open(historyFolder, false);
    if (!runs) {
        if (runs.error().code == ErrorCode::NotFound) return history;
        return runs.error();
    }
    auto listed = runs->List();
    if (!listed) return listed.error();
    for (PackEntry& entry : *listed) {
        if (IsPackName(entry.name)) history.packs.push_back(std::move(entry));
    }
    // Ids sort as their runs started.
    std::sort(history.packs.begin(), history.packs.end(),
              [](const PackEntry& a, const PackEntry& b) { return a.name > b.name; });
    history.runs.emplace(std::move(*runs));
    return history;
}

Error NotARunId(std::string_view runId) {
    return Error{std::string(runId), "this is no run of the history: a run is named like 20240131T235959Z-0a3f9c21",
                 ErrorCode::NotFound};
}

}  // namespace

// ---- Keys, times, ids ----

KitKey KeyOfKit(const fs::path& kitFolder) { return KeyOfKitIn(kitFolder, nullptr); }

fs::path KitFolderOf(const KitKey& key) {
    // An empty gdbRoot means below holds the whole path; "." as below means the kit is the GDB
    // itself.
    if (key.gdbRoot.empty()) return history::PathFromKeyText(key.below);
    if (key.below == ".") return history::PathFromKeyText(key.gdbRoot);
    return history::PathFromKeyText(key.gdbRoot) / history::PathFromKeyText(key.below);
}

// The hashes first, as a quick refusal; equal hashes are confirmed by the match forms.
bool SameKit(const KitKey& a, const KitKey& b) { return a.hash == b.hash && MatchKey(a) == MatchKey(b); }

std::int64_t HistoryNow() {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

bool IsRunId(std::string_view text) {
    // "YYYYMMDDTHHMMSSZ-" and 8 lower-case hexadecimal digits.
    if (text.size() != 25) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Digits at positions 0 to 7 and 9 to 14, 'T' at 8, 'Z' at 15, '-' at 16, lower-case
        // hexadecimal from 17 to 24.
        const bool fits = i == 8    ? c == 'T'
                          : i == 15 ? c == 'Z'
                          : i == 16 ? c == '-'
                          : i > 16  ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')
                                    : c >= '0' && c <= '9';
        if (!fits) return false;
    }
    return true;
}

// ---- Reading ----

Result<KitHistory> KitVersions(const fs::path& historyFolder, const fs::path& kitFolder) {
    auto history = OpenHistory(historyFolder);
    if (!history) return history.error();
    KitHistory versions;
    const KitKey key = KeyOfKit(kitFolder);
    std::size_t newer = 0;  // versions of the kit met so far, shown or not
    for (const PackEntry& entry : history->packs) {
        PackRead pack = ReadPack(*history->runs, entry);
        if (pack.problem) versions.problems.push_back(*pack.problem);
        // From a pack's last record back, so versions come newest first within a pack as they do
        // across packs.
        for (auto record = pack.records.rbegin(); record != pack.records.rend(); ++record) {
            if (!SameKit(record->kit, key)) continue;
            // Versions that cannot be loaded count as well. With kVersionsPerKit at N, versions 0
            // to N-1 are loaded and the next one ends the scan, since older packs hold only older
            // versions.
            if (newer++ == kVersionsPerKit) return versions;
            auto content = LoadContent(*pack.file, *record);
            if (!content) {
                versions.problems.push_back(content.error());
                continue;
            }
            versions.versions.push_back(KitVersion{pack.run, *record, std::move(*content)});
        }
    }
    return versions;
}

Result<RunList> HistoryRuns(const fs::path& historyFolder, const fs::path& gdbRoot) {
    auto history = OpenHistory(historyFolder);
    if (!history) return history.error();
    RunList list;
    // The GDB is resolved as Begin and KeyOfKitIn resolve it, so its match form can be compared
    // with the kits' own.
    const std::string root = history::MatchForm(CanonicalText(PlainFolderPath(AbsolutePath(gdbRoot))));
    for (const PackEntry& entry : history->packs) {
        PackRead pack = ReadPack(*history->runs, entry);
        if (pack.problem) list.problems.push_back(*pack.problem);
        std::unordered_set<std::string> kits;
        for (const HistoryRecord& record : pack.records) {
            // Each kit counts once per run, however many records it has in that run.
            if (KitLiesBelow(record.kit, root)) kits.insert(MatchKey(record.kit));
        }
        if (!kits.empty()) list.runs.push_back(RunSummary{pack.run, kits.size()});
    }
    return list;
}

Result<RunContents> ReadRun(const fs::path& historyFolder, std::string_view runId) {
    if (!IsRunId(runId)) return NotARunId(runId);
    auto history = OpenHistory(historyFolder);
    if (!history) return history.error();
    const std::string wanted = PackName(runId);
    // How many versions of each kit are newer than the one looked at.
    std::unordered_map<std::string, std::size_t> newer;
    RunContents contents;
    for (const PackEntry& entry : history->packs) {
        // Packs are newest first, so once a name sorts below the wanted one, the run is not in the
        // history.
        if (entry.name < wanted) break;
        PackRead pack = ReadPack(*history->runs, entry);
        // Each record of a newer run makes one more version of its kit newer than those of the
        // wanted run.
        if (entry.name > wanted) {
            if (pack.problem) contents.problems.push_back(*pack.problem);
            for (const HistoryRecord& record : pack.records) ++newer[MatchKey(record.kit)];
            continue;
        }
        // A pack without a header is reported as its problem, or as a run that saved nothing when
        // it was empty.
        if (!pack.hasHeader) {
            if (pack.problem) return *pack.problem;
            return Error{PathToUtf8(history->runs->path() / wanted), "this run saved nothing"};
        }
        if (pack.problem) contents.problems.push_back(*pack.problem);
        contents.run = pack.run;
        contents.entries.resize(pack.records.size());
        // From the run's last record back, so a kit's later record in the same run counts as newer
        // than its earlier one; kept is true for each kit's kVersionsPerKit newest versions across
        // all runs.
        for (std::size_t i = pack.records.size(); i-- > 0;) {
            contents.entries[i].kept = newer[MatchKey(pack.records[i].kit)]++ < kVersionsPerKit;
            contents.entries[i].record = std::move(pack.records[i]);
        }
        return contents;
    }
    return Error{std::string(runId),
                 "no run of that name is in the history: it may have been dropped to keep the history small",
                 ErrorCode::NotFound};
}

// Opens only the one pack, by name, without listing the folder; LoadContent still checks RECORD's
// offset, length and check against the file.
Result<HistoryContent> ReadRecordContent(const fs::path& historyFolder, std::string_view runId,
                                         const HistoryRecord& record) {
    if (!IsRunId(runId)) return NotARunId(runId);
    if (historyFolder.empty()) return Error{"", "no folder for the history of saved kits is known"};
    auto runs = RunsFolder::Open(historyFolder, false);
    if (!runs) return runs.error();
    auto file = runs->OpenForReading(PackName(runId));
    if (!file) return file.error();
    return LoadContent(*file, record);
}

// ---- Writing ----

HistoryRun::HistoryRun(HistoryRun&& other) noexcept = default;
HistoryRun& HistoryRun::operator=(HistoryRun&& other) noexcept = default;
HistoryRun::~HistoryRun() = default;

// Only checks that the history can be written; no pack is made until a Flush has records, so a run
// that saves nothing leaves no file behind.
Result<HistoryRun> HistoryRun::Begin(const fs::path& historyFolder, std::string program,
                                     std::optional<fs::path> gdbRoot, std::int64_t now) {
    if (historyFolder.empty()) return Error{"", "no folder for the history of saved kits is known, so none is kept"};
    if (!historyFolder.is_absolute())
        return Error{PathToUtf8(historyFolder), "the history folder is not a full path, so no history is kept"};
    auto runs = RunsFolder::Open(historyFolder, true);
    if (!runs) return runs.error();
    if (Status writable = runs->CheckWritable(); !writable) return writable.error();

    HistoryRun run;
    run.historyFolder_ = historyFolder;
    // Clamped to the times RunIdFor can spell, 0 to kLatestTime.
    run.time_ = std::clamp<std::int64_t>(now, 0, kLatestTime);
    run.runId_ = NewRunId(run.time_);
    run.program_ = std::move(program);
    // The GDB is resolved once for the header; kits are keyed in Buffer.
    if (gdbRoot) run.gdbRoot_ = CanonicalText(PlainFolderPath(AbsolutePath(*gdbRoot)));
    return Result<HistoryRun>(std::move(run));
}

fs::path HistoryRun::PackPath() const {
    return historyFolder_ / fs::path(std::string(history::kRunsFolderName)) / PackName(runId_);
}

// Returns the record's number in the pack, the records flushed before it plus those buffered
// since, which are the numbers ReadPack gives the records in order and the ones Withdraw takes.
std::size_t HistoryRun::Buffer(HistoryKind kind, const fs::path& kitFolder, std::string_view what, bool hadConfig,
                               std::string_view content) {
    const KitKey key = KeyOfKitIn(kitFolder, &canonicalRoots_);
    std::string meta = HashText(key.hash);
    PutText(meta, key.gdbRoot);
    PutText(meta, key.below);
    PutText(meta, CutWhat(what));
    PutU8(meta, hadConfig ? kHadConfigFlag : 0);
    AppendEntry(pending_, static_cast<EntryKind>(kind), meta, content);
    return flushed_ + pendingCount_++;
}

std::size_t HistoryRun::Add(const fs::path& kitFolder, std::string_view what,
                            std::optional<std::string_view> oldBytes) {
    return Buffer(HistoryKind::ConfigReplaced, kitFolder, what, oldBytes.has_value(),
                  oldBytes.value_or(std::string_view()));
}

Result<std::size_t> HistoryRun::AddFolderSnapshot(const fs::path& kitFolder, std::string_view what,
                                                  const std::vector<HistoryFile>& files) {
    std::string content;
    PutLittle<std::uint32_t>(content, static_cast<std::uint32_t>(files.size()));
    for (const HistoryFile& file : files) {
        if (!IsSnapshotName(file.name))
            return Error{PathToUtf8(kitFolder),
                         "the file name \"" + file.name +
                             "\" does not name a file inside the folder, so the folder's snapshot was not kept"};
        PutText(content, file.name);
        PutLittle<std::uint64_t>(content, file.bytes.size());
        content += file.bytes;
    }
    return Buffer(HistoryKind::FolderSnapshot, kitFolder, what, false, content);
}

std::size_t HistoryRun::AddFolderAdded(const fs::path& kitFolder, std::string_view what) {
    return Buffer(HistoryKind::FolderAdded, kitFolder, what, false, {});
}

// A number already committed can no longer be withdrawn and is ignored.
void HistoryRun::Withdraw(std::size_t number) {
    if (number >= committed_) withdrawn_.insert(number);
}

// Withdrawals of records that were only buffered go with those records; those of flushed records
// not yet committed stay.
void HistoryRun::DropPending() {
    pending_.clear();
    pendingCount_ = 0;
    withdrawn_.erase(withdrawn_.lower_bound(flushed_), withdrawn_.end());
}

// Writes the buffered records after what the pack already holds and syncs them; they count as
// flushed only once both have worked. On failure the records are dropped and the file is cut back,
// or removed when this call made it, and a run whose file cannot be set back writes no more.
Status HistoryRun::Flush() {
    if (pendingCount_ == 0) return Ok();
    if (broken_) {
        DropPending();
        return Error{PathToUtf8(PackPath()),
                     "an earlier write to this history file failed and could not be taken back, so this run keeps "
                     "no more history"};
    }
    std::string bytes;
    std::optional<RunsFolder> runs;  // set when this Flush makes the pack
    if (!pack_) {
        auto opened = RunsFolder::Open(historyFolder_, true);
        if (!opened) {
            DropPending();
            return opened.error();
        }
        runs.emplace(std::move(*opened));
        // Create gives no file when the name is taken; each retry draws a new id for the same
        // time, and after 16 retries the run gives up.
        for (int attempt = 0; !pack_; ++attempt) {
            auto created = runs->Create(PackName(runId_));
            if (!created) {
                DropPending();
                return created.error();
            }
            if (*created) {
                pack_ = std::make_unique<PackFile>(std::move(**created));
            } else if (attempt == 16) {
                DropPending();
                return Error{PathToUtf8(runs->path()), "no free name for this run's history file could be found"};
            } else {
                runId_ = NewRunId(time_);  // another run took this id
            }
        }
        // The first write of a pack carries the preamble and header ahead of the records, so the
        // header sits right after the preamble, as ReadPack requires.
        bytes.append(kMagic);
        PutLittle<std::uint32_t>(bytes, kFormatVersion);
        std::string meta;
        PutText(meta, runId_);
        PutLittle<std::uint64_t>(meta, static_cast<std::uint64_t>(time_));
        PutText(meta, program_);
        PutU8(meta, gdbRoot_ ? 1 : 0);
        PutText(meta, gdbRoot_.value_or(std::string()));
        AppendEntry(bytes, EntryKind::Header, meta, {});
    }
    bytes += pending_;
    // written_ is the end of what this run has put in the file so far, so each write appends.
    Status written = pack_->WriteAt(written_, bytes);
    if (written) written = pack_->Sync();
    if (!written) {
        if (runs) {
            // Made by this Flush, so taken away again. One that cannot be removed is emptied
            // first, and an empty pack reads as no run at all.
            const Status emptied = pack_->Truncate(0);
            pack_.reset();
            const Result<bool> removed = runs->Remove(PackName(runId_));
            // The run is broken only when the pack can be neither removed nor emptied.
            if (!(removed && *removed) && !emptied) broken_ = true;
        } else if (Status undone = pack_->Truncate(written_); !undone) {
            broken_ = true;
        }
        DropPending();
        return written.error();
    }
    // A pack made by this Flush is a new name in the folder, so the folder's entries are synced
    // too.
    if (runs) runs->SyncEntries();
    written_ += bytes.size();
    flushed_ += pendingCount_;
    pending_.clear();
    pendingCount_ = 0;
    return Ok();
}

// Puts on record every record flushed so far, less those withdrawn since the last commit; buffered
// records are not included, so Flush must come first. The entry holds flushed_ as the total and
// the withdrawn numbers that lie between committed_ and flushed_.
Status HistoryRun::Commit() {
    if (committed_ == flushed_) return Ok();
    if (broken_ || !pack_)
        return Error{PathToUtf8(PackPath()),
                     "an earlier write to this history file failed and could not be taken back, so this run keeps "
                     "no more history"};
    std::vector<std::size_t> withdrawn(withdrawn_.lower_bound(committed_), withdrawn_.lower_bound(flushed_));
    std::string meta;
    PutLittle<std::uint64_t>(meta, flushed_);
    PutLittle<std::uint32_t>(meta, static_cast<std::uint32_t>(withdrawn.size()));
    for (std::size_t number : withdrawn) PutLittle<std::uint64_t>(meta, number);
    std::string entry;
    AppendEntry(entry, EntryKind::Commit, meta, {});
    Status written = pack_->WriteAt(written_, entry);
    if (written) written = pack_->Sync();
    if (!written) {
        // A failed commit is cut off again, so the pack ends at its last good entry; the records
        // stay flushed and a later Commit may cover them.
        if (Status undone = pack_->Truncate(written_); !undone) broken_ = true;
        return written.error();
    }
    written_ += entry.size();
    committed_ = flushed_;
    // Withdrawals up to flushed_ are written now; only those of records not yet flushed are kept.
    withdrawn_.erase(withdrawn_.begin(), withdrawn_.lower_bound(flushed_));
    return Ok();
}

// ---- Keeping it small ----

Status PruneHistory(const fs::path& historyFolder, std::string_view keepRunId, std::uintmax_t byteCap) {
    // Drops packs that hold no kept version, and empty packs once they have gone unwritten for
    // kStaleSeconds, then drops the oldest remaining ones until the rest fit byteCap. The newest
    // run and the runs from keepRunId on are never dropped.
    auto history = OpenHistory(historyFolder);
    if (!history) return history.error();
    const std::vector<PackEntry>& packs = history->packs;  // newest first
    if (packs.empty()) return Ok();
    const std::string keep = PackName(keepRunId);
    // The newest run, the run kept and the runs after it, which may still be under way.
    auto spared = [&](std::size_t index) { return index == 0 || packs[index].name >= keep; };

    const std::int64_t now = HistoryNow();
    std::unordered_map<std::string, std::size_t> versions;  // of each kit, newest first
    std::vector<bool> drop(packs.size(), false);
    for (std::size_t i = 0; i < packs.size(); ++i) {
        PackRead pack = ReadPack(*history->runs, packs[i]);
        bool holdsKept = false;
        for (auto record = pack.records.rbegin(); record != pack.records.rend(); ++record) {
            // Counting runs newest first over every pack, spared or not, so a version in a spared
            // pack still takes one of its kit's places.
            if (versions[MatchKey(record->kit)]++ < kVersionsPerKit) holdsKept = true;
        }
        if (spared(i)) continue;
        drop[i] = pack.records.empty() ? now - packs[i].modified > kStaleSeconds : !holdsKept;
    }
    std::uintmax_t total = 0;
    for (std::size_t i = 0; i < packs.size(); ++i) {
        if (!drop[i]) total += packs[i].size;
    }
    // Oldest first, packs that still hold kept versions are dropped too while the total is over
    // byteCap; spared packs never are.
    for (std::size_t i = packs.size(); i-- > 0 && total > byteCap;) {
        if (drop[i] || spared(i)) continue;
        drop[i] = true;
        total -= packs[i].size;
    }

    Status result = Ok();
    // One failed removal does not stop the others; the first error is returned.
    for (std::size_t i = 0; i < packs.size(); ++i) {
        if (!drop[i]) continue;
        // One that a run still writes stays: that run may be long and still under way.
        if (const Result<bool> removed = history->runs->Remove(packs[i].name); !removed && result)
            result = removed.error();
    }
    return result;
}

// Removes every pack and then the runs folder if it is left empty. A pack that Remove reports as
// not removed is counted as one whose run is still under way and is named in the result.
Status ClearHistory(const fs::path& historyFolder) {
    auto history = OpenHistory(historyFolder);
    if (!history) return history.error();
    if (!history->runs) return Ok();
    Status result = Ok();
    std::size_t inUse = 0;
    for (const PackEntry& entry : history->packs) {
        const Result<bool> removed = history->runs->Remove(entry.name);
        if (!removed && result) result = removed.error();
        if (removed && !*removed) ++inUse;
    }
    history->runs->RemoveIfEmpty();
    if (result && inUse > 0)
        return Error{PathToUtf8(history->runs->path()),
                     std::to_string(inUse) +
                         " history file(s) of a run still under way were kept; clear the history again once it "
                         "has ended"};
    return result;
}

}  // namespace vardolin
