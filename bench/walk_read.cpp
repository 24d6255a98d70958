// The floor for "vardolin-kit check": the same walk over every folder, reading
// each config.txt's bytes and nothing more.

#include <cstdio>
#include <string>

#include "core/folderwalk.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: walk_read GDBROOT\n");
        return 2;
    }
    auto walk = vardolin::WalkFolders(argv[1]);
    static char buffer[1 << 16];
    std::size_t files = 0, bytes = 0;
    for (const auto& folder : walk.folders) {
        std::FILE* in = std::fopen((folder.path / "config.txt").string().c_str(), "rb");
        if (!in) continue;
        ++files;
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes += got;
        std::fclose(in);
    }
    std::printf("%zu folders, %zu config.txt files, %zu bytes\n", walk.folders.size(), files, bytes);
    return 0;
}
