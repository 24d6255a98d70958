#pragma once
// Synthetic GDBs for tests and benchmarks: kit folders with config.txt files as
// modders keep them (CR LF, the editor's key order) and a sprinkling of faults
// of every kind the check reports, each fault causing exactly one finding.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "core/result.h"

namespace vardolin::gdbgen {

struct GdbShape {
    std::size_t kits = 100;
    std::uint32_t seed = 1;
    double faultRate = 0.05;  // share of kit folders that get one fault
    bool flat = false;        // every kit folder directly below the root (the folder tree's worst case)
    // Teams named as clubs spell them, accents and letters of other alphabets included
    // ("Atlético Norte 00001"), instead of "Team 00001"; kTeamNames lists them in turn.
    bool clubNames = false;
    int pngWidth = 32;  // size of each kit.png
    int pngHeight = 16;
};

// The club names of GdbShape::clubNames, given to teams in turn, each followed by the team's number.
inline constexpr const char* kTeamNames[] = {
    "Atlético Norte", "Saltmere Rovers", "Fenerbahçe Sur", "Malmö Östra",  "Škoda Plzeň",
    "Øresund FC",     "Łódź Kolejarz",   "Weißenfels SV",  "Ñandú Unidos", "Αθλητικός Πύργος",
};

struct GeneratedGdb {
    std::size_t folders = 0;  // the root and every folder below it
    std::size_t kitFolders = 0;
    std::size_t faultyKits = 0;
    std::map<std::string, std::size_t> faults;  // finding kind name -> kit folders given that fault
};

// Creates the GDB at ROOT, which must not exist or be an empty folder: the
// generator never writes into a folder that already holds something.
Result<GeneratedGdb> GenerateGdb(const std::filesystem::path& root, const GdbShape& keyInfo);

// A valid PNG of the given size in one colour (0xRRGGBB), stored without compression.
std::string MakePng(int width, int height, std::uint32_t rgb);

// The clean config.txt text of one kit as the editor writes it, values drawn from SEED.
std::string CleanConfigText(std::uint32_t seed);

}  // namespace vardolin::gdbgen
