// The list of recent GDBs and the kit loaded last, kept beside Setting.ini.
#include <gtest/gtest.h>

#include "core/recent.h"
#include "core/settings.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

TEST(Recent, AddingPutsFirstOnceAndKeepsEight) {
    Recent recent;
    for (int i = 1; i <= 10; ++i) AddRecentGdb(recent, "/g/" + std::to_string(i) + "/GDB");
    ASSERT_EQ(recent.gdbs.size(), kMaxRecentGdbs);
    EXPECT_EQ(recent.gdbs.front(), fs::path("/g/10/GDB"));
    EXPECT_EQ(recent.gdbs.back(), fs::path("/g/3/GDB"));

    // The same folder, written with a trailing separator, moves up instead of doubling.
    AddRecentGdb(recent, "/g/5/GDB/");
    EXPECT_EQ(recent.gdbs.size(), kMaxRecentGdbs);
    EXPECT_EQ(recent.gdbs.front(), fs::path("/g/5/GDB"));
    EXPECT_EQ(std::count(recent.gdbs.begin(), recent.gdbs.end(), fs::path("/g/5/GDB")), 1);

    RemoveRecentGdb(recent, "/g/10/GDB");
    EXPECT_EQ(recent.gdbs.size(), kMaxRecentGdbs - 1);
    EXPECT_EQ(std::count(recent.gdbs.begin(), recent.gdbs.end(), fs::path("/g/10/GDB")), 0);
}

TEST(Recent, FileRoundTripsAndSkipsWhatItDidNotWrite) {
    test::TempDir dir;
    Recent recent;
    AddRecentGdb(recent, dir / "old GDB");
    AddRecentGdb(recent, dir / "new, with comma 'quote' GDB");
    recent.lastKit = dir / "new, with comma 'quote' GDB" / "Team" / "Home";
    ASSERT_TRUE(WriteRecent(dir / "settings", recent));  // the folder is made

    const std::string bytes = test::ReadBytes(dir / "settings" / std::string(kRecentFileName));
    EXPECT_NE(bytes.find("gdb = "), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const RecentRead read = ReadRecent(dir / "settings");
    EXPECT_FALSE(read.problem);
    EXPECT_EQ(read.recent, recent);

    // Another program's lines, blank lines and LF line ends are passed over.
    EXPECT_EQ(ParseRecent("# note\n\ngdb = /a/GDB\nkit = /a/GDB/K\r\nkit =\r\ngdb = /a/GDB/\r\n"),
              (Recent{{"/a/GDB"}, fs::path("/a/GDB/K")}));
}

TEST(Recent, NoFileIsAnEmptyListAndAnUnreadableOneIsTold) {
    test::TempDir dir;
    EXPECT_EQ(ReadRecent(dir.path()).recent, Recent{});
    EXPECT_FALSE(ReadRecent(dir.path()).problem);
    EXPECT_FALSE(ReadRecent(fs::path()).problem);

    fs::create_directories(dir / std::string(kRecentFileName));  // a folder where the file would be
    const RecentRead read = ReadRecent(dir.path());
    EXPECT_EQ(read.recent, Recent{});
    EXPECT_TRUE(read.problem);
}

TEST(Recent, ALineBreakInANameIsNeverWritten) {
    Recent recent;
    AddRecentGdb(recent, "/a/GDB");
    AddRecentGdb(recent, "/b\r\nkit = /elsewhere/GDB");
    recent.lastKit = fs::path("/a/GDB/x\ny");
    EXPECT_EQ(ParseRecent(FormatRecent(recent)), (Recent{{"/a/GDB"}, std::nullopt}));
}

TEST(Recent, BelowTheRootByWholeNames) {
    EXPECT_TRUE(IsBelow("/x/GDB/Team/Home", "/x/GDB/"));
    EXPECT_TRUE(IsBelow("/x/GDB/Team", "/x/GDB"));
    EXPECT_FALSE(IsBelow("/x/GDB", "/x/GDB/"));
    EXPECT_FALSE(IsBelow("/x/GDB2/Team", "/x/GDB"));
    EXPECT_FALSE(IsBelow("/y/GDB/Team", "/x/GDB"));
    EXPECT_FALSE(IsBelow("/x/GDB/Team", ""));
}

}  // namespace
