// The settings file rules on arbitrary bytes: parsing Setting.ini, reading it
// from disk, and the rewrite after "Open GDB". Input: the chosen path before
// the first NUL byte, the file's bytes after it (no NUL: a fixed GDB path and
// the whole input as the file).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"
#include "core/settings.h"
#include "fuzz/fuzz_support.h"

using namespace vardolin;
using vardolin::fuzz::Check;

namespace {

std::filesystem::path g_tempDir;

void RemoveTempDir() {
    std::error_code ignored;
    if (!g_tempDir.empty()) std::filesystem::remove_all(g_tempDir, ignored);
}

void WriteSettingsFile(std::string_view bytes) {
    std::ofstream out(g_tempDir / kSettingsFileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    Check(static_cast<bool>(out), "could not write the fuzz input to Setting.ini");
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed where possible: each run rewrites Setting.ini and flushes it,
    // which on a disk costs far more than the rules themselves.
    for (const std::filesystem::path& base :
         {std::filesystem::path("/dev/shm"), std::filesystem::temp_directory_path()}) {
        std::string pattern = (base / "vardolin-fuzz-settings-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) continue;
        g_tempDir = pattern;
        std::atexit(RemoveTempDir);
        return 0;
    }
    fuzz::Fail("could not create a temp folder");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string chosen = parts.hadSeparator ? std::string(parts.head) : std::string("/games/GDB");
    const std::string_view fileBytes = parts.rest;

    const Settings parsed = ParseSettings(fileBytes);
    if (Contains(parsed.text, kNoRootMarker)) {
        Check(!parsed.root.has_value(), "the no-root marker did not win");
    }
    if (parsed.root) {
        Check(!Contains(*parsed.root, "'"), "the root holds a single quote");
    } else if (!Contains(parsed.text, kNoRootMarker)) {
        Check(parsed.problem.has_value(), "no root and no marker, yet no problem reported");
    }

    // Reading the file from disk follows the same rules as parsing its bytes.
    WriteSettingsFile(fileBytes);
    Settings settings = ReadSettings(g_tempDir);
    Check(settings.text == parsed.text, "reading Setting.ini differs from parsing its bytes");
    Check(settings.root == parsed.root, "reading Setting.ini gives another root than parsing");

    const Settings before = settings;
    const RootChoice choice = ChooseGdbRoot(settings, g_tempDir, chosen);
    if (!IsGdbFolderName(chosen)) {
        Check(!choice.accepted, "a path that is no GDB folder was accepted");
        Check(settings.text == before.text, "a refused choice changed the settings text");
        Check(ReadWholeFile(g_tempDir / kSettingsFileName) == fileBytes, "a refused choice touched Setting.ini");
        return 0;
    }
    Check(choice.accepted, "a GDB folder was refused");
    Check(choice.root == chosen + kNativeSeparator, "the new root is not the chosen path and a separator");
    if (choice.writeError) return 0;

    // Whatever the old file held, the next start must find the chosen root.
    const Settings next = ReadSettings(g_tempDir);
    Check(next.root.has_value(), "the chosen root is not found at the next start");
    Check(*next.root == choice.root, "the next start finds another root than the one chosen");
    return 0;
}
