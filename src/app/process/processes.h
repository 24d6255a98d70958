#pragma once
// A small layer over the platform's processes: start a command hidden without
// waiting, list running processes with their image names, terminate one.
// Standard C++ plus the platform API only, so it builds for Windows and Linux alike.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin::proc {

using ProcessId = std::uint32_t;

struct ProcessEntry {
    ProcessId id = 0;
    std::string imageName;  // e.g. "regsvr32.exe" (Windows) or the executable's file name (Linux)
};

// The running processes of the system, as a snapshot, and termination. Tests use a fake.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    virtual std::vector<ProcessEntry> Snapshot() = 0;
    // Terminates the process with exit code 0; false when it could not be opened or ended.
    virtual bool Terminate(ProcessId id) = 0;
};

// The real table of this platform.
ProcessTable& SystemProcessTable();

// Starts commandLine as a new process with no window, without waiting. The first
// word is found by the platform's program search; relative paths resolve against
// workingDir. Returns the process id, or nothing when it could not be started.
std::optional<ProcessId> StartHidden(const std::string& commandLine, const std::filesystem::path& workingDir);

// True when both names are equal without regard to case (whole names only).
bool ImageNameMatches(std::string_view imageName, std::string_view wanted);

// Terminates every process in the table whose image name matches.
void TerminateProcessesByName(ProcessTable& table, std::string_view imageName);

// Terminates only the matching processes whose id is in startedByUs and that still run.
void TerminateStartedProcessesByName(ProcessTable& table, std::string_view imageName,
                                     const std::set<ProcessId>& startedByUs);

}  // namespace vardolin::proc
