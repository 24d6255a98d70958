#pragma once
// Loading a kit folder into the editor's values, and saving them back.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileio.h"
#include "core/kitconfig.h"
#include "core/kitlock.h"
#include "core/result.h"

namespace vardolin {

inline constexpr std::string_view kNoKitPicture = "No Kit.dle";
inline constexpr std::string_view kLoginPicture = "Login.dle";

// What a folder is to the editor, from its file names (IsKitFolder, KitNameRule::Contained).
enum class LoadOutcome {
    KitWithTexture,  // a kit whose listing names kit.png
    KitNoTexture,    // a kit without kit.png: config.txt, kit.dds or back.png only
    NotAKit,         // none of the kit file names: the list rows are cleared
};

// How a value the editor shows after loading stands to the folder's config.txt.
enum class ValueSource {
    File,       // the file's line for the key says exactly what is shown
    NotInFile,  // the file lacks the key, or there is no config.txt: the value is an earlier kit's
    Otherwise,  // the file says something else (LoadResult::said) that the field cannot show as written
    NoColour,   // a colour text that is not six hexadecimal digits
};

// What the window must show after a folder was loaded. The values themselves
// are already in the KitConfig that LoadKitFolder updated.
struct LoadResult {
    LoadOutcome outcome = LoadOutcome::NotAKit;
    std::string listing;                   // names of the normal files, joined without separator
    std::filesystem::path preview;         // picture for the kit preview
    bool editable = false;                 // the six setting groups and the Save command
    int backSampleOpacity = 0;             // percent
    int frontSampleOpacity = 0;            // percent
    bool backSampleHighlight = false;      // a kit with kit.png switches the back sample's extra display flag on
    bool kitTextReplaced = false;          // config.txt was read and yielded at least one item
    std::vector<std::size_t> clearedRows;  // list rows cleared (not a kit), in clearing order
    bool coloursReset = false;             // colour fields set to "000000" (not a kit)
    std::vector<Error> problems;           // things the user should know; loading still completed
    FileStamp configStamp;                 // FOLDER/config.txt as this load found it (exists == false: none)
    // The values are this folder's own: its config.txt was read and holds settings.
    // False for a folder without config.txt, with a blank one, or with one refused.
    bool ownSettings = false;
    // Why no save may replace this folder's config.txt: it holds text, but no
    // setting can be read from it (Unicode text, too large, unreadable, another
    // program's file). The groups are not editable then.
    std::optional<Error> refusal;
};

// The kit's picture: the preview shows it when the folder has one.
inline constexpr std::string_view kKitPicture = "kit.png";
// The names that make a folder a kit folder.
inline constexpr std::array<std::string_view, 4> kKitFileNames{kConfigFileName, kKitPicture, "kit.dds", "back.png"};

// How a folder's file names are matched against kKitFileNames. The editor takes
// a name that merely contains one of them (a backup "config.txt.bak" or a
// "feedback.png" counts); the commands that write every kit below a GDB take
// only a file of exactly that name, so that no stray picture turns a folder
// into a kit whose config.txt they would write.
enum class KitNameRule { Contained, Exact };

// True when a folder with these normal files is a kit folder under RULE.
// The one test of "is this a kit folder": loading, show, set, check, fix and
// the set --under walk all ask it.
bool IsKitFolder(const std::vector<std::string>& files, KitNameRule rule);
// The kit file names as messages list them: "config.txt, kit.png, kit.dds or back.png".
std::string KitFileNamesInWords();

// The names of FOLDER's normal files (not hidden, not system, no folders), in enumeration order.
// A folder that cannot be read is an error with its cause, never an empty listing.
Result<std::vector<std::string>> ListNormalFiles(const std::filesystem::path& folder);

// Loads FOLDER the way selecting it in the tree does. kitText is the window's
// kit text (kept from earlier loads); config holds the editor's current values.
LoadResult LoadKitFolder(const std::filesystem::path& folder, const std::filesystem::path& tempDir,
                         std::string& kitText, KitConfig& config);
// The same with FOLDER's normal files as a walk has just listed them, so that the
// folder is not listed again. configBytes, when given, receives config.txt's bytes
// when it was read whole (the stamp is theirs).
LoadResult LoadKitFolder(const std::filesystem::path& folder, const std::vector<std::string>& names,
                         const std::filesystem::path& tempDir, std::string& kitText, KitConfig& config,
                         std::optional<std::string>* configBytes);

struct SaveOptions {
    // config.txt as it was loaded: if the file on disk is no longer that, nothing
    // is written and the error's code is ErrorCode::ChangedOnDisk.
    const FileStamp* expected = nullptr;
    // The kit folder's lock, already held by the caller (who loaded under it).
    const KitFolderLock* held = nullptr;
    // A template read by ReadKitTemplate, used in place of reading one.
    const KitTemplate* checkedTemplate = nullptr;
    // Whether a config.txt that is a link is written through: the editor's save and
    // set on one kit do, the commands that write every kit below a GDB do not.
    LinkRule links = LinkRule::Follow;
};

// How each value shown stands to the file it was loaded from, by key-table row.
struct ValueSources {
    std::array<ValueSource, kKeyCount> source{};
    std::array<std::string, kKeyCount> said{};  // Otherwise and NoColour: what config.txt says
};
// How each value of CONFIG, just loaded from a config.txt of these BYTES (holding
// settings) through KITTEXT, their kit text, stands to what the file's own lines
// say. Asked by the editor only: the commands that load thousands of kits have
// no field to mark.
ValueSources CompareWithFile(std::string_view bytes, std::string_view kitText, const KitConfig& config);

// Why no save may replace CONFIGFILE, which holds BYTES: text in which no setting
// can be read (Unicode text, another program's file). Nothing for a kit file, or a blank one.
[[nodiscard]] std::optional<Error> RefuseToReplace(const std::filesystem::path& configFile, std::string_view bytes);

// Why nothing can be saved into FOLDER: it is no folder any more. Asked before
// anything else a save looks at, so that a folder removed is told as such and
// not as a config.txt changed on disk.
[[nodiscard]] std::optional<Error> KitFolderGone(const std::filesystem::path& folder);

// Replaces FOLDER/config.txt by BYTES, whole, under the kit folder's lock: the
// bytes of a save already planned. options.checkedTemplate is not used. Returns
// the stamp of the file as written.
Result<FileStamp> SaveKitBytes(const std::filesystem::path& folder, std::string_view bytes,
                               const SaveOptions& options = {});

// Puts back a version of FOLDER's config.txt that a save replaced: BYTES as they
// were, or, for a version that had no config.txt, no file. Written as a save
// writes (the lock, the changed-on-disk check against options.expected, an
// atomic replace); a config.txt that is a link is removed as a link, never its
// target. Returns the stamp of the file as it is afterwards.
Result<FileStamp> RestoreKitConfig(const std::filesystem::path& folder, const std::optional<std::string>& bytes,
                                   const SaveOptions& options = {});

// Why CONFIGFILE may not be replaced by a save of what was loaded when it was
// EXPECTED: it was changed, made or removed since, or cannot be looked at. The
// error's code is ErrorCode::ChangedOnDisk for the first three. Nothing when it
// is still what was loaded.
[[nodiscard]] std::optional<Error> ChangedSinceLoaded(const std::filesystem::path& configFile,
                                                      const FileStamp& expected);

// The "Save Changed" sequence: fills tempDir/config.txt with config (list keys
// without a value become "0" in config, on success only) and replaces
// FOLDER/config.txt, under the kit folder's lock. A template that cannot be read
// or would drop a setting stops before FOLDER is touched. Returns the stamp of
// the file as written, for the next save's options.expected.
Result<FileStamp> SaveKitConfig(const std::filesystem::path& folder, const std::filesystem::path& tempDir,
                                KitConfig& config, const SaveOptions& options = {});
// The same with the template named directly.
Result<FileStamp> SaveKitConfigFromTemplate(const std::filesystem::path& folder,
                                            const std::filesystem::path& templateFile, KitConfig& config,
                                            const SaveOptions& options = {});

}  // namespace vardolin
