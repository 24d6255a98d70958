#pragma once
// Folder names and file contents hold any byte. Whatever the tool or a message
// passes on to a terminal goes through Printable, so that no escape sequence,
// line break or other control code in a name can act on the terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace vardolin {

// One step through text read as UTF-8: the code point at a position and its
// length in bytes. A byte that starts no well-formed sequence (a code-page
// character, a cut or overlong sequence, a surrogate) is one invalid step.
struct Utf8Step {
    char32_t codePoint = 0;
    std::size_t length = 1;
    bool valid = false;
};
Utf8Step NextUtf8(std::string_view text, std::size_t at);

// C0 controls (tab and line ends included), DEL, and the C1 controls U+0080 to
// U+009F, which terminals also obey (U+009B opens an escape sequence).
constexpr bool IsControlCode(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// TEXT with every control code, and every byte that is not part of well-formed
// UTF-8, replaced by '?'. Everything else passes unchanged.
std::string Printable(std::string_view text);

// Printable(TEXT) cut to at most LIMIT bytes of TEXT, with "..." where it was cut.
std::string PrintableCut(std::string_view text, std::size_t limit);

// The longest start of TEXT of at most LIMIT bytes that cuts no UTF-8 sequence.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

}  // namespace vardolin
