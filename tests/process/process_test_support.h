#pragma once
// Waiting for what a started process does, and finding processes in the real
// process table: shared by the tests of the process layer and of the editor's use of it.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/process/processes.h"

namespace vardolin::proc::testing {

// Polls until the condition holds or the limit has passed; true when it held.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// The process with this id runs under this image name (compared as the walk compares).
inline bool Listed(ProcessId id, const std::string& name) {
    for (const ProcessEntry& e : SystemProcessTable().Snapshot()) {
        if (e.id == id && ImageNameMatches(e.imageName, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace vardolin::proc::testing
