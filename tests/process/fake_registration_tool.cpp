// Stands in for the registration tool in the Windows tests: it notes how it was
// started in started.txt (in its working directory) and then just waits to be
// terminated, as the real tool does while its message box is open.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <fstream>

int wmain(int argc, wchar_t** argv) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    const bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow == SW_HIDE;
    // The argument names a file relative to the working directory, as "Temp\Cont.ocx" does.
    const bool argumentFound = argc > 1 && GetFileAttributesW(argv[1]) != INVALID_FILE_ATTRIBUTES;
    {
        std::ofstream note("started.txt", std::ios::binary);
        note << (hidden ? "hidden" : "shown") << ' ' << (argumentFound ? "argument-found" : "argument-missing");
    }
    Sleep(60000);
    return 3;  // never reached when terminated; 3 tells a timeout from a termination
}
