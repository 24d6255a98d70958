#pragma once
// Setting.ini in the Temp folder: remembers the GDB root between runs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vardolin {

inline constexpr std::string_view kSettingsFileName = "Setting.ini";
inline constexpr std::string_view kNoRootMarker = "dir.input = '  '";

// Separator written after the root in the settings file and appended to a chosen folder.
#ifdef _WIN32
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif

struct Settings {
    std::string text;                 // the settings text, CR LF before each line read
    std::optional<std::string> root;  // the tree's root, or none: the tree is hidden
    std::optional<Error> problem;     // the file could not be read or holds no root; start-up goes on
    // A settings file that is there but could not be read (too large, no permission,
    // no regular file): what it holds is unknown, so it is never written over.
    std::filesystem::path unreadFile;
};

// Builds the settings text and root from the file's bytes.
Settings ParseSettings(std::string_view fileBytes);
// The settings file of FOLDER: its Setting.ini, or a setting.ini standing there alone.
std::filesystem::path SettingsFileIn(const std::filesystem::path& folder);

// Reads tempDir/Setting.ini. A missing file is a first run: the no-root state, quietly.
// An unreadable file also gives the no-root state, with the problem noted and the
// file named in unreadFile.
Settings ReadSettings(const std::filesystem::path& tempDir);

// True when the chosen path ends in exactly "GDB" or "gdb".
bool IsGdbFolderName(std::string_view chosenPath);

struct RootChoice {
    bool accepted = false;            // false: the path is not a GDB folder; nothing changed
    std::string root;                 // accepted: the tree's new root (chosen path + separator)
    std::optional<Error> writeError;  // accepted, but Setting.ini could not be written
};

// "Open GDB" after the user chose chosenPath: updates settings and rewrites tempDir/Setting.ini,
// creating tempDir first when it does not exist (a user's own settings folder before the first choice).
// A settings file that could not be read at start is kept: the root is used, and writeError says why
// it is not remembered.
RootChoice ChooseGdbRoot(Settings& settings, const std::filesystem::path& tempDir, std::string_view chosenPath);

// Whether the tree can show ROOT's folders: nothing when it can be listed, else
// why not (it does not exist, is no folder, or may not be read).
[[nodiscard]] std::optional<Error> CheckGdbRoot(const std::filesystem::path& root);

}  // namespace vardolin
