#include "app/Shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

#include <string_view>
#include <system_error>
#include <vector>

#include "app/CommandLine.h"
#include "app/ConsoleText.h"
#include "core/history.h"
#include "core/locations.h"
#include "ui/FileText.h"
#include "ui/Form1.h"
#include "ui/PathText.h"

namespace vardolin::app {

namespace {
using ui::textPath;

// The program's folder and the working directory as the system names them: on
// POSIX their bytes, which Qt's texts would turn into replacement characters
// where they are not UTF-8.
std::filesystem::path programFolderPath() {
#ifndef _WIN32
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && self.is_absolute()) return self.parent_path();
#endif
    return textPath(QCoreApplication::applicationDirPath());
}

std::filesystem::path workingFolderPath() {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    return error ? textPath(QDir::currentPath()) : here;
}
}  // namespace

namespace {

// The history folder a user or a test names, as the system gives the variable:
// bytes on POSIX, UTF-8 on Windows.
std::optional<std::string> historyDirVariable() {
    const char* name = kHistoryDirVariable.data();
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
#ifdef _WIN32
    return qEnvironmentVariable(name).toStdString();
#else
    return qgetenv(name).toStdString();
#endif
}

Locations placesWithHistory(Locations places) {
    HistoryPlace history = FindHistoryFolder(places, SystemUserEnvironment(), historyDirVariable());
    places.historyFolder = std::move(history.folder);
    places.historyProblem = std::move(history.problem);
    return places;
}

}  // namespace

UserConfig setUpUserConfig() {
#ifdef _WIN32
    return UserConfig{textPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)), std::nullopt};
#else
    // Qt would take an unset HOME for "/" and a relative XDG_CONFIG_HOME as below
    // the home, and read a name that is not UTF-8 into replacement characters.
    const ConfigHome home = FindConfigHome(SystemUserEnvironment());
    const QByteArray bytes = QByteArray::fromStdString(home.folder.native());
    const QString text = QFile::decodeName(bytes);
    // Below a file, so nothing can be made there, by root neither.
    const QString qtFolder = !bytes.isEmpty() && QFile::encodeName(text) == bytes ? text : QStringLiteral("/dev/null");
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, qtFolder);
    }
    if (home.folder.empty()) return UserConfig{{}, home.problem};
    return UserConfig{home.folder / "vardolin", std::nullopt};
#endif
}

ProcessHooks systemProcessHooks() {
    return ProcessHooks{
        [](const std::string& commandLine, const std::filesystem::path& workingDir) {
            return proc::StartHidden(commandLine, workingDir);
        },
        []() -> proc::ProcessTable& { return proc::SystemProcessTable(); },
    };
}

Shell::Shell(std::filesystem::path programFolder, std::filesystem::path userConfigFolder,
             std::filesystem::path workingDir, ProcessHooks hooks, std::function<void()> quit)
    : programFolder_(std::move(programFolder)),
      workingDir_(workingDir),
      places_(placesWithHistory(FindLocations(programFolder_, userConfigFolder))),
      hooks_(std::move(hooks)),
      quit_(std::move(quit)) {
    // The commands name their files relative to the working directory; a command
    // whose file is not there would only put up the registration tool's error.
    for (const Registration& registration : kRegistrations) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(workingDir / "Temp" / registration.controlFile, error)) {
            continue;
        }
        if (hooks_.startHidden) {
            if (auto id = hooks_.startHidden(std::string(registration.commandLine), workingDir)) {
                started_.insert(*id);
            }
        }
    }
    window_ = std::make_unique<ui::Form1>(places_);
    window_->setShutdown([this] { shutdown(); });
}

Shell::~Shell() = default;

void Shell::start(const std::optional<std::filesystem::path>& folder) {
    if (places_.problem) {
        window_->notify(QMessageBox::Warning, QStringLiteral("Vardolin"), ui::errorText(*places_.problem));
    }
    if (places_.perUser && userConfigProblem_) {
        window_->notify(QMessageBox::Warning, QStringLiteral("Settings"), ui::errorText(*userConfigProblem_));
    }
    window_->ReadSettings();
    window_->FillValueLists();
    window_->show();
    std::optional<std::filesystem::path> given = folder;
    if (given && given->is_relative() && !workingDir_.empty()) {
        given = workingDir_ / *given;
    }
    window_->openAtStart(given);
}

void Shell::shutdown() {
    // Only the registration processes this program started, and only while
    // they still run: other programs' processes of the same name are left alone.
    if (hooks_.table && !started_.empty()) {
        proc::TerminateStartedProcessesByName(hooks_.table(), kRegistrationImage, started_);
    }
    if (quit_) {
        quit_();
    }
}

int runEditor(int argc, char** argv, const std::function<void(Shell&)>& afterStart) {
    // The command line is read before the toolkit starts: a mistake or a request
    // for text is answered where no window system can be reached, and the
    // toolkit sees none of what follows "--".
    const EditorCommand command = ParseEditorArguments(programArguments(argc, argv));
    switch (command.kind) {
        case EditorCommand::Kind::PrintVersion:
        case EditorCommand::Kind::PrintHelp:
            // Text the user asked for and did not get (a full disk, a closed pipe) is a failure.
            if (ShowCommandText(command.text, TextStream::Output)) return 0;
            ShowCommandText("vardolin: cannot write to standard output\n", TextStream::Error);
            return 1;
        case EditorCommand::Kind::Misused:
            ShowCommandText(command.text, TextStream::Error);
            return 2;
        case EditorCommand::Kind::Start:
            break;
    }
    const std::vector<std::filesystem::path> given = programArguments(argc, argv);
    std::vector<std::string> toolkitTexts{argc > 0 ? std::string(argv[0]) : std::string("vardolin")};
    for (std::size_t index : command.toolkitArguments) toolkitTexts.push_back(toolkitArgument(given[index]));
    std::vector<char*> toolkitArgv;
    for (std::string& text : toolkitTexts) toolkitArgv.push_back(text.data());
    toolkitArgv.push_back(nullptr);
    // The toolkit keeps both for the application's lifetime.
    int toolkitArgc = static_cast<int>(toolkitTexts.size());
    QApplication application(toolkitArgc, toolkitArgv.data());
    // The name gives the per-user settings folder on Windows (%LOCALAPPDATA%\\vardolin;
    // elsewhere setUpUserConfig names it) and ties the window to the installed
    // desktop entry, vardolin.desktop.
    QApplication::setApplicationName(QStringLiteral("vardolin"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vardolin"));
    UserConfig userConfig = setUpUserConfig();
    Shell shell(programFolderPath(), userConfig.settingsFolder, workingFolderPath(), systemProcessHooks(),
                [] { QCoreApplication::quit(); });
    shell.setUserConfigProblem(std::move(userConfig.problem));
    shell.start(command.folder);
    if (afterStart) {
        afterStart(shell);
    }
    return QApplication::exec();
}

}  // namespace vardolin::app
