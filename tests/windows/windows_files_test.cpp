// Kit folders and the settings file as Windows presents them: hidden and system
// files, drive letters, backslashes, and the root's trailing backslash.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/kitfolder.h"
#include "core/settings.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

// The scratch folder as a user would type it: drive letter and backslashes.
std::string WindowsText(const fs::path& p) { return fs::absolute(p).make_preferred().string(); }

void SetAttributes(const fs::path& file, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), attributes)) << file.string();
}

class WindowsKitFolder : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteBytes(temp / "config.txt", test::ReadBytes(fs::path(VARDOLIN_SOURCE_DIR) / "Temp" / "config.txt"));
    }
    void TearDown() override {
        // Read-only, hidden and system files must not keep the scratch folder alive.
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(gdb.path(), ec))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    test::TempDir temp;
    test::TempDir gdb;
    std::string kitText;
    KitConfig config = KitConfig::Initial();
};

const std::string kKitFile = test::CrLfLines({"shirt.model = 12", "collar = 3", "shirt.color1 = FF0000"});

TEST_F(WindowsKitFolder, HiddenAndSystemFilesAreLeftOutOfTheListing) {
    const fs::path kit = gdb / "Kit";
    test::WriteBytes(kit / "config.txt", kKitFile);
    test::WriteBytes(kit / "kit.png", "png");
    test::WriteBytes(kit / "back.png", "png");
    test::WriteBytes(kit / "kit.dds", "dds");
    test::WriteBytes(kit / "notes.txt", "x");
    test::WriteBytes(kit / ".dotted", "x");  // a leading dot hides nothing on Windows
    test::WriteBytes(kit / "readonly.txt", "x");
    fs::create_directories(kit / "sub");
    SetAttributes(kit / "config.txt", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(kit / "kit.png", FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(kit / "back.png", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(kit / "readonly.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    auto listed = ListNormalFiles(kit);
    ASSERT_TRUE(listed.ok()) << listed.error().Message();
    std::vector<std::string> names = *listed;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".dotted", "kit.dds", "notes.txt", "readonly.txt"}));
}

TEST_F(WindowsKitFolder, HiddenConfigAndSystemTextureCountAsAbsent) {
    const fs::path kit = gdb / "Kit";
    test::WriteBytes(kit / "config.txt", kKitFile);
    test::WriteBytes(kit / "kit.png", "png");
    SetAttributes(kit / "config.txt", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(kit / "kit.png", FILE_ATTRIBUTE_SYSTEM);

    LoadResult result = LoadKitFolder(kit, temp.path(), kitText, config);
    EXPECT_EQ(result.outcome, LoadOutcome::NotAKit);
    EXPECT_FALSE(result.kitTextReplaced);
    EXPECT_EQ(config.Get("collar"), "");

    // Once the attributes are gone the same folder is a kit.
    SetAttributes(kit / "config.txt", FILE_ATTRIBUTE_NORMAL);
    SetAttributes(kit / "kit.png", FILE_ATTRIBUTE_NORMAL);
    result = LoadKitFolder(kit, temp.path(), kitText, config);
    EXPECT_EQ(result.outcome, LoadOutcome::KitWithTexture);
    EXPECT_EQ(config.Get("collar"), "3");
}

TEST_F(WindowsKitFolder, DriveLetterAndBackslashPathsLoadAndSave) {
    const fs::path kit = gdb / "Harbour City" / "Home";
    test::WriteBytes(kit / "config.txt", kKitFile);
    const std::string typed = WindowsText(kit);
    ASSERT_EQ(typed[1], ':') << typed;
    ASSERT_NE(typed.find('\\'), std::string::npos);
    ASSERT_EQ(typed.find('/'), std::string::npos);

    // The Temp folder path ends with a backslash; the pictures must still be found below it.
    const std::string tempText = WindowsText(temp.path()) + "\\";
    LoadResult result = LoadKitFolder(fs::path(typed), fs::path(tempText), kitText, config);
    EXPECT_EQ(result.outcome, LoadOutcome::KitNoTexture);
    EXPECT_TRUE(fs::equivalent(result.preview.parent_path(), temp.path()));
    EXPECT_EQ(result.preview.filename().string(), std::string(kNoKitPicture));
    EXPECT_EQ(config.Get("collar"), "3");

    config.Set("collar", "7");
    auto saved = SaveKitConfig(fs::path(typed), fs::path(tempText), config);
    ASSERT_TRUE(saved.ok()) << saved.error().Message();
    LoadKitFolder(fs::path(typed), fs::path(tempText), kitText, config);
    EXPECT_EQ(config.Get("collar"), "7");

    // Forward slashes and a mixed-case drive letter name the same folder.
    std::string other = typed;
    std::replace(other.begin(), other.end(), '\\', '/');
    other[0] = static_cast<char>(other[0] ^ 0x20);
    KitConfig again = KitConfig::Initial();
    LoadKitFolder(fs::path(other), temp.path(), kitText, again);
    EXPECT_EQ(again.Get("collar"), "7");
}

TEST(WindowsSettings, ChosenRootGetsABackslashAndReadsBackExactly) {
    test::TempDir temp;
    test::WriteBytes(temp / "Setting.ini", "dir.input = '  '\r\n");
    Settings settings = ReadSettings(temp.path());
    ASSERT_FALSE(settings.root);

    RootChoice choice = ChooseGdbRoot(settings, temp.path(), "D:\\Games\\GDB");
    ASSERT_TRUE(choice.accepted);
    EXPECT_FALSE(choice.writeError);
    EXPECT_EQ(choice.root, "D:\\Games\\GDB\\");
    // Created as setting.ini, read as Setting.ini: on Windows that is one file.
    EXPECT_EQ(test::ReadBytes(temp / "SETTING.INI"), "\r\ndir.input = 'D:\\Games\\GDB\\'\r\n");
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(temp.path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);

    Settings next = ReadSettings(temp.path());
    ASSERT_TRUE(next.root);
    EXPECT_EQ(*next.root, "D:\\Games\\GDB\\");

    // A root straight below a drive, and one typed in lower case.
    ChooseGdbRoot(next, temp.path(), "C:\\gdb");
    EXPECT_EQ(ReadSettings(temp.path()).root, std::optional<std::string>("C:\\gdb\\"));
}

TEST(WindowsSettings, RootedTreeFindsKitsBelowTheStoredRoot) {
    // The stored root ends with a backslash; a kit folder below it is that text plus a name.
    test::TempDir temp;
    test::TempDir games;
    const fs::path gdb = games / "GDB";
    test::WriteBytes(gdb / "Kit" / "config.txt", kKitFile);
    Settings settings = ReadSettings(temp.path());
    ChooseGdbRoot(settings, temp.path(), WindowsText(gdb));
    Settings next = ReadSettings(temp.path());
    ASSERT_TRUE(next.root);
    ASSERT_EQ(next.root->back(), '\\');
    std::string kitText;
    KitConfig config = KitConfig::Initial();
    test::WriteBytes(temp / "config.txt", test::ReadBytes(fs::path(VARDOLIN_SOURCE_DIR) / "Temp" / "config.txt"));
    LoadResult result = LoadKitFolder(fs::path(*next.root + "Kit"), temp.path(), kitText, config);
    EXPECT_EQ(result.outcome, LoadOutcome::KitNoTexture);
    EXPECT_EQ(config.Get("shirt.model"), "12");
}

}  // namespace
