#include "app/ConsoleText.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cstdio>
#endif

namespace vardolin::app {

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<std::size_t>(size) : 0u, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

bool WriteAll(HANDLE handle, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

bool ShowCommandText(const std::string& text, TextStream stream) {
    const DWORD which = stream == TextStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    // Redirected output reaches even a GUI program: a file or a pipe takes the bytes.
    HANDLE given = GetStdHandle(which);
    if (given != nullptr && given != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(given);
        // A file or pipe that takes no more is told, not swapped for a window.
        if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) return WriteAll(given, text);
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            // The shell has already shown its prompt: the text starts on a line of its own.
            const std::wstring wide = L"\r\n" + Wide(text);
            DWORD written = 0;
            const BOOL ok = WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
            CloseHandle(console);
            FreeConsole();
            if (ok) return true;
        } else {
            FreeConsole();
        }
    }
    const std::wstring wide = Wide(text);
    return MessageBoxW(nullptr, wide.c_str(), L"Vardolin",
                       MB_OK | (stream == TextStream::Output ? MB_ICONINFORMATION : MB_ICONWARNING)) != 0;
}

#else

bool ShowCommandText(const std::string& text, TextStream stream) {
    std::FILE* to = stream == TextStream::Output ? stdout : stderr;
    const bool written = std::fputs(text.c_str(), to) >= 0;
    // A full disk shows only when the buffer goes out.
    return std::fflush(to) == 0 && written && std::ferror(to) == 0;
}

#endif

}  // namespace vardolin::app
