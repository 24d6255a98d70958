// One kit's config.txt: the editor's reading (ReadKitText + ApplyKitText) and
// filling (FillKitTemplate) against plainly reading the same file's bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/fileio.h"
#include "core/keytable.h"
#include "core/kitconfig.h"
#include "tools/gen-gdb/gdbgen.h"

namespace fs = std::filesystem;

namespace {

fs::path gKit;       // a kit folder with a realistic config.txt
fs::path gTemplate;  // the editor's template config.txt

// The floor: open, read every byte, close.
void BM_BareRead(benchmark::State& state) {
    const std::string file = (gKit / "config.txt").string();
    char buffer[1 << 16];
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        std::size_t total = 0;
        if (in) {
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) total += got;
            std::fclose(in);
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_ReadKitTextApplyKitText(benchmark::State& state) {
    vardolin::KitConfig config = vardolin::KitConfig::Initial();
    for (auto _ : state) {
        auto text = vardolin::ReadKitText(gKit);
        if (!text) state.SkipWithError("config.txt cannot be read");
        vardolin::ApplyKitText(text->text, config);
        benchmark::DoNotOptimize(config);
    }
}

// The in-memory part of a save: filling the template's text with one kit's values.
void BM_FillKitTemplate(benchmark::State& state) {
    auto templateBytes = vardolin::ReadFileBytes(gTemplate);
    if (!templateBytes) {
        state.SkipWithError("no template");
        return;
    }
    const std::string saveText = vardolin::BuildSaveText(vardolin::SplitItems(*templateBytes));
    vardolin::KitConfig config = vardolin::KitConfig::Initial();
    vardolin::ApplyKitText(vardolin::ReadKitText(gKit)->text, config);
    for (auto _ : state) {
        auto filled = vardolin::FillKitTemplate(saveText, config);
        benchmark::DoNotOptimize(filled);
    }
}

// A save's text work as the window does it: read the template, then fill it.
void BM_ReadTemplateFillKitTemplate(benchmark::State& state) {
    vardolin::KitConfig config = vardolin::KitConfig::Initial();
    vardolin::ApplyKitText(vardolin::ReadKitText(gKit)->text, config);
    for (auto _ : state) {
        auto templateBytes = vardolin::ReadFileBytes(gTemplate);
        if (!templateBytes) state.SkipWithError("no template");
        auto filled = vardolin::FillKitTemplate(vardolin::BuildSaveText(vardolin::SplitItems(*templateBytes)), config);
        benchmark::DoNotOptimize(filled);
    }
}

BENCHMARK(BM_BareRead);
BENCHMARK(BM_ReadKitTextApplyKitText);
BENCHMARK(BM_FillKitTemplate);
BENCHMARK(BM_ReadTemplateFillKitTemplate);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: kit_bench [benchmark options] TEMPLATE_CONFIG_TXT\n");
        return 2;
    }
    gTemplate = argv[1];
    std::random_device device;
    const fs::path scratch = fs::temp_directory_path() / ("vardolin-kit-bench-" + std::to_string(device()));
    gKit = scratch / "kit";
    fs::create_directories(gKit);
    {
        std::ofstream out(gKit / "config.txt", std::ios::binary);
        out << vardolin::gdbgen::CleanConfigText(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
