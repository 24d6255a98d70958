/*
 * Turns the user's work in the setting groups into named steps of the kit session, and keeps the
 * number samples in line with the list values. Each handler copies the session's values, changes
 * the rows the user touched, lets a number option's rule fill in the rest, and hands the whole
 * wanted state to KitSession::edit, or hands one typed colour to KitSession::type so that
 * keystrokes join one step. The session's valuesChanged and samplesPlaced signals then redraw the
 * groups and samples. Save and paste settle or check colours before anything is written.
 */
#include "ui/KitEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/colourtext.h"
#include "core/keytable.h"
#include "core/printable.h"
#include "core/settingstext.h"
#include "ui/FileText.h"
#include "ui/KitSession.h"
#include "ui/NumberSamples.h"
#include "ui/Questions.h"
#include "ui/SettingGroups.h"

namespace vardolin::ui {

namespace {

// The picker reports a colour as 0x00BBGGRR: red in the lowest byte.
std::int32_t PickedValue(const QColor& colour) {
    // Converting to RGB first means a colour held in another spec still yields red, green and
    // blue. Example: red 200, green 16 and blue 46 give 200 | 4096 | 3014656 = 3018952, which is
    // 0x002E10C8.
    const QColor rgb = colour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                     (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                     (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

// The values of ARRAY's lists, by index, as a number option's rule sees them.
template <std::size_t N>
std::array<std::string, N> listValues(ControlArray array, const KitConfig& values) {
    // Each index below N must have a row in ARRAY, because RowOf's result is dereferenced without
    // a check.
    static_assert(N <= kKeyCount);
    std::array<std::string, N> lists;
    for (std::size_t i = 0; i < N; ++i) {
        lists[i] = values[*RowOf(array, static_cast<int>(i))];
    }
    return lists;
}

// The reverse of listValues: list i goes back to the row RowOf gives for index i.
template <std::size_t N>
void keepListValues(ControlArray array, const std::array<std::string, N>& lists, KitConfig& values) {
    for (std::size_t i = 0; i < N; ++i) {
        values[*RowOf(array, static_cast<int>(i))] = lists[i];
    }
}

// Each number option's rule works on a fixed number of lists.
static_assert(RowCount(ControlArray::ShortNumber) == std::tuple_size_v<decltype(ShortNumberState::lists)>);
// These assertions tie the counts 5, 5 and 4 passed to listValues below to the rows each array
// has, so a group and its rule that disagree fail to compile.
static_assert(RowCount(ControlArray::BackNumber) == std::tuple_size_v<decltype(BackNumberState::lists)>);
static_assert(RowCount(ControlArray::FrontNumber) == std::tuple_size_v<decltype(FrontNumberState::lists)>);

SampleView& at(SamplePlacement& placement, Sample sample) { return placement[static_cast<std::size_t>(sample)]; }

const QString kPasteTitle = QStringLiteral("Paste Kit Settings");

}  // namespace

// The valuesChanged and samplesPlaced connections make the groups and samples follow every session
// change, undo and redo included.
KitEditor::KitEditor(KitSession& session, SettingGroups& groups, NumberSamples& samples, const Questions& questions,
                     QObject* parent)
    : QObject(parent), session_(session), groups_(groups), samples_(samples), questions_(questions) {
    connect(&groups_, &SettingGroups::listPicked, this, &KitEditor::onListPicked);
    connect(&groups_, &SettingGroups::colourPickerClicked, this, &KitEditor::onColourPickerClicked);
    connect(&groups_, &SettingGroups::colourTyped, this, &KitEditor::onColourTyped);
    connect(&groups_, &SettingGroups::colourFieldLeft, this, &KitEditor::onColourFieldLeft);
    connect(&session_, &KitSession::valuesChanged, &groups_, &SettingGroups::show);
    connect(&session_, &KitSession::samplesPlaced, &samples_, &NumberSamples::place);
}

void KitEditor::undo() { session_.undo(); }

void KitEditor::redo() { session_.redo(); }

// Counts the key-table rows with this row's caption. A caption used by one row is the name alone;
// one used by two or more rows is prefixed with the group name and a space, so the Edit menu can
// tell them apart.
QString KitEditor::stepName(std::size_t row) {
    const KeySpec& keyInfo = kKeyTable[row];
    const auto shared = std::count_if(kKeyTable.begin(), kKeyTable.end(),
                                      [&](const KeySpec& other) { return other.caption == keyInfo.caption; });
    const QString caption = QString::fromLatin1(keyInfo.caption.data(), static_cast<qsizetype>(keyInfo.caption.size()));
    if (shared == 1) {
        return caption;
    }
    return QString::fromLatin1(keyInfo.group.data(), static_cast<qsizetype>(keyInfo.group.size())) + QLatin1Char(' ') +
           caption;
}

// The array's lists are read out of VALUES and its samples out of PLACED into the rule's state.
// The rule changes that state in place, and both are then copied back. INDEX is the picked key's
// field index within its array.
void KitEditor::followNumberPick(std::size_t row, KitConfig& values, SamplePlacement& placed) {
    const ControlArray array = ArrayOf(row);
    const int index = kKeyTable[row].fieldIndex;
    switch (array) {
        case ControlArray::ShortNumber: {
            ShortNumberState state{listValues<5>(array, values), at(placed, Sample::RightShort),
                                   at(placed, Sample::LeftShort)};
            pickShortNumber(state, index);
            keepListValues(array, state.lists, values);
            at(placed, Sample::RightShort) = state.right;
            at(placed, Sample::LeftShort) = state.left;
            break;
        }
        case ControlArray::BackNumber: {
            BackNumberState state{listValues<5>(array, values), at(placed, Sample::Back)};
            pickBackNumber(state, index);
            keepListValues(array, state.lists, values);
            at(placed, Sample::Back) = state.sample;
            break;
        }
        case ControlArray::FrontNumber: {
            FrontNumberState state{listValues<4>(array, values), at(placed, Sample::Front)};
            pickFrontNumber(state, index);
            keepListValues(array, state.lists, values);
            at(placed, Sample::Front) = state.sample;
            break;
        }
        case ControlArray::KitSetting:
        case ControlArray::Colour:
        case ControlArray::BackName:
            break;  // these picks move no sample and fill in no other list
    }
}

// The list's new text goes into a copy of the values. The before placement stays untouched, so
// edit records only the samples the rule moved.
void KitEditor::onListPicked(std::size_t row) {
    KitConfig wanted = session_.values();
    wanted[row] = groups_.text(row);
    const SamplePlacement before = samples_.placement();
    SamplePlacement placed = before;
    followNumberPick(row, wanted, placed);
    // When edit finds no difference it pushes nothing and no valuesChanged is emitted, so without
    // the call below the list would keep showing the text just picked.
    session_.edit(stepName(row), wanted, before, placed);
    // A pick whose rule gives back the value held is no step, and the list
    // shows that value again.
    groups_.show(session_.values());
}

void KitEditor::onColourPickerClicked(std::size_t row) {
    const int index = kKeyTable[row].fieldIndex;
    const std::optional<QColor> chosen = questions_.chooseColour(groups_.pickerColour(index));
    if (!chosen || !chosen->isValid()) {
        return;  // a cancelled pick changes nothing
    }
    KitConfig wanted = session_.values();
    wanted[row] = FormatColourText(PickedValue(*chosen));
    // The same placement is passed as before and after, so the step records only the colour value.
    // Picking the colour already held makes no step.
    const SamplePlacement placement = samples_.placement();
    session_.edit(stepName(row), wanted, placement, placement);
}

// Every keystroke goes to the session as its own typing step, and the session joins consecutive
// ones in the same field.
void KitEditor::onColourTyped(std::size_t row) { session_.type(stepName(row), row, groups_.text(row)); }

void KitEditor::settleColour(std::size_t row) {
    const std::string& text = session_.values()[row];
    // Only text that NormaliseColourText accepts and writes differently is rewritten. Text that is
    // no colour stays as typed, for settleForSave to report.
    if (const auto colour = NormaliseColourText(text); colour && *colour != text) {
        // Joins the step of the typing in this field when that is still open.
        session_.type(stepName(row), row, *colour);
    }
}

// Settling comes before closing, so the rewritten form joins the typing step instead of opening a
// second one.
void KitEditor::onColourFieldLeft(std::size_t row) {
    settleColour(row);
    session_.closeTyping();
}

// All colour rows are settled and typing is closed first, so the check sees the values as they
// would be written. Any row still without a colour is named and the save is refused.
bool KitEditor::settleForSave() {
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (kKeyTable[row].kind == KeyKind::Colour) {
            settleColour(row);
        }
    }
    session_.closeTyping();
    const std::vector<std::size_t> bad = session_.rowsWithoutColour();
    if (bad.empty()) {
        return true;
    }
    QStringList named;
    for (const std::size_t row : bad) {
        // Enough of the text to recognise it: a page pasted into a field
        // would make the message taller than the screen.
        constexpr std::size_t kShownFieldBytes = 40;
        const QString shown = fromFileText(PrintableCut(session_.values()[row], kShownFieldBytes));
        named << QStringLiteral("%1 (\"%2\")").arg(stepName(row), shown);
    }
    // The verb agrees with the count: one bad row reads "holds", two or more read "hold".
    questions_.notify(
        QMessageBox::Warning, QStringLiteral("Not saved"),
        QStringLiteral("The kit was not saved: %1 %2 no colour. A colour is six hexadecimal digits, "
                       "such as C8102E; a leading # and lower case are taken too.")
            .arg(named.join(QStringLiteral(", ")), bad.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold")));
    return false;
}

// Places every sample from scratch from the three arrays' list values, without recording a step.
void KitEditor::layOutSamples() {
    const KitConfig& values = session_.values();
    samples_.layOut(listValues<5>(ControlArray::ShortNumber, values), listValues<5>(ControlArray::BackNumber, values),
                    listValues<4>(ControlArray::FrontNumber, values));
}

void KitEditor::copyKitSettings() {
    if (!session_.canEdit()) {
        return;
    }
    // Text that is no colour is copied as no value, so that pasting what Copy
    // gave always works: the field it reaches keeps its own colour.
    KitConfig values = session_.values();
    // Only colour rows are rewritten, each to its normalised form or to an empty value. Every
    // other row is copied as held.
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (kKeyTable[row].kind == KeyKind::Colour) {
            values[row] = NormaliseColourText(values[row]).value_or(std::string());
        }
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(SettingsText(values)));
}

// Refuses text that is too long, then text with bad lines, then text with no settings, each with a
// message and no change. Otherwise the parsed rows overwrite a copy of the values, and the whole
// paste becomes one step.
void KitEditor::pasteKitSettings() {
    if (!session_.canEdit()) {
        return;
    }
    // Text far longer than any kit's settings is refused before it is copied or
    // read: a UTF-8 text is never shorter in bytes than in UTF-16 units.
    const QString clipboard = QGuiApplication::clipboard()->text();
    std::string text;
    // The text is converted only when its UTF-16 length is within the limit. The byte length is
    // then checked as well, since characters outside ASCII take more bytes than units.
    if (static_cast<std::size_t>(clipboard.size()) <= kSettingsTextLimit) {
        text = clipboard.toStdString();
    }
    if (text.size() > kSettingsTextLimit || static_cast<std::size_t>(clipboard.size()) > kSettingsTextLimit) {
        questions_.notify(
            QMessageBox::Warning, kPasteTitle,
            QStringLiteral("Nothing was changed: the clipboard holds more than %1 of text, far more than a "
                           "kit's settings. Copy Kit Settings gives lines such as \"collar = 12\", one for "
                           "each setting.")
                .arg(QLocale::c().formattedDataSize(static_cast<qint64>(kSettingsTextLimit), 0,
                                                    QLocale::DataSizeTraditionalFormat)));
        return;
    }
    const ParsedSettings parsed = ParseSettingsText(text);
    if (parsed.problemCount > 0) {
        // Enough lines to find the fault, never a box taller than the screen.
        QStringList lines;
        for (const SettingsLineProblem& problem : parsed.problems) {
            lines << QStringLiteral("Line %1: %2 (%3)")
                         .arg(problem.line)
                         .arg(QString::fromStdString(problem.text), QString::fromStdString(problem.why));
        }
        // Only some problems carry their text; the rest are only counted. Example: 12 problem
        // lines with 5 carried show five lines and then "... and 7 more lines."
        if (parsed.problemCount > parsed.problems.size()) {
            lines << QStringLiteral("... and %1 more lines.").arg(parsed.problemCount - parsed.problems.size());
        }
        questions_.notify(
            QMessageBox::Warning, kPasteTitle,
            QStringLiteral("Nothing was changed: these lines of the clipboard text cannot be pasted.\n\n%1")
                .arg(lines.join(QLatin1Char('\n'))));
        return;
    }
    if (!parsed.Usable()) {
        questions_.notify(QMessageBox::Warning, kPasteTitle,
                          QStringLiteral("Nothing was changed: the clipboard holds no kit settings. Copy Kit Settings "
                                         "gives lines such as \"collar = 12\", one for each setting."));
        return;
    }
    KitConfig wanted = session_.values();
    for (const SettingChange& change : parsed.changes) {
        wanted[change.row] = change.value;
    }
    // The number samples follow the lists pasted, as they follow a kit loaded.
    const KitConfig held = HeldValues(wanted, session_.values());
    const SamplePlacement before = samples_.placement();
    const SamplePlacement placed =
        placeForKit(before, listValues<5>(ControlArray::ShortNumber, held),
                    listValues<5>(ControlArray::BackNumber, held), listValues<4>(ControlArray::FrontNumber, held));
    // Typing is closed even when the paste changes nothing, because edit closes it only when it
    // pushes a step.
    session_.closeTyping();
    session_.edit(kPasteTitle, held, before, placed);
}

}  // namespace vardolin::ui
