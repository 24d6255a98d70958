// Windows side of the process layer: CreateProcessW with a hidden window, the
// Tool Help snapshot for the process list, TerminateProcess for the end.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "app/process/processes.h"

namespace vardolin::proc {
namespace {

std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(size - 1));  // the terminating NUL
    return narrow;
}

class WindowsProcessTable final : public ProcessTable {
public:
    std::vector<ProcessEntry> Snapshot() override {
        std::vector<ProcessEntry> entries;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
        if (snapshot == INVALID_HANDLE_VALUE) {
            return entries;
        }
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            // szExeFile is a fixed field; the name runs to its first NUL, and a
            // name that fills the field without one is cut at its end.
            entry.szExeFile[MAX_PATH - 1] = L'\0';
            entries.push_back({static_cast<ProcessId>(entry.th32ProcessID), Narrow(entry.szExeFile)});
        }
        CloseHandle(snapshot);
        return entries;
    }

    bool Terminate(ProcessId id) override {
        // Ending a process needs no more than the right to terminate it; asking
        // for every right would fail on processes we may end but not control.
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id));
        if (process == nullptr) {
            return false;
        }
        const BOOL ended = TerminateProcess(process, 0);
        CloseHandle(process);
        return ended != FALSE;
    }
};

}  // namespace

ProcessTable& SystemProcessTable() {
    static WindowsProcessTable table;
    return table;
}

std::optional<ProcessId> StartHidden(const std::string& commandLine, const std::filesystem::path& workingDir) {
    // CreateProcessW may write into the command line, so it gets its own copy.
    std::wstring command = Widen(commandLine);
    if (command.empty()) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(command.begin(), command.end());
    buffer.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    const std::wstring dir = workingDir.wstring();
    // No application name: the first word is found by the usual program search
    // (the program's folder, the current folder, the system folders, PATH).
    const BOOL started = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        dir.empty() ? nullptr : dir.c_str(), &startup, &info);
    if (!started) {
        return std::nullopt;
    }
    // Nobody waits for the command: the handles go at once, the process runs on.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<ProcessId>(info.dwProcessId);
}

}  // namespace vardolin::proc
