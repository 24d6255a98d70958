#include <sys/resource.h>

#include <csignal>
#include <cstdint>

#include "core/bulkrun_platform.h"

namespace vardolin::platform {

std::size_t OpenFileBudget() {
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    // Room for the standard streams, the walk and the libraries' own files.
    const auto limit = static_cast<std::size_t>(files.rlim_cur);
    return limit > 64 ? limit - 64 : 0;
}

bool FlushesEachReplace() { return false; }

// POSIX's signal() keeps the handler in place.
void KeepSignalHandler(int, void (*)(int)) {}

void IgnoreSigpipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vardolin::platform
