/*
 * Works out where the programs read their data, where they read and write Setting.ini, and where
 * they keep the history of saved kits. FindLocations picks the unpacked layout when a Temp folder
 * beside the program is writable; otherwise it builds a per-user layout from DataFolderOf and the
 * user's configuration folder. SystemUserEnvironment reads the environment and password database
 * once into a UserEnvironment. FindConfigHome and FindHistoryFolder then decide from that value
 * without asking the system themselves. Failures come back as an Error beside an empty path, and
 * the filesystem checks use the error_code forms.
 */
#include "core/locations.h"

#include <string>
#include <system_error>

#include "core/fileio.h"
#include "core/settings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>
#endif

// The build passes the data folder as installed, relative to the folder of the programs.
#ifndef VARDOLIN_DATA_FROM_PROGRAM
#define VARDOLIN_DATA_FROM_PROGRAM "../share/vardolin"
#endif

namespace fs = std::filesystem;

namespace vardolin {

namespace {

// The error_code overload does not throw; a path that cannot be examined counts as no folder.
bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// symlink_status does not follow links, so a dangling link still counts as existing.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

fs::path InstalledDataFolder(const fs::path& programFolder) {
    // lexically_normal folds the "..": a program in /usr/bin gives /usr/share/vardolin without
    // asking the disk.
    return (programFolder / fs::u8path(VARDOLIN_DATA_FROM_PROGRAM)).lexically_normal();
}

// Temp wins whenever it is a folder, writable or not; FindLocations adds the writability test.
fs::path DataFolderOf(const fs::path& programFolder) {
    const fs::path temp = programFolder / "Temp";
    if (IsFolder(temp)) return temp;
    if (const fs::path installed = InstalledDataFolder(programFolder); IsFolder(installed)) return installed;
    return temp;
}

bool IsWritableFolder(const fs::path& folder) {
    // Something that is not a folder, or cannot be examined, gives false on both platforms. On
    // POSIX, X_OK is asked along with W_OK because creating an entry in a folder needs search
    // rights too.
    if (!IsFolder(folder)) return false;
#ifdef _WIN32
    // The read-only attribute says nothing about a folder's rights, and the
    // rights are what keep a user out of Program Files: try a file there.
    const fs::path probe = folder / ("vardolin-write-check-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(GetTickCount64()) + ".tmp");
    // CREATE_NEW fails rather than reuse an existing file. The process id and tick count keep
    // probe names apart, and delete-on-close removes the probe when the handle is closed.
    HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
#else
    // Effective ids, as a file would be created with them; a read-only mount says no even to root.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
#endif
}

// On Windows every field stays none; only the POSIX branch fills them.
UserEnvironment SystemUserEnvironment() {
    UserEnvironment environment;
#ifndef _WIN32
    auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    environment.xdgConfigHome = variable("XDG_CONFIG_HOME");
    environment.xdgDataHome = variable("XDG_DATA_HOME");
    environment.home = variable("HOME");
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the limit is indeterminate, so 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the account has no entry, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        environment.accountHome = std::string(found->pw_dir);
    }
#endif
    return environment;
}

ConfigHome FindConfigHome(const UserEnvironment& environment) {
    // Bytes straight into the path: on POSIX a path is its bytes, UTF-8 or not.
    auto absolute = [](const std::optional<std::string>& value) -> std::optional<fs::path> {
        // Only a leading slash counts as absolute, so an empty or relative value falls through to
        // the next source.
        if (!value || value->empty() || value->front() != '/') return std::nullopt;
        return fs::path(*value);
    };
    if (auto xdg = absolute(environment.xdgConfigHome)) return ConfigHome{*xdg, std::nullopt};
    if (auto home = absolute(environment.home)) return ConfigHome{*home / ".config", std::nullopt};
    if (auto account = absolute(environment.accountHome)) return ConfigHome{*account / ".config", std::nullopt};
    return ConfigHome{{},
                      Error{"",
                            "HOME is not set and your account has no home folder, so the chosen GDB folder "
                            "cannot be remembered. Set HOME to your home folder and start the editor again."}};
}

Locations UnpackedLocations(const fs::path& tempFolder) {
    Locations places;
    places.dataFolder = tempFolder;
    places.settingsReadFolder = tempFolder;
    places.settingsWriteFolder = tempFolder;
    places.historyFolder = tempFolder / "history";
    return places;
}

Locations FindLocations(const fs::path& programFolder, const fs::path& userConfigFolder,
                        const WritableProbe& writable) {
    Locations places;
    const fs::path temp = programFolder / "Temp";
    // The probe is a parameter, so a caller can decide writability. A Temp folder that cannot be
    // written leads to the per-user layout.
    if (IsFolder(temp) && writable(temp)) {
        return UnpackedLocations(temp);
    }

    places.perUser = true;
    places.dataFolder = DataFolderOf(programFolder);
    // A missing data folder is reported but does not stop the lookup; the settings folders are
    // still chosen.
    if (!IsFolder(places.dataFolder)) {
        places.problem = Error{"", "The program's data folder is neither at " + PathToUtf8(temp) + " nor at " +
                                       PathToUtf8(InstalledDataFolder(programFolder)) +
                                       ": kits can be shown, but not saved without its template config.txt. "
                                       "Reinstalling the program brings it back."};
    }
    // An unknown or relative folder would put the settings wherever the program was started from.
    if (!userConfigFolder.empty() && userConfigFolder.is_absolute()) places.settingsWriteFolder = userConfigFolder;
    // Without an absolute configuration folder, settingsWriteFolder stays empty: nothing is
    // written, and Setting.ini is read from the data folder.
    const bool ownFile = !places.settingsWriteFolder.empty() && Exists(SettingsFileIn(places.settingsWriteFolder));
    places.settingsReadFolder = ownFile ? places.settingsWriteFolder : places.dataFolder;
    return places;
}

namespace {

// A variable's value as a path: its bytes on POSIX, UTF-8 on Windows.
std::optional<fs::path> AbsoluteVariablePath(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
#ifdef _WIN32
    // The bytes go in as char8_t, so the path reads them as UTF-8 rather than in the system code
    // page.
    fs::path path(std::u8string(value->begin(), value->end()));
#else
    fs::path path(*value);
#endif
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// The user's own data folder for this program; empty, with the reason, when none is known.
HistoryPlace UserDataFolder(const UserEnvironment& environment) {
#ifdef _WIN32
    (void)environment;
    // Read as UTF-16, so that a user name outside the system's code page is this very folder.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local != nullptr && fs::path(local).is_absolute())
        return HistoryPlace{fs::path(local) / "vardolin", std::nullopt};
    return HistoryPlace{{},
                        Error{"",
                              "LOCALAPPDATA is not set, so no history of saved kits is kept. Set "
                              "VARDOLIN_HISTORY_DIR to a folder to keep one."}};
#else
    if (auto xdg = AbsoluteVariablePath(environment.xdgDataHome)) return HistoryPlace{*xdg / "vardolin", std::nullopt};
    // HOME is tried first, then the account's home from the password database, each only when
    // absolute.
    for (const auto* home : {&environment.home, &environment.accountHome}) {
        if (auto folder = AbsoluteVariablePath(*home))
            return HistoryPlace{*folder / ".local" / "share" / "vardolin", std::nullopt};
    }
    return HistoryPlace{{},
                        Error{"",
                              "HOME is not set and your account has no home folder, so no history of saved kits "
                              "is kept. Set HOME to your home folder, or VARDOLIN_HISTORY_DIR to a folder, and "
                              "start again."}};
#endif
}

}  // namespace

HistoryPlace FindHistoryFolder(const Locations& places, const UserEnvironment& environment,
                               const std::optional<std::string>& overrideDir) {
    if (auto chosen = AbsoluteVariablePath(overrideDir)) return HistoryPlace{*chosen, std::nullopt};
    // Taken when perUser is false, as UnpackedLocations leaves it, so the history sits beside
    // Setting.ini, e.g. Temp/history.
    if (!places.perUser && !places.settingsWriteFolder.empty() && places.settingsWriteFolder.is_absolute())
        return HistoryPlace{places.settingsWriteFolder / "history", std::nullopt};
    HistoryPlace data = UserDataFolder(environment);
    // An empty folder keeps its problem, so the caller keeps no history and can say why.
    if (!data.folder.empty()) data.folder /= "history";
    return data;
}

}  // namespace vardolin
