#include <csignal>
#include <cstdint>

#include "core/bulkrun_platform.h"

namespace vardolin::platform {

// The runtime's limit of open files is far above any batch, which is one save.
std::size_t OpenFileBudget() { return SIZE_MAX; }

// ReplaceFileW flushes each file as it replaces it.
bool FlushesEachReplace() { return true; }

void KeepSignalHandler(int signalNumber, void (*handler)(int)) { std::signal(signalNumber, handler); }

// There is no SIGPIPE: a write to a closed pipe fails and is told.
void IgnoreSigpipe() {}

}  // namespace vardolin::platform
