#pragma once
// The control arrays of the right column, as the design names them: a list
// array ComboBox<n> with its Label<n>, and the colour array FlatEdit2 with
// Label2 and ColorPicker2. Each key-table row names its array and its index
// there; this table ties the names to the arrays, so nothing addresses an array
// by a bare number.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/keytable.h"

namespace vardolin::ui {

enum class ControlArray { KitSetting, Colour, ShortNumber, BackNumber, FrontNumber, BackName };

struct ControlArrayName {
    ControlArray array;
    int number;              // the design's number: ComboBox<number>, Label<number>
    std::string_view field;  // the fields' array name, as the key table gives it
};

inline constexpr std::array<ControlArrayName, 6> kControlArrays{{
    {ControlArray::KitSetting, 1, "ComboBox1"},
    {ControlArray::Colour, 2, "FlatEdit2"},
    {ControlArray::ShortNumber, 3, "ComboBox3"},
    {ControlArray::BackNumber, 4, "ComboBox4"},
    {ControlArray::FrontNumber, 5, "ComboBox5"},
    {ControlArray::BackName, 6, "ComboBox6"},
}};

constexpr const ControlArrayName& NameOf(ControlArray array) {
    for (const ControlArrayName& name : kControlArrays) {
        if (name.array == array) return name;
    }
    return kControlArrays.front();
}

// The array whose field shows key-table ROW.
constexpr ControlArray ArrayOf(std::size_t row) {
    for (const ControlArrayName& name : kControlArrays) {
        if (name.field == kKeyTable[row].field) return name.array;
    }
    return ControlArray::KitSetting;
}

// The key-table row that the field ARRAY(index) shows.
constexpr std::optional<std::size_t> RowOf(ControlArray array, int index) {
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].field == NameOf(array).field && kKeyTable[row].fieldIndex == index) return row;
    }
    return std::nullopt;
}

// The number of rows, and so of fields, that the key table gives ARRAY.
constexpr int RowCount(ControlArray array) {
    int count = 0;
    for (const KeySpec& keyInfo : kKeyTable) count += keyInfo.field == NameOf(array).field ? 1 : 0;
    return count;
}

// Every key-table row names an array of this table.
static_assert([] {
    for (const KeySpec& keyInfo : kKeyTable) {
        bool named = false;
        for (const ControlArrayName& name : kControlArrays) named = named || name.field == keyInfo.field;
        if (!named) return false;
    }
    return true;
}());

inline constexpr int kColourFieldCount = RowCount(ControlArray::Colour);

}  // namespace vardolin::ui
