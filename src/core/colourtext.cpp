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
