#pragma once
// A process table in memory: Snapshot lists what is "running", Terminate
// records the id and removes the entry, so tests see exactly what was ended.

#include <algorithm>
#include <set>
#include <vector>

#include "app/process/processes.h"

namespace vardolin::proc::testing {

class FakeProcessTable final : public ProcessTable {
public:
    explicit FakeProcessTable(std::vector<ProcessEntry> running) : running_(std::move(running)) {}

    std::vector<ProcessEntry> Snapshot() override { return running_; }

    bool Terminate(ProcessId id) override {
        terminated.push_back(id);
        if (refuse.count(id) != 0) {
            return false;
        }
        std::erase_if(running_, [id](const ProcessEntry& e) { return e.id == id; });
        return true;
    }

    std::vector<ProcessId> terminated;  // every Terminate call, in order
    std::set<ProcessId> refuse;         // ids that cannot be opened or ended

private:
    std::vector<ProcessEntry> running_;
};

}  // namespace vardolin::proc::testing
