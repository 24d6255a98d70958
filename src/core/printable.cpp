/*
 * Reads text as UTF-8 one step at a time and rebuilds it with each control code or malformed byte
 * turned into '?'. Cutting uses the same steps, so a cut never splits a sequence and the printable
 * form is made after the cut.
 */
#include "core/printable.h"

namespace vardolin {

Utf8Step NextUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t codePoint = 0;
    // 0xC0 and 0xC1 fall to the invalid branch: they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return {lead, 1, false};
    }
    // A sequence cut off by the end of the text is one invalid byte; each byte after it is then
    // judged alone.
    if (at + length > text.size()) return {lead, 1, false};
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80) return {lead, 1, false};
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // Overlong forms, UTF-16 surrogates and code points above U+10FFFF are no UTF-8.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    if (overlong || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return {lead, 1, false};
    return {codePoint, length, true};
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = NextUtf8(text, i);
        if (step.valid && !IsControlCode(step.codePoint))
            out.append(text.substr(i, step.length));
        else
            out += '?';
        i += step.length;
    }
    return out;
}

std::string PrintableCut(std::string_view text, std::size_t limit) {
    const std::string_view kept = CutAtCharacter(text, limit);
    return Printable(kept) + (kept.size() < text.size() ? "..." : "");
}

std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = NextUtf8(text, end).length;
        // Steps as NextUtf8 does, so an invalid byte counts as one: limit 2 on "a\xC3\xA9" keeps
        // only "a".
        if (end + length > limit) break;
        end += length;
    }
    return text.substr(0, end);
}

}  // namespace vardolin
