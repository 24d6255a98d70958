#pragma once
// The 33 keys of a kit's config.txt. This table is the one source for the
// reader, the writer, the editor's value lists and the command-line tool.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin {

enum class KeyKind { List, Colour };

struct KeySpec {
    std::string_view key;
    KeyKind kind;
    int max;                   // list keys: entries are "0" .. max; colour keys: 0
    std::string_view token;    // what the template holds in place of the setting line
    std::string_view field;    // editor control array, e.g. "ComboBox1"
    int fieldIndex;            // index in that control array
    std::string_view group;    // setting group caption
    std::string_view caption;  // row label caption
    int candidates;            // list keys: longest value prefix the reader tries (2, or 3 for shirt.model)
};

inline constexpr std::size_t kKeyCount = 33;

// Rows in the writer's order.
inline constexpr std::array<KeySpec, kKeyCount> kKeyTable{{
    {"shirt.model", KeyKind::List, 255, "shirt.model", "ComboBox1", 0, "Kit Setting", "Shirt Model", 3},
    {"short.model", KeyKind::List, 10, "short.model", "ComboBox1", 1, "Kit Setting", "Short Model", 2},
    {"collar", KeyKind::List, 75, "collar", "ComboBox1", 2, "Kit Setting", "Collar", 2},
    {"short.number.x", KeyKind::List, 15, "short.number.x", "ComboBox3", 0, "Short Number", "X", 2},
    {"short.number.y", KeyKind::List, 15, "short.number.y", "ComboBox3", 1, "Short Number", "Y", 2},
    {"short.number.size", KeyKind::List, 7, "short.number.size", "ComboBox3", 2, "Short Number", "Size", 2},
    {"back.number.y", KeyKind::List, 15, "back.number.y", "ComboBox4", 0, "Back Number", "Y", 2},
    {"back.number.size", KeyKind::List, 15, "back.number.size", "ComboBox4", 1, "Back Number", "Size", 2},
    {"back.number.style", KeyKind::List, 15, "back.number.style", "ComboBox4", 2, "Back Number", "Style", 2},
    {"front.number.x", KeyKind::List, 15, "front.number.x", "ComboBox5", 0, "Front Number", "X", 2},
    {"front.number.y", KeyKind::List, 15, "front.number.y", "ComboBox5", 1, "Front Number", "Y", 2},
    {"tight", KeyKind::List, 1, "tight1", "ComboBox1", 4, "Kit Setting", "Tight", 2},
    {"tightness", KeyKind::List, 15, "tightness", "ComboBox1", 5, "Kit Setting", "Tightness", 2},
    {"name.y", KeyKind::List, 15, "name.y", "ComboBox6", 0, "Back Name", "Y", 2},
    {"name.size", KeyKind::List, 3, "name.size", "ComboBox6", 1, "Back Name", "Size", 2},
    {"name.style", KeyKind::List, 15, "name.style", "ComboBox6", 2, "Back Name", "Style", 2},
    {"name.layout", KeyKind::List, 15, "name.layout", "ComboBox6", 3, "Back Name", "Layout", 2},
    {"icon.type", KeyKind::List, 15, "icon.type", "ComboBox1", 3, "Kit Setting", "Icon Type", 2},
    {"back.number.spacing", KeyKind::List, 15, "back.number.spacing", "ComboBox4", 3, "Back Number", "Spacing", 2},
    {"front.number.size", KeyKind::List, 15, "front.number.size", "ComboBox5", 2, "Front Number", "Size", 2},
    {"short.number.side", KeyKind::List, 1, "short.number.side", "ComboBox3", 3, "Short Number", "Side", 2},
    {"short.number.enable", KeyKind::List, 1, "short.number.enable", "ComboBox3", 4, "Short Number", "Enable", 2},
    {"back.number.enable", KeyKind::List, 1, "back.number.enable", "ComboBox4", 4, "Back Number", "Enable", 2},
    {"front.number.enable", KeyKind::List, 1, "front.number.enable", "ComboBox5", 3, "Front Number", "Enable", 2},
    {"name.enable", KeyKind::List, 1, "name.enable", "ComboBox6", 5, "Back Name", "Enable", 2},
    {"name.shape", KeyKind::List, 3, "name.shape", "ComboBox6", 4, "Back Name", "Shape", 2},
    {"shirt.color1", KeyKind::Colour, 0, "shirt.color1", "FlatEdit2", 0, "Color", "Shirt Color 1", 0},
    {"shirt.color2", KeyKind::Colour, 0, "shirt.color2", "FlatEdit2", 1, "Color", "Shirt Color 2", 0},
    {"shirt.color3", KeyKind::Colour, 0, "shirt.color3", "FlatEdit2", 2, "Color", "Shirt Color 3", 0},
    {"short.color", KeyKind::Colour, 0, "short.color", "FlatEdit2", 3, "Color", "Short Color", 0},
    {"socks.color", KeyKind::Colour, 0, "socks.color", "FlatEdit2", 4, "Color", "Socks Color", 0},
    {"team.color1", KeyKind::Colour, 0, "team.color1", "FlatEdit2", 5, "Color", "Team Color1", 0},
    {"team.color2", KeyKind::Colour, 0, "team.color2", "FlatEdit2", 6, "Color", "Team Color2", 0},
}};

// The row of KEY in kKeyTable. Usable in constant expressions, so the tables
// below name their keys; a misspelt name there fails the build.
constexpr std::optional<std::size_t> FindKeyIndex(std::string_view key) {
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].key == key) return row;
    }
    return std::nullopt;
}

template <std::size_t N>
constexpr std::array<std::size_t, N> RowsOfKeys(const std::array<std::string_view, N>& keys) {
    std::array<std::size_t, N> rows{};
    for (std::size_t i = 0; i < N; ++i) rows[i] = FindKeyIndex(keys[i]).value();
    return rows;
}

// Every key, in the order the reader visits them: the table's order, except
// that front.number.enable comes before back.number.enable. Each key is read
// from its own first occurrence, so the order changes no value.
inline constexpr std::array<std::size_t, kKeyCount> kReadOrder = RowsOfKeys<kKeyCount>({{
    "shirt.model",
    "short.model",
    "collar",
    "short.number.x",
    "short.number.y",
    "short.number.size",
    "back.number.y",
    "back.number.size",
    "back.number.style",
    "front.number.x",
    "front.number.y",
    "tight",
    "tightness",
    "name.y",
    "name.size",
    "name.style",
    "name.layout",
    "icon.type",
    "back.number.spacing",
    "front.number.size",
    "short.number.side",
    "short.number.enable",
    "front.number.enable",
    "back.number.enable",
    "name.enable",
    "name.shape",
    "shirt.color1",
    "shirt.color2",
    "shirt.color3",
    "short.color",
    "socks.color",
    "team.color1",
    "team.color2",
}});

// The twenty list keys that a folder without kit files clears, in clearing order.
inline constexpr std::array<std::size_t, 20> kClearedOnNoKit = RowsOfKeys<20>({{
    "shirt.model",
    "short.model",
    "collar",
    "short.number.x",
    "short.number.y",
    "short.number.size",
    "back.number.y",
    "back.number.size",
    "back.number.style",
    "front.number.x",
    "front.number.y",
    "tight",
    "tightness",
    "name.y",
    "icon.type",
    "name.size",
    "name.style",
    "name.layout",
    "back.number.spacing",
    "front.number.size",
}});

inline constexpr std::string_view kNoColour = "000000";

std::optional<std::size_t> FindFieldIndex(std::string_view field, int fieldIndex);

// True when text is one of the key's list entries ("0" .. max, no sign, no leading zeros).
bool IsListEntry(const KeySpec& keyInfo, std::string_view text);
// "0", "1", ... up to the key's maximum, in ascending numeric order.
std::vector<std::string> ListEntries(const KeySpec& keyInfo);
// True for exactly six hexadecimal digits.
bool IsColourText(std::string_view text);

// The most a colour field holds, in bytes: room for six digits, a '#' and
// generous blanks. A page pasted into a field is cut there.
inline constexpr std::size_t kColourFieldRoom = 64;

// What KEY's field holds once it is given TEXT while it holds HELD: a list holds
// no entry ("") or one of its entries, and keeps HELD for any other text; a
// colour field holds any text, cut to its room.
std::string HeldValue(const KeySpec& keyInfo, std::string_view text, std::string_view held);

}  // namespace vardolin
