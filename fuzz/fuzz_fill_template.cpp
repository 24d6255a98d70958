// The writer with any template and any values. Input: up to 33 values, one per
// line of the part before the first NUL byte (in the table's order), then the
// template bytes. Both the raw template text and the text the save builds from
// the template's items are filled.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/keytable.h"
#include "core/kitconfig.h"
#include "fuzz/fuzz_support.h"

using namespace vardolin;
using vardolin::fuzz::Check;

namespace {

KitConfig ValuesFrom(std::string_view head) {
    KitConfig config = KitConfig::Initial();
    std::size_t row = 0;
    while (row < kKeyCount && !head.empty()) {
        const std::size_t end = head.find('\n');
        config[row++] = std::string(head.substr(0, end));
        head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 1);
    }
    return config;
}

bool HoldsAnyToken(std::string_view text) {
    for (const KeySpec& keyInfo : kKeyTable) {
        if (text.find(keyInfo.token) != std::string_view::npos) return true;
    }
    return false;
}

void FillAndCheck(std::string_view saveText, const KitConfig& values) {
    KitConfig config = values;
    const std::string filled = FillKitTemplate(saveText, config);
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const bool list = kKeyTable[row].kind == KeyKind::List;
        if (list && values[row].empty()) {
            Check(config[row] == "0", "a list key without a value did not become 0");
        } else {
            Check(config[row] == values[row], "filling changed a value it had no reason to change");
        }
    }
    if (!HoldsAnyToken(saveText)) {
        Check(filled == saveText, "a template without tokens was changed by filling");
    }
    // The same values fill the same template the same way: saving twice gives identical files.
    KitConfig again = config;
    Check(FillKitTemplate(saveText, again) == filled, "filling twice with the same values differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
    const KitConfig values = ValuesFrom(parts.head);

    FillAndCheck(parts.rest, values);
    const std::string saveText = BuildSaveText(SplitItems(parts.rest));
    Check(saveText.size() >= SplitItems(parts.rest).size() * kCrLf.size(),
          "the save text lost the CR LF before an item");
    FillAndCheck(saveText, values);
    return 0;
}
