/*
 * Checks how a kit config is written and read back. Tokens in the shipped template are replaced by
 * "key = value" lines through SplitItems, BuildSaveText and FillKitTemplate. The filled text must
 * survive BuildKitText and ApplyKitText unchanged. WriteKitFile and ReadKitTemplate handle files
 * on disk. KitConfig rows are indexed like kKeyTable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/kitconfig.h"
#include "tests/support/tempdir.h"
#include "tests/support/template_text.h"

using namespace vardolin;

namespace {

using test::ShippedTemplate;

// Gives each row its own value: list keys get their max as text, and other keys get "A1B2C" plus
// the row's last digit, so row 12 gets "A1B2C2". shirt.model is then set to "123" over whatever
// the loop gave it.
KitConfig SampleValues() {
    KitConfig config = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const auto& keyInfo = kKeyTable[row];
        config[row] = keyInfo.kind == KeyKind::List ? std::to_string(keyInfo.max) : "A1B2C" + std::to_string(row % 10);
    }
    config.Set("shirt.model", "123");
    return config;
}

// Counting each token among the split items catches one that is missing or doubled. The iterator
// comparison then requires tight1 to come earlier in the template than tightness.
TEST(ShippedTemplate, HoldsEachTokenOnceAloneOnItsLineWithTight1BeforeTightness) {
    auto items = SplitItems(ShippedTemplate());
    for (const auto& keyInfo : kKeyTable) {
        EXPECT_EQ(std::count(items.begin(), items.end(), std::string(keyInfo.token)), 1) << keyInfo.token;
    }
    auto tight1 = std::find(items.begin(), items.end(), "tight1");
    auto tightness = std::find(items.begin(), items.end(), "tightness");
    EXPECT_LT(tight1, tightness);
}

TEST(Writer, FillsEveryTokenAndWritesEmptyListsAsZero) {
    KitConfig config = KitConfig::Initial();
    config.Set("collar", "12");
    config.Set("shirt.color1", "");
    std::string text = FillKitTemplate(BuildSaveText(SplitItems(ShippedTemplate())), config);
    // rfind at position 0 is a starts-with test: the text opens with a line end and the first
    // three keys in template order, with empty lists written as 0.
    EXPECT_EQ(text.rfind("\r\nshirt.model = 0\r\nshort.model = 0\r\ncollar = 12\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\ntight = 0\r\ntightness = 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nshirt.color1 = \r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nteam.color2 = 000000"), std::string::npos);
    // FillKitTemplate changes the config it is given as well as the text, so the value written is
    // the value left behind.
    EXPECT_EQ(config.Get("shirt.model"), "0") << "the editor shows the written default";
    EXPECT_EQ(config.Get("shirt.color1"), "") << "colours get no default";
}

TEST(Writer, TemplateDecidesWhatIsWritten) {
    KitConfig config = KitConfig::Initial();
    config.Set("collar", "5");
    // A doubled token is written twice, a missing one not at all, other lines stay.
    std::string text = FillKitTemplate("\r\ncollar\r\n; note\r\ncollar", config);
    // Only lines equal to a token are replaced, and the text gets no final line end here.
    EXPECT_EQ(text, "\r\ncollar = 5\r\n; note\r\ncollar = 5");
}

TEST(Writer, TypedValueSpellingAKeyIsWrittenAsTyped) {
    KitConfig config = KitConfig::Initial();
    config.Set("shirt.color1", "collar");
    config.Set("collar", "3");
    std::string text = FillKitTemplate("\r\nshirt.color1\r\nteam.color2", config);
    // Each line is filled once: the value "collar" is written as it is, not replaced by collar's
    // own 3.
    EXPECT_EQ(text, "\r\nshirt.color1 = collar\r\nteam.color2 = 000000");
}

TEST(Writer, RoundTripGivesBackAllKeys) {
    KitConfig written = SampleValues();
    // The appended "\r\n" matches the final line end that WriteKitFile adds, so the reader sees
    // the text as it would be on disk.
    std::string file = FillKitTemplate(BuildSaveText(SplitItems(ShippedTemplate())), written) + "\r\n";
    KitConfig read = KitConfig::Initial();
    ApplyKitText(BuildKitText(file), read);
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) EXPECT_EQ(read[row], written[row]) << kKeyTable[row].key;
}

TEST(Writer, WriteKitFileAddsFinalLineEndAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    ASSERT_TRUE(WriteKitFile(dir.path(), "\r\ncollar = 1"));
    EXPECT_EQ(test::ReadBytes(dir / "config.txt"), "\r\ncollar = 1\r\n");
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace

namespace {

TEST(Writer, SuccessfulSaveClearsTemporaryFilesLeftByOldCrashesOnly) {
    test::TempDir dir;
    // Both leftovers share the .vardolin-save-*.tmp name form. Only the stale one and the foreign
    // file are aged two hours, so the test separates files by name and by age.
    const auto stale = dir / ".vardolin-save-0123456789ab.tmp";
    const auto recent = dir / ".vardolin-save-ba9876543210.tmp";
    const auto foreign = dir / ".other-tool.tmp";
    for (const auto& file : {stale, recent, foreign}) test::WriteBytes(file, "partial");
    const auto twoHoursAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    std::filesystem::last_write_time(stale, twoHoursAgo);
    std::filesystem::last_write_time(foreign, twoHoursAgo);
    ASSERT_TRUE(vardolin::WriteKitFile(dir.path(), "\r\ncollar = 1"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(recent)) << "may belong to a save still under way";
    EXPECT_TRUE(std::filesystem::exists(foreign)) << "not ours";
}

}  // namespace

namespace {

// A template is taken only when a save with it keeps all 33 settings.
TEST(ReadKitTemplate, AcceptsEveryTokenAloneOnItsLineAndNamesWhatALesserOneLacks) {
    test::TempDir dir;
    std::string blanks = "# my layout\r\n";
    for (const auto& keyInfo : kKeyTable) blanks += "  " + std::string(keyInfo.token) + " \t\r\n";
    test::WriteBytes(dir / "blanks.txt", blanks);
    auto accepted = vardolin::ReadKitTemplate(dir / "blanks.txt");
    ASSERT_TRUE(accepted) << accepted.error().Message();
    // A leading "\r\n" is added and the comment line is kept. The token line keeps its trailing "
    // \t", while its leading spaces are gone.
    EXPECT_EQ(accepted->saveText.rfind("\r\n# my layout\r\nshirt.model \t\r\n", 0), 0u);

    std::string lacking;
    for (const auto& keyInfo : kKeyTable) {
        if (keyInfo.key == "collar") continue;
        // collar is left out and name.y is not alone on its line, so two keys are lacking. The
        // error names both in one list, collar first.
        lacking += keyInfo.key == "name.y" ? "name.y = 3" : std::string(keyInfo.token);
        lacking += "\r\n";
    }
    test::WriteBytes(dir / "lacking.txt", lacking);
    auto refused = vardolin::ReadKitTemplate(dir / "lacking.txt");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::TemplateIncomplete);
    EXPECT_NE(refused.error().cause.find("does not hold collar, name.y alone on a line"), std::string::npos)
        << refused.error().Message();
    EXPECT_NE(refused.error().Message().find("lacking.txt"), std::string::npos);
}

}  // namespace
