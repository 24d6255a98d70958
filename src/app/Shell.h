#pragma once
// Start-up and shutdown of the editor: registers the control files, sets up the
// main window from the program's folder and ends the program.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/process/processes.h"
#include "core/locations.h"

namespace vardolin::ui {
class Form1;
}

namespace vardolin::app {

// The registration commands, in order, each with the control file it names.
struct Registration {
    std::string_view commandLine;
    std::string_view controlFile;  // in the Temp folder below the working directory
};
inline constexpr std::array<Registration, 3> kRegistrations{{
    {"regsvr32 Temp\\Cont.ocx", "Cont.ocx"},
    {"regsvr32 Temp\\Png.ocx", "Png.ocx"},
    {"regsvr32 Temp\\Fil.ocx", "Fil.ocx"},
}};
inline constexpr std::string_view kRegistrationImage = "regsvr32.exe";

// The process layer as the shell uses it; tests put fakes in.
struct ProcessHooks {
    std::function<std::optional<proc::ProcessId>(const std::string& commandLine,
                                                 const std::filesystem::path& workingDir)>
        startHidden;
    std::function<proc::ProcessTable&()> table;
};
ProcessHooks systemProcessHooks();

// The user's own folder for this program's settings (~/.config/vardolin, on
// Windows %LOCALAPPDATA%\vardolin), as the system names it: bytes on POSIX, so a
// home whose name is not UTF-8 is this very folder.
struct UserConfig {
    std::filesystem::path settingsFolder;  // empty: none known
    std::optional<Error> problem;          // why none is known
};
// Finds it, and keeps Qt's own settings (the folder dialog's history) beside it:
// where no home is known, or none Qt can name, those are not written at all.
UserConfig setUpUserConfig();

class Shell {
public:
    // Decides where the data files and Setting.ini are, runs the registration
    // commands (each only when its control file exists below workingDir), then
    // creates the main window. userConfigFolder is where this user's Setting.ini
    // is kept when the program's own Temp folder cannot be written (an installed
    // program). quit ends the program.
    Shell(std::filesystem::path programFolder, std::filesystem::path userConfigFolder, std::filesystem::path workingDir,
          ProcessHooks hooks, std::function<void()> quit);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Why the user's own settings folder is unknown; told at start when the
    // settings would be kept there.
    void setUserConfigProblem(std::optional<Error> problem) { userConfigProblem_ = std::move(problem); }
    // Folders, settings, value lists, then the window is shown; then FOLDER (a
    // relative one from the working directory) is opened, or else the kit loaded
    // when the editor last ended is loaded again.
    void start(const std::optional<std::filesystem::path>& folder = std::nullopt);
    // Ends the registration processes this program started, then quits.
    // The window runs it once, whether it is closed or Exit is chosen.
    void shutdown();

    ui::Form1& window() { return *window_; }
    const std::filesystem::path& programFolder() const { return programFolder_; }
    // The data folder: Temp beside the program, or the installed one.
    const std::filesystem::path& tempFolder() const { return places_.dataFolder; }
    const Locations& places() const { return places_; }
    const std::set<proc::ProcessId>& startedProcesses() const { return started_; }

private:
    std::filesystem::path programFolder_;
    std::filesystem::path workingDir_;
    Locations places_;
    std::optional<Error> userConfigProblem_;
    ProcessHooks hooks_;
    std::function<void()> quit_;
    std::set<proc::ProcessId> started_;
    std::unique_ptr<ui::Form1> window_;
};

// The program: a QApplication with the shell; returns the exit code. The command
// line (app/CommandLine.h) names a folder to open; --version and --help print and
// end before any window system is reached.
// afterStart, when given, runs once the window is shown (the start-up benchmark uses it).
int runEditor(int argc, char** argv, const std::function<void(Shell&)>& afterStart = {});

}  // namespace vardolin::app
