// The list of recent GDBs and the kit loaded last, kept beside Setting.ini.
#include <gtest/gtest.h>

#include <functional>

#include "core/pathrules.h"
#include "core/recent.h"
#include "core/settings.h"
#include "tests/support/other_user.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

TEST(Recent, AddingPutsFirstOnceAndKeepsEight) {
    Recent recent;
    // Each addition goes to the front, so after ten additions /g/10 is first. Only kMaxRecentGdbs
    // remain, /g/10 down to /g/3, and /g/1 and /g/2 fall off the end.
    for (int i = 1; i <= 10; ++i) AddRecentGdb(recent, "/g/" + std::to_string(i) + "/GDB");
    ASSERT_EQ(recent.gdbs.size(), kMaxRecentGdbs);
    EXPECT_EQ(recent.gdbs.front(), fs::path("/g/10/GDB"));
    EXPECT_EQ(recent.gdbs.back(), fs::path("/g/3/GDB"));

    // The same folder, written with a trailing separator, moves up instead of doubling.
    AddRecentGdb(recent, "/g/5/GDB/");
    // The list was full and stays full: the repeat replaces its older copy instead of pushing /g/3
    // out.
    EXPECT_EQ(recent.gdbs.size(), kMaxRecentGdbs);
    EXPECT_EQ(recent.gdbs.front(), fs::path("/g/5/GDB"));
    // The stored form has no trailing separator, so exactly one "/g/5/GDB" remains.
    EXPECT_EQ(std::count(recent.gdbs.begin(), recent.gdbs.end(), fs::path("/g/5/GDB")), 1);

    // Removing an entry frees its slot and nothing fills it.
    RemoveRecentGdb(recent, "/g/10/GDB");
    EXPECT_EQ(recent.gdbs.size(), kMaxRecentGdbs - 1);
    EXPECT_EQ(std::count(recent.gdbs.begin(), recent.gdbs.end(), fs::path("/g/10/GDB")), 0);
}

TEST(Recent, FileRoundTripsAndSkipsWhatItDidNotWrite) {
    test::TempDir dir;
    Recent recent;
    AddRecentGdb(recent, dir / "old GDB");
    // A comma and single quotes must survive the file form, so they are not read as separators.
    AddRecentGdb(recent, dir / "new, with comma 'quote' GDB");
    recent.lastKit = dir / "new, with comma 'quote' GDB" / "Team" / "Home";
    ASSERT_TRUE(WriteRecent(dir / "settings", recent));  // the folder is made

    // The file name comes from kRecentFileName, inside the folder given to WriteRecent.
    const std::string bytes = test::ReadBytes(dir / "settings" / std::string(kRecentFileName));
    EXPECT_NE(bytes.find("gdb = "), std::string::npos);
    // Every line, the last one too, ends with CRLF.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const RecentRead read = ReadRecent(dir / "settings");
    EXPECT_FALSE(read.problem);
    // Equality covers the order of the list and lastKit. In the parse below, the empty "kit ="
    // line does not clear /a/GDB/K, and "/a/GDB/" folds into the earlier "/a/GDB", leaving one
    // entry.
    EXPECT_EQ(read.recent, recent);

    // Another program's lines, blank lines and LF line ends are passed over.
    EXPECT_EQ(ParseRecent("# note\n\ngdb = /a/GDB\nkit = /a/GDB/K\r\nkit =\r\ngdb = /a/GDB/\r\n"),
              (Recent{{"/a/GDB"}, fs::path("/a/GDB/K")}));
}

TEST(Recent, NoFileIsAnEmptyListAndAnUnreadableOneIsTold) {
    test::TempDir dir;
    // A missing file is an empty list, not a problem.
    EXPECT_EQ(ReadRecent(dir.path()).recent, Recent{});
    EXPECT_FALSE(ReadRecent(dir.path()).problem);
    // An empty folder path is not reported as a problem either.
    EXPECT_FALSE(ReadRecent(fs::path()).problem);

    // A folder cannot be read as text, so the read reports a problem and names that path in
    // refusedFile.
    fs::create_directories(dir / std::string(kRecentFileName));  // a folder where the file would be
    const RecentRead read = ReadRecent(dir.path());
    EXPECT_EQ(read.recent, Recent{});
    EXPECT_TRUE(read.problem);
    EXPECT_EQ(read.refusedFile, dir / std::string(kRecentFileName));
}

// A file this program did not write is refused whole, named so that it is never
// written over, and a link is not written through even when made later.
struct RefusedCase {
    const char* name;
    // Builds the refused object at file. elsewhere is an outside file that the link cases point
    // to.
    std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
    // Text that must appear in the problem's message; an empty string matches any message.
    const char* causeHolds;
};

// Lets gtest print a case by its name.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedRecentFiles : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRecentFiles, AreNamedAndNeverWrittenThrough) {
    test::TempDir dir;
    const fs::path file = dir / "settings" / std::string(kRecentFileName);
    const fs::path elsewhere = dir / "other" / "profile.txt";
    // Known content, so a write that went through a link would show.
    test::WriteBytes(elsewhere, "export PATH=/opt/bin\n");
    GetParam().make(file, elsewhere);

    const RecentRead read = ReadRecent(dir / "settings");
    EXPECT_EQ(read.recent, Recent{});
    ASSERT_TRUE(read.problem);
    EXPECT_NE(read.problem->Message().find(GetParam().causeHolds), std::string::npos) << read.problem->Message();
    EXPECT_EQ(read.refusedFile, file);

    // Only the link cases try a write: WriteRecent must fail and the target's bytes must stay the
    // same.
    if (fs::is_symlink(file)) {
        EXPECT_FALSE(WriteRecent(dir / "settings", Recent{{dir / "GDB"}, std::nullopt}));
        EXPECT_EQ(test::ReadBytes(elsewhere), "export PATH=/opt/bin\n");
    }
}

std::vector<RefusedCase> RefusedCases() {
    std::vector<RefusedCase> cases{
        {"too_large",
         [](const fs::path& file, const fs::path&) {
             std::string lines;
             while (lines.size() <= 256 * 1024) lines += "gdb = /games/GDB\r\n";
             test::WriteBytes(file, lines);
         },
         "larger"},
        {"binary",
         [](const fs::path& file, const fs::path&) {
             // The explicit length 16 keeps the NUL bytes, which the C-string constructor would
             // stop at.
             test::WriteBytes(file, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
         },
         "no text"},
        {"another_programs_lines",
         [](const fs::path& file, const fs::path&) { test::WriteBytes(file, "gdb = /games/GDB\r\n[Window]\r\n"); },
         "line 2"},
        {"a_folder", [](const fs::path& file, const fs::path&) { fs::create_directories(file); }, ""},
    };
#ifndef _WIN32
    // Links are made only where symlinks can be relied on, and they point outside the settings
    // folder.
    cases.push_back({"link_to_another_file",
                     [](const fs::path& file, const fs::path& elsewhere) {
                         fs::create_directories(file.parent_path());
                         fs::create_symlink(elsewhere, file);
                     },
                     "link"});
    // A link to nothing must be refused too, not read as a missing file.
    cases.push_back({"link_to_nothing",
                     [](const fs::path& file, const fs::path& elsewhere) {
                         fs::create_directories(file.parent_path());
                         fs::create_symlink(elsewhere.parent_path() / "none.txt", file);
                     },
                     "link"});
#endif
    return cases;
}

// Each case's name becomes the gtest parameter name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedRecentFiles, ::testing::ValuesIn(RefusedCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Entries are the system's own names: bytes on POSIX, UTF-8 on Windows, where
// bytes that are no UTF-8 name no path this program wrote.
TEST(Recent, AnEntryInBytesThatAreNotUtf8) {
    test::TempDir dir;
    // The byte 0xE9 alone is not valid UTF-8.
    test::WriteBytes(dir / std::string(kRecentFileName), "gdb = /games/caf\xe9 GDB\r\n");
    const RecentRead read = ReadRecent(dir.path());
#ifdef _WIN32
    // On Windows the whole file is a problem, and ParseRecent drops such a line on its own.
    EXPECT_TRUE(read.problem);
    EXPECT_EQ(ParseRecent("gdb = C:\\caf\xe9 GDB\r\n"), Recent{});
#else
    // On POSIX the bytes pass through unchanged as the native name.
    EXPECT_FALSE(read.problem);
    ASSERT_EQ(read.recent.gdbs.size(), 1u);
    EXPECT_EQ(read.recent.gdbs.front().native(), "/games/caf\xe9 GDB");
#endif
}

// Why an entry cannot be opened, by its name and then by what the disk shows.
struct CheckCase {
    const char* name;
    // Makes the case on disk under the temporary folder and returns the path to check.
    std::function<fs::path(const fs::path& dir)> entry;
    std::optional<RecentFault> fault;  // none: it opens
    bool byNameAlone = false;          // CheckRecentGdbName already refuses it
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class RecentEntries : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RecentEntries, AreCheckedBeforeOpening) {
    test::TempDir dir;
    const CheckCase& c = GetParam();
    const fs::path entry = c.entry(dir.path());
    const std::optional<RecentRefusal> refusal = CheckRecentGdb(entry);
    // Only the fault is compared; no refusal matches a case with no fault.
    EXPECT_EQ(refusal ? std::optional(refusal->fault) : std::nullopt, c.fault);
    // The check by name alone must refuse exactly the cases that need no look at the disk.
    EXPECT_EQ(CheckRecentGdbName(entry).has_value(), c.byNameAlone);
}

std::vector<CheckCase> CheckCases() {
    std::vector<CheckCase> cases{
        {"a_gdb_folder",
         [](const fs::path& dir) {
             fs::create_directories(dir / "Mods GDB");
             return dir / "Mods GDB";
         },
         std::nullopt},
        {"with_a_trailing_separator",
         [](const fs::path& dir) {
             fs::create_directories(dir / "GDB");
             // Appending an empty part adds a trailing separator, which still names the folder.
             return dir / "GDB" / "";
         },
         std::nullopt},
        {"relative", [](const fs::path&) { return fs::path("games") / "GDB"; }, RecentFault::Relative, true},
        {"longer_than_the_system_opens",
         [](const fs::path& dir) { return dir / (std::string(kMaxOpenablePath, 'a') + "GDB"); }, RecentFault::TooLong,
         true},
        {"not_a_gdb_name",
         [](const fs::path& dir) {
             fs::create_directories(dir / "Mods");
             return dir / "Mods";
         },
         RecentFault::NotGdbName, true},
        {"gone", [](const fs::path& dir) { return dir / "Gone GDB"; }, RecentFault::Gone},
        {"a_file",
         [](const fs::path& dir) {
             test::WriteBytes(dir / "File GDB", "x");
             return dir / "File GDB";
         },
         RecentFault::NotFolder},
    };
#ifndef _WIN32
    // One part of the path is a regular file, so the system cannot go below it.
    cases.push_back({"below_a_file",
                     [](const fs::path& dir) {
                         test::WriteBytes(dir / "file.txt", "x");
                         return dir / "file.txt" / "GDB";
                     },
                     RecentFault::BelowFile});
    cases.push_back({"a_link_loop",
                     [](const fs::path& dir) {
                         // The link points at itself, so resolving it loops.
                         fs::create_symlink(dir / "Loop GDB", dir / "Loop GDB");
                         return dir / "Loop GDB";
                     },
                     RecentFault::Loop});
    // The whole path can be openable while one part is longer than a single name may be. The name
    // check passes it, and only the disk refuses it.
    cases.push_back({"a_name_longer_than_a_folder_name_may_be",
                     [](const fs::path& dir) { return dir / (std::string(300, 'a') + "GDB"); }, RecentFault::TooLong});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentEntries, ::testing::ValuesIn(CheckCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Recent, MisnamedEntriesLeaveInTheirOrderAndTheRestStay) {
    test::TempDir dir;
    // A relative entry and a folder not named GDB sit between good ones.
    Recent recent{{dir / "A GDB", "relative GDB", dir / "B GDB", dir / "Not a gdb folder"}, std::nullopt};
    const auto dropped = DropMisnamedRecentGdbs(recent);
    // The good entries keep their order.
    EXPECT_EQ(recent.gdbs, (std::vector<fs::path>{dir / "A GDB", dir / "B GDB"}));
    ASSERT_EQ(dropped.size(), 2u);
    // Each dropped path comes with its refusal, in the order of the list.
    EXPECT_EQ(dropped[0].first, fs::path("relative GDB"));
    EXPECT_EQ(dropped[0].second.fault, RecentFault::Relative);
    EXPECT_EQ(dropped[1].first, dir / "Not a gdb folder");
    EXPECT_EQ(dropped[1].second.fault, RecentFault::NotGdbName);
}

#ifndef _WIN32
// A GDB behind a folder the user may not enter: the system will not say what is
// there, and says why.
TEST(Recent, AnEntryBehindAClosedFolderCannotBeLookedAt) {
    test::TempDir dir;
    fs::create_directories(dir / "closed" / "GDB");
    // Only the owner may enter "closed", so another user cannot see "GDB" inside it.
    fs::permissions(dir / "closed", fs::perms::owner_all);
    // The temporary folder is opened to all, so the other user can reach "closed".
    fs::permissions(dir.path(), fs::perms::all);
    // Runs the check as another user. Exit code 0 means the fault was Unreachable, and out carries
    // the cause.
    const test::ChildOutcome outcome = test::RunAsOtherUser([&](test::ChildOutcome& child) {
        const std::optional<RecentRefusal> refusal = CheckRecentGdb(dir / "closed" / "GDB");
        child.code = refusal && refusal->fault == RecentFault::Unreachable ? 0 : 1;
        child.out = refusal ? refusal->cause : "opens";
    });
    // Skips where no other user can be run.
    if (!outcome.ran) GTEST_SKIP() << outcome.why;
    EXPECT_EQ(outcome.code, 0) << outcome.out;
    // The cause is the system's own permission-denied message.
    EXPECT_EQ(outcome.out, std::make_error_code(std::errc::permission_denied).message());
}
#endif

TEST(Recent, ALineBreakInANameIsNeverWritten) {
    Recent recent;
    AddRecentGdb(recent, "/a/GDB");
    // Written as is, this name would add its own kit line to the file.
    AddRecentGdb(recent, "/b\r\nkit = /elsewhere/GDB");
    recent.lastKit = fs::path("/a/GDB/x\ny");
    // Formatting and then parsing keeps only /a/GDB. Both the entry with CRLF and the kit with a
    // line feed are left out.
    EXPECT_EQ(ParseRecent(FormatRecent(recent)), (Recent{{"/a/GDB"}, std::nullopt}));
}

TEST(Recent, AKitToReopenLiesBelowTheRootByWholeNames) {
    EXPECT_TRUE(LiesBelow("/x/GDB/Team/Home", "/x/GDB/", Including::NotRoot));
    EXPECT_TRUE(LiesBelow("/x/GDB/Team", "/x/GDB", Including::NotRoot));
    // Under Including::NotRoot, the root itself is not below it, even with a trailing separator on
    // the root.
    EXPECT_FALSE(LiesBelow("/x/GDB", "/x/GDB/", Including::NotRoot));
    // GDB2 begins with the same letters but is another name, so whole names are compared.
    EXPECT_FALSE(LiesBelow("/x/GDB2/Team", "/x/GDB", Including::NotRoot));
    EXPECT_FALSE(LiesBelow("/y/GDB/Team", "/x/GDB", Including::NotRoot));
    // An empty root has nothing below it.
    EXPECT_FALSE(LiesBelow("/x/GDB/Team", "", Including::NotRoot));
}

}  // namespace
