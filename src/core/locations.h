#pragma once
// Where the programs find their data files and where the editor keeps Setting.ini.
//
// Two layouts. Unpacked: a Temp folder beside the program holds the template,
// the placeholder pictures and Setting.ini, and the editor rewrites Setting.ini
// there. Installed: the data lies in <prefix>/share/vardolin, found relative to
// the program folder (so a moved prefix still works), is shared by every user and
// is never written; each user's GDB root is kept in a Setting.ini of their own
// configuration folder, which exists only once they have chosen one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace vardolin {

// The installed data folder, relative to the program folder ("../share/vardolin").
std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFolder);

// The folder of the template config.txt and the placeholder pictures: Temp beside
// the program when it is a folder, else the installed data folder when it is one.
// Neither there: the Temp path, so that what fails later names the usual place.
std::filesystem::path DataFolderOf(const std::filesystem::path& programFolder);

struct Locations {
    std::filesystem::path dataFolder;           // template config.txt, placeholder pictures
    std::filesystem::path settingsReadFolder;   // Setting.ini is read from here at start
    std::filesystem::path settingsWriteFolder;  // "Open GDB" rewrites Setting.ini here; empty: nowhere
    bool perUser = false;                       // settings kept in the user's configuration folder
    std::optional<Error> problem;               // what the user should be told; the editor still starts
    // Where saves keep the bytes they replace (FindHistoryFolder); empty: nowhere, and why.
    std::filesystem::path historyFolder;
    std::optional<Error> historyProblem;
};

// The unpacked layout: the data and Setting.ini both in TEMPFOLDER.
Locations UnpackedLocations(const std::filesystem::path& tempFolder);

// Asks the system whether the caller may create files in FOLDER.
using WritableProbe = std::function<bool(const std::filesystem::path& folder)>;
bool IsWritableFolder(const std::filesystem::path& folder);

// What a POSIX system says about where a user's configuration goes. Each is the
// variable's bytes as given, or none when it is unset.
struct UserEnvironment {
    std::optional<std::string> xdgConfigHome;               // XDG_CONFIG_HOME
    std::optional<std::string> home;                        // HOME
    std::optional<std::string> accountHome;                 // the account's home in the password database
    std::optional<std::string> xdgDataHome = std::nullopt;  // XDG_DATA_HOME
};
UserEnvironment SystemUserEnvironment();

struct ConfigHome {
    std::filesystem::path folder;  // absolute, as bytes; empty when no home is known
    std::optional<Error> problem;  // why it is empty
};

// The base folder of a user's configuration files (~/.config): XDG_CONFIG_HOME
// when it is an absolute path (a relative one counts as unset), else .config in
// the home folder: HOME, or when that is unset, empty or relative, the account's
// home. Names are kept as bytes, whatever their encoding.
ConfigHome FindConfigHome(const UserEnvironment& environment);

// Decides the locations for a program in programFolder. userConfigFolder is the
// user's configuration folder for this program (it need not exist yet; empty or
// relative when the platform knows none).
//
// A Temp folder beside the program that the caller may write to: everything is
// there, as it always was. Otherwise the settings are per user: read from the
// user's Setting.ini when it exists, else from the data folder's (the shipped
// one, holding the no-root line), and written to the user's folder.
Locations FindLocations(const std::filesystem::path& programFolder, const std::filesystem::path& userConfigFolder,
                        const WritableProbe& writable = IsWritableFolder);

struct HistoryPlace {
    std::filesystem::path folder;  // absolute; empty when none is known, and then no history is kept
    std::optional<Error> problem;  // why it is empty
};

// The folder that keeps the history of saved kits, outside every GDB:
// OVERRIDEDIR (the caller reads it from VARDOLIN_HISTORY_DIR; bytes on POSIX,
// UTF-8 on Windows) when it is an absolute path; else, when the settings are
// kept beside the program, a history folder beside Setting.ini, so that an
// unpacked program carried on a stick takes its history along; else the
// user's data folder: $XDG_DATA_HOME/vardolin/history when XDG_DATA_HOME is
// absolute, else .local/share/vardolin/history in the home folder as
// FindConfigHome finds it; on Windows %LOCALAPPDATA%\vardolin\history. A
// relative folder counts as unset throughout: it would put the history
// wherever the program was started from.
HistoryPlace FindHistoryFolder(const Locations& places, const UserEnvironment& environment,
                               const std::optional<std::string>& overrideDir);

}  // namespace vardolin
