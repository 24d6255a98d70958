#include "core/colourtext.h"

#include <array>
#include <cstdint>

namespace vardolin {

std::string FormatColourText(const std::int32_t& picked) {
    // The picker reports 0x00BBGGRR. Only the low six hex digits take part: a top
    // byte (a system-colour reference, say) is dropped without looking anything up,
    // and a negative value counts by its 32-bit two's complement.
    const std::uint32_t low = static_cast<std::uint32_t>(picked) & 0x00FFFFFFu;
    static constexpr std::array<char, 16> kDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string text(6, '0');
    for (int channel = 0; channel < 3; ++channel) {  // red, green, blue
        const std::uint32_t byte = (low >> (8 * channel)) & 0xFFu;
        text[static_cast<std::size_t>(2 * channel)] = kDigits[byte >> 4];
        text[static_cast<std::size_t>(2 * channel + 1)] = kDigits[byte & 0xFu];
    }
    return text;
}

}  // namespace vardolin

namespace vardolin {

namespace {

// Line ends count as blanks: a colour copied from a line of text comes with its
// line end, and that is no part of the colour.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> NormaliseColourText(std::string_view typed) {
    while (!typed.empty() && IsBlank(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && IsBlank(typed.back())) typed.remove_suffix(1);
    if (!typed.empty() && typed.front() == '#') typed.remove_prefix(1);
    if (typed.size() != 6) return std::nullopt;
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    for (char c : typed) {
        const int value = HexValue(c);
        if (value < 0) return std::nullopt;
        text += kDigits[static_cast<std::size_t>(value)];
    }
    return text;
}

}  // namespace vardolin
