// A save that is killed at any moment must leave config.txt whole: the file it
// had before, or one of the complete files a save writes. A child process saves
// two different kits in turn while this process kills it with SIGKILL at random
// moments; after every kill the folder is checked and loaded again.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "tests/reliability/reliability_support.h"

namespace vardolin::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWantedKills = 500;
constexpr int kLeastKills = 200;  // fewer only if the machine is far too slow
constexpr auto kTimeBudget = std::chrono::seconds(150);
constexpr int kChildSaveFailed = 3;

const std::set<std::string> kKitFileNames{"config.txt", "kit.png", "kit.dds", "back.png"};

// The child: announce the start, then save A, B, A, B... until killed.
[[noreturn]] void SaveForever(const fs::path& kit, const fs::path& tempDir) {
    const KitConfig a = KitA();
    const KitConfig b = KitB();
    for (unsigned n = 0;; ++n) {
        KitConfig config = (n % 2 == 0) ? a : b;
        if (!SaveKitConfig(kit, tempDir, config)) _exit(kChildSaveFailed);
    }
}

std::string SaveOnce(const fs::path& folder, const fs::path& tempDir, KitConfig config) {
    fs::create_directories(folder);
    const auto saved = SaveKitConfig(folder, tempDir, config);
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().Message());
    return ReadBytes(folder / "config.txt");
}

TEST(SaveCrashSafety, KilledSaveLeavesTheOldOrANewFileWholeAndNoKitLookalike) {
    TempDir root;
    const fs::path tempDir = root / "Temp";
    const fs::path kit = root / "GDB" / "Home kit";
    fs::create_directories(tempDir);
    fs::create_directories(kit);
    WriteBytes(tempDir / "config.txt", WellFormedTemplate());
    WriteBytes(kit / "kit.png", "not really a picture");

    // The original file, written by hand in another layout with other values.
    std::string original;
    KitConfig originalValues = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        const std::string value = keyInfo.kind == KeyKind::List ? std::to_string(keyInfo.max / 2) : "0F0F0F";
        original += std::string(keyInfo.key) + " = " + value + "\r\n";
        originalValues[row] = value;
    }
    const std::string fileA = SaveOnce(root / "scratch-a", tempDir, KitA());
    const std::string fileB = SaveOnce(root / "scratch-b", tempDir, KitB());
    ASSERT_NE(fileA, fileB);
    ASSERT_NE(fileA, original);
    const std::set<std::string> wholeFiles{original, fileA, fileB};

    // Load each possible file once to know the values it gives.
    auto loadedKeys = [&](KitConfig start) {
        std::string kitText;
        const LoadResult loaded = LoadKitFolder(kit, tempDir, kitText, start);
        EXPECT_EQ(loaded.outcome, LoadOutcome::KitWithTexture);
        EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front().Message();
        return ReadKeys(start);
    };
    std::set<std::string> wholeValues;
    for (const std::string& file : wholeFiles) {
        WriteBytes(kit / "config.txt", file);
        wholeValues.insert(loadedKeys(KitConfig::Initial()));
    }
    ASSERT_EQ(wholeValues.size(), 3u);

    // How long one save takes here, so that the kills spread over many saves.
    auto started = Clock::now();
    constexpr int kTimedSaves = 20;
    for (int n = 0; n < kTimedSaves; ++n) {
        KitConfig config = n % 2 ? KitB() : KitA();
        ASSERT_TRUE(SaveKitConfig(kit, tempDir, config));
    }
    const auto saveMicros = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count() / kTimedSaves);

    std::random_device device;
    const unsigned seed = std::getenv("VARDOLIN_CRASH_SEED")
                              ? static_cast<unsigned>(std::atoi(std::getenv("VARDOLIN_CRASH_SEED")))
                              : device();
    std::mt19937 random(seed);
    // Kill times spread evenly on a log scale from 20 us to twenty saves: many land
    // inside the first save of a fresh child, many inside later saves and renames.
    std::uniform_real_distribution<double> logDelay(std::log(20.0),
                                                    std::log(20.0 * static_cast<double>(saveMicros) + 40.0));
    auto delay = [&](std::mt19937& r) { return static_cast<long long>(std::exp(logDelay(r))); };

    int kills = 0, sawOriginal = 0, sawA = 0, sawB = 0;
    std::size_t killsLeavingTemp = 0, tempsAtEnd = 0;
    std::set<std::string> leftoverNames;
    const auto deadline = Clock::now() + kTimeBudget;
    while (kills < kWantedKills && Clock::now() < deadline) {
        WriteBytes(kit / "config.txt", original);
        const KilledChild run =
            KillMidWork([&] { SaveForever(kit, tempDir); }, std::chrono::microseconds(delay(random)));
        ASSERT_TRUE(run.started) << "the saving child did not start";
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
            << "the saving child ended by itself (exit " << (WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1)
            << "): a save failed, with temp files of earlier kills in the folder";
        ++kills;

        const std::string now = ReadBytes(kit / "config.txt");
        ASSERT_TRUE(wholeFiles.count(now)) << "after kill " << kills << " (seed " << seed << ") config.txt is "
                                           << now.size() << " bytes and none of the whole files";
        sawOriginal += now == original;
        sawA += now == fileA;
        sawB += now == fileB;

        // Whatever a kill leaves behind must stay out of the loader's sight.
        const auto listing = ListNormalFiles(kit);
        ASSERT_TRUE(listing) << listing.error().Message();
        std::vector<std::string> names = *listing;
        std::sort(names.begin(), names.end());
        ASSERT_EQ(names, (std::vector<std::string>{"config.txt", "kit.png"})) << "after kill " << kills;
        std::size_t temps = 0;
        const std::size_t namesBefore = leftoverNames.size();
        for (const auto& entry : fs::directory_iterator(kit)) {
            const std::string name = entry.path().filename().string();
            if (name == "config.txt" || name == "kit.png" || name == kLockFileName) continue;
            ++temps;
            leftoverNames.insert(name);
            for (const std::string& kitName : kKitFileNames) {
                ASSERT_EQ(name.find(kitName), std::string::npos)
                    << "a file left by a killed save is named like a kit file: " << name;
            }
        }
        killsLeavingTemp += leftoverNames.size() > namesBefore ? 1 : 0;
        tempsAtEnd = temps;

        KitConfig reloaded = KitConfig::Initial();
        ASSERT_TRUE(wholeValues.count(loadedKeys(reloaded))) << "after kill " << kills << " the kit loads other values";
    }

    std::ostringstream summary;
    summary << "kills survived: " << kills << " (config.txt whole after each: the original " << sawOriginal
            << " times, kit A " << sawA << ", kit B " << sawB << "); one save takes about " << saveMicros
            << " us; kills that left a new temporary file: " << killsLeavingTemp
            << " (hidden, none named like a kit file); temporary files in the folder at the end: " << tempsAtEnd
            << "; seed " << seed;
    std::cout << summary.str() << std::endl;
    RecordProperty("summary", summary.str());
    // CI collects the figures of every run here, passed or not.
    if (const char* report = std::getenv("VARDOLIN_RELIABILITY_REPORT")) {
        std::ofstream(report, std::ios::app) << summary.str() << "\n";
    }
    EXPECT_GE(kills, kLeastKills) << "too few kills within the time budget";
    // Kills that all landed outside saving would prove nothing.
    EXPECT_GT(sawA + sawB, 0);
}

}  // namespace
}  // namespace vardolin::test
