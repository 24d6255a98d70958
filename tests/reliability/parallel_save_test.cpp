// Saves that run at the same time on one kit: every save that reports success
// must be in the file. Seven vardolin-kit set runs, each changing another colour
// of the same kit, are started together many times over.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "tests/reliability/reliability_support.h"

namespace vardolin::test {
namespace {

constexpr std::array<std::string_view, 7> kColours{"shirt.color1", "shirt.color2", "shirt.color3", "short.color",
                                                   "socks.color",  "team.color1",  "team.color2"};
constexpr int kRounds = 20;

TEST(ParallelSaves, SevenSetRunsOnOneKitEachKeepTheirChange) {
    TempDir root;
    const fs::path kit = root / "GDB" / "Team";
    fs::create_directories(root / "Temp");
    fs::create_directories(kit);
    WriteBytes(root / "Temp" / "config.txt", WellFormedTemplate());
    WriteBytes(kit / "kit.png", "picture");

    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        KitConfig start = KitA();
        ASSERT_TRUE(SaveKitConfig(kit, root / "Temp", start));
        const std::string value = "0000" + std::string(1, static_cast<char>('A' + round % 6)) + "0";

        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (std::string_view key : kColours) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(gate[1]);
                char go;
                if (read(gate[0], &go, 1) < 0) _exit(9);  // returns 0 once the parent opens the gate
                std::ostringstream out, err;
                _exit(cli::Run({"set", kit.string(), std::string(key) + "=" + value}, out, err, root.path()));
            }
            children.push_back(child);
        }
        close(gate[0]);
        close(gate[1]);  // all start at once
        for (std::size_t i = 0; i < children.size(); ++i) {
            int status = 0;
            ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
            ASSERT_TRUE(WIFEXITED(status)) << kColours[i] << " crashed";
            ASSERT_EQ(WEXITSTATUS(status), 0) << kColours[i] << " did not report a save, round " << round;
        }

        KitConfig loaded = KitConfig::Initial();
        std::string kitText;
        LoadKitFolder(kit, root / "Temp", kitText, loaded);
        for (std::string_view key : kColours) {
            if (loaded.Get(key) != value) {
                ++lost;
                ADD_FAILURE() << "round " << round << ": the reported save of " << key << " is not in the file";
            }
        }
    }
    EXPECT_EQ(lost, 0) << lost << " of " << kRounds * kColours.size() << " reported saves were lost";
}

}  // namespace
}  // namespace vardolin::test
