/*
 * Tests how ApplyKitText, after BuildKitText, moves the values of a config.txt into a KitConfig.
 * The first group sets a field, loads a text and checks what the field shows. The cases pin the
 * reader's rules: exact key case and spacing, a cut on the digits of list values, colours of at
 * most six characters, and the first match counting even inside a comment. The last two tests
 * compare the single-pass reader with ApplyKitTextKeyByKey, and KeysOccurring with KeyOccurs. They
 * use hand-made texts and two thousand texts spliced at random from a complete file.
 */
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/kitconfig.h"

using vardolin::ApplyKitText;
using vardolin::BuildKitText;
using vardolin::KitConfig;

namespace {

// before is set first so a case can tell a value left alone from one the file set.
struct ReadCase {
    const char* name;
    std::string file;  // config.txt bytes
    std::string key;
    std::string before;  // the field's value before loading
    std::string after;
};

inline void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reader, LoadsTheValueTheEditorShows) {
    const auto& c = GetParam();
    KitConfig config = KitConfig::Initial();
    config.Set(c.key, c.before);
    ApplyKitText(BuildKitText(c.file), config);
    EXPECT_EQ(config.Get(c.key), c.after);
}

// From these rows: "shirt.model = 256" loads "25", "collar = 99" loads "9", and a leading zero
// loads "0". A spacing other than one blank each side of "=" leaves the value. tight is read only
// when it comes before tightness. The first "collar = " wins even inside a comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reader,
    ::testing::Values(ReadCase{"ThreeDigitModel", "shirt.model = 123\r\n", "shirt.model", "", "123"},
                      ReadCase{"ModelOutOfRangeKeepsTwoDigits", "shirt.model = 256\r\n", "shirt.model", "", "25"},
                      ReadCase{"OneDigitModel", "shirt.model = 7\r\n", "shirt.model", "", "7"},
                      ReadCase{"LeadingZeroLoadsAsZero", "shirt.model = 05\r\n", "shirt.model", "9", "0"},
                      ReadCase{"CollarTooLargeKeepsFirstDigit", "collar = 99\r\n", "collar", "", "9"},
                      ReadCase{"OutOfRangeLeavesValue", "name.size = 7\r\n", "name.size", "2", "2"},
                      ReadCase{"TwoBlanksAfterEquals", "collar =  12\r\n", "collar", "4", "4"},
                      ReadCase{"NoBlanksAroundEquals", "collar=12\r\n", "collar", "4", "4"},
                      ReadCase{"CapitalKeyNotFound", "Collar = 12\r\n", "collar", "4", "4"},
                      ReadCase{"MissingKeyLeavesValue", "name.y = 3\r\n", "collar", "4", "4"},
                      ReadCase{"ValueAtEndOfText", "collar = 12", "collar", "", "12"},
                      ReadCase{"TightAfterTightnessUnread", "tightness = 3\r\ntight = 1\r\n", "tight", "0", "0"},
                      ReadCase{"TightnessStillLoads", "tightness = 3\r\ntight = 1\r\n", "tightness", "", "3"},
                      ReadCase{"TightBeforeTightness", "tight = 1\r\ntightness = 3\r\n", "tight", "0", "1"},
                      ReadCase{"ColourSixCharacters", "shirt.color1 = ff00aa\r\n", "shirt.color1", "000000", "ff00aa"},
                      ReadCase{"ColourLastLineNoLineEnd", "shirt.color1 = FF0", "shirt.color1", "000000", "FF0"},
                      ReadCase{"ShortColourStopsAtLineEnd", "shirt.color1 = FF\r\ncollar = 3\r\n", "shirt.color1",
                               "000000", "FF"},
                      ReadCase{"EmptyColourValue", "shirt.color1 = \r\ncollar = 3\r\n", "shirt.color1", "123456", ""},
                      ReadCase{"ColourTakesSixOnly", "short.color = 1234567\r\n", "short.color", "", "123456"},
                      ReadCase{"KeyFoundInsideComment", "# collar = 5 here\r\ncollar = 7\r\n", "collar", "", "5"},
                      ReadCase{"KeyInsideLongerKey", "name.y.extra = 4\r\n", "name.y", "", ""},
                      ReadCase{"CommaSplitsTheLine", "collar = 1,2\r\n", "collar", "", "1"}),
    [](const auto& param) { return std::string(param.param.name); });

// The number-enable, side and shape keys are read like every other list key: a
// kit loaded after another shows its own, not the other kit's.
TEST(Reader, FormerlyUnreadKeysAreReadLikeTheOthers) {
    // Each field starts opposite to what the text says, so a value that was read is told apart
    // from one kept.
    KitConfig config = KitConfig::Initial();
    config.Set("short.number.side", "1");
    config.Set("short.number.enable", "0");
    config.Set("name.enable", "0");
    config.Set("name.shape", "2");
    ApplyKitText(BuildKitText("short.number.side = 0\r\nshort.number.enable = 1\r\nname.enable = 1\r\n"
                              "name.shape = 9\r\n"),
                 config);
    EXPECT_EQ(config.Get("short.number.side"), "0");
    EXPECT_EQ(config.Get("short.number.enable"), "1");
    EXPECT_EQ(config.Get("name.enable"), "1");
    // The value 9 lies outside name.shape's range, so the field keeps its earlier 2.
    EXPECT_EQ(config.Get("name.shape"), "2") << "9 is no entry of name.shape (0 to 3): the value stays";
}

TEST(Reader, MalformedLinesDoNotStopOtherKeys) {
    KitConfig config = KitConfig::Initial();
    std::string file = "garbage \x01\x02 = =\r\ncollar = xx\r\nname.y = 12\r\n";
    // The three NUL bytes are appended separately because a string literal would end at the first
    // of them.
    file += std::string("\0\0\0", 3);
    ApplyKitText(BuildKitText(file), config);
    // A non-numeric collar leaves the field empty, and the control bytes on the line before still
    // do not stop name.y from loading.
    EXPECT_EQ(config.Get("collar"), "");
    EXPECT_EQ(config.Get("name.y"), "12");
}

TEST(Reader, ReadOrderTakesFrontEnableBeforeBackEnable) {
    // Same size plus every row seen makes kReadOrder a permutation of the rows. The three fixed
    // positions pin the order of the number-enable keys.
    ASSERT_EQ(vardolin::kReadOrder.size(), vardolin::kKeyCount);
    EXPECT_EQ(vardolin::kKeyTable[vardolin::kReadOrder[21]].key, "short.number.enable");
    EXPECT_EQ(vardolin::kKeyTable[vardolin::kReadOrder[22]].key, "front.number.enable");
    EXPECT_EQ(vardolin::kKeyTable[vardolin::kReadOrder[23]].key, "back.number.enable");
    std::array<bool, vardolin::kKeyCount> seen{};
    for (std::size_t row : vardolin::kReadOrder) seen[row] = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) << "every key is read";
}

}  // namespace

namespace {

// Every read list key at its highest entry and every colour six characters, so
// that a value the reader leaves alone is told apart from one it set.
KitConfig FullConfig() {
    KitConfig config = KitConfig::Initial();
    for (std::size_t row = 0; row < vardolin::kKeyCount; ++row) {
        const auto& keyInfo = vardolin::kKeyTable[row];
        // List keys take their max entry and colours a six-character value, so anything the reader
        // leaves unchanged stays visible.
        config[row] = keyInfo.kind == vardolin::KeyKind::List ? std::to_string(keyInfo.max) : "A1B2C3";
    }
    return config;
}

// The one pass over the text must give what searching for each key gives.
void ExpectSameAsKeyByKey(std::string_view text) {
    // KeysOccurring must mark exactly the rows that KeyOccurs finds one at a time.
    const auto occurs = vardolin::KeysOccurring(text);
    for (std::size_t row = 0; row < vardolin::kKeyCount; ++row)
        EXPECT_EQ(occurs[row], vardolin::KeyOccurs(text, row)) << vardolin::kKeyTable[row].key;
    // Starting from both Initial and FullConfig shows differences both where the reader sets a
    // value and where it leaves one.
    for (const KitConfig& start : {KitConfig::Initial(), FullConfig()}) {
        KitConfig onePass = start;
        KitConfig byKey = start;
        const std::size_t foundOnePass = ApplyKitText(text, onePass);
        const std::size_t foundByKey = vardolin::ApplyKitTextKeyByKey(text, byKey);
        // The counts returned by the two readers must match, as well as every field.
        EXPECT_EQ(foundOnePass, foundByKey);
        for (std::size_t row = 0; row < vardolin::kKeyCount; ++row)
            EXPECT_EQ(onePass[row], byKey[row]) << vardolin::kKeyTable[row].key;
    }
}

}  // namespace

TEST(Reader, OnePassGivesWhatTheKeySearchGives) {
    // The texts target the single pass's hard spots. They include a key name cut short or run into
    // another key, repeated keys and a key with no value. Others hold a NUL byte inside a key,
    // with the length passed so the NUL stays, and bytes that begin like UTF-16.
    const std::vector<std::string> texts{
        "",
        "tightness = 3\r\ntight = 1\r\n",
        "tightness = 3\r\n",
        "tight = 1\r\ntightness = 3\r\n",
        "tightne tight1 = 0\r\ntightness = 12",
        "collar = 3\r\ncollar = 7\r\n",
        "# collar = 5 here\r\ncollar = 7\r\n",
        "shirt.colo shirt.color = 112233\r\nshirt.color1 = ABCDEF\r\n",
        "shshirt.model = 123\r\nsshort.model = 4",
        "back.number.sizeback.number.size = 12",
        "short.number.enable = 1short.number.x = 5",
        "team.color2",
        "team.color2 = ",
        "team.color2 = 1",
        "collar",
        "collar =",
        "name.y.extra = 4\r\nname.y = 3\r\n",
        std::string("collar\0 = 12\r\nname.y = 3", 25),
        std::string("\xff\xfe"
                    "c\0o\0l\0l\0a\0r\0",
                    14),
        "front.number.enable = 1\r\nback.number.enable = 0\r\nfront.number.enable = 0\r\n",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        ExpectSameAsKeyByKey(text);
        // Each text is also compared after BuildKitText, since ApplyKitText is otherwise called on
        // prepared text.
        ExpectSameAsKeyByKey(BuildKitText(text));
    }
}

// Kit files cut and spliced at random places: keys broken off, joined to other
// keys and repeated, as a damaged or hand-edited file holds them.
TEST(Reader, OnePassAgreesOnSplicedKitFiles) {
    // Every key appears once, list keys with "12" and colours with six characters. Random pieces
    // of it therefore hold real keys broken at any point.
    std::string whole;
    for (const auto& keyInfo : vardolin::kKeyTable)
        whole += std::string(keyInfo.key) + (keyInfo.kind == vardolin::KeyKind::List ? " = 12\r\n" : " = 0A0B0C\r\n");
    // A fixed seed gives the same 2000 texts on every run, so a failure repeats.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Each text joins 1 to 6 pieces of up to 39 characters, each from a random offset; substr
        // shortens a piece that runs past the end.
        const int parts = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < parts; ++i) {
            const std::size_t from = rng() % whole.size();
            text += whole.substr(from, rng() % 40);
        }
        SCOPED_TRACE(text);
        ExpectSameAsKeyByKey(text);
        // Stops after the first failing text so only one trace is reported.
        if (HasFailure()) return;
    }
}
