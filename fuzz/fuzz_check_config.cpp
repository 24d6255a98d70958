// The kit checker on arbitrary config.txt bytes. Its promise to the modder: a
// file it finds nothing wrong with is read whole by the editor, and what it
// prints never carries control bytes to the terminal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/keytable.h"
#include "core/kitcheck.h"
#include "core/kitconfig.h"
#include "core/kitsave.h"
#include "core/printable.h"
#include "fuzz/fuzz_support.h"

using namespace vardolin;
using vardolin::fuzz::Check;

namespace {

std::size_t LineCount(std::string_view bytes) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++lines;
    }
    return lines + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto findings = CheckConfigText(bytes);

    const std::size_t lines = LineCount(bytes);
    for (const Finding& finding : findings) {
        Check(finding.line <= lines && finding.otherLine <= lines, "a finding names a line the file does not have");
        Check(finding.key.empty() || FindKeyIndex(finding.key).has_value(), "a finding names an unknown key");
        const std::string message = finding.Message();
        Check(!message.empty(), "a finding without a message");
        Check(Printable(message) == message, "a message carries a control code or a byte that is no UTF-8");
        Check(!FindingKindName(finding.kind).empty(), "a finding kind without a name");
    }
    if (!findings.empty()) return 0;

    // Nothing found: every key comes from the file, whatever the editor showed before.
    const std::string kitText = BuildKitText(bytes);
    KitConfig fromEmpty = KitConfig::Initial();
    ApplyKitText(kitText, fromEmpty);
    KitConfig fromFull = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        fromFull[row] = kKeyTable[row].kind == KeyKind::List ? std::to_string(kKeyTable[row].max) : "0A0B0C";
    }
    ApplyKitText(kitText, fromFull);
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        Check(fromEmpty[row] == fromFull[row], "a clean file leaves a key as the editor showed it before");
        Check(keyInfo.kind == KeyKind::List ? IsListEntry(keyInfo, fromEmpty[row]) : IsColourText(fromEmpty[row]),
              "a clean file loads a value that is no valid setting");
    }
    // A clean file saved without edits: nothing to ask, since nothing changes but the line order.
    const SavePlan plan =
        PlanKitSave(BuildSaveText(fuzz::WellFormedTemplateItems()), std::string(bytes), fromEmpty, EditedRows{});
    Check(!plan.AsksFirst(), "a save without edits of a clean file asks about a change");
    return 0;
}
