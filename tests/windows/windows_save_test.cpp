// Saving and reading a kit as Windows decides what may be written: the read-only
// attribute, access rights, files other programs hold open, and the attributes a
// replaced config.txt keeps.

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/kitfolder.h"
#include "core/kitlock.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

// This is config.txt before each test. Tests compare against it to prove that a refused save left
// the bytes untouched.
const std::string kOldFile = "\r\ncollar = 7\r\n";

class WindowsSave : public ::testing::Test {
protected:
    void SetUp() override {
        // SaveKitConfig also gets the temp folder, so the Temp/config.txt from the source tree is
        // copied there first.
        test::WriteBytes(temp / "config.txt", test::ReadBytes(fs::path(VARDOLIN_SOURCE_DIR) / "Temp" / "config.txt"));
        test::WriteBytes(kit / "config.txt", kOldFile);
        test::WriteBytes(kit / "kit.png", "png");
    }
    // Clears the read-only and hidden attributes a test may leave, so the temporary folders can be
    // removed.
    void TearDown() override {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(kit.path(), ec))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // Saves the initial values with collar set to 12. This differs from the 7 in kOldFile, so a
    // real write shows in the file.
    Result<FileStamp> Save() {
        KitConfig values = KitConfig::Initial();
        values.Set("collar", "12");
        return SaveKitConfig(kit.path(), temp.path(), values);
    }
    // Returns INVALID_FILE_ATTRIBUTES when config.txt no longer exists.
    DWORD Attributes() const { return GetFileAttributesW((kit / "config.txt").c_str()); }

    test::TempDir temp;
    test::TempDir kit;
};

TEST_F(WindowsSave, AReadOnlyAttributeIsRefusedAndKept) {
    // SetFileAttributesW replaces every attribute, so the file ends up with only read-only set.
    ASSERT_TRUE(SetFileAttributesW((kit / "config.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    auto saved = Save();
    ASSERT_FALSE(saved) << "a read-only config.txt was replaced";
    EXPECT_EQ(saved.error().code, ErrorCode::AccessDenied);
    EXPECT_NE(saved.error().cause.find("read-only"), std::string::npos) << saved.error().Message();
    EXPECT_EQ(test::ReadBytes(kit / "config.txt"), kOldFile);
    EXPECT_TRUE(Attributes() & FILE_ATTRIBUTE_READONLY);
}

// Another program (the game, say) holds config.txt open and lets nobody else
// change it: the save says so and writes nothing; the load says why it cannot read.
TEST_F(WindowsSave, AFileHeldOpenByAnotherProgramIsReportedOnSaveAndLoad) {
    // Share mode 0 denies every other open of the file, for reading, writing or deleting, until
    // this handle is closed.
    HANDLE held = CreateFileW((kit / "config.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto saved = Save();
    std::string kitText;
    KitConfig config = KitConfig::Initial();
    const LoadResult loaded = LoadKitFolder(kit.path(), temp.path(), kitText, config);
    // The handle is closed before any ASSERT. A failed assertion returns from the test and would
    // otherwise leave the file held for TearDown.
    CloseHandle(held);

    ASSERT_FALSE(saved) << "a file held open was replaced";
    EXPECT_NE(saved.error().cause.find("another program"), std::string::npos) << saved.error().Message();
    EXPECT_EQ(test::ReadBytes(kit / "config.txt"), kOldFile);
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_NE(loaded.problems[0].cause.find("another program"), std::string::npos) << loaded.problems[0].Message();
}

TEST_F(WindowsSave, AReplacedFileKeepsItsAttributes) {
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW((kit / "config.txt").c_str(), kept));
    auto saved = Save();
    ASSERT_TRUE(saved) << saved.error().Message();
    EXPECT_NE(test::ReadBytes(kit / "config.txt").find("\r\ncollar = 12\r\n"), std::string::npos);
    // Masks hidden and system: hidden must survive the replacement and system must not appear.
    EXPECT_EQ(Attributes() & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), FILE_ATTRIBUTE_HIDDEN)
        << "attributes now " << Attributes();
}

// Access rights that forbid the user to change the file: the save is refused as
// the system would refuse writing the file in place.
TEST_F(WindowsSave, AccessRightsThatForbidWritingAreRefused) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Everyone may read, nobody may write or delete.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FR;;;WD)", SDDL_REVISION_1, &descriptor,
                                                                     nullptr));
    const BOOL set = SetFileSecurityW((kit / "config.txt").c_str(), DACL_SECURITY_INFORMATION, descriptor);
    // SetFileSecurityW has already applied the descriptor, so it is freed before ASSERT_TRUE can
    // return early.
    LocalFree(descriptor);
    ASSERT_TRUE(set);
    // Some users can still open the file for writing despite this list. The refusal cannot be
    // checked then, so the test is skipped.
    HANDLE probe =
        CreateFileW((kit / "config.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << "this system does not enforce a file's access rights for the test's user";
    }
    auto saved = Save();
    ASSERT_FALSE(saved) << "a file the user may not write was replaced";
    EXPECT_EQ(saved.error().code, ErrorCode::AccessDenied);
    EXPECT_EQ(test::ReadBytes(kit / "config.txt"), kOldFile);
}

TEST_F(WindowsSave, TheLockFileIsHiddenAndAFileOverTheSizeCapIsNotRead) {
    {
        // The lock is held only inside this block. The assertions below expect its file to remain
        // afterwards, hidden.
        auto lock = LockKitFolder(kit.path());
        ASSERT_TRUE(lock) << lock.error().Message();
    }
    const DWORD lockAttributes = GetFileAttributesW((kit / kLockFileName).c_str());
    ASSERT_NE(lockAttributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(lockAttributes & FILE_ATTRIBUTE_HIDDEN);

    // One byte over kMaxReadBytes is the smallest size the load must refuse as TooLarge.
    fs::resize_file(kit / "config.txt", kMaxReadBytes + 1);
    std::string kitText;
    KitConfig config = KitConfig::Initial();
    const LoadResult loaded = LoadKitFolder(kit.path(), temp.path(), kitText, config);
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0].code, ErrorCode::TooLarge) << loaded.problems[0].Message();
    // The folder listing the load returns must not show the lock file.
    EXPECT_EQ(loaded.listing.find(kLockFileName), std::string::npos);
}

}  // namespace
