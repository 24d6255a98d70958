/*
 * Tests loading a kit folder into a KitConfig, and saving or restoring its config.txt. Each test
 * gets two temporary folders: one holds the template config.txt that saves read, and the other
 * holds the kit folders that tests build. Load passes the same kitText and config every time, so a
 * later load in a test sees what an earlier one left. Saves and restores may be given the stamp of
 * the file that was loaded or seen. They must then refuse with ChangedOnDisk, and write nothing,
 * if config.txt differs from that stamp.
 */
#include <gtest/gtest.h>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/kitfolder.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

class KitFolderTest : public ::testing::Test {
protected:
    // Copies the template from the source tree into the temporary folder. Saves read it from
    // there, and the SaveFailures cases remove or replace it to make a save fail.
    void SetUp() override {
        test::WriteBytes(temp / "config.txt", test::ReadBytes(fs::path(VARDOLIN_SOURCE_DIR) / "Temp" / "config.txt"));
    }

    // Creates the named folder under gdb and writes each file's bytes into it. The folder's path
    // is returned for Load and SaveKitConfig.
    fs::path Kit(const std::string& name, std::initializer_list<std::pair<std::string, std::string>> files) {
        fs::path dir = gdb / name;
        fs::create_directories(dir);
        for (const auto& [file, bytes] : files) test::WriteBytes(dir / file, bytes);
        return dir;
    }

    // kitText and config are fields, not locals, so they carry over between loads. The tests that
    // check the last kit text being applied again depend on this.
    LoadResult Load(const fs::path& dir) { return LoadKitFolder(dir, temp.path(), kitText, config); }

    test::TempDir temp;
    test::TempDir gdb;
    std::string kitText;
    // Starts from KitConfig::Initial, the same start that the reload in
    // SaveThenLoadGivesBackTheValues uses.
    KitConfig config = KitConfig::Initial();
};

// Five items: two list values, two enable flags and one colour. The tests below check these values
// after a load.
const std::string kKitFile = test::CrLfLines(
    {"shirt.model = 12", "collar = 3", "back.number.enable = 1", "front.number.enable = 0", "shirt.color1 = FF0000"});

// config.txt together with kit.png: the folder can be edited, both samples are fully opaque, and
// the preview is the kit's own kit.png.
TEST_F(KitFolderTest, ConfigAndTextureGiveOutcomeA) {
    auto dir = Kit("Arsenal", {{"config.txt", kKitFile}, {"kit.png", "png"}});
    auto result = Load(dir);
    EXPECT_EQ(result.outcome, LoadOutcome::KitWithTexture);
    EXPECT_TRUE(result.editable);
    EXPECT_EQ(result.backSampleOpacity, 100);
    EXPECT_EQ(result.frontSampleOpacity, 100);
    EXPECT_TRUE(result.backSampleHighlight);
    EXPECT_EQ(result.preview, dir / "kit.png");
    EXPECT_TRUE(result.kitTextReplaced);
    EXPECT_EQ(config.Get("shirt.model"), "12");
    EXPECT_EQ(config.Get("shirt.color1"), "FF0000");
    EXPECT_TRUE(result.problems.empty());
}

TEST_F(KitFolderTest, KitFilesWithoutTextureGiveOutcomeB) {
    // Each of these names alone marks a kit without a texture. Only config.txt gets real items;
    // the others get one byte.
    for (const char* file : {"config.txt", "kit.dds", "back.png"}) {
        auto dir = Kit(std::string("b-") + file, {{file, file == std::string("config.txt") ? kKitFile : "x"}});
        auto result = Load(dir);
        EXPECT_EQ(result.outcome, LoadOutcome::KitNoTexture) << file;
        EXPECT_TRUE(result.editable);
        EXPECT_EQ(result.backSampleOpacity, 0);
        EXPECT_EQ(result.frontSampleOpacity, 0);
        // Without kit.png, the preview falls back to the image in the template folder.
        EXPECT_EQ(result.preview, temp / "No Kit.dle");
    }
}

// The first load fills the config, and the two Set calls change fields that this kit file does not
// hold. The second folder has only names that differ in case from the kit files, so matching is
// case-sensitive and the folder is not a kit.
TEST_F(KitFolderTest, FolderWithoutKitFilesClearsTwentyListsAndColours) {
    Load(Kit("A", {{"config.txt", kKitFile}}));
    config.Set("short.number.side", "1");
    config.Set("name.enable", "1");
    // Loading this folder clears 20 list rows and resets colours to 000000.
    auto result = Load(Kit("empty", {{"readme.txt", "x"}, {"Config.txt", kKitFile}, {"KIT.PNG", "x"}}));
    EXPECT_EQ(result.outcome, LoadOutcome::NotAKit);
    EXPECT_FALSE(result.editable);
    EXPECT_EQ(result.preview, temp / "Login.dle");
    EXPECT_EQ(result.clearedRows.size(), 20u);
    EXPECT_EQ(config.Get("shirt.model"), "");
    EXPECT_EQ(config.Get("collar"), "");
    EXPECT_EQ(config.Get("shirt.color1"), "000000");
    // The two enable fields that are read and the four unread fields keep their values.
    EXPECT_EQ(config.Get("back.number.enable"), "1");
    EXPECT_EQ(config.Get("front.number.enable"), "0");
    EXPECT_EQ(config.Get("short.number.side"), "1");
    EXPECT_EQ(config.Get("name.enable"), "1");
}

// A folder with only kit.png applies the previous kit's text again. The unsaved collar value of 50
// goes back to the 3 from that text.
TEST_F(KitFolderTest, FolderWithoutConfigReappliesTheLastKitText) {
    Load(Kit("A", {{"config.txt", kKitFile}}));
    config.Set("collar", "50");  // an edit that was not saved
    auto result = Load(Kit("textureOnly", {{"kit.png", "png"}}));
    EXPECT_EQ(result.outcome, LoadOutcome::KitWithTexture);
    EXPECT_FALSE(result.kitTextReplaced);
    EXPECT_EQ(config.Get("collar"), "3");
}

// An empty config.txt is treated as absent: the kit text and its values stay, and editing is still
// allowed.
TEST_F(KitFolderTest, EmptyOrUnreadableConfigKeepsTheKitText) {
    Load(Kit("A", {{"config.txt", kKitFile}}));
    auto empty = Load(Kit("empty", {{"config.txt", ""}}));
    EXPECT_EQ(empty.outcome, LoadOutcome::KitNoTexture);
    EXPECT_FALSE(empty.kitTextReplaced);
    EXPECT_FALSE(empty.refusal) << "an empty config.txt holds nothing a save could lose";
    EXPECT_TRUE(empty.editable);
    EXPECT_EQ(config.Get("shirt.model"), "12");

    // Only a longer name holds "config.txt": a kit without config.txt, like one with kit.png alone.
    auto backup = Load(Kit("backup", {{"config.txt.bak", "collar = 9\r\n"}}));
    EXPECT_EQ(backup.outcome, LoadOutcome::KitNoTexture);
    // The message is only built when the check fails, and then problems is not empty, so front()
    // is valid there.
    EXPECT_TRUE(backup.problems.empty()) << backup.problems.front().Message();
    EXPECT_FALSE(backup.configStamp.exists);
    EXPECT_EQ(config.Get("collar"), "3");

    // A config.txt that is there but cannot be read is reported.
    fs::path folder = Kit("folder", {{"kit.png", "png"}});
    // A folder named config.txt is present but not a regular file. Loading it is reported and
    // refused, while the .bak next to it is still ignored.
    fs::create_directory(folder / "config.txt");
    test::WriteBytes(folder / "config.txt.bak", "collar = 9\r\n");
    auto unreadable = Load(folder);
    ASSERT_EQ(unreadable.problems.size(), 1u);
    EXPECT_EQ(unreadable.problems[0].code, ErrorCode::NotRegularFile) << unreadable.problems[0].Message();
    EXPECT_EQ(config.Get("collar"), "3");
    // What cannot be read is never replaced by a save of another kit's values.
    ASSERT_TRUE(unreadable.refusal);
    EXPECT_FALSE(unreadable.editable);
    EXPECT_FALSE(unreadable.ownSettings);
}

// On POSIX the leading dot hides the file. On Windows the attribute set below hides it.
TEST_F(KitFolderTest, HiddenFilesAndFoldersAreNotListed) {
    fs::path dir = Kit("hidden", {{".config.txt", kKitFile}});
#ifdef _WIN32
    // Windows hides a file by its attribute, not by a leading dot.
    ASSERT_TRUE(SetFileAttributesW((dir / ".config.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
#endif
    // A folder named kit.png is not listed either, so the listing stays empty and nothing counts
    // as a kit file.
    fs::create_directories(dir / "kit.png");
    auto result = Load(dir);
    EXPECT_EQ(result.outcome, LoadOutcome::NotAKit);
    EXPECT_EQ(result.listing, "");
}

// oldkit.png contains kit.png and so counts as a texture. The preview still needs a file named
// exactly kit.png, so it falls back.
TEST_F(KitFolderTest, LongerNameContainingKitPngCountsButPreviewFallsBack) {
    auto dir = Kit("old", {{"oldkit.png", "x"}});
    auto result = Load(dir);
    EXPECT_EQ(result.outcome, LoadOutcome::KitWithTexture);
    EXPECT_EQ(result.preview, temp / "No Kit.dle");
}

// A folder that does not exist gives one problem instead of an exception.
TEST_F(KitFolderTest, MissingFolderIsReportedAsNotAKit) {
    auto result = Load(gdb / "gone");
    EXPECT_EQ(result.outcome, LoadOutcome::NotAKit);
    ASSERT_EQ(result.problems.size(), 1u);
}

// A full round trip. The save writes the template's items with the config's values, leaves out
// keys the template lacks (custom.key), and writes 0 back into lists that had no value.
TEST_F(KitFolderTest, SaveThenLoadGivesBackTheValues) {
    auto dir = Kit("A", {{"config.txt", kKitFile + "custom.key = 1\r\n"}, {"kit.png", "x"}});
    Load(dir);
    config.Set("name.y", "15");
    config.Set("team.color2", "00FF00");
    ASSERT_TRUE(SaveKitConfig(dir, temp.path(), config));
    EXPECT_EQ(config.Get("short.model"), "0") << "unselected lists show the 0 they were saved as";
    std::string saved = test::ReadBytes(dir / "config.txt");
    // rfind with position 0 is a starts-with test: the saved file opens with CR LF and then the
    // first item.
    EXPECT_EQ(saved.rfind("\r\nshirt.model = 12\r\n", 0), 0u);
    EXPECT_EQ(saved.find("custom.key"), std::string::npos);
    EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");

    // Copied after the first save, so the 0s written back into the config are part of what the
    // reload must give.
    KitConfig before = config;
    ASSERT_TRUE(SaveKitConfig(dir, temp.path(), config));
    EXPECT_EQ(test::ReadBytes(dir / "config.txt"), saved) << "saving twice gives identical files";

    KitConfig reloaded = KitConfig::Initial();
    std::string text;
    LoadKitFolder(dir, temp.path(), text, reloaded);
    // Only the rows in kReadOrder are compared, since those are the ones a load reads.
    for (std::size_t row : kReadOrder) EXPECT_EQ(reloaded[row], before[row]) << kKeyTable[row].key;
}

// A folder with only a texture has no config.txt to replace, so the save must create one.
TEST_F(KitFolderTest, SaveIntoTextureOnlyFolderCreatesConfig) {
    auto dir = Kit("T", {{"kit.png", "x"}});
    Load(dir);
    ASSERT_TRUE(SaveKitConfig(dir, temp.path(), config));
    EXPECT_TRUE(fs::is_regular_file(dir / "config.txt"));
}

// arrange breaks the kit folder or the template before the save. causeContains is text that the
// error message must contain.
struct SaveFailure {
    const char* name;
    std::function<void(const fs::path& kit, const fs::path& temp)> arrange;
    const char* causeContains;
};

inline void PrintTo(const SaveFailure& c, std::ostream* os) { *os << c.name; }

class SaveFailures : public KitFolderTest, public ::testing::WithParamInterface<SaveFailure> {};

// Every failure must return an error naming the cause and leave the config as it was. Any
// config.txt still there must keep its old bytes, and only config.txt, kit.png and the lock file
// may remain in the folder.
TEST_P(SaveFailures, LeaveTheOldFileByteForByteAndNoTemporaryFile) {
    auto dir = Kit("K", {{"config.txt", kKitFile}, {"kit.png", "x"}});
    Load(dir);
    config.Set("collar", "70");
    GetParam().arrange(dir, temp.path());
    // Taken after the edit and the arrange step, so comparing with it checks only what the failed
    // save itself did.
    KitConfig before = config;
    auto status = SaveKitConfig(dir, temp.path(), config);
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().Message().find(GetParam().causeContains), std::string::npos) << status.error().Message();
    EXPECT_EQ(config, before) << "a failed save changes nothing in the editor";
    // KitFolderDeleted removes the folder, so there is nothing on disk to check.
    if (fs::exists(dir)) {
        if (fs::is_regular_file(dir / "config.txt")) {
            EXPECT_EQ(test::ReadBytes(dir / "config.txt"), kKitFile);
        }
        for (auto& entry : fs::directory_iterator(dir)) {
            auto name = entry.path().filename().string();
            EXPECT_TRUE(name == "config.txt" || name == "kit.png" || name == kLockFileName) << "left behind: " << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailures,
    ::testing::Values(
        SaveFailure{"MissingTemplate", [](auto&, auto& tempDir) { fs::remove(tempDir / "config.txt"); }, "template"},
        SaveFailure{"EmptyTemplate", [](auto&, auto& tempDir) { test::WriteBytes(tempDir / "config.txt", ""); },
                    "empty"},
        SaveFailure{"TemplateIsAFolder",
                    [](auto&, auto& tempDir) {
                        fs::remove(tempDir / "config.txt");
                        fs::create_directory(tempDir / "config.txt");
                    },
                    "folder"},
        SaveFailure{"ReadOnlyConfig",
                    [](auto& kitDir, auto&) {
                        // Clears every write bit so config.txt cannot be written.
                        fs::permissions(kitDir / "config.txt",
                                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                        fs::perm_options::remove);
                    },
                    "read-only"},
        SaveFailure{"KitFolderDeleted", [](auto& kitDir, auto&) { fs::remove_all(kitDir); }, "does not exist"},
        SaveFailure{"ConfigIsAFolder",
                    [](auto& kitDir, auto&) {
                        fs::remove(kitDir / "config.txt");
                        fs::create_directory(kitDir / "config.txt");
                    },
                    "folder"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

// A save that is told what was loaded replaces only that very file: whatever
// happened to config.txt since (edited, removed, made) stops it, and it writes nothing.
struct DiskChange {
    // configAtLoad says whether config.txt exists at load time. change alters it between load and
    // save. saves says whether the save should go through.
    const char* name;
    bool configAtLoad;
    std::function<void(const fs::path& configFile)> change;
    bool saves;
};

inline void PrintTo(const DiskChange& c, std::ostream* os) { *os << c.name; }

class SaveAgainstTheLoadedFile : public KitFolderTest, public ::testing::WithParamInterface<DiskChange> {};

TEST_P(SaveAgainstTheLoadedFile, WritesOnlyOverTheFileThatWasLoaded) {
    const DiskChange& c = GetParam();
    auto dir = Kit("K", {{"kit.png", "x"}});
    if (c.configAtLoad) test::WriteBytes(dir / "config.txt", kKitFile);
    const LoadResult loaded = Load(dir);
    EXPECT_EQ(loaded.configStamp.exists, c.configAtLoad);
    c.change(dir / "config.txt");
    const bool existed = fs::exists(dir / "config.txt");
    const std::string before = existed ? test::ReadBytes(dir / "config.txt") : "";

    config.Set("collar", "70");
    // The stamp recorded by the load is passed, so the save compares the file on disk against what
    // was loaded.
    auto saved = SaveKitConfig(dir, temp.path(), config, SaveOptions{.expected = &loaded.configStamp});
    if (c.saves) {
        ASSERT_TRUE(saved) << saved.error().Message();
        // The returned stamp must describe the file just written, so it can serve as the expected
        // stamp for the next save.
        EXPECT_EQ(*saved, StampFile(dir / "config.txt").value()) << "the stamp returned is not the file written";
        return;
    }
    ASSERT_FALSE(saved) << "a file changed on disk was overwritten";
    EXPECT_EQ(saved.error().code, ErrorCode::ChangedOnDisk) << saved.error().Message();
    EXPECT_NE(saved.error().Message().find("config.txt"), std::string::npos);
    EXPECT_EQ(fs::exists(dir / "config.txt"), existed);
    if (existed) {
        EXPECT_EQ(test::ReadBytes(dir / "config.txt"), before);
    }
    // A successful save writes 0 into unselected lists (see SaveThenLoadGivesBackTheValues). Here
    // short.model staying empty shows the refused save wrote nothing back.
    EXPECT_EQ(config.Get("short.model"), "") << "a refused save changed the editor's values";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveAgainstTheLoadedFile,
    ::testing::Values(DiskChange{"Unchanged", true, [](const fs::path&) {}, true},
                      DiskChange{"StillNone", false, [](const fs::path&) {}, true},
                      DiskChange{"EditedToTheSameLength", true,
                                 [](const fs::path& file) {
                                     // The edit keeps the length and puts back the modification
                                     // time. The save must still notice it, so the stamp cannot
                                     // rest on size and time alone.
                                     const auto time = fs::last_write_time(file);
                                     std::string bytes = test::ReadBytes(file);
                                     // The '=' of "collar = 3" becomes '!', giving "collar ! 3",
                                     // which has the same length.
                                     bytes[bytes.find("= 3")] = '!';
                                     test::WriteBytes(file, bytes);
                                     fs::last_write_time(file, time);
                                 },
                                 false},
                      DiskChange{"Removed", true, [](const fs::path& file) { fs::remove(file); }, false},
                      DiskChange{"MadeWhereThereWasNone", false,
                                 [](const fs::path& file) { test::WriteBytes(file, "collar = 1\r\n"); }, false}),
    [](const auto& param) { return std::string(param.param.name); });

// "set --under" and the editor read the template once and save many kits with it.
TEST_F(KitFolderTest, ACheckedTemplateServesManySavesAndIsNotReadAgain) {
    // The template is checked once and then deleted. Both saves can only succeed by using the
    // checked copy passed in SaveOptions.
    auto checked = ReadKitTemplate(temp / "config.txt");
    ASSERT_TRUE(checked) << checked.error().Message();
    fs::remove(temp / "config.txt");
    for (const char* name : {"A", "B"}) {
        auto dir = Kit(name, {{"kit.png", "x"}});
        auto saved = SaveKitConfig(dir, temp.path(), config, SaveOptions{.checkedTemplate = &*checked});
        ASSERT_TRUE(saved) << saved.error().Message();
        // The initial config's collar value is written with the template's CR LF line ends.
        EXPECT_NE(test::ReadBytes(dir / "config.txt").find("\r\ncollar = 0\r\n"), std::string::npos);
    }
}

namespace {

// A version put back: its bytes, or no file for a version that had none; only
// over the file it was chosen against, and never through a link.
struct RestoreCase {
    const char* name;
    std::optional<std::string> now;      // config.txt before the restore (none: no file)
    std::optional<std::string> version;  // what is restored
    bool changedMeanwhile;               // another program wrote config.txt after it was looked at
    std::optional<std::string> after;    // config.txt afterwards
    // restored says whether RestoreKitConfig should succeed. A refusal must carry ChangedOnDisk.
    bool restored;
};

class Restores : public ::testing::TestWithParam<RestoreCase> {};

// The stamp is taken even when no file exists, so "no file" is also a state that a later change
// can differ from.
TEST_P(Restores, PutBackTheVersionOnlyOverTheFileSeen) {
    const RestoreCase& c = GetParam();
    test::TempDir kit;
    const fs::path file = kit / "config.txt";
    if (c.now) test::WriteBytes(file, *c.now);
    const Result<FileStamp> seen = StampFile(file);
    ASSERT_TRUE(seen);
    // This write comes after the stamp, so the file no longer matches what was seen and the
    // restore must refuse.
    if (c.changedMeanwhile) test::WriteBytes(file, "collar = 1\r\nshort.model = 2\r\n");
    SaveOptions options;
    options.expected = &*seen;
    const Result<FileStamp> result = RestoreKitConfig(kit.path(), c.version, options);
    EXPECT_EQ(static_cast<bool>(result), c.restored);
    if (!c.restored) {
        EXPECT_EQ(result.error().code, ErrorCode::ChangedOnDisk);
        return;
    }
    EXPECT_EQ(result->exists, c.after.has_value());
    if (c.after) {
        EXPECT_EQ(test::ReadBytes(file), *c.after);
    } else {
        // symlink_status also catches a link left behind whose target is gone, not just a regular
        // file.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, Restores,
    ::testing::Values(
        RestoreCase{"bytes_over_a_file", "collar = 9\r\n", "\r\ncollar = 3\r\n\x01\xFF", false,
                    "\r\ncollar = 3\r\n\x01\xFF", true},
        RestoreCase{"bytes_where_there_is_none", std::nullopt, "collar = 3\r\n", false, "collar = 3\r\n", true},
        RestoreCase{"no_file_removes_it", "collar = 9\r\n", std::nullopt, false, std::nullopt, true},
        RestoreCase{"no_file_where_there_is_none", std::nullopt, std::nullopt, false, std::nullopt, true},
        RestoreCase{"changed_meanwhile_is_left", "collar = 9\r\n", "collar = 3\r\n", true, std::nullopt, false},
        RestoreCase{"changed_meanwhile_is_not_removed", "collar = 9\r\n", std::nullopt, true, std::nullopt, false}),
    [](const ::testing::TestParamInfo<RestoreCase>& row) { return std::string(row.param.name); });

#ifndef _WIN32
// Restoring "no file" over a symbolic link removes the link itself. The file it points to keeps
// its bytes.
TEST(Restores, AConfigThatIsALinkIsRemovedAsALinkNotItsTarget) {
    test::TempDir kit;
    test::TempDir elsewhere;
    test::WriteBytes(elsewhere / "config.txt", "collar = 9\r\n");
    fs::create_symlink(elsewhere / "config.txt", kit / "config.txt");
    const Result<FileStamp> seen = StampFile(kit / "config.txt");
    ASSERT_TRUE(seen);
    SaveOptions options;
    options.expected = &*seen;
    ASSERT_TRUE(RestoreKitConfig(kit.path(), std::nullopt, options));
    EXPECT_FALSE(fs::exists(fs::symlink_status(kit / "config.txt")));
    EXPECT_EQ(test::ReadBytes(elsewhere / "config.txt"), "collar = 9\r\n") << "the link's target stays";
}
#endif

}  // namespace
