/*
 * Takes the arguments from the wide command line so folder names keep every character, and
 * converts a toolkit argument back to the ANSI code page the toolkit decodes.
 */
#include "app/CommandLine.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

namespace vardolin::app {

std::vector<std::filesystem::path> programArguments(int, char**) {
    std::vector<std::filesystem::path> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // If the command line cannot be split, an empty list is returned, as when no arguments were
    // given.
    if (wide == nullptr) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(std::wstring(wide[i]));
    LocalFree(wide);
    return args;
}

// The toolkit decodes an argv it was handed in the ANSI code page.
std::string toolkitArgument(const std::filesystem::path& arg) {
    const std::wstring& wide = arg.native();
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    // The first conversion call only measures the size; if it fails, the result is an empty text.
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0u, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace vardolin::app
