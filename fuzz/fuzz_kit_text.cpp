// The config.txt reader on arbitrary bytes: the item rule, the kit text and
// applying it to the editor's values, compared on every input with the
// search for each key in turn; then the values it produced are saved
// with a well-formed template and read back, which must give the same values,
// and a save is planned over the bytes as the kit's old file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/keytable.h"
#include "core/kitconfig.h"
#include "core/kitsave.h"
#include "fuzz/fuzz_support.h"

using namespace vardolin;
using vardolin::fuzz::Check;

namespace {

// Every read list value is a valid entry and every colour is six characters,
// so a value that the reader leaves alone is still told apart from one it set.
KitConfig FullConfig() {
    KitConfig config = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        config[row] = keyInfo.kind == KeyKind::List ? std::to_string(keyInfo.max) : std::string("A1B2C3");
    }
    return config;
}

// What applying any kit text may do to a value: leave it, or set a list key to
// one of its entries, or set a colour key to at most six characters.
void CheckApplied(const KitConfig& before, const KitConfig& after) {
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        if (before[row] == after[row]) continue;
        if (keyInfo.kind == KeyKind::List) {
            Check(IsListEntry(keyInfo, after[row]), "a list key took a text that is no entry of its list");
        } else {
            Check(after[row].size() <= 6, "a colour key took more than six characters");
        }
    }
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::size_t itemCount = 0;
    const std::string kitText = BuildKitText(bytes, &itemCount);
    const auto items = SplitItems(bytes);
    Check(itemCount == items.size(), "BuildKitText counts other items than SplitItems yields");
    Check(kitText.rfind(kKitTextHeader, 0) == 0, "the kit text does not start with the header line");
    std::size_t expectedSize = kKitTextHeader.size();
    for (const auto& item : items) expectedSize += kCrLf.size() + item.size();
    Check(kitText.size() == expectedSize, "the kit text is not the header plus CR LF and each item");

    // Which keys occur, found in one pass, as the search per key finds them.
    for (std::string_view text : {std::string_view(kitText), std::string_view(bytes)}) {
        const auto occurs = KeysOccurring(text);
        for (std::size_t row = 0; row < kKeyCount; ++row)
            Check(occurs[row] == KeyOccurs(text, row), "the one-pass key finder and the key search disagree");
    }

    // Loading an empty editor and a fully set one.
    for (KitConfig config : {KitConfig::Initial(), FullConfig()}) {
        const KitConfig before = config;
        KitConfig byKey = config;
        const std::size_t found = ApplyKitText(kitText, config);
        CheckApplied(before, config);
        // The one pass over the text must give what the search for each key gives.
        Check(found == ApplyKitTextKeyByKey(kitText, byKey) && byKey == config,
              "the one-pass reader and the key-by-key search disagree");

        // The window keeps whatever kit text it had; raw bytes must be safe too.
        KitConfig raw = before;
        KitConfig rawByKey = before;
        const std::size_t rawFound = ApplyKitText(bytes, raw);
        CheckApplied(before, raw);
        Check(rawFound == ApplyKitTextKeyByKey(bytes, rawByKey) && rawByKey == raw,
              "the one-pass reader and the key-by-key search disagree on raw bytes");

        // Save what was loaded and load it back. Colours that are not six hex
        // digits cannot survive the text form, so they get a fixed value first.
        for (std::size_t row = 0; row < kKeyCount; ++row) {
            if (kKeyTable[row].kind != KeyKind::Colour) continue;
            bool hex = config[row].size() == 6;
            for (char c : config[row]) hex = hex && IsHexDigit(c);
            if (!hex) config[row] = "0A0B0C";
        }
        const std::string saveText = BuildSaveText(fuzz::WellFormedTemplateItems());
        const std::string filled = FillKitTemplate(saveText, config);
        for (std::size_t row = 0; row < kKeyCount; ++row) {
            if (kKeyTable[row].kind == KeyKind::List) {
                Check(IsListEntry(kKeyTable[row], config[row]), "after filling, a list key holds no entry");
            }
        }
        const std::string fileBytes = filled + std::string(kCrLf);
        KitConfig reloaded = KitConfig::Initial();
        ApplyKitText(BuildKitText(fileBytes), reloaded);
        for (std::size_t row = 0; row < kKeyCount; ++row)
            Check(reloaded[row] == config[row], "a saved value does not load back");

        // A save planned over these bytes as the kit's file: every key it writes
        // loads back, and it leaves out only keys the file lacks.
        const SavePlan plan = PlanKitSave(saveText, std::string(bytes), config, EditedRows{});
        KitConfig planned = KitConfig::Initial();
        ApplyKitText(BuildKitText(plan.bytes), planned);
        const auto occurs = KeysOccurring(kitText);
        std::array<bool, kKeyCount> leftOut{};
        for (std::size_t row : plan.leftOut) leftOut[row] = true;
        for (std::size_t row = 0; row < kKeyCount; ++row) {
            if (leftOut[row]) {
                Check(!occurs[row] && !IsBlankConfig(bytes), "a save left out a key the file holds");
            } else {
                Check(planned[row] == plan.written[row], "a planned save does not load back");
            }
        }
    }
    return 0;
}
