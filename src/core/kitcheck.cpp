/*
 * Compares a kit's config.txt with what the editor loads from it and reports each difference as a
 * Finding whose Message says what the editor or a save will do. CheckKitFolder lists the folder
 * and passes the names to CheckKitFiles. CheckKitFiles decides whether the folder is a kit, notes
 * a missing config.txt or kit.png, and runs CheckConfigText on the bytes it reads. CheckConfigText
 * builds the kit text, loads it as the editor would, and sets that against the setting lines that
 * ScanSettingLines finds. PlanKitRepair and SaveTextWithout give a rewrite the values to write and
 * the template items to leave out. CheckSaveFiles reports leftover save files.
 */
#include "core/kitcheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <system_error>

#include "core/fileio.h"
#include "core/keytable.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "core/kitlock.h"
#include "core/printable.h"

namespace fs = std::filesystem;

namespace vardolin {

namespace {

// This is the length limit passed to PrintableCut for any file text that a message quotes.
constexpr std::size_t kShownTextLimit = 80;

// A miss returns kKeyTable.size() instead of none, so the static_assert below fails the build when
// a name is misspelt.
constexpr std::size_t RowOf(std::string_view key) {
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].key == key) return row;
    }
    return kKeyTable.size();
}
constexpr std::size_t kTightRow = RowOf("tight");
constexpr std::size_t kTightnessRow = RowOf("tightness");
static_assert(kTightRow < kKeyCount && kTightnessRow < kKeyCount);

Finding MakeFinding(FindingKind kind, std::size_t line = 0, std::string key = {}, std::string text = {}) {
    Finding finding;
    finding.kind = kind;
    finding.line = line;
    finding.key = std::move(key);
    finding.text = std::move(text);
    return finding;
}

// Only space and tab count as blanks. CR and LF never reach these helpers, because SplitLines cuts
// lines at them.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && (IsBlank(text.back()))) text.remove_suffix(1);
    return text;
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// The row whose setting line TEXT is ("key = ..."), if any.
std::optional<std::size_t> SettingRow(std::string_view text) {
    // The key must be spelled exactly, in lower case, and be followed at once by " = ". For
    // example, "collar = 7" matches, but "collar=7" and "Collar = 7" do not. "tightness = 3" does
    // not match "tight", because its "nes" is not " = ".
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const std::string_view key = kKeyTable[row].key;
        if (text.size() >= key.size() + 3 && text.compare(0, key.size(), key) == 0 &&
            text.compare(key.size(), 3, " = ") == 0)
            return row;
    }
    return std::nullopt;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The bytes go through unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A key that TEXT starts with when letter case is ignored, for a hint on lines
// that only differ from a setting line by case.
std::optional<std::size_t> RowIgnoringCase(std::string_view text) {
    std::optional<std::size_t> best;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const std::string_view key = kKeyTable[row].key;
        if (text.size() < key.size() || !EqualsIgnoringCase(text.substr(0, key.size()), key)) continue;
        std::string_view rest = SkipBlanks(text.substr(key.size()));
        if (rest.empty() || rest.front() != '=') continue;
        // "tightness" must win over "tight" on a tightness line.
        if (!best || kKeyTable[*best].key.size() < key.size()) best = row;
    }
    return best;
}

// The row of a key that LINE holds and that has no setting line of its own but
// occurs in the kit text: the editor reads it from a line such as "collar : 7",
// "# collar = 7" or one behind a byte-order mark, which a save does not write again.
std::optional<std::size_t> KeyReadOnlyFrom(std::string_view line, const SettingLines& settings,
                                           const std::array<bool, kKeyCount>& occurs) {
    std::optional<std::size_t> best;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const std::string_view key = kKeyTable[row].key;
        // The key may stand anywhere in the line, for example "# collar = 7". Only keys with no
        // setting line of their own that the reading rule still finds are considered.
        if (settings.line[row] != 0 || line.find(key) == std::string_view::npos || !occurs[row]) continue;
        // "tightness" must win over "tight" on a tightness line.
        if (!best || kKeyTable[*best].key.size() < key.size()) best = row;
    }
    return best;
}

bool ReadFromDroppedLine(std::size_t row, const std::vector<Finding>& lineFindings) {
    // A dropped-line finding that already gave this key's loaded value keeps CheckConfigText from
    // also reporting the key as unread.
    return std::any_of(lineFindings.begin(), lineFindings.end(), [&](const Finding& f) {
        return f.kind == FindingKind::DroppedLine && f.key == kKeyTable[row].key && !f.loaded.empty();
    });
}

// Lines as the item rule ends them: CR LF, CR or LF.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    // For example, "a\r\n\nb" gives "a", "" and "b". A trailing line break adds no empty last
    // line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        // CR LF counts as one break, while a lone CR or a lone LF each end a line.
        start = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// Text shown to the user: printable, and long text cut.
std::string Shown(std::string_view text) { return PrintableCut(text, kShownTextLimit); }

// Why a list value is no entry of its list, for the message.
std::string NoEntryReason(const KeySpec& keyInfo, std::string_view text) {
    // For example, "007" gives "no leading zeros", while "300" or "-1" on shirt.model gives
    // "allowed: 0 to 255".
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (digits && text.size() > 1 && text.front() == '0') return "no leading zeros";
    return "allowed: 0 to " + std::to_string(keyInfo.max);
}

}  // namespace

// These are fixed short names, one per kind. "unknown" is reached only by a value outside the
// enumeration.
std::string_view FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::NoConfigFile:
            return "no-config";
        case FindingKind::UnreadableConfig:
            return "unreadable-config";
        case FindingKind::EmptyConfig:
            return "empty-config";
        case FindingKind::NoSettings:
            return "no-settings";
        case FindingKind::MissingKey:
            return "missing-key";
        case FindingKind::ValueLoadsDifferently:
            return "value-loads-differently";
        case FindingKind::TightnessBeforeTight:
            return "tightness-before-tight";
        case FindingKind::BadColour:
            return "bad-colour";
        case FindingKind::DroppedLine:
            return "dropped-line";
        case FindingKind::NoKitPng:
            return "no-kit-png";
        case FindingKind::LeftoverTemporary:
            return "leftover-temporary";
        case FindingKind::BadLockFile:
            return "bad-lock-file";
    }
    return "unknown";
}

std::string Finding::Message() const {
    const std::string at = line > 0 ? "line " + std::to_string(line) + ": " : std::string();
    switch (kind) {
        case FindingKind::NoConfigFile:
            return "no config.txt: the editor shows the values of the kit it loaded before";
        case FindingKind::UnreadableConfig:
            return "config.txt cannot be read (" + Shown(text) +
                   "): the editor shows the values of the kit it loaded before";
        case FindingKind::EmptyConfig:
            return "config.txt is empty: the editor shows the values of the kit it loaded before";
        case FindingKind::NoSettings:
            return "config.txt: " + Shown(text) + "; the editor shows the values of the kit it loaded before";
        case FindingKind::MissingKey:
            return "missing key " + key + ": the editor keeps the value it showed before";
        case FindingKind::ValueLoadsDifferently: {
            auto row = FindKeyIndex(key);
            std::string range;
            // The range note is added only for list values that are no entry. An accepted value
            // that still loads differently gets no range note.
            if (row && kKeyTable[*row].kind == KeyKind::List && !IsListEntry(kKeyTable[*row], text))
                range = " (" + NoEntryReason(kKeyTable[*row], text) + ")";
            if (line == 0)
                return key +
                       " occurs only inside another line and is not read there: the editor keeps the value it "
                       "showed before";
            if (kept)
                return at + key + " = " + Shown(text) + " is not read" + range +
                       ": the editor keeps the value it showed before";
            return at + key + " = " + Shown(text) + " loads as " + Shown(loaded) + range;
        }
        case FindingKind::TightnessBeforeTight:
            return at + "the tightness line comes before the tight line (line " + std::to_string(otherLine) +
                   "), so tight is not read: put the tight line first";
        case FindingKind::BadColour:
            return at + key + " = " + Shown(text) + " is not six hexadecimal digits";
        case FindingKind::DroppedLine:
            // The forms are tried in order: a repeated setting line (otherLine set), a line the
            // editor reads a key from (loaded set), and a line that differs from a setting line
            // only by case (key alone).
            if (otherLine > 0)
                return at + "a save drops this repeated " + key + " line (first on line " + std::to_string(otherLine) +
                       "): " + Shown(text);
            if (!key.empty() && !loaded.empty())
                return at + "a save drops this line, from which the editor reads " + key + " = " + Shown(loaded) +
                       " (fix writes that as a setting line of its own): " + Shown(text);
            if (!key.empty())
                return at + "a save drops this line (the key is spelled \"" + key +
                       "\" in lower case followed by \" = \"): " + Shown(text);
            return at + "a save drops this line: " + Shown(text);
        case FindingKind::NoKitPng:
            return "no kit.png: the preview shows the placeholder picture";
        case FindingKind::LeftoverTemporary:
            return Shown(text) +
                   " is left behind by a save that was cut short; the kit's config.txt is whole. "
                   "Delete it when no save runs (a later save here removes it once it is an hour old)";
        case FindingKind::BadLockFile:
            return std::string(kLockFileName) + " " + Shown(text) +
                   ", so no save can lock this kit and every save here fails. Delete it when no save runs; the next "
                   "save makes a new, empty one";
    }
    return at + Shown(text);
}

bool SettingLines::TightnessFirst() const {
    // Line numbers start at 1, and 0 means the key has no setting line, so both keys must have a
    // line before their order counts.
    return line[kTightRow] != 0 && line[kTightnessRow] != 0 && line[kTightnessRow] < line[kTightRow];
}

SettingLines ScanSettingLines(std::string_view bytes) {
    SettingLines found;
    found.lines = SplitLines(bytes);
    // Blank lines are neither setting lines nor dropped lines. The first setting line of a key
    // wins, and a repeat of it is dropped just as a line of any other form is.
    for (std::size_t i = 0; i < found.lines.size(); ++i) {
        const std::string_view text = SkipBlanks(found.lines[i]);
        if (text.empty()) continue;
        const auto row = SettingRow(text);
        if (!row || found.line[*row] != 0) {
            found.dropped.push_back(i + 1);
            continue;
        }
        found.line[*row] = i + 1;
        // The value is whatever follows " = ", with trailing blanks cut. For example, "  collar =
        // 7  " gives "7".
        found.value[*row] = TrimEnd(text.substr(kKeyTable[*row].key.size() + 3));
    }
    return found;
}

std::vector<Finding> CheckConfigText(std::string_view bytes) {
    std::vector<Finding> findings;

    std::size_t itemCount = 0;
    const std::string kitText = BuildKitText(bytes, &itemCount);
    // With no items there is nothing to load, so EmptyConfig is the only finding and every other
    // check is skipped.
    if (itemCount == 0) {
        findings.push_back(MakeFinding(FindingKind::EmptyConfig));
        return findings;
    }
    // Each row is marked true when the reading rule finds its key somewhere in the kit text.
    const auto occurs = KeysOccurring(kitText);
    const bool anyKey = std::find(occurs.begin(), occurs.end(), true) != occurs.end();
    // No key at all: one finding stands for the 33 missing keys; the lines are still told.
    if (!anyKey) findings.push_back(MakeFinding(FindingKind::NoSettings, 0, {}, NoSettingsCause(bytes)));
    // A record with no value anywhere tells "kept as it was" apart from any value read.
    KitConfig loaded;
    ApplyKitText(kitText, loaded);

    const SettingLines settings = ScanSettingLines(bytes);
    std::vector<Finding> lineFindings;
    for (const std::size_t number : settings.dropped) {
        const std::string_view line = settings.lines[number - 1];
        const std::string_view text = SkipBlanks(line);
        Finding dropped = MakeFinding(FindingKind::DroppedLine, number, {}, std::string(TrimEnd(line)));
        // A dropped line that is itself a setting line repeats an earlier one. otherLine points to
        // the first line, whose value the editor uses.
        if (auto row = SettingRow(text)) {
            dropped.key = std::string(kKeyTable[*row].key);
            dropped.otherLine = settings.line[*row];
        } else if (auto read = KeyReadOnlyFrom(line, settings, occurs)) {
            // The editor takes this key from here; a save writes no such line again.
            dropped.key = std::string(kKeyTable[*read].key);
            // This key alone is read into a fresh KitConfig::Initial(). An empty result means
            // nothing was read, and then Message uses the spelling form and ReadFromDroppedLine
            // ignores the finding.
            KitConfig alone = KitConfig::Initial();
            ApplyKitKey(kitText, *read, alone);
            dropped.loaded = alone[*read];
        } else if (auto similar = RowIgnoringCase(text)) {
            dropped.key = std::string(kKeyTable[*similar].key);
        }
        lineFindings.push_back(std::move(dropped));
    }

    // This runs only when some key occurs; otherwise the single NoSettings finding stands for
    // every key.
    for (std::size_t row = 0; row < kKeyTable.size() && anyKey; ++row) {
        if (!occurs[row]) findings.push_back(MakeFinding(FindingKind::MissingKey, 0, std::string(kKeyTable[row].key)));
    }

    const bool tightnessFirst = settings.TightnessFirst();
    if (tightnessFirst) {
        // The finding sits on the tightness line and names tight, with otherLine holding the line
        // of tight's own setting.
        Finding order = MakeFinding(FindingKind::TightnessBeforeTight, settings.line[kTightnessRow], "tight");
        order.otherLine = settings.line[kTightRow];
        lineFindings.push_back(std::move(order));
    }

    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        if (settings.line[row] == 0) {
            // Found, but only inside another line (tight inside tightness): nothing is read.
            if (occurs[row] && keyInfo.kind == KeyKind::List && loaded[row].empty() &&
                !ReadFromDroppedLine(row, lineFindings)) {
                Finding unread = MakeFinding(FindingKind::ValueLoadsDifferently, 0, std::string(keyInfo.key));
                unread.kept = true;
                findings.push_back(std::move(unread));
            }
            continue;
        }
        // The TightnessBeforeTight finding already explains tight, so no second finding is made
        // for its value.
        if (row == kTightRow && tightnessFirst) continue;
        const std::string_view said = settings.value[row];
        Finding finding = MakeFinding(FindingKind::ValueLoadsDifferently, settings.line[row], std::string(keyInfo.key),
                                      std::string(said));
        // A colour is checked for six hexadecimal digits before any comparison, so a malformed
        // colour is always reported as BadColour, whatever it loads as.
        if (keyInfo.kind == KeyKind::Colour && !IsColourText(said)) {
            finding.kind = FindingKind::BadColour;
        } else if (keyInfo.kind == KeyKind::List && loaded[row].empty()) {
            finding.kept = true;
        } else if (loaded[row] != said) {
            finding.loaded = loaded[row];
        } else {
            continue;
        }
        lineFindings.push_back(std::move(finding));
    }

    std::stable_sort(lineFindings.begin(), lineFindings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    findings.insert(findings.end(), std::make_move_iterator(lineFindings.begin()),
                    std::make_move_iterator(lineFindings.end()));
    return findings;
}

KitRepair PlanKitRepair(std::string_view bytes) {
    KitRepair repair;
    const std::string kitText = BuildKitText(bytes);
    // The repair starts from the values as the editor loads them, so a key read from a line of
    // another form keeps that value.
    ApplyKitText(kitText, repair.values);
    const SettingLines settings = ScanSettingLines(bytes);
    if (settings.TightnessFirst()) {
        // Read tight from its own line, as the editor will once the save has put that line first.
        const std::string ownLine =
            std::string(kKitTextHeader) + std::string(kCrLf) + "tight = " + std::string(settings.value[kTightRow]);
        KitConfig alone = KitConfig::Initial();
        ApplyKitText(ownLine, alone);
        repair.values[kTightRow] = alone[kTightRow];
    }
    const auto occurs = KeysOccurring(kitText);
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        // Only a key the reading rule cannot find is missing; one it finds in a line
        // of another form is written with the value read from there.
        if (!occurs[row]) repair.absent.push_back(row);
    }
    return repair;
}

std::string SaveTextWithout(std::string_view saveText, const std::vector<std::size_t>& rows) {
    std::string kept;
    kept.reserve(saveText.size());
    std::size_t at = 0;
    while (at < saveText.size()) {
        // The save text is CR LF before each template item.
        std::size_t next = saveText.find(kCrLf, at + kCrLf.size());
        // Text at the cursor that does not start with CR LF is kept as one piece up to the end. A
        // save text that does not begin with CR LF is therefore kept whole.
        if (next == std::string_view::npos || saveText.compare(at, kCrLf.size(), kCrLf) != 0) next = saveText.size();
        const std::string_view piece = saveText.substr(at, next - at);
        // The item is the piece without its CR LF, cut of surrounding blanks. For example, with
        // the collar row listed, "\r\nshirt.model\r\ncollar" keeps "\r\nshirt.model" and leaves
        // out "\r\ncollar". Row numbers past the table are ignored.
        const std::string_view item = TrimEnd(SkipBlanks(piece.substr(std::min(piece.size(), kCrLf.size()))));
        const bool leftOut = std::any_of(rows.begin(), rows.end(), [&](std::size_t row) {
            return row < kKeyTable.size() && item == kKeyTable[row].token;
        });
        if (!leftOut) kept += piece;
        at = next;
    }
    return kept;
}

KitFolderCheck CheckKitFolder(const fs::path& folder) {
    auto names = ListNormalFiles(folder);
    // When the folder cannot be listed, the check carries only the listing error and no findings.
    if (!names) {
        KitFolderCheck result;
        result.error = names.error();
        return result;
    }
    return CheckKitFiles(folder, *names);
}

KitFolderCheck CheckKitFiles(const fs::path& folder, const std::vector<std::string>& files, std::string* configBytes) {
    KitFolderCheck result;
    bool hasConfig = false;
    bool hasKitPng = false;
    for (const auto& name : files) {
        // Names are compared exactly, so "config.txt.bak" counts as neither config.txt nor
        // kit.png.
        hasConfig = hasConfig || name == kConfigFileName;
        hasKitPng = hasKitPng || name == kKitPicture;
    }
    // A folder that IsKitFolder does not take as a kit under the exact name rule returns with no
    // findings and isKit left as it was first built.
    if (!IsKitFolder(files, KitNameRule::Exact)) return result;
    result.isKit = true;

    // A longer name such as "config.txt.bak" makes the editor try config.txt and find nothing.
    if (!hasConfig) result.findings.push_back(MakeFinding(FindingKind::NoConfigFile));
    if (!hasKitPng) result.findings.push_back(MakeFinding(FindingKind::NoKitPng));
    if (hasConfig) {
        auto bytes = ReadFileBytes(folder / kConfigFileName);
        if (!bytes) {
            Finding unreadable = MakeFinding(FindingKind::UnreadableConfig, 0, {}, bytes.error().cause);
            result.findings.push_back(std::move(unreadable));
        } else {
            auto found = CheckConfigText(*bytes);
            result.findings.insert(result.findings.end(), std::make_move_iterator(found.begin()),
                                   std::make_move_iterator(found.end()));
            // The bytes are handed back only when they were read, so a caller can reuse them
            // without a second read. They stay untouched when reading fails or there is no
            // config.txt.
            if (configBytes) *configBytes = std::move(*bytes);
        }
    }
    return result;
}

std::vector<Finding> CheckSaveFiles(const fs::path& folder, const std::vector<std::string>& saveFiles) {
    std::vector<Finding> findings;
    for (const auto& name : saveFiles) {
        // The lock file is reported only when LockFileProblem names a problem, while every other
        // name given is reported as a leftover temporary file.
        if (name == kLockFileName) {
            if (auto problem = LockFileProblem(folder))
                findings.push_back(MakeFinding(FindingKind::BadLockFile, 0, {}, *problem));
        } else {
            findings.push_back(MakeFinding(FindingKind::LeftoverTemporary, 0, {}, name));
        }
    }
    return findings;
}

}  // namespace vardolin
