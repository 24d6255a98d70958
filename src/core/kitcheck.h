#pragma once
// Checking kit folders the way the editor would load them, to tell a modder
// what to fix before the editor silently shows or saves something else.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/keytable.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "core/result.h"

namespace vardolin {

enum class FindingKind {
    NoConfigFile,           // the folder is a kit folder but holds no config.txt of that exact name
    UnreadableConfig,       // config.txt exists but cannot be read
    EmptyConfig,            // config.txt yields no item: the editor keeps the previous kit's values
    NoSettings,             // the reading rule finds none of the keys (a Unicode file, another program's file)
    MissingKey,             // the reading rule finds no occurrence of one of the 33 keys
    ValueLoadsDifferently,  // the editor shows another value than the line says, or keeps its old one
    TightnessBeforeTight,   // the tightness line comes first, so tight is never read
    BadColour,              // a colour value that is not six hexadecimal digits
    DroppedLine,            // a line a save would not write again
    NoKitPng,               // no kit.png: the preview shows the placeholder
    LeftoverTemporary,      // a save's temporary file left behind by a save cut short
    BadLockFile,            // .vardolin-lock is no empty regular file, or cannot be opened for locking
};

// Every kind, in the order reports count them.
inline constexpr std::array kFindingKinds{
    FindingKind::NoConfigFile,         FindingKind::UnreadableConfig,
    FindingKind::EmptyConfig,          FindingKind::NoSettings,
    FindingKind::MissingKey,           FindingKind::ValueLoadsDifferently,
    FindingKind::TightnessBeforeTight, FindingKind::BadColour,
    FindingKind::DroppedLine,          FindingKind::NoKitPng,
    FindingKind::LeftoverTemporary,    FindingKind::BadLockFile,
};
constexpr bool EveryFindingKindOnceInOrder() {
    for (std::size_t i = 0; i < kFindingKinds.size(); ++i) {
        if (static_cast<std::size_t>(kFindingKinds[i]) != i) return false;
    }
    return kFindingKinds.size() == static_cast<std::size_t>(FindingKind::BadLockFile) + 1;
}
static_assert(EveryFindingKindOnceInOrder(), "kFindingKinds lists every FindingKind once, in declaration order");

// Stable short name for machine-readable reports, e.g. "missing-key".
std::string_view FindingKindName(FindingKind kind);

struct Finding {
    FindingKind kind = FindingKind::MissingKey;
    std::size_t line = 0;       // 1-based line of config.txt; 0 when no line is concerned
    std::size_t otherLine = 0;  // the earlier line a duplicate repeats, or the tight line after tightness
    std::string key;            // the key concerned, empty when none
    std::string text;           // the line or the value as the file has it
    std::string loaded;         // ValueLoadsDifferently: what the editor shows; DroppedLine: the value the
                                // editor reads from the dropped line for key
    bool kept = false;          // ValueLoadsDifferently: the editor keeps the value it showed before

    // One line for a modder, without the folder.
    std::string Message() const;
};

// Everything wrong with one config.txt's bytes, in line order per kind:
// missing keys, values the editor loads differently, colours, dropped lines.
std::vector<Finding> CheckConfigText(std::string_view bytes);

// The setting lines of a config.txt as a save sees them. The views point into
// the bytes scanned, which must outlive the result.
struct SettingLines {
    std::array<std::size_t, kKeyCount> line{};        // 1-based line of each key's first "key = value"; 0: none
    std::array<std::string_view, kKeyCount> value{};  // its value text, blanks after it dropped
    std::vector<std::size_t> dropped;                 // 1-based lines a save does not write again
    std::vector<std::string_view> lines;              // every line, without its line end

    // The tightness line stands before the tight line, so the editor never reads tight.
    bool TightnessFirst() const;
};
SettingLines ScanSettingLines(std::string_view bytes);

// What a save must write so that config.txt says what the editor shows after
// loading it: each key as the editor loads it from a fresh start (a list value
// it cannot read has no value, which a save writes as "0"); and tight as its own
// line says when the tightness line stands before it, since the save puts the
// tight line first and the editor then reads it from there.
struct KitRepair {
    KitConfig values = KitConfig::Initial();
    std::vector<std::size_t> absent;  // rows the file has no setting line for, in table order
};
KitRepair PlanKitRepair(std::string_view bytes);

// A template's save text (CR LF before each item) without the items that are
// the tokens of ROWS, so that a save leaves those keys out of the file.
std::string SaveTextWithout(std::string_view saveText, const std::vector<std::size_t>& rows);

struct KitFolderCheck {
    bool isKit = false;             // a kit folder by exact file names (KitNameRule::Exact)
    std::vector<Finding> findings;  // empty for a clean kit folder or a folder that is no kit
    std::optional<Error> error;     // the folder could not be listed
};

// Lists FOLDER as the editor does and, for a kit folder (by exact file names), checks its files.
KitFolderCheck CheckKitFolder(const std::filesystem::path& folder);
// The same for a folder already listed: files are its normal files in enumeration order.
// When configBytes is given, it receives the config.txt bytes that were checked.
KitFolderCheck CheckKitFiles(const std::filesystem::path& folder, const std::vector<std::string>& files,
                             std::string* configBytes = nullptr);

// What is wrong with the files saves leave in FOLDER (SAVEFILES as the walk found
// them): temporary files of a save cut short, and a lock file no save can use.
std::vector<Finding> CheckSaveFiles(const std::filesystem::path& folder, const std::vector<std::string>& saveFiles);

}  // namespace vardolin
