// The kit document alone, without a window: each row is a session of edits,
// typing, undo, redo, saves and reloads, and what the document holds after it,
// what it last told the fields to show, and what the file on disk says.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/keytable.h"
#include "core/kitconfig.h"
#include "tests/ui/support/KitFixture.h"
#include "ui/KitSession.h"

namespace vardolin::test {
namespace {

// One step of a scripted session; Run turns each kind into one KitSession call, and key and text
// stay empty for the kinds that need neither.
struct Act {
    enum Kind { Pick, Move, Type, Leave, Undo, Redo, Save, Reload } kind;
    std::string key;
    std::string text;
};

// Sets setting KEY to TEXT through the document's edit path, with every sample left where it was.
Act Pick(std::string key, std::string text) { return {Act::Pick, std::move(key), std::move(text)}; }
// A pick whose handler also moves the back number sample.
Act Move(std::string key, std::string text) { return {Act::Move, std::move(key), std::move(text)}; }
// Always types into shirt.color1; TEXT is the field's whole text after a keystroke, so Type("F"),
// Type("FA") and Type("FAB") spell out three keystrokes in one field.
Act Type(std::string text) { return {Act::Type, "shirt.color1", std::move(text)}; }
// The acts that take no key or text, shared by every row.
const Act kLeave{Act::Leave, {}, {}};
const Act kUndo{Act::Undo, {}, {}};
const Act kRedo{Act::Redo, {}, {}};
const Act kSave{Act::Save, {}, {}};
const Act kReload{Act::Reload, {}, {}};

// Where the back number sample stands before any Move; placedBackLeft starts here and a row's
// backLeft defaults to it.
constexpr float kBackLeft = 2040;

// One row of the table: a name, the acts run in order, and what must hold once they have all run.
struct Case {
    const char* name;
    std::vector<Act> acts;
    std::string collar;       // what the document holds
    std::string shirtColour;  // shirt.color1
    int steps;                // steps in the history
    QString undoText;         // "" when nothing can be undone
    bool canRedo;
    bool unsaved;
    std::string fileCollar;      // the collar line of config.txt afterwards
    float backLeft = kBackLeft;  // where the back number sample was last placed
};

// Lets gtest print a row by its name alone instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class KitDocument : public ::testing::TestWithParam<Case> {
protected:
    // Both signals are connected before the first readFolder, so whatever that read emits is
    // already recorded in shown and placedBackLeft.
    KitDocument() {
        kit = ToPath(fixture.MakeKit("Team A", SampleConfig()));
        QObject::connect(&session, &ui::KitSession::valuesChanged, [this](const KitConfig& values) { shown = values; });
        QObject::connect(&session, &ui::KitSession::samplesPlaced, [this](const ui::KitSession::SamplePlaces& places) {
            for (const auto& [sample, place] : places) {
                if (sample == ui::Sample::Back) placedBackLeft = place.left;
            }
        });
        session.readFolder(kit, ToPath(fixture.TempFolder()));
    }

    void Run(const Act& act) {
        // The placement before an edit is the start placement with the back sample at the left
        // last reported, so a Move after an undo or redo starts from where the document last put
        // the sample.
        ui::SamplePlacement before{ui::kBackSampleStart, ui::kFrontSampleStart, ui::kRightShortSampleStart,
                                   ui::kLeftShortSampleStart};
        before[0].left = placedBackLeft;
        switch (act.kind) {
            case Act::Pick:
            case Act::Move: {
                KitConfig wanted = session.values();
                // A fatal assertion here returns from Run only, though it still fails the test;
                // Set must accept the text, and whether a list holds the value is left to edit,
                // which the "76" row expects to make no step.
                ASSERT_TRUE(wanted.Set(act.key, act.text));
                ui::SamplePlacement placed = before;
                // Only the back sample moves, by 100; the redo row checks this as kBackLeft + 100.
                if (act.kind == Act::Move) placed[0].left += 100;
                session.edit(QString::fromStdString(act.key), wanted, before, placed);
                break;
            }
            case Act::Type:
                // FindKeyIndex must find shirt.color1, as its result is dereferenced unchecked.
                session.type(QStringLiteral("Shirt Color 1"), *FindKeyIndex(act.key), act.text);
                break;
            case Act::Leave:
                session.closeTyping();
                break;
            case Act::Undo:
                session.undo();
                break;
            case Act::Redo:
                session.redo();
                break;
            case Act::Save: {
                ui::KitSession::PlannedSave planned;
                // A save must first be planned into the temp folder and then committed with that
                // same plan; each stage reports its own status.
                ASSERT_EQ(session.planSave(ToPath(fixture.TempFolder()), false, planned).status,
                          ui::KitSession::SaveStatus::Planned);
                ASSERT_EQ(session.commitSave(planned).status, ui::KitSession::SaveStatus::Saved);
                break;
            }
            case Act::Reload:
                // Reads the same folder again; the reload row expects this to drop the history,
                // including a pick and pending typing.
                session.readFolder(kit, ToPath(fixture.TempFolder()));
                break;
        }
    }

    // Reads the collar value from the file on disk, between "collar = " (nine characters) and the
    // next carriage return: "collar = 42\r\n" gives "42"; with no "collar = " it gives an empty
    // string, and with no carriage return after it, the rest of the file.
    std::string FileCollar() {
        const std::string bytes = ReadBytes(fixture.Kit("Team A") + "/config.txt");
        const auto at = bytes.find("collar = ");
        return at == std::string::npos ? std::string() : bytes.substr(at + 9, bytes.find('\r', at) - at - 9);
    }

    KitFixture fixture;
    std::filesystem::path kit;
    ui::KitSession session;
    // Empty until valuesChanged fires; a row that never makes it fire skips the comparison with
    // the values held.
    std::optional<KitConfig> shown;
    // Only the back sample's left is kept from each samplesPlaced; the other samples are ignored.
    float placedBackLeft = kBackLeft;
};

TEST_P(KitDocument, HoldsWhatItsStepsLeave) {
    const Case& c = GetParam();
    // gtest builds a new fixture for each row, so every row starts from a freshly written kit and
    // an empty history.
    for (const Act& act : c.acts) Run(act);

    EXPECT_EQ(session.values().Get("collar"), c.collar);
    EXPECT_EQ(session.values().Get("shirt.color1"), c.shirtColour);
    EXPECT_EQ(session.history().count(), c.steps);
    // The undo text is read only when undo is possible, so a row writes "" for an empty undo stack
    // whatever undoText would return.
    EXPECT_EQ(session.history().canUndo() ? session.history().undoText() : QString(), c.undoText);
    EXPECT_EQ(session.history().canRedo(), c.canRedo);
    EXPECT_EQ(session.hasUnsavedEdits(), c.unsaved);
    EXPECT_EQ(FileCollar(), c.fileCollar);
    // The fields were last told to show what the document holds.
    if (shown) {
        EXPECT_EQ(*shown, session.values());
    }
    EXPECT_EQ(placedBackLeft, c.backLeft);
}

// Row names become test names, so they use only letters and underscores, as gtest requires. Trace
// of the save-between-steps row: picks 7 then 8 make two steps, undo returns to 7, the save writes
// 7 to disk, and redo gives 8, so the document is unsaved while the file still says 7.
INSTANTIATE_TEST_SUITE_P(
    Sessions, KitDocument,
    ::testing::Values(
        Case{"an_edit_is_one_step", {Pick("collar", "7")}, "7", "FF0000", 1, "collar", false, true, "42"},
        Case{"a_value_no_list_holds_is_no_step", {Pick("collar", "76")}, "42", "FF0000", 0, "", false, false, "42"},
        Case{"no_entry_is_a_value_a_list_holds", {Pick("collar", "")}, "", "FF0000", 1, "collar", false, true, "42"},
        Case{"typing_in_one_field_is_one_step",
             {Type("F"), Type("FA"), Type("FAB")},
             "42",
             "FAB",
             1,
             "Shirt Color 1",
             false,
             true,
             "42"},
        Case{"typing_that_ends_where_it_began_leaves_the_history",
             {Type("FF00001"), Type("FF0000")},
             "42",
             "FF0000",
             0,
             "",
             false,
             false,
             "42"},
        Case{"typing_after_the_field_was_left_is_a_step_of_its_own",
             {Type("AA"), kLeave, Type("AAB")},
             "42",
             "AAB",
             2,
             "Shirt Color 1",
             false,
             true,
             "42"},
        Case{"typing_back_after_a_pick_leaves_only_the_pick",
             {Pick("collar", "7"), Type("FF00009"), Type("FF0000")},
             "7",
             "FF0000",
             1,
             "collar",
             false,
             true,
             "42"},
        Case{"undo_gives_the_value_back", {Pick("collar", "7"), kUndo}, "42", "FF0000", 1, "", true, false, "42"},
        Case{"redo_applies_the_step_again",
             {Pick("collar", "7"), kUndo, kRedo},
             "7",
             "FF0000",
             1,
             "collar",
             false,
             true,
             "42"},
        Case{"a_step_puts_the_samples_back",
             {Move("back.number.size", "12"), kUndo},
             "42",
             "FF0000",
             1,
             "",
             true,
             false,
             "42",
             kBackLeft},
        Case{"redo_moves_the_samples_again",
             {Move("back.number.size", "12"), kUndo, kRedo},
             "42",
             "FF0000",
             1,
             "back.number.size",
             false,
             true,
             "42",
             kBackLeft + 100},
        Case{
            "save_writes_the_values_held", {Pick("collar", "7"), kSave}, "7", "FF0000", 1, "collar", false, false, "7"},
        Case{
            "undo_past_a_save_is_unsaved", {Pick("collar", "7"), kSave, kUndo}, "42", "FF0000", 1, "", true, true, "7"},
        Case{"redo_back_to_the_save_is_saved",
             {Pick("collar", "7"), kSave, kUndo, kRedo},
             "7",
             "FF0000",
             1,
             "collar",
             false,
             false,
             "7"},
        Case{"a_save_between_steps_keeps_the_later_one_to_redo",
             {Pick("collar", "7"), Pick("collar", "8"), kUndo, kSave, kRedo},
             "8",
             "FF0000",
             2,
             "collar",
             false,
             true,
             "7"},
        Case{"typing_after_a_save_that_returns_is_saved",
             {Pick("collar", "7"), kSave, Type("FF00001"), Type("FF0000")},
             "7",
             "FF0000",
             1,
             "collar",
             false,
             false,
             "7"},
        Case{"reload_starts_the_history_afresh",
             {Pick("collar", "7"), Type("00"), kReload},
             "42",
             "FF0000",
             0,
             "",
             false,
             false,
             "42"}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vardolin::test
