#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardolin {

// A picked colour laid out 0x00BBGGRR becomes six uppercase hex digits RRGGBB.
// Only the low six hex digits count; every 32-bit value is accepted.
std::string FormatColourText(const std::int32_t& picked);

// What people type for a colour, as the colour text the pickers write: blanks
// (spaces, tabs and line ends) around it and one leading '#' are dropped and lower-case digits count as upper
// case. Nothing for text that is still no colour, the empty text included.
std::optional<std::string> NormaliseColourText(std::string_view typed);

}  // namespace vardolin
