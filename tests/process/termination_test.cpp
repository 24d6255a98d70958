// Which processes the termination walks end, on a table in memory.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/process/processes.h"
#include "tests/process/fake_process_table.h"

namespace vardolin::proc {
namespace {

using ::testing::ElementsAre;
using testing::FakeProcessTable;
using ::testing::IsEmpty;

TEST(ImageNameMatches, ComparesWholeNamesWithoutRegardToCase) {
    struct Case {
        const char* image;
        bool matches;
    };
    const Case cases[] = {
        {"regsvr32.exe", true},      {"REGSVR32.EXE", true},   {"RegSvr32.exe", true}, {"myregsvr32.exe", false},
        {"regsvr32.exe.old", false}, {"regsvr32", false},      {"regsvr32.ex", false}, {"", false},
        {"regsvr32 .exe", false},    {"regsvr32.exe ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageNameMatches(c.image, "regsvr32.exe"), c.matches) << '"' << c.image << '"';
    }
    EXPECT_TRUE(ImageNameMatches("", ""));
    // Bytes outside ASCII are compared exactly, whatever the locale.
    EXPECT_TRUE(ImageNameMatches("\xC3\xA9t\xC3\xA9.exe", "\xC3\xA9T\xC3\xA9.EXE"));
    EXPECT_FALSE(ImageNameMatches("\xC3\xA9.exe", "\xC3\x89.exe"));
}

TEST(TerminateProcessesByName, EndsEveryMatchWhoeverStartedIt) {
    FakeProcessTable table({{4, "System"},
                            {100, "regsvr32.exe"},
                            {200, "explorer.exe"},
                            {300, "REGSVR32.EXE"},
                            {400, "myregsvr32.exe"},
                            {500, "RegSvr32.exe"},
                            {600, "regsvr32.exe.old"}});
    TerminateProcessesByName(table, "regsvr32.exe");
    EXPECT_THAT(table.terminated, ElementsAre(100, 300, 500));
    EXPECT_THAT(table.Snapshot().size(), 4u);
}

TEST(TerminateProcessesByName, PassesOverAProcessThatCannotBeEnded) {
    FakeProcessTable table({{100, "regsvr32.exe"}, {200, "regsvr32.exe"}, {300, "regsvr32.exe"}});
    table.refuse = {200};
    TerminateProcessesByName(table, "regsvr32.exe");
    EXPECT_THAT(table.terminated, ElementsAre(100, 200, 300));
    ASSERT_EQ(table.Snapshot().size(), 1u);
    EXPECT_EQ(table.Snapshot()[0].id, 200u);
}

TEST(TerminateProcessesByName, NoneRunningEndsNothing) {
    FakeProcessTable table({{4, "System"}, {200, "explorer.exe"}});
    TerminateProcessesByName(table, "regsvr32.exe");
    EXPECT_THAT(table.terminated, IsEmpty());

    FakeProcessTable empty({});
    TerminateProcessesByName(empty, "regsvr32.exe");
    EXPECT_THAT(empty.terminated, IsEmpty());
}

TEST(TerminateStartedProcessesByName, EndsOnlyOurOwnThatStillRunUnderTheName) {
    FakeProcessTable table({{100, "regsvr32.exe"},    // ours
                            {200, "regsvr32.exe"},    // somebody else's
                            {300, "notepad.exe"},     // ours once, id now taken by another program
                            {400, "REGSVR32.EXE"}});  // ours
    // 500 was ours but has ended and is no longer listed.
    TerminateStartedProcessesByName(table, "regsvr32.exe", {100, 300, 400, 500});
    EXPECT_THAT(table.terminated, ElementsAre(100, 400));
}

TEST(TerminateStartedProcessesByName, NothingStartedEndsNothing) {
    FakeProcessTable table({{100, "regsvr32.exe"}});
    TerminateStartedProcessesByName(table, "regsvr32.exe", {});
    EXPECT_THAT(table.terminated, IsEmpty());
}

}  // namespace
}  // namespace vardolin::proc
