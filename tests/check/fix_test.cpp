// vardolin-kit fix: after it, check finds nothing that fix handles, and the
// files say what the editor shows without inventing or losing a value.

#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <map>
#include <string>
#include <vector>

#include "core/folderwalk.h"
#include "core/keytable.h"
#include "core/kitcheck.h"
#include "core/kitfolder.h"
#include "tests/check/batch_support.h"
#include "tests/support/other_user.h"
#include "tests/support/tempdir.h"
#include "tools/gen-gdb/gdbgen.h"

namespace fs = std::filesystem;
using namespace vardolin;
using vardolin::test::FilesBelow;
using vardolin::test::RunTool;
using vardolin::test::TempDir;
using vardolin::test::WriteBytes;

namespace {

// Walks every folder under root, runs the kit-file check on that folder's files, and counts
// findings per kind name. A kind that never occurs gets no entry, and reading it with operator[]
// yields 0, which the comparison after the fix relies on.
std::map<std::string, std::size_t> KindsFound(const fs::path& root) {
    std::map<std::string, std::size_t> kinds;
    for (const auto& folder : WalkFolders(root).folders) {
        for (const auto& finding : CheckKitFiles(folder.path, folder.files).findings)
            ++kinds[std::string(FindingKindName(finding.kind))];
    }
    return kinds;
}

// The value of each key's setting line, and "(none)" where the file has none.
std::map<std::string, std::string> Settings(const std::string& bytes) {
    const SettingLines settings = ScanSettingLines(bytes);
    std::map<std::string, std::string> values;
    // A row whose settings.line entry is zero or null maps to "(none)", so a missing line differs
    // from a line with an empty value: no collar line gives "(none)", while "collar = " gives an
    // empty string.
    for (std::size_t row = 0; row < kKeyCount; ++row)
        values[std::string(kKeyTable[row].key)] = settings.line[row] ? std::string(settings.value[row]) : "(none)";
    return values;
}

// Each test installs the template into program and passes program.path() to every tool run. Kits
// are generated or written under scratch, so FilesBelow(scratch) sees any file a run adds, removes
// or rewrites beside the GDB folder.
class Fix : public ::testing::Test {
protected:
    void SetUp() override { test::InstallTemplate(program.path()); }

    TempDir program;
    TempDir scratch;
    // Built from scratch, so it has to stay declared after scratch, because members are
    // initialised in declaration order.
    fs::path root = scratch / "GDB";
};

TEST_F(Fix, AfterFixCheckFindsNothingFixHandles) {
    // The whole check runs twice because missing-key counts as handled only with --fill-missing.
    // The fixed seed keeps the generator's fault counts the same on every run.
    for (const bool fillMissing : {false, true}) {
        SCOPED_TRACE(fillMissing ? "--fill-missing" : "without --fill-missing");
        TempDir dir;
        const fs::path gdb = dir / "GDB";
        gdbgen::GdbShape shape;
        shape.kits = 300;
        shape.faultRate = 0.6;
        shape.seed = 11;
        auto made = gdbgen::GenerateGdb(gdb, shape);
        ASSERT_TRUE(made);
        const auto before = FilesBelow(gdb);
        auto handled = [&](const std::string& kind) {
            return kind == "value-loads-differently" || kind == "tightness-before-tight" || kind == "dropped-line" ||
                   (fillMissing && kind == "missing-key");
        };
        // Sums the generator's counts for the handled kinds. The test then expects exactly that
        // many "fixed " lines and that many changed files, so each counted fault stands for one
        // kit folder. The floor of 50 keeps the test from passing on a tree with almost nothing to
        // fix.
        std::size_t toFix = 0;
        for (const auto& [kind, count] : made->faults) toFix += handled(kind) ? count : 0;
        ASSERT_GT(toFix, 50u);

        std::vector<std::string> args{"fix", gdb.string()};
        if (fillMissing) args.push_back("--fill-missing");
        const auto run = RunTool(args, program.path());
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(test::LinesStartingWith(run.out, "fixed ").size(), toFix);
        EXPECT_NE(run.out.find("Fixed " + std::to_string(toFix) + " kit folders ("), std::string::npos) << run.out;

        // Every finding fix handles is gone; every other one is as the generator put it in.
        auto found = KindsFound(gdb);
        // Handled kinds must drop to 0, and every other kind must still be found exactly as often
        // as the generator planted it, so fix neither hides nor adds findings it does not own.
        for (const auto& [kind, count] : made->faults) EXPECT_EQ(found[kind], handled(kind) ? 0u : count) << kind;

        // Kits without such a finding are untouched; fixed ones keep every value the
        // editor shows as the file says it.
        const auto after = FilesBelow(gdb);
        std::size_t changed = 0;
        for (const auto& [file, bytes] : before) {
            // Files are compared byte for byte, and after.at throws if fix removed a file, which
            // fails the test.
            if (after.at(file) == bytes) continue;
            ++changed;
            ASSERT_EQ(fs::path(file).filename(), "config.txt") << file;
            const auto old = Settings(bytes), now = Settings(after.at(file));
            // shown is what the editor displays for the old file: its initial config with the old
            // text applied on top.
            KitConfig shown = KitConfig::Initial();
            ApplyKitText(BuildKitText(bytes), shown);
            for (std::size_t row = 0; row < kKeyCount; ++row) {
                const std::string key(kKeyTable[row].key);
                // A key whose written value equals what the editor shows must keep that value. A
                // key shown differently, such as collar = 99 shown as 9, is free to change.
                if (old.at(key) != "(none)" && shown[row] == old.at(key)) {
                    EXPECT_EQ(now.at(key), old.at(key)) << file << " " << key;
                }
                // Without --fill-missing, a key with no line before still has none after, so fix
                // invents no value.
                if (!fillMissing && old.at(key) == "(none)") {
                    EXPECT_EQ(now.at(key), "(none)") << "invented " << key;
                }
            }
        }
        EXPECT_EQ(changed, toFix);
    }
}

// The dry run goes first and must leave every file below scratch as it was, so the real fix that
// follows starts from the same tree the dry run described.
TEST_F(Fix, DryRunListsTheSameAndWritesNothing) {
    gdbgen::GdbShape shape;
    shape.kits = 60;
    shape.faultRate = 0.5;
    ASSERT_TRUE(gdbgen::GenerateGdb(root, shape));
    const auto before = FilesBelow(scratch.path());
    const auto dry = RunTool({"fix", "--dry-run", root.string()}, program.path());
    ASSERT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(FilesBelow(scratch.path()), before);
    const auto real = RunTool({"fix", root.string()}, program.path());
    ASSERT_EQ(real.code, 0) << real.err;
    const auto listed = test::LinesStartingWith(dry.out, "would fix ");
    const auto fixed = test::LinesStartingWith(real.out, "fixed ");
    ASSERT_EQ(listed.size(), fixed.size());
    ASSERT_FALSE(listed.empty());
    // Strips the prefixes: "would fix " is 10 characters and "fixed " is 6, so each dry-run line
    // must equal the real line after its prefix, in the same order.
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].substr(10), fixed[i].substr(6));
    // Once fixed, nothing is left to fix.
    const auto again = RunTool({"fix", root.string()}, program.path());
    EXPECT_TRUE(test::LinesStartingWith(again.out, "fixed ").empty()) << again.out;
}

// One kit's file, as the editor saves it with one thing changed.
std::string KitFile(const std::map<std::string, std::string>& changed, const std::vector<std::string>& extra = {},
                    bool tightnessFirst = false) {
    std::vector<std::string> lines;
    for (const auto& keyInfo : kKeyTable) {
        const std::string key(keyInfo.key);
        auto it = changed.find(key);
        // Keys left out of changed get the default, "00FF7F" for colour keys and "1" for the rest.
        // The value "(none)" leaves the key's line out entirely.
        const std::string value = it != changed.end() ? it->second : keyInfo.kind == KeyKind::Colour ? "00FF7F" : "1";
        if (value != "(none)") lines.push_back(key + " = " + value);
    }
    // Swaps by position in lines, not by key, so a "(none)" earlier in the table shifts which two
    // lines trade places.
    if (tightnessFirst) std::swap(lines[11], lines[12]);
    // The file opens with an empty line, then any extra lines, then the keys in table order, each
    // ending in CRLF.
    std::string text = "\r\n";
    for (const auto& line : extra) text += line + "\r\n";
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

TEST_F(Fix, EachKindOfFindingIsFixedAsTheEditorShowsIt) {
    struct Case {
        const char* name;
        std::string file;
        bool fillMissing;
        std::string fixed;  // the file after fix; empty: left as it was
    };
    // For example, collar = 99 is loaded by the editor as 9, so fix writes collar = 9. The comment
    // "# collar = 5 looked better" is read first, so fix writes collar = 5 and drops the comment.
    // A missing key or a short colour is left as it is, unless --fill-missing fills the missing
    // key with 0.
    const std::vector<Case> cases = {
        {"a value loaded shorter", KitFile({{"shirt.model", "256"}, {"collar", "99"}}), false,
         KitFile({{"shirt.model", "25"}, {"collar", "9"}})},
        {"a value the editor cannot read", KitFile({{"name.size", "7"}}), false, KitFile({{"name.size", "0"}})},
        {"tightness before tight", KitFile({{"tight", "0"}, {"tightness", "12"}}, {}, true), false,
         KitFile({{"tight", "0"}, {"tightness", "12"}})},
        {"a comment and an unknown key", KitFile({}, {"# home kit", "shirt.pattern = 2"}), false, KitFile({})},
        {"a comment the editor reads first", KitFile({}, {"# collar = 5 looked better"}), false,
         KitFile({{"collar", "5"}})},
        {"a missing key alone", KitFile({{"collar", "(none)"}}), false, ""},
        {"a missing key, filled", KitFile({{"collar", "(none)"}, {"name.shape", "(none)"}}), true,
         KitFile({{"collar", "0"}, {"name.shape", "0"}})},
        {"a missing key beside a fault", KitFile({{"collar", "(none)"}, {"icon.type", "16"}}), false,
         KitFile({{"collar", "(none)"}, {"icon.type", "1"}})},
        {"values beside a fault keep theirs",
         KitFile({{"shirt.model", "05"}, {"name.shape", "3"}, {"name.enable", "0"}}), false,
         KitFile({{"shirt.model", "0"}, {"name.shape", "3"}, {"name.enable", "0"}})},
        {"the number and name switches like every key",
         KitFile({{"short.number.side", "9"}, {"short.number.enable", "05"}, {"name.shape", "7"}}), false,
         KitFile({{"short.number.side", "0"}, {"short.number.enable", "0"}, {"name.shape", "0"}})},
        {"a colour that is not six digits", KitFile({{"socks.color", "FF00"}}), false, ""},
    };
    // Each case gets its own folder named kit, which is why the report line starts with "fixed
    // kit: ". kit.png is written so the folder has no no-kit-png finding.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path kit = dir / "GDB" / "kit";
        WriteBytes(kit / "config.txt", c.file);
        WriteBytes(kit / "kit.png", "png");
        std::vector<std::string> args{"fix", (dir / "GDB").string()};
        if (c.fillMissing) args.push_back("--fill-missing");
        const auto run = RunTool(args, program.path());
        ASSERT_EQ(run.code, 0) << run.err;
        // An empty fixed string means the file must stay byte for byte as written, and no fixed
        // line may appear.
        EXPECT_EQ(test::ReadBytes(kit / "config.txt"), c.fixed.empty() ? c.file : c.fixed) << run.out;
        EXPECT_EQ(test::LinesStartingWith(run.out, "fixed kit: ").size(), c.fixed.empty() ? 0u : 1u) << run.out;
    }
}

TEST_F(Fix, ListsWhatChangedAndWhatIsLeft) {
    WriteBytes(root / "a" / "config.txt", KitFile({{"collar", "99"}, {"team.color1", "(none)"}}, {"# notes"}));
    WriteBytes(root / "b" / "config.txt", KitFile({{"socks.color", "FF00"}}));
    const auto run = RunTool({"fix", root.string()}, program.path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "fixed a: collar 99 -> 9, drops line 2: # notes\n"
              "Fixed 1 kit folder (2 kit folders in 3 folders).\n"
              "2 kit folders keep findings that fix leaves to you (missing-key 1, bad-colour 1, no-kit-png 2); "
              "vardolin-kit check lists them.\n");
}

// A template whose saves check would flag again is not used: nothing is written.
TEST_F(Fix, ATemplateThatCannotGiveACleanFileFixesNothing) {
    std::string withHeader = "# my kits\r\n" + test::ReadBytes(program / "Temp" / "config.txt");
    WriteBytes(program / "mine.txt", withHeader);
    WriteBytes(root / "kit" / "config.txt", KitFile({{"collar", "99"}}));
    // The snapshot is taken after all writes. The template file sits under program, so the
    // comparison sees only what fix might write beside the kits.
    const auto before = FilesBelow(scratch.path());
    const auto run = RunTool({"fix", root.string(), "--template", (program / "mine.txt").string()}, program.path());
    // Exit 1 here, where the usage cases below exit 2.
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("a save with this template would still leave"), std::string::npos) << run.err;
    EXPECT_EQ(FilesBelow(scratch.path()), before);
}

// Lines the editor reads a value from, though a save does not write them again:
// fix writes the value read, so show prints every value it printed before, and
// check calls no key of them missing.
TEST_F(Fix, KeepsEveryValueTheEditorReadsFromLinesOfAnotherForm) {
    struct Case {
        const char* name;
        std::string file;
    };
    // The two lines after collar are ordinary, so only the collar line differs between cases, and
    // it is always the first line of the file.
    const std::string rest = "shirt.model = 12\r\nteam.color1 = C0FFEE\r\n";
    const std::vector<Case> cases = {
        {"a byte-order mark before the first key",
         "\xEF\xBB\xBF"
         "collar = 7\r\n" +
             rest},
        {"a colon for the equals sign", "collar : 7\r\n" + rest},
        {"tabs around the equals sign", "collar\t=\t7\r\n" + rest},
        {"the only collar line a comment", "# collar = 7\r\n" + rest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path kit = dir / "GDB" / "kit";
        WriteBytes(kit / "config.txt", c.file);
        WriteBytes(kit / "kit.png", "png");
        const auto shownBefore = RunTool({"show", kit.string()}, program.path());
        // Before the fix, show must already print collar = 7, so the editor reads the value from
        // each of these forms.
        ASSERT_NE(shownBefore.out.find("\ncollar = 7\n"), std::string::npos) << shownBefore.out;
        const auto checked = RunTool({"check", (dir / "GDB").string()}, program.path());
        EXPECT_EQ(checked.out.find("missing key collar"), std::string::npos) << checked.out;
        EXPECT_EQ(checked.out.find("missing key shirt.model"), std::string::npos) << checked.out;

        const auto run = RunTool({"fix", (dir / "GDB").string()}, program.path());
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(test::LinesStartingWith(run.out, "fixed kit: ").size(), 1u) << run.out;
        // After the fix, the value read is written back as a plain collar = 7 line, with CRLF on
        // both sides.
        EXPECT_NE(test::ReadBytes(kit / "config.txt").find("\r\ncollar = 7\r\n"), std::string::npos);
        // Every line of show with a value is printed unchanged.
        const auto shownAfter = RunTool({"show", kit.string()}, program.path());
        for (const auto& line : test::LinesStartingWith(shownBefore.out, "")) {
            if (line.back() == ' ') continue;  // no value: a save writes 0 for it
            EXPECT_NE(shownAfter.out.find(line + "\n"), std::string::npos) << line << "\n" << shownAfter.out;
        }
    }
}

#ifndef _WIN32
// A config.txt fix cannot read is a kit not fixed: it is named with its cause,
// the others are still fixed, and the exit status says so.
TEST_F(Fix, AConfigItCannotReadIsReportedWithExitOne) {
    WriteBytes(root / "open" / "config.txt", KitFile({{"collar", "99"}}));
    WriteBytes(root / "closed" / "config.txt", KitFile({{"collar", "99"}}));
    WriteBytes(root / "closed" / "kit.png", "png");
    fs::permissions(root / "closed" / "config.txt", fs::perms::none);
    // The kit that can be fixed is the other user's own.
    for (const fs::path& mine : {root / "open", root / "open" / "config.txt"})
        if (chown(mine.c_str(), test::kOtherUser, test::kOtherUser) != 0)
            GTEST_SKIP() << "not root: cannot hand a kit over";
    const auto child = test::RunAsOtherUser([&](test::ChildOutcome& outcome) {
        // If the other user can still open the mode-000 file, the test has nothing to show.
        // Returning leaves outcome unset, which the parent sees as code -1 and skips.
        if (FILE* readable = std::fopen((root / "closed" / "config.txt").c_str(), "rb")) {
            std::fclose(readable);
            return;
        }
        const auto run = RunTool({"fix", root.string()}, program.path());
        outcome.code = run.code;
        outcome.out = run.out;
        outcome.err = run.err;
    });
    ASSERT_TRUE(child.ran) << child.why;
    if (child.code == -1) GTEST_SKIP() << "not root, and a mode-000 file is still readable to this user";
    // Exit 1 together with a fixed open kit shows that one unreadable file stops neither the walk
    // nor the other repairs.
    EXPECT_EQ(child.code, 1) << child.out << child.err;
    EXPECT_NE(child.err.find((root / "closed" / "config.txt").string() + ": cannot open the file: Permission denied"),
              std::string::npos)
        << child.err;
    EXPECT_NE(child.out.find("fixed open: collar 99 -> 9\n"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("Fixed 1 kit folder, 1 could not be fixed ("), std::string::npos) << child.out;
}
#endif

TEST_F(Fix, BadUsage) {
    // A missing folder, two folders, an unknown option and a path that does not exist all give 2.
    // So do the existing folders Kits and GDB.old, so existing alone does not make a folder
    // acceptable.
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"fix"}, 2},
        {{"fix", root.string(), root.string()}, 2},
        {{"fix", "--fill", root.string()}, 2},
        {{"fix", (scratch / "nothing").string()}, 2},
        {{"fix", (scratch / "Kits").string()}, 2},
        {{"fix", (scratch / "GDB.old").string()}, 2},
    };
    fs::create_directories(scratch / "Kits");
    fs::create_directories(scratch / "GDB.old");
    for (const auto& [args, code] : cases) {
        const auto run = RunTool(args, program.path());
        EXPECT_EQ(run.code, code) << run.err;
        EXPECT_NE(run.err, "");
    }
}

}  // namespace
