// The kit folder's lock: one holder at a time, also within one process, waited
// for a bounded time; the lock file stays out of every kit listing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/kitfolder.h"
#include "core/kitlock.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

TEST(KitFolderLock, OneHolderAtATimeAndTheNextWaitsOnlySoLong) {
    test::TempDir kit;
    auto first = LockKitFolder(kit.path());
    ASSERT_TRUE(first) << first.error().Message();
    EXPECT_TRUE(first->Holds(kit.path()));
    EXPECT_TRUE(first->Holds(kit / "." / ""));

    const auto started = Clock::now();
    auto second = LockKitFolder(kit.path(), 200ms);
    const auto waited = Clock::now() - started;
    ASSERT_FALSE(second) << "two holders of one kit folder's lock";
    EXPECT_EQ(second.error().code, ErrorCode::Locked);
    EXPECT_NE(second.error().cause.find("another program"), std::string::npos) << second.error().Message();
    EXPECT_GE(waited, 200ms);
    EXPECT_LT(waited, 5s);

    // Moved, it is still held; destroyed, it is free.
    {
        KitFolderLock moved = std::move(*first);
        EXPECT_FALSE(LockKitFolder(kit.path(), 0ms)) << "moving the lock released it";
    }
    auto third = LockKitFolder(kit.path(), 0ms);
    EXPECT_TRUE(third) << "the lock was not released with its holder";
}

TEST(KitFolderLock, TheLockFileIsNoKitFileAndNotListed) {
    test::TempDir kit;
    test::WriteBytes(kit / "kit.png", "png");
    {
        auto lock = LockKitFolder(kit.path());
        ASSERT_TRUE(lock) << lock.error().Message();
    }
    ASSERT_TRUE(fs::exists(kit / kLockFileName)) << "the lock file was not where it should be";
    for (std::string_view kitName : {"config.txt", "kit.png", "kit.dds", "back.png"})
        EXPECT_EQ(kLockFileName.find(kitName), std::string_view::npos);
    auto listed = ListNormalFiles(kit.path());
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, std::vector<std::string>{"kit.png"});
}

// A save started while another holds the lock waits for it, then goes through;
// handed the lock it already holds, it does not wait for itself.
TEST(KitFolderLock, ASaveWaitsForTheHolderAndTakesAHeldLock) {
    test::TempDir temp;
    test::TempDir kit;
    test::WriteBytes(temp / "config.txt", test::ReadBytes(fs::path(VARDOLIN_SOURCE_DIR) / "Temp" / "config.txt"));
    test::WriteBytes(kit / "kit.png", "png");

    auto held = LockKitFolder(kit.path());
    ASSERT_TRUE(held);
    std::thread holder([lock = std::move(*held)]() mutable {
        std::this_thread::sleep_for(300ms);
        KitFolderLock released = std::move(lock);
    });
    KitConfig config = KitConfig::Initial();
    const auto started = Clock::now();
    auto saved = SaveKitConfig(kit.path(), temp.path(), config);
    const auto waited = Clock::now() - started;
    holder.join();
    ASSERT_TRUE(saved) << saved.error().Message();
    EXPECT_GE(waited, 250ms) << "the save did not wait for the holder";

    auto mine = LockKitFolder(kit.path());
    ASSERT_TRUE(mine);
    config.Set("collar", "7");
    std::string kitText;
    KitConfig loaded = KitConfig::Initial();
    LoadKitFolder(kit.path(), temp.path(), kitText, loaded);  // loading under the lock takes none
    auto again = SaveKitConfig(kit.path(), temp.path(), config, SaveOptions{.held = &*mine});
    ASSERT_TRUE(again) << again.error().Message();

    test::TempDir other;
    auto wrong = SaveKitConfig(other.path(), temp.path(), config, SaveOptions{.held = &*mine});
    EXPECT_FALSE(wrong) << "a lock of another folder was taken for this one";
    EXPECT_FALSE(fs::exists(other / "config.txt"));
}

}  // namespace
