#include "core/kitcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/keytable.h"
#include "core/kitfolder.h"
#include "core/printable.h"
#include "tests/support/tempdir.h"
#include "tools/gen-gdb/gdbgen.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace fs = std::filesystem;
using vardolin::CheckConfigText;
using vardolin::CheckKitFolder;
using vardolin::Finding;
using vardolin::FindingKind;
using vardolin::kKeyTable;
using vardolin::test::CrLfLines;
using vardolin::test::TempDir;
using vardolin::test::WriteBytes;

namespace {

// A clean config.txt as the editor writes it, with some lines replaced.
std::vector<std::string> CleanLines() {
    std::vector<std::string> lines{""};
    for (const auto& keyInfo : kKeyTable)
        lines.push_back(std::string(keyInfo.key) + " = " +
                        (keyInfo.kind == vardolin::KeyKind::Colour ? "00FF7F" : "1"));
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

std::size_t LineIndex(const std::vector<std::string>& lines, std::string_view key) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // rfind from position 0 is a starts-with test, and the trailing " = " keeps tight from
        // matching "tightness = 12". On no match it records a failure and returns 0, the index of
        // the empty first line.
        if (lines[i].rfind(std::string(key) + " = ", 0) == 0) return i;
    }
    ADD_FAILURE() << "no line for " << key;
    return 0;
}

std::string WithValue(std::string_view key, std::string_view value) {
    auto lines = CleanLines();
    lines[LineIndex(lines, key)] = std::string(key) + " = " + std::string(value);
    return Join(lines);
}

std::vector<FindingKind> Kinds(const std::vector<Finding>& findings) {
    std::vector<FindingKind> kinds;
    for (const auto& f : findings) kinds.push_back(f.kind);
    return kinds;
}

std::string Describe(const std::vector<Finding>& findings) {
    std::string text;
    for (const auto& f : findings) text += std::string(vardolin::FindingKindName(f.kind)) + ": " + f.Message() + "\n";
    return text;
}

}  // namespace

TEST(CheckConfigText, CleanFileHasNoFinding) {
    EXPECT_TRUE(CheckConfigText(Join(CleanLines())).empty()) << Describe(CheckConfigText(Join(CleanLines())));
    // Blanks after a value and lower-case hex digits read exactly as written.
    auto lines = CleanLines();
    lines[LineIndex(lines, "collar")] += "  ";
    lines[LineIndex(lines, "team.color2")] = "team.color2 = a0b1c2";
    EXPECT_TRUE(CheckConfigText(Join(lines)).empty()) << Describe(CheckConfigText(Join(lines)));
    // The generator's clean files must be clean, whatever the values drawn.
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        auto found = CheckConfigText(vardolin::gdbgen::CleanConfigText(seed));
        EXPECT_TRUE(found.empty()) << "seed " << seed << "\n" << Describe(found);
    }
}

TEST(CheckConfigText, ValuesTheEditorLoadsDifferently) {
    struct Case {
        const char* key;
        const char* value;
        const char* loaded;  // nullptr: the editor keeps its previous value
    };
    // The number and name switches among them: every key is read alike.
    const Case cases[] = {
        {"shirt.model", "256", "25"},        {"collar", "99", "9"},        {"shirt.model", "05", "0"},
        {"name.size", "7", nullptr},         {"collar", "abc", nullptr},   {"collar", "", nullptr},
        {"short.model", "1x", "1"},          {"icon.type", "-1", nullptr}, {"name.shape", "9", nullptr},
        {"short.number.side", "9", nullptr}, {"name.enable", "05", "0"},   {"short.number.enable", "12", "1"},
    };
    // Each bad value must give exactly one finding on that key's line. For example, shirt.model =
    // 256 yields kept false and loaded 25, while name.size = 7 yields kept true, with no loaded
    // value checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        auto found = CheckConfigText(WithValue(c.key, c.value));
        ASSERT_EQ(found.size(), 1u) << Describe(found);
        EXPECT_EQ(found[0].kind, FindingKind::ValueLoadsDifferently);
        EXPECT_EQ(found[0].key, c.key);
        EXPECT_EQ(found[0].text, c.value);
        EXPECT_EQ(found[0].line, LineIndex(CleanLines(), c.key) + 1);
        if (c.loaded) {
            EXPECT_FALSE(found[0].kept);
            EXPECT_EQ(found[0].loaded, c.loaded);
        } else {
            EXPECT_TRUE(found[0].kept);
        }
    }
}

TEST(CheckConfigText, KeyFoundFirstOnAnotherLineChangesTheValue) {
    auto lines = CleanLines();
    lines.insert(lines.begin() + 1, "# collar = 5 looked better");
    auto found = CheckConfigText(Join(lines));
    ASSERT_EQ(Kinds(found), (std::vector{FindingKind::DroppedLine, FindingKind::ValueLoadsDifferently}))
        << Describe(found);
    EXPECT_EQ(found[0].line, 2u);
    EXPECT_EQ(found[1].key, "collar");
    EXPECT_EQ(found[1].loaded, "5");
}

TEST(CheckConfigText, TightnessBeforeTight) {
    auto lines = CleanLines();
    // After the swap, the finding sits on tightness's line and otherLine points at tight's later
    // line.
    std::swap(lines[LineIndex(lines, "tight")], lines[LineIndex(lines, "tightness")]);
    auto found = CheckConfigText(Join(lines));
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].kind, FindingKind::TightnessBeforeTight);
    EXPECT_EQ(found[0].line, LineIndex(lines, "tightness") + 1);
    EXPECT_EQ(found[0].otherLine, LineIndex(lines, "tight") + 1);
}

TEST(CheckConfigText, ColoursMustBeSixHexDigits) {
    for (const char* bad : {"FF00", "FF00001", "GG0000", "", "FF 000"}) {
        auto found = CheckConfigText(WithValue("socks.color", bad));
        ASSERT_EQ(found.size(), 1u) << bad << "\n" << Describe(found);
        EXPECT_EQ(found[0].kind, FindingKind::BadColour);
        EXPECT_EQ(found[0].text, bad);
    }
    // A short colour on the last line without a line end.
    auto lines = CleanLines();
    // The team.color2 line is removed and appended last with no CRLF, so it is line lines.size() +
    // 1, and the short value must still be seen.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(lines, "team.color2")));
    auto found = CheckConfigText(Join(lines) + "team.color2 = 12");
    ASSERT_EQ(Kinds(found), std::vector{FindingKind::BadColour}) << Describe(found);
    EXPECT_EQ(found[0].line, lines.size() + 1);
}

TEST(CheckConfigText, MissingKeysAndDroppedLines) {
    auto lines = CleanLines();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(lines, "name.enable")));
    lines[LineIndex(lines, "shirt.model")] = "Shirt.Model = 3";
    lines.push_back("collar = 1");         // repeated
    lines.push_back("shirt.pattern = 2");  // unknown key
    lines.push_back("   ");                // blank lines are no finding
    lines.push_back("short.model=1");      // no blanks around "="
    auto found = CheckConfigText(Join(lines));
    // Six findings: missing shirt.model and name.enable, then the dropped lines for Shirt.Model,
    // the repeated collar, shirt.pattern and short.model=1. The line of blanks adds nothing.
    ASSERT_EQ(found.size(), 6u) << Describe(found);
    // Missing keys first, in table order, then everything else by line.
    EXPECT_EQ(found[0].kind, FindingKind::MissingKey);
    EXPECT_EQ(found[0].key, "shirt.model");
    EXPECT_EQ(found[1].key, "name.enable");
    EXPECT_EQ(found[2].kind, FindingKind::DroppedLine);
    EXPECT_EQ(found[2].key, "shirt.model") << "hint for the letter case";
    EXPECT_EQ(found[2].line, 2u);
    // otherLine of the repeated collar is the first collar line, which is the one LineIndex finds.
    EXPECT_EQ(found[3].otherLine, LineIndex(lines, "collar") + 1);
    EXPECT_EQ(found[4].text, "shirt.pattern = 2");
    EXPECT_EQ(found[5].text, "short.model=1");
    for (std::size_t i = 2; i < found.size(); ++i) EXPECT_EQ(found[i].kind, FindingKind::DroppedLine);
}

TEST(CheckConfigText, EmptyFileIsOneFinding) {
    EXPECT_EQ(Kinds(CheckConfigText("")), std::vector{FindingKind::EmptyConfig});
    // One empty line is one empty item, and no key anywhere: one finding, not 33 missing keys.
    EXPECT_EQ(Kinds(CheckConfigText("\r\n")), std::vector{FindingKind::NoSettings});
    // A Unicode file gets the words the editor's load and set give it; its lines are still told.
    const auto unicode =
        CheckConfigText(std::string("\xff\xfe"
                                    "c\0o\0l\0\r\0\n\0",
                                    12));
    ASSERT_FALSE(unicode.empty());
    EXPECT_EQ(unicode[0].kind, FindingKind::NoSettings);
    EXPECT_NE(unicode[0].Message().find("is it saved as Unicode text?"), std::string::npos) << unicode[0].Message();
}

TEST(CheckConfigText, MessagesNameTheLineAndWhatTheEditorDoes) {
    auto found = CheckConfigText(WithValue("shirt.model", "256"));
    ASSERT_EQ(found.size(), 1u);
    // A message gives the line, the key and the written value, what it loads as and why: 256 loads
    // as 25 with the range 0 to 255, and 05 loads as 0 for its leading zero.
    EXPECT_EQ(found[0].Message(), "line 2: shirt.model = 256 loads as 25 (allowed: 0 to 255)");
    found = CheckConfigText(WithValue("shirt.model", "05"));
    EXPECT_EQ(found[0].Message(), "line 2: shirt.model = 05 loads as 0 (no leading zeros)");
    found = CheckConfigText(WithValue("name.size", "7"));
    EXPECT_NE(found[0].Message().find("keeps the value it showed before"), std::string::npos);
    // Control bytes never reach the terminal.
    auto lines = CleanLines();
    // An escape sequence and a bell on a dropped line must be masked in the message.
    lines.push_back(std::string("junk\x1b[2J\x07"));
    found = CheckConfigText(Join(lines));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Message().find('\x1b'), std::string::npos);
}

// Only exact names make a kit folder for check, fix and set --under: a stray
// picture or a backup copy must not turn a folder into a kit they would write.
TEST(CheckKitFolder, DecidesKitFoldersByExactNames) {
    TempDir dir;
    const std::string clean = Join(CleanLines());
    struct Case {
        const char* name;
        std::vector<const char*> files;
        bool isKit;
        std::vector<FindingKind> kinds;
    };
    // config.txt, kit.png and kit.dds each make a kit folder on their own. A name that only
    // contains one of them, differs in case or is hidden does not. A kit without config.txt or
    // kit.png gets the matching findings.
    const std::vector<Case> cases = {
        {"complete", {"config.txt", "kit.png"}, true, {}},
        {"no texture", {"config.txt", "back.png"}, true, {FindingKind::NoKitPng}},
        {"dds only", {"kit.dds"}, true, {FindingKind::NoConfigFile, FindingKind::NoKitPng}},
        {"texture only", {"kit.png"}, true, {FindingKind::NoConfigFile}},
        {"longer names", {"config.txt.bak", "oldkit.png"}, false, {}},
        {"a picture named like feedback", {"feedback.png"}, false, {}},
        {"a backup beside a texture", {"config.txt.bak", "kit.png"}, true, {FindingKind::NoConfigFile}},
        {"capitals", {"Config.txt", "KIT.PNG"}, false, {}},
        {"hidden", {".config.txt", ".kit.png"}, false, {}},
        {"no kit", {"readme.txt"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : c.files) {
            // Every file gets the clean config text, so only the names matter here.
            WriteBytes(dir / c.name / file, clean);
#ifdef _WIN32
            // Windows hides a file by its attribute, not by a leading dot.
            if (std::string(c.name) == "hidden")
                SetFileAttributesW((dir / c.name / file).c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
        }
        auto checked = CheckKitFolder(dir / c.name);
        EXPECT_FALSE(checked.error);
        EXPECT_EQ(checked.isKit, c.isKit);
        EXPECT_EQ(Kinds(checked.findings), c.kinds) << Describe(checked.findings);
    }
    // A folder that does not exist sets error, which none of the cases above may do.
    EXPECT_TRUE(CheckKitFolder(dir / "missing").error);
}

TEST(MakePng, WritesAValidPngLayout) {
    const std::string png = vardolin::gdbgen::MakePng(300, 200, 0x123456);
    // The PNG must be larger than 240000 bytes, which is 300 by 200 at four bytes per pixel.
    ASSERT_GT(png.size(), 300u * 200u * 4u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR follows the 8-byte signature and the chunk's 4-byte length, so its type starts at
    // offset 12.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // IEND with its fixed checksum closes the file.
    EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

TEST(Printable, MasksEveryControlCodeAndNothingElse) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain", "Northbridge FC/Home", "Northbridge FC/Home"},
        {"escape sequence", "a\x1b[2Jb", "a?[2Jb"},
        {"line breaks and tab", "a\r\nb\tc", "a??b?c"},
        {"delete", "a\x7f", "a?"},
        {"C1 control as UTF-8",
         "a\xc2\x9b"
         "31mb",
         "a?31mb"},
        {"C1 next character", "\xc2\x80\xc2\x9f\xc2\xa0", "??\xc2\xa0"},
        {"raw C1 byte",
         "a\x9b"
         "31m",
         "a?31m"},
        {"accents", "Atl\xc3\xa9tico \xc3\x9cnion", "Atl\xc3\xa9tico \xc3\x9cnion"},
        {"three-byte character holding the byte 9B", "\xe2\x9b\x84", "\xe2\x9b\x84"},
        {"four-byte character", "\xf0\x9f\x8f\x86", "\xf0\x9f\x8f\x86"},
        {"code-page byte", "caf\xe9", "caf?"},
        {"cut sequence", "a\xe2\x82", "a??"},
        {"overlong slash", "\xc0\xaf", "??"},
        {"surrogate", "\xed\xa0\x80", "???"},
        {"NUL", std::string("a\0b", 3), "a?b"},
    };
    for (const auto& c : cases) EXPECT_EQ(vardolin::Printable(c.text), c.shown) << c.name;
    // Cutting at 3 would split the two-byte é, so the cut backs off to "ab"; at 4 the whole
    // character fits.
    EXPECT_EQ(vardolin::CutAtCharacter("ab\xc3\xa9", 3), "ab");
    EXPECT_EQ(vardolin::CutAtCharacter("ab\xc3\xa9", 4), "ab\xc3\xa9");
}

TEST(CheckConfigText, MessagesCarryNoC1Control) {
    auto lines = CleanLines();
    lines.push_back(
        "junk \xc2\x9b"
        "2J and \x9b"
        "2J");
    auto found = CheckConfigText(Join(lines));
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].Message(), "line 35: a save drops this line: junk ?2J and ?2J");
}

// What fix writes: the file must say what the editor shows, for every key.
TEST(PlanKitRepair, TakesTheValuesTheEditorLoads) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> lines;  // replaced lines; "" as the key drops nothing
        std::map<std::string, std::string> values;               // what the repair must write
    };
    const std::vector<Case> cases = {
        {"a value loaded shorter",
         {{"shirt.model", "shirt.model = 256"}, {"collar", "collar = 99"}},
         {{"shirt.model", "25"}, {"collar", "9"}}},
        {"a leading zero", {{"shirt.model", "shirt.model = 05"}}, {{"shirt.model", "0"}}},
        {"a value the editor cannot read", {{"name.size", "name.size = 7"}}, {{"name.size", ""}}},
        {"a comment the editor reads first", {{"", "# collar = 5 looked better"}}, {{"collar", "5"}}},
        {"the number and name switches as the editor loads them",
         {{"name.shape", "name.shape = 3"}, {"short.number.side", "short.number.side = 9"}},
         {{"name.shape", "3"}, {"short.number.side", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = CleanLines();
        for (const auto& [key, line] : c.lines) {
            if (*key)
                lines[LineIndex(lines, key)] = line;
            else
                lines.insert(lines.begin() + 1, line);
        }
        const auto repair = vardolin::PlanKitRepair(Join(lines));
        EXPECT_TRUE(repair.absent.empty());
        // An empty expected value means the repair holds no value for the key: name.size = 7 and
        // short.number.side = 9 are not read, so nothing is taken from them.
        for (const auto& [key, value] : c.values) EXPECT_EQ(repair.values.Get(key), value) << key;
        EXPECT_EQ(repair.values.Get("team.color2"), "00FF7F") << "untouched keys as loaded";
    }
}

TEST(PlanKitRepair, TightComesFromItsOwnLineWhenTightnessStandsFirst) {
    auto lines = CleanLines();
    lines[LineIndex(lines, "tight")] = "tight = 0";
    lines[LineIndex(lines, "tightness")] = "tightness = 12";
    // tight = 0 must come from its own line even after tightness = 12 has moved ahead of it.
    std::swap(lines[LineIndex(lines, "tight")], lines[LineIndex(lines, "tightness")]);
    const auto repair = vardolin::PlanKitRepair(Join(lines));
    EXPECT_EQ(repair.values.Get("tight"), "0");
    EXPECT_EQ(repair.values.Get("tightness"), "12");
}

TEST(PlanKitRepair, NamesTheKeysTheFileLacks) {
    auto lines = CleanLines();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(lines, "collar")));
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(lines, "name.shape")));
    const auto repair = vardolin::PlanKitRepair(Join(lines));
    const std::vector<std::size_t> absent{*vardolin::FindKeyIndex("collar"), *vardolin::FindKeyIndex("name.shape")};
    // absent holds table row indexes, here collar's before name.shape's, and Get gives an empty
    // string for a key the file lacks.
    EXPECT_EQ(repair.absent, absent);
    EXPECT_EQ(repair.values.Get("collar"), "") << "nothing invented";
}

TEST(SaveTextWithout, LeavesOutExactlyTheTokenItems) {
    const std::string saveText = "\r\n# kit\r\ncollar\r\n  tight1  \r\ntightness\r\nname.shape\r\ncollar.note";
    const std::vector<std::size_t> rows{*vardolin::FindKeyIndex("collar"), *vardolin::FindKeyIndex("tight")};
    // Items are split at CRLF. The item collar and the padded item tight1 are removed, while
    // tightness, collar.note, the comment and the first empty item stay, so longer keys that share
    // a prefix are kept.
    EXPECT_EQ(vardolin::SaveTextWithout(saveText, rows), "\r\n# kit\r\ntightness\r\nname.shape\r\ncollar.note");
    // An empty row list returns the text unchanged.
    EXPECT_EQ(vardolin::SaveTextWithout(saveText, {}), saveText);
}
