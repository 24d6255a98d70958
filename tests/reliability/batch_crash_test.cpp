// set --under saves its kits in batches that share their flushes to disk: many
// temporary files written, one flush, many renames, one flush. A run killed with
// SIGKILL at any moment of that must leave every config.txt whole, the file it
// had before or the one the run writes, and nothing a loader would take for a
// kit file. A child process runs set --under again and again on a GDB while this
// process kills it at random moments; after every kill each kit is checked.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli.h"
#include "core/fileio.h"
#include "core/kitfolder.h"
#include "core/kitlock.h"
#include "tests/reliability/reliability_support.h"

namespace vardolin::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKits = 60;  // more than the first batch, so kills land between batches too
constexpr int kWantedKills = 300;
constexpr int kLeastKills = 100;
constexpr auto kTimeBudget = std::chrono::seconds(120);

const char* const kColours[] = {"team.color2=0A1B2C", "team.color2=1B2C3D"};

std::string KitName(int n) { return "Kit " + std::to_string(100 + n); }

// Each kit's own file, in a layout of its own, so a file of one kit can never pass for another's.
std::string OriginalFile(int n) {
    std::string text = "# kit " + std::to_string(n) + "\r\n";
    for (const KeySpec& keyInfo : kKeyTable) {
        const int value = keyInfo.kind == KeyKind::List ? (n + keyInfo.fieldIndex) % (keyInfo.max + 1) : 0;
        text += std::string(keyInfo.key) + " = " +
                (keyInfo.kind == KeyKind::List ? std::to_string(value)
                                               : std::string("0F0F") + std::to_string(10 + n % 80)) +
                "\r\n";
    }
    return text;
}

void MakeGdb(const fs::path& gdb) {
    for (int n = 0; n < kKits; ++n) {
        fs::create_directories(gdb / KitName(n));
        WriteBytes(gdb / KitName(n) / "config.txt", OriginalFile(n));
        WriteBytes(gdb / KitName(n) / "kit.png", "not really a picture");
    }
}

// As shown: the save drops each original's own comment line, which is what makes it unique.
int SetUnder(const fs::path& gdb, const fs::path& program, const char* assignment) {
    std::ostringstream out, err;
    return cli::Run({"set", "--under", gdb.string(), "--as-shown", assignment}, out, err, program);
}

TEST(SaveCrashSafety, KilledBatchOfSavesLeavesEveryKitOldOrNew) {
    TempDir program;
    WriteBytes(program / "Temp" / "config.txt", WellFormedTemplate());
    TempDir scratch;
    const fs::path gdb = scratch / "GDB";

    // Every whole file a kit may hold: its own, and what each run writes from either.
    std::vector<std::set<std::string>> wholeFiles(kKits);
    for (int first = 0; first < 2; ++first) {
        const fs::path reference = scratch / ("reference" + std::to_string(first)) / "GDB";
        MakeGdb(reference);
        ASSERT_EQ(SetUnder(reference, program.path(), kColours[first]), 0);
        for (int n = 0; n < kKits; ++n) wholeFiles[n].insert(ReadBytes(reference / KitName(n) / "config.txt"));
        ASSERT_EQ(SetUnder(reference, program.path(), kColours[1 - first]), 0);
        for (int n = 0; n < kKits; ++n) wholeFiles[n].insert(ReadBytes(reference / KitName(n) / "config.txt"));
    }
    for (int n = 0; n < kKits; ++n) {
        ASSERT_EQ(wholeFiles[n].count(OriginalFile(n)), 0u);
        wholeFiles[n].insert(OriginalFile(n));
    }

    // How long one run takes here, so that the kills spread over a few runs.
    MakeGdb(gdb);
    const auto started = Clock::now();
    ASSERT_EQ(SetUnder(gdb, program.path(), kColours[0]), 0);
    const auto runMicros =
        std::max<long long>(1, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());

    std::random_device device;
    const unsigned seed = std::getenv("VARDOLIN_CRASH_SEED")
                              ? static_cast<unsigned>(std::atoi(std::getenv("VARDOLIN_CRASH_SEED")))
                              : device();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> logDelay(std::log(50.0),
                                                    std::log(3.0 * static_cast<double>(runMicros) + 100.0));

    int kills = 0, killsMidRun = 0;
    std::size_t temporariesLeft = 0;
    const auto deadline = Clock::now() + kTimeBudget;
    while (kills < kWantedKills && Clock::now() < deadline) {
        for (int n = 0; n < kKits; ++n) WriteBytes(gdb / KitName(n) / "config.txt", OriginalFile(n));
        const KilledChild run = KillMidWork(
            [&] {
                for (unsigned pass = 0;; ++pass) {
                    if (SetUnder(gdb, program.path(), kColours[pass % 2]) != 0) _exit(3);
                }
            },
            std::chrono::microseconds(static_cast<long long>(std::exp(logDelay(random)))));
        ASSERT_TRUE(run.started) << "the child did not start";
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL)
            << "the child ended by itself (exit " << (WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1)
            << "): a run failed";
        ++kills;

        std::size_t changed = 0;
        for (int n = 0; n < kKits; ++n) {
            const fs::path kit = gdb / KitName(n);
            const std::string now = ReadBytes(kit / "config.txt");
            ASSERT_EQ(wholeFiles[n].count(now), 1u)
                << "after kill " << kills << " (seed " << seed << ") " << KitName(n) << "/config.txt is " << now.size()
                << " bytes and none of its whole files";
            changed += now != OriginalFile(n);
            const auto listing = ListNormalFiles(kit);
            ASSERT_TRUE(listing) << listing.error().Message();
            ASSERT_EQ(listing->size(), 2u) << "after kill " << kills << " " << KitName(n) << " lists other files";
            // What a kill leaves behind is hidden and named like no kit file; it is
            // cleared here so that the folders stay small over hundreds of kills.
            for (const auto& entry : fs::directory_iterator(kit)) {
                const std::string name = entry.path().filename().string();
                if (name == "config.txt" || name == "kit.png" || name == kLockFileName) continue;
                ASSERT_TRUE(IsSaveTemporaryName(name)) << "after kill " << kills << ": " << name;
                ++temporariesLeft;
                fs::remove(entry.path());
            }
        }
        killsMidRun += changed > 0 && changed < static_cast<std::size_t>(kKits) ? 1 : 0;
    }

    std::ostringstream summary;
    summary << "batched runs killed: " << kills << " (every kit whole after each; " << killsMidRun
            << " kills left some kits saved and others not); one run of " << kKits << " kits takes about " << runMicros
            << " us; temporary files left by the kills: " << temporariesLeft << "; seed " << seed;
    std::cout << summary.str() << std::endl;
    RecordProperty("summary", summary.str());
    EXPECT_GE(kills, kLeastKills) << "too few kills within the time budget";
    EXPECT_GT(killsMidRun, 0) << "no kill landed in the middle of a run";
}

}  // namespace
}  // namespace vardolin::test
