/*
 * Writes a kit's settings as "key = value" lines and reads such text back. SettingsText emits one
 * line per key-table row, and ParseSettingsText splits text at '\n', trims each line, finds its
 * key with FindKeyIndex and checks its value through AcceptedValue. The parser collects changes,
 * counts setting lines and records numbered problems, using AcceptedValuesInWords to word a
 * refused value.
 */
#include "core/settingstext.h"

#include <array>

#include "core/colourtext.h"
#include "core/printable.h"

namespace vardolin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Trims only spaces, tabs and '\r', so "\r\n" line endings read like '\n'.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line is shown in a message cut short, so that a pasted page of prose does
// not make a message box taller than the screen.
constexpr std::size_t kShownLineBytes = 60;

}  // namespace

std::string SettingsText(const KitConfig& values) {
    std::string text;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        text += kKeyTable[row].key;
        text += " = ";
        text += Printable(values[row]);
        text += '\n';
    }
    return text;
}

std::optional<std::string> AcceptedValue(const KeySpec& keyInfo, std::string_view value) {
    // Colour text reaches NormaliseColourText untrimmed; other kinds are trimmed, then must pass
    // IsListEntry.
    if (keyInfo.kind == KeyKind::Colour) return NormaliseColourText(value);
    value = Trimmed(value);
    if (!IsListEntry(keyInfo, value)) return std::nullopt;
    return std::string(value);
}

std::string AcceptedValuesInWords(const KeySpec& keyInfo) {
    if (keyInfo.kind == KeyKind::Colour) return "six hexadecimal digits, such as FF0000";
    // Every kind that is not a colour is worded as a range from 0 to keyInfo.max.
    return "a whole number from 0 to " + std::to_string(keyInfo.max) + " without leading zeros";
}

ParsedSettings ParseSettingsText(std::string_view text) {
    ParsedSettings parsed;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    // Line numbers start at 1, which leaves 0 free to mean "not given yet".
    std::array<std::size_t, kKeyCount> givenOn{};  // the line each key was given on, 0: not yet
    std::array<std::string, kKeyCount> given{};
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A final '\n' leaves the text empty and ends the loop, so no trailing blank line is
        // counted.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view content = Trimmed(line);
        if (content.empty()) continue;
        auto problem = [&](std::string why) {
            // Every problem is counted, but only the first kProblemsKept are stored: with 10 bad
            // lines, problemCount is 10 and problems holds 8.
            if (++parsed.problemCount <= kProblemsKept) {
                parsed.problems.push_back({lineNumber, PrintableCut(content, kShownLineBytes), std::move(why)});
            }
        };
        // Only the first '=' splits the line, so "a = b = c" yields the value "b = c".
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            problem("no \"key = value\" setting");
            continue;
        }
        const std::string_view key = Trimmed(content.substr(0, equals));
        const std::string_view value = Trimmed(content.substr(equals + 1));
        const auto row = FindKeyIndex(key);
        if (!row) {
            problem("no key of a kit's config.txt");
            continue;
        }
        ++parsed.settingLines;
        if (givenOn[*row] != 0) {
            if (given[*row] != value)
                problem(std::string(key) + " is given on line " + std::to_string(givenOn[*row]) + " already");
            continue;
        }
        // The key is recorded before its value is checked, so a refused value still counts as the
        // key's first appearance.
        givenOn[*row] = lineNumber;
        given[*row] = std::string(value);
        if (value.empty()) continue;
        const KeySpec& keyInfo = kKeyTable[*row];
        auto accepted = AcceptedValue(keyInfo, value);
        if (!accepted) {
            problem(std::string(key) + " takes " + AcceptedValuesInWords(keyInfo));
            continue;
        }
        parsed.changes.push_back({*row, std::move(*accepted)});
    }
    return parsed;
}

}  // namespace vardolin
