#pragma once
// Small helpers shared by the fuzz targets.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/keytable.h"
#include "core/kitconfig.h"

namespace vardolin::fuzz {

// A broken invariant aborts, so libFuzzer keeps the input as a crash artifact.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool holds, const char* what) {
    if (!holds) Fail(what);
}

// A template that satisfies every rule the writer relies on: each token alone
// on its own line, in the table's order, so tight1 precedes tightness.
inline std::vector<std::string> WellFormedTemplateItems() {
    std::vector<std::string> items{"# kit settings"};
    for (const KeySpec& keyInfo : kKeyTable) items.emplace_back(keyInfo.token);
    return items;
}

// Input split at the first NUL byte: what comes before it, and everything after.
// Without a NUL, the whole input is the second part.
struct Split {
    std::string_view head;
    std::string_view rest;
    bool hadSeparator = false;
};

inline Split SplitAtNul(std::string_view input) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return {{}, input, false};
    return {input.substr(0, nul), input.substr(nul + 1), true};
}

}  // namespace vardolin::fuzz
