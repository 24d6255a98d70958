#pragma once
// What a save would change in a kit's config.txt, and the promise every save
// keeps: it changes only the settings the user changed, or the user is asked
// first. The editor's Save and vardolin-kit's set take their decision here.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/keytable.h"
#include "core/kitconfig.h"

namespace vardolin {

// A config.txt that holds nothing but blanks and line ends (or nothing at all)
// counts as none: there is nothing in it that a save could lose.
bool IsBlankConfig(std::string_view bytes);

// One setting whose line a rewrite changes: it appears, goes, or says another value.
struct SettingRewrite {
    std::size_t row = 0;
    std::optional<std::string> before;  // the value on the old file's line for the key; none: no such line
    std::optional<std::string> after;   // likewise in the new file
};

// What replacing a config.txt's old bytes by new ones changes, setting by setting.
struct KitRewrite {
    bool createsFile = false;               // there was no config.txt, or a blank one
    bool blankBefore = false;               // with createsFile: the config.txt there was blank
    std::vector<SettingRewrite> settings;   // in key-table order
    bool tightMovesFirst = false;           // the tight line now stands before the tightness line
    std::vector<std::size_t> droppedLines;  // 1-based lines of the old file that the new one does not hold
    std::vector<std::string> droppedText;   // those lines as the old file has them, without the line end

    // Something that changes what the file says: a setting, a dropped line, a new file.
    bool ChangesSettings() const { return createsFile || !settings.empty() || !droppedLines.empty(); }
};

// Compares OLDBYTES (none: there was no file) with NEWBYTES. Lines the new file
// holds as well (a template's own comment lines, say) are not dropped.
KitRewrite CompareRewrite(const std::optional<std::string>& oldBytes, std::string_view newBytes);

// The rewrite as short printable parts: "collar 99 -> 9", "drops line 4: # notes",
// "creates config.txt", "fills the blank config.txt". At most MAXDROPPED dropped lines are named, then
// "and N more lines". None for a rewrite that only puts lines in order.
std::vector<std::string> DescribeRewriteParts(const KitRewrite& rewrite, std::size_t maxDropped = 3);
// The parts joined by ", ", or "lines in the template's order" when there are none.
std::string DescribeRewrite(const KitRewrite& rewrite);

// The rows the user gave a value to, by key-table row.
using EditedRows = std::array<bool, kKeyCount>;

// A save decided but not made yet.
struct SavePlan {
    std::string bytes;  // config.txt as the save writes it, whole
    // The values as the editor shows them once the file is written: a list the
    // save writes without a value shows the 0 it writes.
    KitConfig written;
    // What the save changes that the user did not edit: settings the file says
    // otherwise, lines it drops, a file it makes. Empty when the save changes
    // only what the user changed.
    KitRewrite unasked;
    KitRewrite rewrite;                // everything the save changes, the user's edits included
    std::vector<std::size_t> leftOut;  // keys the file lacks and the user gave no value: not written

    bool AsksFirst() const { return unasked.ChangesSettings(); }
};

// Plans the save of VALUES into a kit whose config.txt holds OLDBYTES (none:
// there is none) from the template's SAVETEXT (CR LF before each item). A key
// that the old file lacks is left out of the new one unless EDITED gives it a
// value; a kit without a config.txt, or with a blank one, gets every key, as
// the template gives them.
SavePlan PlanKitSave(std::string_view saveText, const std::optional<std::string>& oldBytes, const KitConfig& values,
                     const EditedRows& edited);

// The rows whose VALUES differ from SHOWN: what the user edited since the kit
// was loaded or last saved.
EditedRows RowsEdited(const KitConfig& shown, const KitConfig& values);

}  // namespace vardolin
