#include "Shell.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

#include <system_error>

#include "Form1.h"

namespace vardolin::app {

namespace {
std::filesystem::path ToPath(const QString& text) { return std::filesystem::path(text.toStdU16String()); }
}  // namespace

ProcessHooks SystemProcessHooks() {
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
      places_(FindLocations(programFolder_, userConfigFolder)),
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
    window_ = std::make_unique<ui::Form1>();
    window_->SetShutdown([this] { Shutdown(); });
}

Shell::~Shell() = default;

void Shell::Start() {
    window_->SetTempFolder(places_.dataFolder);
    window_->SetSettingsFolders(places_.settingsReadFolder, places_.settingsWriteFolder);
    if (places_.problem) {
        window_->Notify(QMessageBox::Warning, QStringLiteral("Vardolin"),
                        QString::fromStdString(places_.problem->Message()));
    }
    window_->ReadSettings();
    window_->FillValueLists();
    window_->show();
}

void Shell::Shutdown() {
    // Only the registration processes this program started, and only while
    // they still run: other programs' processes of the same name are left alone.
    if (hooks_.table && !started_.empty()) {
        proc::TerminateStartedProcessesByName(hooks_.table(), kRegistrationImage, started_);
    }
    if (quit_) {
        quit_();
    }
}

int RunEditor(int argc, char** argv, const std::function<void(Shell&)>& afterStart) {
    QApplication application(argc, argv);
    // The name gives the per-user settings folder (~/.config/vardolin on Linux) and
    // ties the window to the installed desktop entry, vardolin.desktop.
    QApplication::setApplicationName(QStringLiteral("vardolin"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vardolin"));
    Shell shell(ToPath(QCoreApplication::applicationDirPath()),
                ToPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)), ToPath(QDir::currentPath()),
                SystemProcessHooks(), [] { QCoreApplication::quit(); });
    shell.Start();
    if (afterStart) {
        afterStart(shell);
    }
    return QApplication::exec();
}

}  // namespace vardolin::app
