/*
 * Answers questions about the rows of kKeyTable: which row an editor control and index belong to,
 * whether text is one of a list key's entries, what a field keeps when given new text, the full
 * entry list of a list key, and whether text is a colour.
 */
#include "core/keytable.h"

#include <algorithm>
#include <cctype>

namespace vardolin {

// A linear scan that returns the first row whose control name and index both match, or none for a
// pair that no row has.
std::optional<std::size_t> FindFieldIndex(std::string_view field, int fieldIndex) {
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].field == field && kKeyTable[row].fieldIndex == fieldIndex) return row;
    }
    return std::nullopt;
}

bool IsListEntry(const KeySpec& keyInfo, std::string_view text) {
    if (keyInfo.kind != KeyKind::List || text.empty() || text.size() > 3) return false;
    // A leading zero is refused so each value has one spelling, for example "07". With at most
    // three digits, value stays below 1000 and cannot overflow.
    if (text.size() > 1 && text.front() == '0') return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= keyInfo.max;
}

std::string HeldValue(const KeySpec& keyInfo, std::string_view text, std::string_view held) {
    if (keyInfo.kind == KeyKind::Colour) return std::string(text.substr(0, kColourFieldRoom));
    return text.empty() || IsListEntry(keyInfo, text) ? std::string(text) : std::string(held);
}

std::vector<std::string> ListEntries(const KeySpec& keyInfo) {
    std::vector<std::string> entries;
    if (keyInfo.kind != KeyKind::List) return entries;
    entries.reserve(static_cast<std::size_t>(keyInfo.max) + 1);
    for (int n = 0; n <= keyInfo.max; ++n) entries.push_back(std::to_string(n));
    return entries;
}

bool IsColourText(std::string_view text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace vardolin
