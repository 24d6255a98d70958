#pragma once
// The one rule for a GDB folder's name, for the chosen path's text and for a
// path's native units alike (a name the code page cannot spell is still looked at whole).

#include <string_view>

namespace vardolin {

// Whether NAME ends in "GDB" or "gdb", exactly: "Gdb" is no GDB.
template <class Unit>
constexpr bool EndsInGdbName(std::basic_string_view<Unit> name) {
    if (name.size() < 3) return false;
    const auto last = name.substr(name.size() - 3);
    const Unit upper[] = {Unit('G'), Unit('D'), Unit('B')};
    const Unit lower[] = {Unit('g'), Unit('d'), Unit('b')};
    return last == std::basic_string_view<Unit>(upper, 3) || last == std::basic_string_view<Unit>(lower, 3);
}

}  // namespace vardolin
