#pragma once
// What one run of a program left behind: its exit code and both output streams.

#include <string>

namespace vardolin::test {

struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

}  // namespace vardolin::test
