#pragma once

#include <cstdint>
#include <string>

namespace vardolin {

// A picked colour laid out 0x00BBGGRR becomes six uppercase hex digits RRGGBB.
// Only the low six hex digits count; every 32-bit value is accepted.
std::string FormatColourText(const std::int32_t& picked);

}  // namespace vardolin
