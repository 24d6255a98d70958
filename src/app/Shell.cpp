#include "Shell.h"

#include <QApplication>
#include <QDir>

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

Shell::Shell(std::filesystem::path programFolder, std::filesystem::path workingDir, ProcessHooks hooks,
             std::function<void()> quit)
    : programFolder_(std::move(programFolder)),
      tempFolder_(programFolder_ / "Temp"),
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
    window_->SetTempFolder(tempFolder_);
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
    QApplication::setApplicationName(QStringLiteral("Vardolin"));
    Shell shell(ToPath(QCoreApplication::applicationDirPath()), ToPath(QDir::currentPath()), SystemProcessHooks(),
                [] { QCoreApplication::quit(); });
    shell.Start();
    if (afterStart) {
        afterStart(shell);
    }
    return QApplication::exec();
}

}  // namespace vardolin::app
