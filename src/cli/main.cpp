#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/bulkrun.h"
#include "core/printable.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

namespace {

// argv holds the arguments in the ANSI code page, where a folder name such as
// "Atlético" either cannot be told apart or is no UTF-8; the tool takes its
// arguments as UTF-8, so they come from the wide command line instead.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? static_cast<std::size_t>(size) : 1u, '\0');
        if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        arg.pop_back();  // the terminating NUL
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
}

}  // namespace
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A standard stream the caller closed must not lend its number to a file the
// tool opens later, or text meant for the terminal could land in a kit's file.
// It is held on /dev/null, read-only, so that writing to it still fails and is
// reported as it would have been.
void HoldClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is fd itself.
        const int held = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (held >= 0 && held != fd) close(held);
    }
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    std::vector<std::string> args = Utf8Arguments();
#else
    HoldClosedStandardStreams();
    // A reader that goes away (| head) must not kill the tool between two saves:
    // the write then fails, is reported, and the exit status is 1.
    vardolin::IgnoreBrokenPipes();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
    try {
        return vardolin::cli::Run(args, std::cout, std::cerr, vardolin::cli::ProgramDirectory(argc > 0 ? argv[0] : ""));
    } catch (const std::exception& e) {
        // An argument that cannot be read as a path, or any other unforeseen failure, ends
        // with a message instead of a crash; saving replaces a file whole, never half-written.
        std::cerr << "vardolin-kit: " << vardolin::Printable(e.what()) << "\n";
        return vardolin::cli::kFailed;
    }
}
