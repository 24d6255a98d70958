// The real process table of Linux: starting without a shell, the snapshot,
// termination of our own processes only, and no zombies left behind.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/process/processes.h"
#include "tests/process/process_test_support.h"

extern char** environ;

namespace vardolin::proc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Listed;
using testing::WaitFor;

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vardolin-process-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

using StartHiddenTest = ScratchFolder;
using TerminationTest = ScratchFolder;

TEST_F(StartHiddenTest, RunsInTheWorkingDirectoryWithoutAShell) {
    // Shell syntax in the words stays text: touch gets these names literally.
    const auto id = StartHidden("touch plain \"with blank\" a;b $(id) `id` >out", dir_);
    ASSERT_TRUE(id.has_value());
    for (const char* name : {"plain", "with blank", "a;b", "$(id)", "`id`", ">out"}) {
        EXPECT_TRUE(WaitFor([&] { return fs::exists(dir_ / name); })) << name;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(StartHiddenTest, ResolvesARelativeProgramAgainstTheWorkingDirectory) {
    const fs::path script = dir_ / "tool.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch ran\n";
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_TRUE(StartHidden("./tool.sh", dir_).has_value());
    EXPECT_TRUE(WaitFor([&] { return fs::exists(dir_ / "ran"); }));
}

TEST_F(StartHiddenTest, ReportsWhatCannotBeStarted) {
    EXPECT_FALSE(StartHidden("", dir_).has_value());
    EXPECT_FALSE(StartHidden("   ", dir_).has_value());
    EXPECT_FALSE(StartHidden("vardolin-no-such-program-here", dir_).has_value());
    EXPECT_FALSE(StartHidden("true", dir_ / "missing-folder").has_value());
}

TEST_F(StartHiddenTest, AnEndedCommandLeavesNoZombie) {
    const auto id = StartHidden("true", dir_);
    ASSERT_TRUE(id.has_value());
    const fs::path entry = fs::path("/proc") / std::to_string(*id);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(entry); })) << "process " << *id << " was not reaped";
}

TEST_F(TerminationTest, TerminatesOurSleeperAndSparesAnotherOfTheSameName) {
    const auto ours = StartHidden("sleep 30", dir_);
    ASSERT_TRUE(ours.has_value());

    // Somebody else's sleep: started outside the process layer.
    pid_t theirs = 0;
    char sleepWord[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleepWord, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&theirs, "sleep", nullptr, nullptr, argv, environ), 0);
    const auto theirsId = static_cast<ProcessId>(theirs);

    ASSERT_TRUE(WaitFor([&] { return Listed(*ours, "sleep") && Listed(theirsId, "sleep"); }));

    TerminateStartedProcessesByName(SystemProcessTable(), "SLEEP", {*ours});
    EXPECT_TRUE(WaitFor([&] { return !Listed(*ours, "sleep"); }));
    EXPECT_TRUE(Listed(theirsId, "sleep"));

    kill(theirs, SIGKILL);
    waitpid(theirs, nullptr, 0);
}

TEST(SystemProcessTable, ListsThisProcessByItsExecutableName) {
    const ProcessId self = static_cast<ProcessId>(getpid());
    const std::string exe = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_TRUE(Listed(self, exe));
    EXPECT_FALSE(SystemProcessTable().Terminate(0));
}

}  // namespace
}  // namespace vardolin::proc
