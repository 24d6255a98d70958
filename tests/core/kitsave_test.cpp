// A save changes only the settings the user changed, or the user is asked:
// each kind of file is loaded after another kit, one key is edited, and the
// settings of the file written are compared with the file's before.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/kitcheck.h"
#include "core/kitfolder.h"
#include "core/kitsave.h"
#include "tests/support/tempdir.h"
#include "tests/support/template_text.h"

using namespace vardolin;
namespace fs = std::filesystem;

namespace {

const fs::path kSamples = fs::path(VARDOLIN_SOURCE_DIR) / "samples" / "GDB";

std::string SampleFile(const std::string& kit) { return test::ReadBytes(kSamples / kit / "config.txt"); }

// A sample kit's file with LINE put in place of the line starting with KEY
// (removed when LINE is empty), or added at the end when no line starts with KEY.
std::string WithLine(std::string bytes, const std::string& key, const std::string& line) {
    const std::size_t at = bytes.find("\r\n" + key + " = ");
    if (at == std::string::npos) return bytes + line + "\r\n";
    const std::size_t end = bytes.find("\r\n", at + 2);
    bytes.replace(at + 2, end + 2 - (at + 2), line.empty() ? "" : line + "\r\n");
    return bytes;
}

std::string Utf16(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

struct SaveCase {
    const char* name;
    std::string bytes;     // the kit's config.txt; "(none)" for a kit folder without one
    const char* edit;      // the key the user edits
    const char* value;     // ... and its new value
    const char* asked;     // what the save asks about ("" for nothing), as DescribeRewrite says it
    bool refused = false;  // the file must never be replaced
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveChangesOnlyTheEdit : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveChangesOnlyTheEdit, OrAsksAboutWhatElseChanges) {
    const SaveCase& c = GetParam();
    test::TempDir temp;
    test::TempDir gdb;
    test::WriteBytes(temp / "config.txt", test::ShippedTemplate());
    auto kitTemplate = ReadKitTemplate(temp / "config.txt");
    ASSERT_TRUE(kitTemplate) << kitTemplate.error().Message();

    // Another kit first: whatever it leaves in the fields must not reach this kit's file.
    const fs::path other = gdb / "Other";
    fs::create_directories(other);
    test::WriteBytes(other / "config.txt", SampleFile("Harbour City/Third"));
    std::string kitText;
    KitConfig values = KitConfig::Initial();
    ASSERT_TRUE(LoadKitFolder(other, temp.path(), kitText, values).problems.empty());

    const fs::path kit = gdb / "Kit";
    fs::create_directories(kit);
    test::WriteBytes(kit / "kit.png", "png");
    std::optional<std::string> oldBytes;
    if (c.bytes != "(none)") {
        test::WriteBytes(kit / "config.txt", c.bytes);
        oldBytes = c.bytes;
    }
    const LoadResult loaded = LoadKitFolder(kit, temp.path(), kitText, values);
    if (c.refused) {
        ASSERT_TRUE(loaded.refusal);
        EXPECT_NE(loaded.refusal->Message().find("save it as ANSI text or delete it"), std::string::npos)
            << loaded.refusal->Message();
        EXPECT_FALSE(loaded.editable);
        return;
    }
    ASSERT_FALSE(loaded.refusal) << loaded.refusal->Message();

    const KitConfig shown = values;
    const std::size_t edited = *FindKeyIndex(c.edit);
    values[edited] = c.value;
    const SavePlan plan = PlanKitSave(kitTemplate->saveText, oldBytes, values, RowsEdited(shown, values));
    EXPECT_EQ(plan.AsksFirst() ? DescribeRewrite(plan.unasked) : std::string(), c.asked);

    const SettingLines after = ScanSettingLines(plan.bytes);
    EXPECT_EQ(after.value[edited], c.value) << "the edit is written";
    if (plan.AsksFirst()) return;
    // Nothing asked: every other setting line says what it said.
    const SettingLines before = ScanSettingLines(*oldBytes);
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (row == edited) continue;
        const std::string key(kKeyTable[row].key);
        EXPECT_EQ(after.line[row] != 0, before.line[row] != 0) << key;
        EXPECT_EQ(after.value[row], before.value[row]) << key;
    }
}

const std::string kHome = SampleFile("Northbridge FC/Home");

INSTANTIATE_TEST_SUITE_P(
    Files, SaveChangesOnlyTheEdit,
    ::testing::Values(
        SaveCase{"complete_file_from_the_writer", kHome, "collar", "9", ""},
        SaveCase{"number_and_name_switches_on",
                 WithLine(WithLine(WithLine(WithLine(kHome, "short.number.side", "short.number.side = 1"),
                                            "short.number.enable", "short.number.enable = 1"),
                                   "name.enable", "name.enable = 1"),
                          "name.shape", "name.shape = 1"),
                 "collar", "9", ""},
        SaveCase{"keys_missing_stay_out", WithLine(WithLine(kHome, "name.shape", ""), "team.color2", ""), "collar", "9",
                 ""},
        SaveCase{"missing_key_given_a_value", WithLine(kHome, "name.shape", ""), "name.shape", "2", ""},
        SaveCase{"collar_out_of_range", WithLine(kHome, "collar", "collar = 99"), "shirt.model", "40",
                 "collar 99 -> 9"},
        SaveCase{"collar_out_of_range_edited", WithLine(kHome, "collar", "collar = 99"), "collar", "12", ""},
        SaveCase{"tight_after_tightness",
                 WithLine(WithLine(kHome, "tight", ""), "tightness", "tightness = 6\r\ntight = 1"), "collar", "9",
                 "tight 1 -> 0"},
        SaveCase{"comment_and_unknown_key", kHome + "# kit by me\r\nsleeve.badge = 3\r\n", "collar", "9",
                 "drops line 35: # kit by me, drops line 36: sleeve.badge = 3"},
        SaveCase{"repeated_line", kHome + "collar = 7\r\n", "shirt.model", "40", "drops line 35: collar = 7"},
        SaveCase{"lower_case_colour_kept_as_loaded", WithLine(kHome, "socks.color", "socks.color = c8102e"), "collar",
                 "9", ""},
        SaveCase{"utf16", Utf16(kHome), "collar", "9", "", true},
        SaveCase{"other_program_text", "[Game]\r\nresolution=1920x1080\r\n", "collar", "9", "", true},
        SaveCase{"empty_file", "", "collar", "9", "fills the blank config.txt"},
        SaveCase{"blank_file", "\r\n  \r\n", "collar", "9", "fills the blank config.txt"},
        SaveCase{"no_file", "(none)", "collar", "9", "creates config.txt"}),
    [](const auto& param) { return std::string(param.param.name); });

// A save without edits gives every shipped sample kit back byte for byte and asks nothing.
TEST(SaveWithoutEdits, GivesTheSampleKitsBackByteForByte) {
    test::TempDir temp;
    test::WriteBytes(temp / "config.txt", test::ShippedTemplate());
    auto kitTemplate = ReadKitTemplate(temp / "config.txt");
    ASSERT_TRUE(kitTemplate);
    std::string kitText;
    KitConfig values = KitConfig::Initial();
    std::size_t kits = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSamples)) {
        if (entry.path().filename() != "config.txt") continue;
        ++kits;
        const fs::path kit = entry.path().parent_path();
        const LoadResult loaded = LoadKitFolder(kit, temp.path(), kitText, values);
        ASSERT_TRUE(loaded.ownSettings) << kit;
        const std::string bytes = test::ReadBytes(entry.path());
        const SavePlan plan = PlanKitSave(kitTemplate->saveText, bytes, values, RowsEdited(values, values));
        EXPECT_FALSE(plan.AsksFirst()) << kit << ": " << DescribeRewrite(plan.unasked);
        EXPECT_EQ(plan.bytes, bytes) << kit;
        // Loading the file written gives back all 33 values.
        KitConfig again = KitConfig::Initial();
        ApplyKitText(BuildKitText(plan.bytes), again);
        EXPECT_EQ(again, values) << kit;
    }
    EXPECT_GT(kits, 0u);
}

// What a field shows, told against the file it came from.
TEST(CompareWithFile, TellsEveryValueThatIsNotTheFilesOwn) {
    const std::string bytes = WithLine(
        WithLine(WithLine(WithLine(kHome, "collar", "collar = 99"), "name.size", "name.size = 7"), "name.shape", ""),
        "shirt.color2", "shirt.color2 = C81");
    KitConfig values = KitConfig::Initial();
    values.Set("name.size", "2");
    ApplyKitText(BuildKitText(bytes), values);
    const ValueSources sources = CompareWithFile(bytes, BuildKitText(bytes), values);
    struct Expected {
        const char* key;
        ValueSource source;
        const char* said;
    };
    for (const Expected& e :
         {Expected{"shirt.model", ValueSource::File, ""}, Expected{"collar", ValueSource::Otherwise, "99"},
          Expected{"name.size", ValueSource::Otherwise, "7"}, Expected{"name.shape", ValueSource::NotInFile, ""},
          Expected{"shirt.color2", ValueSource::NoColour, "C81"}, Expected{"name.enable", ValueSource::File, ""}}) {
        const std::size_t row = *FindKeyIndex(e.key);
        EXPECT_EQ(sources.source[row], e.source) << e.key;
        EXPECT_EQ(sources.said[row], e.said) << e.key;
    }
}

}  // namespace
