// vardolin-kit set --from (one kit's settings copied to others), get (one value),
// and the colour forms set takes: tables of cases on a small GDB.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/kit_tool_fixture.h"
#include "tests/support/tempdir.h"

namespace vardolin::test {
namespace {

namespace fs = std::filesystem;

// A source kit and two target kits beside the fixture's own kit.
class KitCopy : public KitTool {
protected:
    // Adds three kits beside the fixture's: a source with six settings and two targets, each with
    // a kit.png, plus an empty plain folder that the cases expect to be reported as no kit.
    void SetUp() override {
        KitTool::SetUp();
        for (const char* name : {"source", "a", "b"}) WriteBytes(gdb / name / "kit.png", "png");
        WriteBytes(gdb / "source" / "config.txt", kSource);
        WriteBytes(gdb / "a" / "config.txt", kTargetA);
        WriteBytes(gdb / "b" / "config.txt", kTargetB);
        fs::create_directories(gdb / "plain");
    }

    // The arguments with SOURCE, A, B, PLAIN and MISSING standing for the folders.
    std::vector<std::string> Arguments(const std::vector<std::string>& args) {
        // Placeholders map to paths under the GDB; SOURCE_AGAIN reaches the source through a/.., a
        // "." and a trailing separator, so seeing it as the source needs normalised paths.
        const std::map<std::string, fs::path> folders{{"SOURCE", gdb / "source"},
                                                      {"A", gdb / "a"},
                                                      {"B", gdb / "b"},
                                                      {"PLAIN", gdb / "plain"},
                                                      {"MISSING", gdb / "missing"},
                                                      // The source under another spelling.
                                                      {"SOURCE_AGAIN", gdb / "a" / ".." / "." / "source" / ""}};
        std::vector<std::string> real;
        for (const std::string& arg : args) {
            const auto folder = folders.find(arg);
            // An argument that is no placeholder, such as "--only" or "collar=3", passes through
            // unchanged.
            real.push_back(folder != folders.end() ? folder->second.string() : arg);
        }
        return real;
    }

    // The source's shirt.model = 256 is saved as 25 in targets, and tight and team.color2 are keys
    // the targets lack.
    static inline const std::string kSource = CrLfLines({"shirt.model = 256", "collar = 12", "shirt.color1 = ff00aa",
                                                         "team.color2 = 0f0f00", "name.shape = 2", "tight = 1"});
    // A has short.color, which the source lacks, so copying every key keeps A's value; B holds
    // only collar, so any save of B changes its bytes.
    static inline const std::string kTargetA = CrLfLines({"collar = 7", "short.color = 123456", "name.shape = 0"});
    static inline const std::string kTargetB = CrLfLines({"collar = 5"});
};

// One row per case; bWritten says only whether B's bytes changed, not what they became.
struct CopyCase {
    const char* name;
    std::vector<std::string> args;  // after "set"
    const char* source;             // the source's config.txt, or nullptr for kSource
    int exit;
    const char* said;                 // in the output or the errors
    std::vector<std::string> aHolds;  // A's config.txt afterwards, line by line; empty: A unchanged
    bool bWritten;
    // Lets a case give A lines that a save would alter beyond the keys given, such as a comment
    // line.
    const char* target = nullptr;  // A's config.txt before, or nullptr for kTargetA
};
// Names a case by its row name in gtest's messages.
inline void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class SetFrom : public KitCopy, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(SetFrom, CopiesTheSourcesSettingsOrWritesNothing) {
    const CopyCase& c = GetParam();
    // Overrides are written before the run, and A is rewritten every time so each case starts from
    // its own target text.
    if (c.source != nullptr) WriteBytes(gdb / "source" / "config.txt", c.source);
    const std::string aBefore = c.target != nullptr ? c.target : kTargetA;
    WriteBytes(gdb / "a" / "config.txt", aBefore);
    std::vector<std::string> args{"set"};
    for (const std::string& arg : Arguments(c.args)) args.push_back(arg);
    EXPECT_EQ(Run(args), c.exit) << out.str() << err.str();
    EXPECT_NE((out.str() + err.str()).find(c.said), std::string::npos) << out.str() << err.str();
    // A saved file is expected as an empty first line, then each line with CRLF: {"collar = 9",
    // "shirt.color1 = FF00AA"} gives "\r\ncollar = 9\r\nshirt.color1 = FF00AA\r\n".
    std::string aAfter = aBefore;
    if (!c.aHolds.empty()) {
        aAfter = "\r\n";
        for (const std::string& line : c.aHolds) aAfter += line + "\r\n";
    }
    EXPECT_EQ(ReadBytes(gdb / "a" / "config.txt"), aAfter);
    // B is compared only as changed or not, since its exact text is not listed.
    EXPECT_EQ(ReadBytes(gdb / "b" / "config.txt") != kTargetB, c.bWritten);
    // The source is never written, whatever the case.
    EXPECT_EQ(ReadBytes(gdb / "source" / "config.txt"), c.source != nullptr ? c.source : kSource);
    // No config.txt may appear in the plain folder, even when it is named as a target.
    EXPECT_TRUE(fs::is_empty(gdb / "plain"));
}

// In these rows, exit 0 means every target saved, or nothing written with --dry-run; exit 1 means
// some target failed or was held while the others were saved; every exit 2 row leaves A and B
// untouched. Colours are saved in upper case, and saved lines follow a fixed order, not the
// source's.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetFrom,
    ::testing::Values(
        CopyCase{"every_setting_the_source_says",
                 {"--from", "SOURCE", "A", "B"},
                 nullptr,
                 0,
                 "saved ",
                 // As the editor loads the source; keys the source lacks keep the
                 // target's value, and keys neither file has stay out.
                 {"shirt.model = 25", "collar = 12", "tight = 1", "name.shape = 2", "shirt.color1 = FF00AA",
                  "short.color = 123456", "team.color2 = 0F0F00"},
                 true},
        CopyCase{"only_the_keys_named",
                 {"--from", "SOURCE", "--only", "shirt.color1,name.shape", "A"},
                 nullptr,
                 0,
                 "saved ",
                 {"collar = 7", "name.shape = 2", "shirt.color1 = FF00AA", "short.color = 123456"},
                 false},
        // A target whose save would also change what it says is not written; the others are.
        CopyCase{"a_target_that_would_change_otherwise_is_not_saved",
                 {"--from", "SOURCE", "--only", "shirt.color1", "A", "B"},
                 nullptr,
                 1,
                 "besides the keys given, collar 99 -> 9, drops line 2: # notes",
                 {},
                 true,
                 "collar = 99\r\n# notes\r\n"},
        CopyCase{"as_shown_saves_it_as_the_editor_shows_it",
                 {"--as-shown", "--from", "SOURCE", "--only", "shirt.color1", "A", "B"},
                 nullptr,
                 0,
                 "saved ",
                 {"collar = 9", "shirt.color1 = FF00AA"},
                 true,
                 "collar = 99\r\n# notes\r\n"},
        CopyCase{"dry_run_writes_nothing",
                 {"--dry-run", "--from", "SOURCE", "A", "B"},
                 nullptr,
                 0,
                 "would save ",
                 {},
                 false},
        CopyCase{"a_missing_target_fails_the_others_are_saved",
                 {"--from", "SOURCE", "A", "MISSING", "B"},
                 nullptr,
                 1,
                 "no such folder",
                 {"shirt.model = 25", "collar = 12", "tight = 1", "name.shape = 2", "shirt.color1 = FF00AA",
                  "short.color = 123456", "team.color2 = 0F0F00"},
                 true},
        CopyCase{"a_target_that_is_no_kit_fails",
                 {"--from", "SOURCE", "PLAIN", "A"},
                 nullptr,
                 1,
                 "is no kit folder",
                 {"shirt.model = 25", "collar = 12", "tight = 1", "name.shape = 2", "shirt.color1 = FF00AA",
                  "short.color = 123456", "team.color2 = 0F0F00"},
                 false},
        CopyCase{"unknown_key_in_only",
                 {"--from", "SOURCE", "--only", "collar,colour", "A"},
                 nullptr,
                 2,
                 "unknown key 'colour'",
                 {},
                 false},
        CopyCase{"empty_key_in_only",
                 {"--from", "SOURCE", "--only", "collar,", "A"},
                 nullptr,
                 2,
                 "--only names an empty key",
                 {},
                 false},
        CopyCase{"only_a_key_the_source_lacks",
                 {"--from", "SOURCE", "--only", "short.color", "A"},
                 nullptr,
                 2,
                 "short.color has no line",
                 {},
                 false},
        CopyCase{"source_colour_that_is_no_colour",
                 {"--from", "SOURCE", "A", "B"},
                 "\r\ncollar = 3\r\nshirt.color1 = AB,CDEF\r\n",
                 2,
                 "shirt.color1 = AB is not accepted",
                 {},
                 false},
        CopyCase{
            "source_without_settings", {"--from", "SOURCE", "A"}, "\r\nhello\r\n", 2, "nothing was written", {}, false},
        CopyCase{"no_target", {"--from", "SOURCE"}, nullptr, 2, "at least one TARGET", {}, false},
        CopyCase{"with_under", {"--from", "SOURCE", "--under", "A", "B"}, nullptr, 2, "do not go together", {}, false},
        // A slip of the command line is told before anything is written.
        CopyCase{"from_given_twice",
                 {"--from", "SOURCE", "--from", "B", "A"},
                 nullptr,
                 2,
                 "--from is given twice",
                 {},
                 false},
        CopyCase{"an_assignment_among_the_targets",
                 {"--from", "SOURCE", "A", "collar=3"},
                 nullptr,
                 2,
                 "takes no KEY=VALUE ('collar=3')",
                 {},
                 false},
        // Its shirt.model = 256 would be saved as 25: copying a kit onto itself changes it.
        CopyCase{
            "the_source_as_a_target", {"--from", "SOURCE", "A", "SOURCE"}, nullptr, 2, "source kit itself", {}, false},
        CopyCase{"the_source_spelt_otherwise",
                 {"--from", "SOURCE", "SOURCE_AGAIN", "B"},
                 nullptr,
                 2,
                 "source kit itself",
                 {},
                 false},
        CopyCase{"only_without_from",
                 {"--only", "collar", "A", "collar=1"},
                 nullptr,
                 2,
                 "--only goes with --from",
                 {},
                 false}),
    [](const auto& param) { return std::string(param.param.name); });

// A plain folder given as --from has no config.txt to copy: a usage error naming config.txt, with
// A keeping its bytes.
TEST_F(KitCopy, ASourceFolderWithoutConfigWritesNothing) {
    EXPECT_EQ(Run({"set", "--from", (gdb / "plain").string(), (gdb / "a").string()}), 2);
    EXPECT_NE(err.str().find("config.txt"), std::string::npos) << err.str();
    EXPECT_EQ(ReadBytes(gdb / "a" / "config.txt"), kTargetA);
}

#ifndef _WIN32
// Targets reached through links, in a GDB with a kit outside it: a link that
// leads out of the GDB holding the target, or a config.txt that is a link, is
// named and left alone as over a whole GDB, while the other target is saved; a
// link that stays inside the GDB is followed.
struct LinkCase {
    const char* name;
    const char* target;  // below the GDB
    const char* behind;  // the config.txt the target reaches, below the scratch folder
    // Whether the file behind the target changed.
    bool written;
    int exit;
    const char* said;
};
inline void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

// Builds its own scratch folder instead of using KitTool, so a kit can sit outside the GDB:
// elsewhere/kit and elsewhere/private.txt lie beside GDB and are reached by links from inside it.
class SetFromThroughLinks : public ::testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override {
        InstallTemplate(program.path());
        const std::string kit = CrLfLines({"collar = 7"});
        for (const char* folder : {"GDB/source", "GDB/Team/Home", "GDB/Team/Away", "GDB/Team/Linked", "elsewhere/kit"})
            WriteBytes(scratch / folder / "kit.png", "png");
        WriteBytes(scratch / "GDB/source/config.txt", CrLfLines({"collar = 12"}));
        for (const char* folder : {"GDB/Team/Home", "GDB/Team/Away", "elsewhere/kit"})
            WriteBytes(scratch / folder / "config.txt", kit);
        WriteBytes(scratch / "elsewhere/private.txt", kit);
        fs::create_directories(scratch / "GDB/Links");
        // Links/Out leads out of the GDB, to elsewhere/kit.
        fs::create_directory_symlink(scratch / "elsewhere/kit", scratch / "GDB/Links/Out");
        // Links/Home stays inside, pointing at Team/Home, so a save through it changes
        // Team/Home/config.txt.
        fs::create_directory_symlink(scratch / "GDB/Team/Home", scratch / "GDB/Links/Home");
        // Team/Linked is a kit folder whose config.txt is itself a link to a file outside the GDB.
        fs::create_symlink(scratch / "elsewhere/private.txt", scratch / "GDB/Team/Linked/config.txt");
    }

    TempDir program;
    TempDir scratch;
};

// Each run names the case's target first and Team/Away second; Team/Away must gain collar = 12 in
// every case, so one refused target does not stop the other.
TEST_P(SetFromThroughLinks, LeavesAloneWhatLeadsOutOfTheGdb) {
    const LinkCase& c = GetParam();
    // The bytes behind the target are read before the run, so written compares against them
    // afterwards.
    const std::string before = ReadBytes(scratch / c.behind);
    std::ostringstream out, err;
    const int code = cli::Run({"set", "--from", (scratch / "GDB/source").string(),
                               (scratch / "GDB" / c.target).string(), (scratch / "GDB/Team/Away").string()},
                              out, err, program.path());
    EXPECT_EQ(code, c.exit) << out.str() << err.str();
    EXPECT_NE((out.str() + err.str()).find(c.said), std::string::npos) << out.str() << err.str();
    EXPECT_EQ(ReadBytes(scratch / c.behind) != before, c.written);
    EXPECT_NE(ReadBytes(scratch / "GDB/Team/Away/config.txt").find("collar = 12"), std::string::npos);
    // The source keeps its exact bytes.
    EXPECT_EQ(ReadBytes(scratch / "GDB/source/config.txt"), CrLfLines({"collar = 12"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetFromThroughLinks,
                         ::testing::Values(LinkCase{"a_folder_link_out_of_the_gdb", "Links/Out",
                                                    "elsewhere/kit/config.txt", false, 1,
                                                    "reached through a link that leads out of"},
                                           LinkCase{"a_config_that_is_a_link", "Team/Linked", "elsewhere/private.txt",
                                                    false, 1, "does not write through links"},
                                           LinkCase{"a_folder_link_inside_the_gdb", "Links/Home",
                                                    "GDB/Team/Home/config.txt", true, 0, "saved "}),
                         [](const auto& param) { return std::string(param.param.name); });
#endif

struct GetCase {
    const char* name;
    std::vector<std::string> args;  // after "get"
    int exit;
    const char* printed;  // the whole output
    const char* said;     // in the errors
};
inline void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }

class Get : public KitCopy, public ::testing::WithParamInterface<GetCase> {};

// The output must match exactly; for rows whose said is "", find of an empty string returns 0, so
// only the exit code and output are checked.
TEST_P(Get, PrintsOneValueAsShowDoes) {
    const GetCase& c = GetParam();
    std::vector<std::string> args{"get"};
    for (const std::string& arg : Arguments(c.args)) args.push_back(arg);
    EXPECT_EQ(Run(args), c.exit) << err.str();
    EXPECT_EQ(out.str(), c.printed);
    EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
}

// A list key prints the value as loaded (256 as 25), a colour prints as the file spells it, a list
// key with no line prints an empty line, and a folder that is no kit still exits 0, printing
// 000000 with a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, Get,
    ::testing::Values(GetCase{"list_value_as_the_editor_loads_it", {"SOURCE", "shirt.model"}, 0, "25\n", ""},
                      GetCase{"colour", {"SOURCE", "shirt.color1"}, 0, "ff00aa\n", ""},
                      GetCase{"list_without_a_value_is_an_empty_line", {"SOURCE", "short.model"}, 0, "\n", ""},
                      GetCase{"name_shape_as_the_file_says", {"SOURCE", "name.shape"}, 0, "2\n", ""},
                      GetCase{"unknown_key", {"SOURCE", "colour"}, 2, "", "unknown key 'colour'"},
                      GetCase{"missing_folder", {"MISSING", "collar"}, 2, "", "no such folder"},
                      GetCase{"folder_that_is_no_kit", {"PLAIN", "shirt.color1"}, 0, "000000\n", "holds no"},
                      GetCase{"key_missing", {"SOURCE"}, 2, "", "takes a KITDIR and a KEY"},
                      GetCase{"one_too_many", {"SOURCE", "collar", "tight"}, 2, "", "takes a KITDIR and a KEY"}),
    [](const auto& param) { return std::string(param.param.name); });

struct ColourForm {
    const char* name;
    // The text after "shirt.color1=", passed exactly as typed.
    const char* typed;
    int exit;
    const char* written;  // shirt.color1's line afterwards
};
inline void PrintTo(const ColourForm& c, std::ostream* os) { *os << c.name; }

class SetColour : public KitTool, public ::testing::WithParamInterface<ColourForm> {};

TEST_P(SetColour, TakesWhatTheEditorTakesAndWritesItAsThePickersDo) {
    const ColourForm& c = GetParam();
    // The fixture's shirt.model = 256 shows as 25, which a save writes once asked to.
    EXPECT_EQ(Run({"set", "--as-shown", kit.string(), std::string("shirt.color1=") + c.typed}), c.exit) << err.str();
    const std::string file = ReadBytes(kit / "config.txt");
    // A rejected colour leaves the file byte-for-byte as the fixture wrote it, and the error names
    // the six-digit rule.
    if (c.exit != 0) {
        EXPECT_EQ(file, kKitFile);
        EXPECT_NE(err.str().find("shirt.color1 takes six hexadecimal digits"), std::string::npos) << err.str();
    } else {
        // An accepted colour is written in upper case without the number sign or blanks, on a line
        // of its own.
        EXPECT_NE(file.find(std::string("\r\nshirt.color1 = ") + c.written + "\r\n"), std::string::npos) << file;
    }
}

// "#c8102e" and "  c8102e " both become C8102E; a comma inside or an empty value exits 2.
INSTANTIATE_TEST_SUITE_P(Forms, SetColour,
                         ::testing::Values(ColourForm{"number_sign_lower_case", "#c8102e", 0, "C8102E"},
                                           ColourForm{"blanks_around", "  c8102e ", 0, "C8102E"},
                                           ColourForm{"comma_inside", "AB,CDEF", 2, ""},
                                           ColourForm{"empty", "", 2, ""}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vardolin::test
