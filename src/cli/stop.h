#pragma once
// INT and TERM during a run that writes many kits: the run ends between two
// kits, so that the saves under way are finished (the batch's temporary files
// renamed into place) and no temporary file is left behind, and the run says
// what it did.

namespace vardolin::cli {

// While one lives, INT and TERM only ask the run to stop; the handlers that were
// there before come back when it ends. Not to be nested.
class StopOnSignal {
public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // True once INT or TERM arrived.
    bool Requested() const;
};

// A closed pipe or socket on standard output must not end the tool between two
// saves: the failed write is reported instead. No-op where there is no SIGPIPE.
void IgnoreBrokenPipes();

}  // namespace vardolin::cli
