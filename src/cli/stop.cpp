#include "cli/stop.h"

#include <csignal>

namespace vardolin::cli {

namespace {

// All a handler may safely do: set a flag of this type.
volatile std::sig_atomic_t stopRequested = 0;

using Handler = void (*)(int);
Handler previousInt = SIG_DFL;
Handler previousTerm = SIG_DFL;

void AskToStop(int signalNumber) {
    stopRequested = 1;
#ifdef _WIN32
    // The Windows runtime resets the handler before calling it.
    std::signal(signalNumber, AskToStop);
#else
    (void)signalNumber;
#endif
}

}  // namespace

StopOnSignal::StopOnSignal() {
    stopRequested = 0;
    previousInt = std::signal(SIGINT, AskToStop);
    previousTerm = std::signal(SIGTERM, AskToStop);
}

StopOnSignal::~StopOnSignal() {
    // Once asked to stop, the run is ending: a repeated INT or TERM (a second
    // Ctrl+C, a service manager's retries) must not cut the summary that follows.
    if (stopRequested != 0) return;
    std::signal(SIGINT, previousInt == SIG_ERR ? SIG_DFL : previousInt);
    std::signal(SIGTERM, previousTerm == SIG_ERR ? SIG_DFL : previousTerm);
}

bool StopOnSignal::Requested() const { return stopRequested != 0; }

void IgnoreBrokenPipes() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace vardolin::cli
