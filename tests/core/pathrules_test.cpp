// How a folder path is written plainly, and when one path lies below another.
#include <gtest/gtest.h>

#include <vector>

#include "core/pathrules.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

// PlainFolderPath gives one spelling per folder. Trailing separators and a final dot go, and
// dot-dot is resolved by name alone ("x/Team/../GDB/" becomes "x/GDB"). A root keeps its
// separator, and empty stays empty.
TEST(PlainFolderPath, OneSpellingPerFolder) {
    struct Case {
        const char* name;
        fs::path given;
        fs::path plain;
    };
    std::vector<Case> cases = {
        {"already plain", "GDB", "GDB"},
        {"trailing separator", "GDB/", "GDB"},
        {"two trailing separators", "GDB//", "GDB"},
        {"dot at the end", "GDB/.", "GDB"},
        {"dot dot inside", "x/Team/../GDB/", "x/GDB"},
        {"only dot dot", "../", ".."},
        {"empty", "", ""},
    };
#ifdef _WIN32
    // A drive root keeps its backslash; stripping it would leave "C:", which names a different
    // folder.
    cases.push_back({"drive root keeps its separator", "C:\\", "C:\\"});
    cases.push_back({"forward separators become the system's", "C:/x/GDB/", "C:\\x\\GDB"});
#else
    cases.push_back({"the root keeps its separator", "/", "/"});
    cases.push_back({"absolute", "/x/GDB/", "/x/GDB"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected value goes through make_preferred so one table serves both systems.
        // native() compares the exact stored characters.
        EXPECT_EQ(PlainFolderPath(c.given).native(), std::filesystem::path(c.plain).make_preferred().native());
    }
}

// LiesBelow compares whole path names, so /x/GDB2 is not below /x/GDB although the string begins
// the same. NotRoot leaves out the root itself, and Root lets it in. PathBelow gives the part
// below, "." for the root itself, and empty when the path is not below at all.
TEST(LiesBelow, ByWholeNamesWithOrWithoutTheRoot) {
    struct Case {
        const char* name;
        fs::path path;
        fs::path root;
        bool below;      // Including::NotRoot
        bool belowOrAt;  // Including::Root
        fs::path part;   // PathBelow
    };
    std::vector<Case> cases = {
        {"a kit below a team", "/x/GDB/Team/Home", "/x/GDB", true, true, "Team/Home"},
        {"directly below", "/x/GDB/Team", "/x/GDB", true, true, "Team"},
        {"the root itself", "/x/GDB", "/x/GDB", false, true, "."},
        {"a longer name is no folder below", "/x/GDB2/Team", "/x/GDB", false, false, ""},
        {"a shorter name neither", "/x/GD/Team", "/x/GDB", false, false, ""},
        {"another folder", "/y/GDB/Team", "/x/GDB", false, false, ""},
        {"the folder above", "/x", "/x/GDB", false, false, ""},
        {"trailing separator on the root", "/x/GDB/Team", "/x/GDB/", true, true, "Team"},
        {"trailing separator on the path", "/x/GDB/", "/x/GDB", false, true, "."},
        {"dot dot that climbs out", "/x/GDB/../Other", "/x/GDB", false, false, ""},
        {"dot dot that stays inside", "/x/GDB/a/../b", "/x/GDB", true, true, "b"},
        {"dot dot back to the root", "/x/GDB/a/..", "/x/GDB", false, true, "."},
        {"dot in the root", "/x/./GDB/a", "/x/GDB", true, true, "a"},
        {"relative below relative", "GDB/a", "GDB", true, true, "a"},
        {"relative is not below absolute", "GDB/a", "/x/GDB", false, false, ""},
        {"empty root", "/x/GDB/Team", "", false, false, ""},
        {"empty path", "", "/x/GDB", false, false, ""},
        {"letter case counts here", "/x/gdb/Team", "/x/GDB", false, false, ""},
    };
#ifdef _WIN32
    // A Windows file system ignores case, drive letters included; either separator names one folder.
    for (Case& c : cases) {
        // On Windows this row is replaced in place by a case-insensitive one, so the list keeps
        // one row for the letter-case rule.
        if (std::string_view(c.name) == "letter case counts here")
            c = {"letter case", "C:\\x\\gdb\\Team", "C:\\x\\GDB", true, true, "Team"};
    }
    cases.push_back({"drive letter case", "c:\\x\\GDB\\Team", "C:\\x\\GDB", true, true, "Team"});
    cases.push_back({"mixed separators", "C:/x/GDB/Team", "C:\\x\\GDB\\", true, true, "Team"});
    cases.push_back({"another drive", "D:\\x\\GDB\\Team", "C:\\x\\GDB", false, false, ""});
    // Wide literals keep the non-ASCII letters exact on Windows, so case folding beyond ASCII is
    // tested.
    cases.push_back({"accented letters by case", L"C:\\x\\\u00c9quipes\\a", L"C:\\x\\\u00e9quipes", true, true, "a"});
    cases.push_back({"a drive root", "C:\\GDB", "C:\\", true, true, "GDB"});
#else
    cases.push_back({"the machine's root", "/GDB", "/", true, true, "GDB"});
    cases.push_back({"a name that is not UTF-8", "/x/GDB/latin\xe9/kit", "/x/GDB/latin\xe9", true, true, "kit"});
    // On POSIX a backslash is an ordinary character, so "GDB\\a" is one name beside GDB, not a
    // folder below it.
    cases.push_back({"a backslash is part of a name", "/x/GDB\\a", "/x/GDB", false, false, ""});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiesBelow(c.path, c.root, Including::NotRoot), c.below);
        EXPECT_EQ(LiesBelow(c.path, c.root, Including::Root), c.belowOrAt);
        // generic_string makes the expected parts compare the same whichever separator the system
        // uses.
        EXPECT_EQ(PathBelow(c.path, c.root).generic_string(), c.part.generic_string());
    }
}

}  // namespace
