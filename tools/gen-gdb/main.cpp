// gen-gdb: writes a synthetic GDB for tests and benchmarks and prints what it
// put in as JSON (folder counts and the faults injected, by finding kind).

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/gen-gdb/gdbgen.h"

namespace {

constexpr const char* kUsage =
    "Usage: gen-gdb OUTDIR KITS [--seed N] [--fault-rate R] [--flat] [--club-names] [--png WxH]\n"
    "  OUTDIR must not exist or be empty. KITS kit folders are written in\n"
    "  League/Team/kit folders (--flat: all directly in OUTDIR); a share R\n"
    "  (default 0.05) of them gets one fault the check reports. --club-names\n"
    "  names the teams as clubs, with accents (\"Atl\xc3\xa9tico Norte 00001\").\n";

// Accepts only a non-empty run of ASCII digits of at most 9 characters, so the value stays below
// 10^9. That keeps std::stoull from throwing and lets callers cast to uint32_t or int without
// overflow: "0100" gives 100, while "-5" and "1e3" fail.
bool ParseCount(const std::string& text, unsigned long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
    value = std::stoull(text);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vardolin::gdbgen;
    GdbShape keyInfo;
    std::string out;
    bool haveKits = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // When a value-taking option is the last argument, or its value does not parse (for
        // example "--seed abc"), its branch is skipped and the argument falls through to the
        // unknown-option error.
        const bool hasNext = i + 1 < argc;
        unsigned long long number = 0;
        if (arg == "--flat") {
            keyInfo.flat = true;
        } else if (arg == "--club-names") {
            keyInfo.clubNames = true;
        } else if (arg == "--seed" && hasNext && ParseCount(argv[i + 1], number)) {
            keyInfo.seed = static_cast<std::uint32_t>(number);
            ++i;
        } else if (arg == "--fault-rate" && hasNext) {
            char* end = nullptr;
            keyInfo.faultRate = std::strtod(argv[++i], &end);
            // The whole argument must be consumed, so "0.5x" fails. The range test is negated so
            // that NaN, which fails every comparison, is also rejected.
            if (*end != '\0' || !(keyInfo.faultRate >= 0.0 && keyInfo.faultRate <= 1.0)) {
                std::cerr << "gen-gdb: --fault-rate takes a number from 0 to 1\n";
                return 2;
            }
        } else if (arg == "--png" && hasNext) {
            const std::string size = argv[++i];
            // Splits at the first 'x', so "32x16" gives 32 by 16, while "32x" and "x16" fail
            // because one side is empty.
            const auto x = size.find('x');
            unsigned long long w = 0, h = 0;
            if (x == std::string::npos || !ParseCount(size.substr(0, x), w) || !ParseCount(size.substr(x + 1), h)) {
                std::cerr << "gen-gdb: --png takes WIDTHxHEIGHT\n";
                return 2;
            }
            keyInfo.pngWidth = static_cast<int>(w);
            keyInfo.pngHeight = static_cast<int>(h);
        } else if (!arg.empty() && arg.front() == '-') {
            std::cerr << "gen-gdb: unknown option " << arg << "\n" << kUsage;
            return 2;
        } else if (out.empty()) {
            out = arg;
        } else if (!haveKits && ParseCount(arg, number)) {
            keyInfo.kits = static_cast<std::size_t>(number);
            haveKits = true;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (out.empty() || !haveKits) {
        std::cerr << kUsage;
        return 2;
    }
    auto made = GenerateGdb(out, keyInfo);
    // Generation failures exit with 1, which keeps them apart from argument errors, which exit
    // with 2.
    if (!made) {
        std::cerr << "gen-gdb: " << made.error().Message() << "\n";
        return 1;
    }
    std::cout << "{\"folders\": " << made->folders << ", \"kitFolders\": " << made->kitFolders
              << ", \"faultyKits\": " << made->faultyKits << ", \"faults\": {";
    const char* separator = "";
    // The map yields kinds in sorted key order. The separator is empty before the first entry and
    // ", " before each later one.
    for (const auto& [kind, count] : made->faults) {
        std::cout << separator << '"' << kind << "\": " << count;
        separator = ", ";
    }
    std::cout << "}}\n";
    return 0;
}
