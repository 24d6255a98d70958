// Where a folder named on the command line or dropped on the window stands.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/gdbplace.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

// One row of the LocateInGdb table. When root is none the row must be refused, and only then is
// refusal compared with the error's code.
struct PlaceCase {
    const char* name;
    std::string given;                // as typed, below the scratch folder unless relative
    bool relative;                    // given relative to the working folder (the scratch folder's "work")
    std::optional<std::string> root;  // expected GDB, below the scratch folder; none: refused
    std::optional<std::string> kit;   // expected folder inside it
    // Rows that are refused without naming a code expect ErrorCode::Other, as mixed_case_is_no_gdb
    // and outside_any_gdb do. Rows that find a place never read this field.
    ErrorCode refusal = ErrorCode::Other;
};

// Lets gtest show the row's name when a case fails, instead of a dump of the struct's bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class LocateInGdbCases : public ::testing::TestWithParam<PlaceCase> {
protected:
    // Each row gets a fresh tree. "GDB kits" starts with GDB but does not end in it, "mygdb" ends
    // in lower-case gdb, "Gdb" is mixed case, and uniform/GDB nests one GDB inside another. "Team
    // B" and "Other GDB" are never made, so rows naming them must be NotFound.
    LocateInGdbCases() {
        for (const char* folder : {"games/GDB/Team A/Home", "games/GDB/Team A/GDB kits/Away", "games/mygdb/Kit",
                                   "games/Gdb/Kit", "work", "games/GDB/uniform/GDB/Third"}) {
            fs::create_directories(scratch / folder);
        }
        // A regular file inside a kit, so that a row can hand over a file where a folder is
        // expected.
        test::WriteBytes(scratch / "games/GDB/Team A/Home/config.txt", "x");
    }
    test::TempDir scratch;
};

TEST_P(LocateInGdbCases, FindTheNearestGdbAbove) {
    const PlaceCase& c = GetParam();
    // Relative rows are passed as typed, and the test expects them to be resolved against
    // scratch/"work". So "../games/GDB/Team A/Home" reaches the kit folder under scratch/games.
    const fs::path given = c.relative ? fs::path(c.given) : scratch.path() / c.given;
    const Result<GdbPlace> place = LocateInGdb(given, scratch / "work");
    if (!c.root) {
        // The streamed root is only evaluated when the assertion fails, which is when place holds
        // a value.
        ASSERT_FALSE(place) << place->root;
        EXPECT_EQ(place.error().code, c.refusal) << place.error().Message();
        EXPECT_FALSE(place.error().Message().empty());
        return;
    }
    ASSERT_TRUE(place) << place.error().Message();
    // The expectation is lexically normalised so that rows written with a trailing separator or
    // ".." compare equal. For example, "games/GDB/" must give the same root as "games/GDB".
    EXPECT_EQ(place->root, (scratch / *c.root).lexically_normal());
    if (c.kit) {
        EXPECT_EQ(place->kit, (scratch / *c.kit).lexically_normal());
    } else {
        EXPECT_EQ(place->kit, std::nullopt);
    }
}

// The search climbs from the given folder to the nearest folder whose name ends in GDB or gdb.
// "Team A/Home/../.." lands on games/GDB itself. "GDB kits" ends in "kits", so the climb passes it
// and stops at games/GDB.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocateInGdbCases,
    ::testing::Values(
        PlaceCase{"gdb_itself_loads_nothing", "games/GDB", false, "games/GDB", std::nullopt},
        PlaceCase{"gdb_with_trailing_separator", "games/GDB/", false, "games/GDB", std::nullopt},
        PlaceCase{"kit_folder", "games/GDB/Team A/Home", false, "games/GDB", "games/GDB/Team A/Home"},
        PlaceCase{"team_folder", "games/GDB/Team A", false, "games/GDB", "games/GDB/Team A"},
        PlaceCase{"relative_to_the_working_folder", "../games/GDB/Team A/Home", true, "games/GDB",
                  "games/GDB/Team A/Home"},
        PlaceCase{"dot_dot_steps_back_a_name", "games/GDB/Team A/Home/../..", false, "games/GDB", std::nullopt},
        PlaceCase{"nearest_gdb_wins", "games/GDB/uniform/GDB/Third", false, "games/GDB/uniform/GDB",
                  "games/GDB/uniform/GDB/Third"},
        PlaceCase{"a_name_ending_in_gdb_inside", "games/GDB/Team A/GDB kits/Away", false, "games/GDB",
                  "games/GDB/Team A/GDB kits/Away"},
        PlaceCase{"lower_case_gdb_ending", "games/mygdb/Kit", false, "games/mygdb", "games/mygdb/Kit"},
        PlaceCase{"mixed_case_is_no_gdb", "games/Gdb/Kit", false, std::nullopt, std::nullopt},
        PlaceCase{"outside_any_gdb", "work", false, std::nullopt, std::nullopt},
        PlaceCase{"missing_folder", "games/GDB/Team B", false, std::nullopt, std::nullopt, ErrorCode::NotFound},
        PlaceCase{"missing_gdb", "games/Other GDB", false, std::nullopt, std::nullopt, ErrorCode::NotFound},
        PlaceCase{"a_file_is_no_folder", "games/GDB/Team A/Home/config.txt", false, std::nullopt, std::nullopt,
                  ErrorCode::NotRegularFile}),
    [](const auto& param) { return std::string(param.param.name); });

// An empty path is refused. No error code is checked here.
TEST(LocateInGdb, NoFolderGivenIsRefused) { EXPECT_FALSE(LocateInGdb(fs::path(), fs::current_path())); }

// Only the ending counts, and only in the two exact cases. "pes gdb" qualifies while "Gdb" and
// "DB" do not.
TEST(IsGdbName, EndsInExactlyGdbOrGDB) {
    EXPECT_TRUE(IsGdbName("GDB"));
    EXPECT_TRUE(IsGdbName("pes gdb"));
    EXPECT_FALSE(IsGdbName("Gdb"));
    EXPECT_FALSE(IsGdbName("GDB kits"));
    EXPECT_FALSE(IsGdbName("DB"));
}

}  // namespace

#ifdef _WIN32
namespace {

// A path typed at a Windows prompt or handed over by Explorer: a drive letter and
// backslashes, or forward slashes.
TEST(LocateInGdb, WindowsDriveLettersAndEitherSeparator) {
    test::TempDir scratch;
    fs::create_directories(scratch / "games" / "GDB" / "Team" / "Home");
    std::wstring back = (scratch / "games" / "GDB" / "Team" / "Home").wstring();
    ASSERT_GE(back.size(), 3u);
    // Index 1 must be the colon of a drive prefix such as "C:". Otherwise the two spellings below
    // would not test drive-letter input.
    ASSERT_EQ(back[1], L':') << "the scratch folder has a drive letter";
    std::wstring forward = back;
    // One copy gets backslashes only and the other forward slashes only. Both must locate the same
    // GDB and kit.
    for (wchar_t& unit : back) {
        if (unit == L'/') unit = L'\\';
    }
    for (wchar_t& unit : forward) {
        if (unit == L'\\') unit = L'/';
    }
    for (const std::wstring& text : {back, forward}) {
        // Both spellings are absolute, so the working folder passed here plays no part.
        const Result<GdbPlace> place = LocateInGdb(fs::path(text), fs::current_path());
        ASSERT_TRUE(place) << place.error().Message();
        // Only the last names are compared, so the drive prefix and separator style of the full
        // path do not matter.
        EXPECT_EQ(place->root.filename(), fs::path(L"GDB"));
        ASSERT_TRUE(place->kit);
        EXPECT_EQ(place->kit->filename(), fs::path(L"Home"));
    }
}

}  // namespace
#endif
