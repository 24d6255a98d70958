// Platform-independent part of the process layer: name matching and the two
// termination walks. The platform files supply the snapshot and the kill.

#include "app/process/processes.h"

#include <cstddef>

namespace vardolin::proc {
namespace {

// ASCII upper case only: image names are compared the way the platform's
// registration tool names are spelled, and bytes outside ASCII must compare
// exactly rather than through a locale that may differ between machines.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool ImageNameMatches(std::string_view imageName, std::string_view wanted) {
    if (imageName.size() != wanted.size()) {
        return false;
    }
    for (std::size_t i = 0; i < imageName.size(); ++i) {
        if (UpperAscii(imageName[i]) != UpperAscii(wanted[i])) {
            return false;
        }
    }
    return true;
}

void TerminateProcessesByName(ProcessTable& table, std::string_view imageName) {
    // Every match goes, not only the first, and whoever started it: a process
    // that cannot be ended is passed over so that the rest still are.
    for (const ProcessEntry& entry : table.Snapshot()) {
        if (ImageNameMatches(entry.imageName, imageName)) {
            table.Terminate(entry.id);
        }
    }
}

void TerminateStartedProcessesByName(ProcessTable& table, std::string_view imageName,
                                     const std::set<ProcessId>& startedByUs) {
    // The id must still be in the snapshot under the same name: an id of ours
    // whose process ended may since have been given to somebody else's process.
    for (const ProcessEntry& entry : table.Snapshot()) {
        if (startedByUs.count(entry.id) != 0 && ImageNameMatches(entry.imageName, imageName)) {
            table.Terminate(entry.id);
        }
    }
}

}  // namespace vardolin::proc
