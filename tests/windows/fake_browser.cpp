// Stands in for the web browser in the Windows tests: the shell starts it for
// http and mailto links; it writes the link it was given (its second argument)
// into the file named by its first, as UTF-8, and ends.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, nullptr, 0, nullptr, nullptr);
    std::string link(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, link.data(), size, nullptr, nullptr);
    HANDLE note = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (note == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    WriteFile(note, link.data(), static_cast<DWORD>(link.size()), &written, nullptr);
    CloseHandle(note);
    return 0;
}
