// Reading within bounds and stamping what was read, on every platform.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/fileio.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

TEST(ReadFileStamped, TakesAFileUpToTheLimitAndRefusesOneByteMoreWithoutHoldingIt) {
    test::TempDir dir;
    const ReadLimits limits{1u << 20, kReadTimeLimit};
    const std::string atLimit(limits.maxBytes, 'x');
    test::WriteBytes(dir / "at.txt", atLimit);
    test::WriteBytes(dir / "over.txt", atLimit + "y");

    auto read = ReadFileStamped(dir / "at.txt", limits);
    ASSERT_TRUE(read) << read.error().Message();
    EXPECT_EQ(read->bytes, atLimit);
    EXPECT_LE(read->bytes.capacity(), limits.maxBytes) << "the buffer grew past the limit";

    auto over = ReadFileStamped(dir / "over.txt", limits);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().code, ErrorCode::TooLarge);
    EXPECT_NE(over.error().Message().find("over.txt: the file is larger than 1 MB"), std::string::npos)
        << over.error().Message();
}

TEST(ReadFileStamped, StopsAFileThatTakesLongerThanTheTimeLimit) {
    test::TempDir dir;
    test::WriteBytes(dir / "slow.txt", std::string(1u << 20, 'x'));
    auto read = ReadFileStamped(dir / "slow.txt", ReadLimits{kMaxReadBytes, std::chrono::milliseconds(-1)});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, ErrorCode::TooSlow);
    EXPECT_NE(read.error().cause.find("took longer than"), std::string::npos) << read.error().Message();
}

TEST(ReadFileStamped, TellsAMissingFileFromAFolder) {
    test::TempDir dir;
    auto missing = ReadFileStamped(dir / "gone.txt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
    auto folder = ReadFileStamped(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, ErrorCode::NotRegularFile);
    EXPECT_NE(folder.error().cause.find("folder"), std::string::npos);
}

// The stamp of a read, of a file now and of a file just written agree for the
// same file, and any change of content, length or time tells it apart.
TEST(FileStamp, MatchesTheSameFileAndTellsEveryKindOfChange) {
    test::TempDir dir;
    const fs::path file = dir / "config.txt";
    auto none = StampFile(file);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->exists);

    auto written = ReplaceFileAtomically(file, "collar = 5\r\n");
    ASSERT_TRUE(written) << written.error().Message();
    EXPECT_TRUE(written->exists);
    auto read = ReadFileStamped(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stamp, *written);
    EXPECT_EQ(StampFile(file).value(), *written);

    // Times are set to whole seconds: not every platform's library sets finer ones.
    const auto time = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file));
    fs::last_write_time(file, time);
    const FileStamp original = StampFile(file).value();
    test::WriteBytes(file, "collar = 6\r\n");  // same length
    fs::last_write_time(file, time);           // and the old time
    EXPECT_NE(StampFile(file).value(), original) << "a change of content alone went unseen";

    test::WriteBytes(file, "collar = 5\r\n");
    fs::last_write_time(file, time + std::chrono::seconds(2));
    EXPECT_NE(StampFile(file).value(), original) << "a newer time went unseen";

    fs::last_write_time(file, time);
    EXPECT_EQ(StampFile(file).value(), original) << "the same bytes and time are the same file";
}

}  // namespace
