/*
 * Decides what saving a kit's config.txt would change, and puts that into words. PlanKitSave
 * builds the new bytes from the template. For an old file that is not blank, it scans both files
 * with ScanSettingLines and compares them in CompareLines; CompareRewrite runs the same comparison
 * for any pair of bytes. The resulting KitRewrite lists changed settings, a tight-line reorder and
 * old lines the new file lacks. DescribeRewriteParts and DescribeRewrite print it, cutting each
 * value and line to kShownLimit printable characters.
 */
#include "core/kitsave.h"

#include <algorithm>
#include <map>

#include "core/kitcheck.h"
#include "core/printable.h"

namespace vardolin {

namespace {

// Values and lines in a description are cut, so that one odd file cannot flood it.
constexpr std::size_t kShownLimit = 40;

// A missing line and an empty value print differently, so "collar (missing) -> 9" is told apart
// from "collar (empty) -> 9".
std::string ShownValue(const std::optional<std::string>& value) {
    if (!value) return "(missing)";
    if (value->empty()) return "(empty)";
    return PrintableCut(*value, kShownLimit);
}

// Trailing spaces and tabs don't count when lines are matched or shown. A line of nothing but
// blanks becomes an empty view.
std::string_view WithoutTrailingBlanks(std::string_view line) {
    const std::size_t end = line.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view{} : line.substr(0, end + 1);
}

// A line number of 0 means the key has no setting line of its own, which gives none rather than an
// empty value.
std::optional<std::string> LineValue(const SettingLines& lines, std::size_t row) {
    if (lines.line[row] == 0) return std::nullopt;
    return std::string(lines.value[row]);
}

}  // namespace

// Empty input counts as blank too, since find_first_not_of then returns npos.
bool IsBlankConfig(std::string_view bytes) { return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos; }

namespace {

// The rewrite of a file whose setting lines are BEFORE (of bytes that outlive it) into NEWBYTES.
KitRewrite CompareLines(const SettingLines& before, std::string_view newBytes) {
    KitRewrite rewrite;
    const SettingLines after = ScanSettingLines(newBytes);
    // A row is recorded when its line appears or goes, or when both files have it with different
    // values. For example, old value 99 and new value 9 give one entry, 99 -> 9.
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const bool had = before.line[row] != 0;
        const bool has = after.line[row] != 0;
        if (had != has || (had && before.value[row] != after.value[row]))
            rewrite.settings.push_back({row, LineValue(before, row), LineValue(after, row)});
    }
    rewrite.tightMovesFirst = before.TightnessFirst() && !after.TightnessFirst();
    // The other lines the new file holds too (a template's own comments) are kept, once each.
    std::map<std::string_view, std::size_t> kept;
    // Counting each text lets duplicates match one for one. If the old file holds a comment twice
    // and the new one holds it once, the second copy is reported dropped. Line numbers are
    // 1-based, hence number - 1.
    for (const std::size_t number : after.dropped) ++kept[WithoutTrailingBlanks(after.lines[number - 1])];
    for (const std::size_t number : before.dropped) {
        const std::string_view line = before.lines[number - 1];
        auto same = kept.find(WithoutTrailingBlanks(line));
        if (same != kept.end() && same->second > 0) {
            --same->second;
            continue;
        }
        rewrite.droppedLines.push_back(number);
        rewrite.droppedText.emplace_back(WithoutTrailingBlanks(line));
    }
    return rewrite;
}

KitRewrite NewFile(const std::optional<std::string>& oldBytes) {
    KitRewrite rewrite;
    rewrite.createsFile = true;
    // Reached only when there is no old file or a blank one, so having bytes here means they were
    // blank.
    rewrite.blankBefore = oldBytes.has_value();
    return rewrite;
}

}  // namespace

KitRewrite CompareRewrite(const std::optional<std::string>& oldBytes, std::string_view newBytes) {
    if (!oldBytes || IsBlankConfig(*oldBytes)) return NewFile(oldBytes);
    return CompareLines(ScanSettingLines(*oldBytes), newBytes);
}

std::vector<std::string> DescribeRewriteParts(const KitRewrite& rewrite, std::size_t maxDropped) {
    std::vector<std::string> parts;
    if (rewrite.createsFile) {
        parts.emplace_back(rewrite.blankBefore ? "fills the blank config.txt" : "creates config.txt");
        return parts;
    }
    for (const SettingRewrite& setting : rewrite.settings)
        parts.push_back(std::string(kKeyTable[setting.row].key) + " " + ShownValue(setting.before) + " -> " +
                        ShownValue(setting.after));
    if (rewrite.tightMovesFirst) parts.emplace_back("the tight line now comes first");
    const std::size_t dropped = rewrite.droppedLines.size();
    // With five dropped lines and maxDropped 3, three lines are named, followed by "and 2 more
    // lines".
    for (std::size_t i = 0; i < dropped && i < maxDropped; ++i)
        parts.push_back("drops line " + std::to_string(rewrite.droppedLines[i]) + ": " +
                        PrintableCut(rewrite.droppedText[i], kShownLimit));
    if (dropped > maxDropped) {
        const std::size_t more = dropped - maxDropped;
        parts.push_back("and " + std::to_string(more) + (more == 1 ? " more line" : " more lines"));
    }
    return parts;
}

std::string DescribeRewrite(const KitRewrite& rewrite) {
    const std::vector<std::string> parts = DescribeRewriteParts(rewrite);
    // No parts means no setting changed, no line dropped and no new file, so the two files differ
    // at most in their line order.
    if (parts.empty()) return "lines in the template's order";
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

SavePlan PlanKitSave(std::string_view saveText, const std::optional<std::string>& oldBytes, const KitConfig& values,
                     const EditedRows& edited) {
    SavePlan plan;
    std::optional<SettingLines> before;
    if (oldBytes && !IsBlankConfig(*oldBytes)) {
        before = ScanSettingLines(*oldBytes);
        // A key with a setting line of its own occurs; only a file that lacks such
        // lines is searched the way the reader searches it (a key inside a comment counts).
        const bool everyLine =
            std::all_of(before->line.begin(), before->line.end(), [](std::size_t line) { return line != 0; });
        // When some key lacks its own line, the whole text is searched. A key found nowhere that
        // the user did not edit is taken out of the template text before it is filled.
        if (!everyLine) {
            const auto occurs = KeysOccurring(BuildKitText(*oldBytes));
            for (std::size_t row = 0; row < kKeyCount; ++row) {
                if (!occurs[row] && !edited[row]) plan.leftOut.push_back(row);
            }
        }
    }
    plan.written = values;
    plan.bytes = FillKitTemplate(plan.leftOut.empty() ? std::string(saveText) : SaveTextWithout(saveText, plan.leftOut),
                                 plan.written);
    // plan.written is handed to FillKitTemplate, so the loop below sets the left-out rows back to
    // VALUES.
    plan.bytes += kCrLf;
    // A key left out keeps showing what it showed: no 0 appears for a line never written.
    for (const std::size_t row : plan.leftOut) plan.written[row] = values[row];

    plan.rewrite = before ? CompareLines(*before, plan.bytes) : NewFile(oldBytes);
    plan.unasked.createsFile = plan.rewrite.createsFile;
    plan.unasked.blankBefore = plan.rewrite.blankBefore;
    // unasked keeps the whole rewrite except settings the user edited and tightMovesFirst. Every
    // dropped line stays in it, so any dropped line makes AsksFirst true.
    for (const SettingRewrite& setting : plan.rewrite.settings) {
        if (!edited[setting.row]) plan.unasked.settings.push_back(setting);
    }
    plan.unasked.droppedLines = plan.rewrite.droppedLines;
    plan.unasked.droppedText = plan.rewrite.droppedText;
    return plan;
}

EditedRows RowsEdited(const KitConfig& shown, const KitConfig& values) {
    EditedRows edited{};
    // Rows are compared by value, so a row set back to its loaded value counts as unedited.
    for (std::size_t row = 0; row < kKeyCount; ++row) edited[row] = shown[row] != values[row];
    return edited;
}

}  // namespace vardolin
