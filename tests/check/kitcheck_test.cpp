#include "kitcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gdbgen.h"
#include "keytable.h"
#include "kitfolder.h"
#include "tempdir.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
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
        lines.push_back(std::string(keyInfo.key) + " = " + (keyInfo.kind == vardolin::KeyKind::Colour ? "00FF7F" : "1"));
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

std::size_t LineIndex(const std::vector<std::string>& lines, std::string_view key) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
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
    const Case cases[] = {
        {"shirt.model", "256", "25"}, {"collar", "99", "9"},     {"shirt.model", "05", "0"},
        {"name.size", "7", nullptr},  {"collar", "abc", nullptr}, {"collar", "", nullptr},
        {"short.model", "1x", "1"},   {"icon.type", "-1", nullptr},
    };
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
    // In-range values of the four keys the editor never reads are no finding.
    EXPECT_TRUE(CheckConfigText(WithValue("name.shape", "9")).empty());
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
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(lines, "team.color2")));
    auto found = CheckConfigText(Join(lines) + "team.color2 = 12");
    ASSERT_EQ(Kinds(found), std::vector{FindingKind::BadColour}) << Describe(found);
    EXPECT_EQ(found[0].line, lines.size() + 1);
}

TEST(CheckConfigText, MissingKeysAndDroppedLines) {
    auto lines = CleanLines();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(LineIndex(lines, "name.enable")));
    lines[LineIndex(lines, "shirt.model")] = "Shirt.Model = 3";
    lines.push_back("collar = 1");            // repeated
    lines.push_back("shirt.pattern = 2");     // unknown key
    lines.push_back("   ");                    // blank lines are no finding
    lines.push_back("short.model=1");         // no blanks around "="
    auto found = CheckConfigText(Join(lines));
    ASSERT_EQ(found.size(), 6u) << Describe(found);
    // Missing keys first, in table order, then everything else by line.
    EXPECT_EQ(found[0].kind, FindingKind::MissingKey);
    EXPECT_EQ(found[0].key, "shirt.model");
    EXPECT_EQ(found[1].key, "name.enable");
    EXPECT_EQ(found[2].kind, FindingKind::DroppedLine);
    EXPECT_EQ(found[2].key, "shirt.model") << "hint for the letter case";
    EXPECT_EQ(found[2].line, 2u);
    EXPECT_EQ(found[3].otherLine, LineIndex(lines, "collar") + 1);
    EXPECT_EQ(found[4].text, "shirt.pattern = 2");
    EXPECT_EQ(found[5].text, "short.model=1");
    for (std::size_t i = 2; i < found.size(); ++i) EXPECT_EQ(found[i].kind, FindingKind::DroppedLine);
}

TEST(CheckConfigText, EmptyFileIsOneFinding) {
    EXPECT_EQ(Kinds(CheckConfigText("")), std::vector{FindingKind::EmptyConfig});
    // One empty line is one empty item: every key is missing instead.
    EXPECT_EQ(CheckConfigText("\r\n").size(), kKeyTable.size());
}

TEST(CheckConfigText, MessagesNameTheLineAndWhatTheEditorDoes) {
    auto found = CheckConfigText(WithValue("shirt.model", "256"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Message(), "line 2: shirt.model = 256 loads as 25 (allowed: 0 to 255)");
    found = CheckConfigText(WithValue("shirt.model", "05"));
    EXPECT_EQ(found[0].Message(), "line 2: shirt.model = 05 loads as 0 (no leading zeros)");
    found = CheckConfigText(WithValue("name.size", "7"));
    EXPECT_NE(found[0].Message().find("keeps the value it showed before"), std::string::npos);
    // Control bytes never reach the terminal.
    auto lines = CleanLines();
    lines.push_back(std::string("junk\x1b[2J\x07"));
    found = CheckConfigText(Join(lines));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Message().find('\x1b'), std::string::npos);
}

TEST(CheckKitFolder, DecidesKitFoldersAsTheEditorDoes) {
    TempDir dir;
    const std::string clean = Join(CleanLines());
    struct Case {
        const char* name;
        std::vector<const char*> files;
        bool isKit;
        std::vector<FindingKind> kinds;
    };
    const std::vector<Case> cases = {
        {"complete", {"config.txt", "kit.png"}, true, {}},
        {"no texture", {"config.txt", "back.png"}, true, {FindingKind::NoKitPng}},
        {"dds only", {"kit.dds"}, true, {FindingKind::NoConfigFile, FindingKind::NoKitPng}},
        {"texture only", {"kit.png"}, true, {FindingKind::NoConfigFile}},
        {"longer names", {"config.txt.bak", "oldkit.png"}, true, {FindingKind::NoConfigFile, FindingKind::NoKitPng}},
        {"capitals", {"Config.txt", "KIT.PNG"}, false, {}},
        {"hidden", {".config.txt", ".kit.png"}, false, {}},
        {"no kit", {"readme.txt"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : c.files) {
            WriteBytes(dir / c.name / file, clean);
#ifdef _WIN32
            // Windows hides a file by its attribute, not by a leading dot.
            if (std::string(c.name) == "hidden") SetFileAttributesW((dir / c.name / file).c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
        }
        auto checked = CheckKitFolder(dir / c.name);
        EXPECT_FALSE(checked.error);
        EXPECT_EQ(checked.isKit, c.isKit);
        EXPECT_EQ(Kinds(checked.findings), c.kinds) << Describe(checked.findings);
    }
    EXPECT_TRUE(CheckKitFolder(dir / "missing").error);
}

TEST(WalkFolders, SortedSkipsHiddenAndSurvivesLinkLoops) {
    TempDir dir;
    const fs::path root = dir / "GDB";
    for (const char* sub : {"b/x", "a", "c", ".hidden/kit"}) fs::create_directories(root / sub);
    std::error_code ec;
    fs::create_directory_symlink(root, root / "b" / "x" / "loop", ec);
    if (ec) GTEST_SKIP() << "folder links cannot be made here: " << ec.message();
    fs::create_directories(dir / "outside" / "kit");
    fs::create_directory_symlink(dir / "outside", root / "c" / "linked", ec);
    fs::create_directory_symlink(dir / "outside", root / "c" / "again", ec);
    fs::create_directory_symlink(root / "c", dir / "outside" / "back", ec);

    std::size_t reported = 0;
    auto walk = vardolin::WalkFolders(root, [&](std::size_t n) { reported = n; });
    std::vector<std::string> seen;
    for (const auto& folder : walk.folders) seen.push_back(folder.path.lexically_relative(root).generic_string());
    // The outside folder is reached through one link only; links back into the GDB are not followed.
    const std::vector<std::string> expected{".", "a", "b", "b/x", "c", "c/again", "c/again/kit"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(reported, walk.folders.size());
    EXPECT_TRUE(walk.errors.empty());

    auto missing = vardolin::WalkFolders(dir / "nothing");
    EXPECT_TRUE(missing.folders.empty());
    EXPECT_EQ(missing.errors.size(), 1u);
}

TEST(MakePng, WritesAValidPngLayout) {
    const std::string png = vardolin::gdbgen::MakePng(300, 200, 0x123456);
    ASSERT_GT(png.size(), 300u * 200u * 4u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // IEND with its fixed checksum closes the file.
    EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

TEST(WalkFolders, TakesTheFilesListNormalFilesNames) {
    TempDir dir;
    const fs::path kit = dir / "GDB" / "kit";
    for (const char* file : {"config.txt", "kit.png", ".hidden.png", "sub/inner.txt"}) WriteBytes(kit / file, "x");
    std::error_code ec;
    fs::create_symlink(kit / "kit.png", kit / "linked.png", ec);
    fs::create_symlink(kit / "gone.png", kit / "dangling.png", ec);
    auto walk = vardolin::WalkFolders(dir / "GDB");
    ASSERT_EQ(walk.folders.size(), 3u);
    auto listed = vardolin::ListNormalFiles(kit);
    ASSERT_TRUE(listed);
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(walk.folders[1].files), sorted(*listed));
    EXPECT_TRUE(walk.folders[0].files.empty());
}
