#pragma once
// A kit's settings as plain text, one "key = value" line per key: what
// vardolin-kit show prints and the editor copies, and what the editor pastes and
// vardolin-kit set takes, read by one rule so that each accepts what the other gives.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/keytable.h"
#include "core/kitconfig.h"

namespace vardolin {

// The 33 lines, in the key table's order, each ending in '\n'; values made printable.
std::string SettingsText(const KitConfig& values);

// VALUE as KEYINFO's field holds it: a list entry as it stands (blanks around it
// dropped), a colour as NormaliseColourText gives it. Nothing when the field
// cannot take it.
std::optional<std::string> AcceptedValue(const KeySpec& keyInfo, std::string_view value);

// What KEYINFO's field takes, in words: "six hexadecimal digits, such as FF0000".
std::string AcceptedValuesInWords(const KeySpec& keyInfo);

struct SettingChange {
    std::size_t row = 0;  // key-table row
    std::string value;    // as the field holds it
};

struct SettingsLineProblem {
    std::size_t line = 0;  // 1-based
    std::string text;      // the line as given, made printable
    std::string why;
};

// The most settings text that is read at all. A kit's settings are under 2 KB:
// anything near this is some other text, and is refused before it is parsed,
// so that pasting a page of a log cannot hold the window or its memory.
inline constexpr std::size_t kSettingsTextLimit = 1024 * 1024;

// The problems a message can name; past them, only their number is kept.
inline constexpr std::size_t kProblemsKept = 8;

struct ParsedSettings {
    std::vector<SettingChange> changes;         // the keys with a value, in line order
    std::size_t settingLines = 0;               // "key = value" lines of known keys, empty values included
    std::vector<SettingsLineProblem> problems;  // the first kProblemsKept, in line order
    std::size_t problemCount = 0;               // all of them, the ones not kept included

    // The text may be applied: it holds a setting line and nothing wrong.
    bool Usable() const { return settingLines > 0 && problemCount == 0; }
};

// Reads settings text. Blank lines are passed over; a key with an empty value
// changes nothing. Any other line that is no "key = value" of a known key, a
// value the key's field cannot take, or a key given twice is a problem.
ParsedSettings ParseSettingsText(std::string_view text);

}  // namespace vardolin
