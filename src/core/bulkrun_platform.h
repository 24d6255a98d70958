#pragma once
// What a bulk run asks of the system it runs on: bulkrun_posix.cpp and
// bulkrun_win.cpp, one of which is built.

#include <cstddef>

namespace vardolin::platform {

// How many files this process may still hold open for a batch of saves; no
// limit known: SIZE_MAX.
std::size_t OpenFileBudget();

// Whether each save is flushed by the system call that replaces the file, so
// that saves gain nothing from sharing a flush.
bool FlushesEachReplace();

// Called first in a signal handler: the Windows runtime resets a handler to the
// default before calling it, so it is put back for the next signal.
void KeepSignalHandler(int signalNumber, void (*handler)(int));

// SIGPIPE ignored where there is one.
void IgnoreSigpipe();

}  // namespace vardolin::platform
