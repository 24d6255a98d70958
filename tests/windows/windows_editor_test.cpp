// The editor's own use of Windows, with nothing in between: the registration
// commands go through CreateProcess and its program search, and links through
// the shell's association for http and mailto.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/Shell.h"
#include "net/MakerAddresses.h"
#include "tests/process/process_test_support.h"
#include "tests/ui/support/KitFixture.h"
#include "ui/Form1.h"
#include "ui/UrlOpener.h"

namespace vardolin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using proc::testing::Listed;
using proc::testing::WaitFor;

// The program search looks in the current folder before the system folder: a
// stand-in regsvr32.exe there is found first, as it would be for the real tool.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST(WindowsEditor, RegistrationStartsTheToolHiddenForPresentControlFilesAndShutdownEndsIt) {
    KitFixture fixture;
    QTemporaryDir workingDir;
    WriteBytes(workingDir.path() + "/Temp/Png.ocx", "control");
    const fs::path tools = fs::absolute(fs::path(VARDOLIN_FAKE_REGISTRATION_TOOL)).parent_path();
    CurrentFolder inTools(tools);

    int quits = 0;
    app::Shell shell(ToPath(fixture.ProgramFolder()), ToPath(fixture.Root()) / "user", ToPath(workingDir.path()),
                     app::systemProcessHooks(), [&quits] { ++quits; });
    ASSERT_EQ(shell.startedProcesses().size(), 1u) << "only Temp\\Png.ocx is there";
    const proc::ProcessId started = *shell.startedProcesses().begin();
    // Started in the working directory, hidden, and its relative argument found there.
    const QString note = workingDir.path() + "/started.txt";
    ASSERT_TRUE(WaitFor([&] { return ReadBytes(note) == "hidden argument-found"; })) << ReadBytes(note);
    EXPECT_TRUE(Listed(started, "regsvr32.exe"));

    shell.start();
    EXPECT_EQ(shell.window().places().dataFolder, ToPath(fixture.TempFolder()));
    shell.shutdown();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(WaitFor([&] { return !Listed(started, "regsvr32.exe"); }));
}

TEST(WindowsEditor, NoControlFilesStartNothing) {
    KitFixture fixture;
    QTemporaryDir workingDir;
    app::Shell shell(ToPath(fixture.ProgramFolder()), ToPath(fixture.Root()) / "user", ToPath(workingDir.path()),
                     app::systemProcessHooks(), [] {});
    EXPECT_TRUE(shell.startedProcesses().empty());
}

// Points the http and mailto associations at the stand-in browser for the life of
// a test, and puts back what was there. The user's own association
// (HKCU\Software\Classes) is what a user without administrator rights sets on
// Windows; Wine's shell reads only the merged view, HKEY_CLASSES_ROOT, which it
// keeps apart from the user's classes, so the command is set there too, its old
// value saved first (on Windows that view then shows the user's key just made).
class ShellAssociations {
public:
    ShellAssociations(const fs::path& browser, const fs::path& note) {
        const std::wstring command = L"\"" + browser.wstring() + L"\" \"" + note.wstring() + L"\" \"%1\"";
        for (const wchar_t* scheme : {L"http", L"mailto"}) {
            Saved saved{scheme, ReadCommand(HKEY_CLASSES_ROOT, CommandKey(scheme))};
            const std::wstring userKey = std::wstring(L"Software\\Classes\\") + scheme;
            WriteCommand(HKEY_CURRENT_USER, userKey + L"\\shell\\open\\command", command);
            HKEY schemeKey = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, KEY_WRITE, &schemeKey) == ERROR_SUCCESS) {
                const wchar_t marker[] = L"";
                RegSetValueExW(schemeKey, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(marker),
                               sizeof(marker));
                RegCloseKey(schemeKey);
            }
            WriteCommand(HKEY_CLASSES_ROOT, CommandKey(scheme), command);
            saved_.push_back(std::move(saved));
        }
    }
    ~ShellAssociations() {
        for (const Saved& saved : saved_) {
            if (saved.command) {
                WriteCommand(HKEY_CLASSES_ROOT, CommandKey(saved.scheme), *saved.command);
            } else {
                RegDeleteKeyValueW(HKEY_CLASSES_ROOT, CommandKey(saved.scheme).c_str(), nullptr);
            }
            RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Classes\\") + saved.scheme).c_str());
        }
    }

private:
    struct Saved {
        std::wstring scheme;
        std::optional<std::wstring> command;
    };

    static std::wstring CommandKey(const std::wstring& scheme) { return scheme + L"\\shell\\open\\command"; }

    static std::optional<std::wstring> ReadCommand(HKEY root, const std::wstring& key) {
        wchar_t buffer[2048] = {};
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::wstring(buffer);
    }

    static void WriteCommand(HKEY root, const std::wstring& key, const std::wstring& command) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }

    std::vector<Saved> saved_;
};

TEST(WindowsEditor, LinksOpenThroughTheShellsAssociation) {
    QTemporaryDir scratch;
    const fs::path browser = fs::absolute(fs::path(VARDOLIN_FAKE_BROWSER)).make_preferred();
    for (const QUrl& link : {net::updatePageAddress(), QUrl(QStringLiteral("mailto:someone@example.org"))}) {
        const fs::path note = ToPath(scratch.path()) / "opened.txt";
        fs::remove(note);
        ShellAssociations associations(browser, note);
        ASSERT_TRUE(ui::openUrlOnDesktop(link)) << link.toString().toStdString();
        const QString noteText = QString::fromStdU16String(note.u16string());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(note) && !ReadBytes(noteText).empty(); }))
            << link.toString().toStdString();
        EXPECT_EQ(QUrl(QString::fromStdString(ReadBytes(noteText))), link);
    }
}

TEST(WindowsEditor, OtherLinksNeverReachTheShell) {
    QTemporaryDir scratch;
    const fs::path browser = fs::absolute(fs::path(VARDOLIN_FAKE_BROWSER)).make_preferred();
    const fs::path note = ToPath(scratch.path()) / "opened.txt";
    ShellAssociations associations(browser, note);
    EXPECT_FALSE(ui::openUrlOnDesktop(QUrl::fromLocalFile(QStringLiteral("C:/Windows/notepad.exe"))));
    EXPECT_FALSE(ui::openUrlOnDesktop(QUrl(QStringLiteral("file:///C:/Windows/notepad.exe"))));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(note));
}

}  // namespace
}  // namespace vardolin::test
