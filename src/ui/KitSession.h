#pragma once
// The kit being edited, without any widget: the folder loaded, the kit's values
// (the one copy: the fields show them), the values as loaded or last saved, the
// file's stamp and bytes, where each value came from, and the history of the
// user's edits. Loading, saving and the changed-on-disk guard go through here,
// and so does every question about unsaved edits.
//
// Every edit is a step of the history, and a step's redo() is what writes the
// values it sets: the first redo when the step is pushed, each redo after an
// undo. The fields follow valuesChanged; the sample digits, whose places a step
// records with it, follow samplesPlaced. What a field can hold is the key
// table's rule (HeldValues), so the values held are always the values shown.

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fileio.h"
#include "core/keytable.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "core/kitsave.h"
#include "core/result.h"
#include "ui/SampleGeometry.h"

namespace vardolin::ui {

// Where the value a row shows was last set: the folder whose config.txt gave it
// (none: no config.txt has given it since start-up), or an edit made while that
// folder was loaded and not saved there.
struct RowOrigin {
    std::optional<std::filesystem::path> folder;
    bool edited = false;

    bool operator==(const RowOrigin&) const = default;
};

// Why a row shows a value that is not the loaded kit's own file's.
enum class Standing {
    NotInFile,   // the kit's config.txt lacks the key: an earlier kit's value
    Otherwise,   // the file says something the field cannot show as written
    NoColour,    // the file's colour text is not six hexadecimal digits
    NoFile,      // the folder has no config.txt
    BlankFile,   // the folder's config.txt holds nothing
    NoSettings,  // the folder's config.txt holds text, but no setting line
    Refused,     // the folder's config.txt cannot be read
};

struct RowMark {
    Standing standing = Standing::NotInFile;
    RowOrigin origin;  // where the value shown came from
    std::string said;  // Otherwise and NoColour: what config.txt says
};

class KitSession : public QObject {
    Q_OBJECT
public:
    using SamplePlaces = std::vector<std::pair<Sample, SampleView>>;

    explicit KitSession(QObject* parent = nullptr);
    ~KitSession() override;

    // ---- Reading a kit folder ----
    // Reads FOLDER into the document the way selecting it does: its values over
    // the ones held, and the history starts afresh. The result tells the window
    // what else to show.
    LoadResult readFolder(const std::filesystem::path& folder, const std::filesystem::path& tempFolder);
    // Nothing is loaded any more; the values stay as they are.
    void unload();
    bool isLoaded() const { return folder_.has_value(); }
    const std::optional<std::filesystem::path>& folder() const { return folder_; }
    // The kit text: the last config.txt read, kept across folders.
    const std::string& kitText() const { return kitText_; }
    // The folder whose config.txt gave the kit text; none before the first one.
    const std::optional<std::filesystem::path>& kitTextFolder() const { return kitTextFolder_; }

    // ---- State ----
    const KitConfig& values() const { return values_; }
    // The colour rows whose text is no colour, even as typed: no save writes them.
    std::vector<std::size_t> rowsWithoutColour() const;
    // Whether Save is offered: a kit folder is loaded. A refused one is offered
    // too, so that Save can say why it writes nothing.
    bool canSave() const { return folder_.has_value() && savable_; }
    // Whether the user may change the values: a kit whose config.txt can be saved.
    bool canEdit() const { return canSave() && !refusal_; }
    // Why no save may replace the loaded folder's config.txt, if it is one that none may.
    const std::optional<Error>& refusal() const { return refusal_; }
    // Why ROW shows a value that is not this kit's file's own; none when it shows
    // the file's value or one the user gave since the kit was loaded or saved.
    std::optional<RowMark> mark(std::size_t row) const;
    // The window no longer shows the loaded folder as the one to save into.
    void stopSaving();
    // Edits that saving would keep and leaving would lose: the history moved away
    // from the saved point and the values differ from the saved ones. Once a save
    // found the file changed by another program, the values are compared with
    // what that file holds instead, until the next load or save: an undo back to
    // the values loaded is then no return to what is on disk.
    bool hasUnsavedEdits() const;

    // ---- Editing ----
    // The user's edit NAME, as one step: the values become WANTED (as far as the
    // fields can hold them), the samples move from BEFORE to PLACED. An edit
    // that changes nothing is no step.
    void edit(const QString& name, const KitConfig& wanted, const SamplePlacement& before,
              const SamplePlacement& placed);
    // Typing in the colour field of ROW, which now holds TEXT: one step for the
    // whole typing, until closeTyping. Typing that ends where it began leaves the
    // history.
    void type(const QString& name, std::size_t row, const std::string& text);
    // The field typed in lost the focus: the next typing is a step of its own.
    void closeTyping() { openTyping_ = 0; }
    bool isTyping() const { return openTyping_ != 0; }
    QUndoStack& history() { return history_; }
    const QUndoStack& history() const { return history_; }
    void undo();
    void redo();

    // ---- Saving ----
    // Where every save keeps the bytes it replaces; empty: nowhere.
    void setHistoryFolder(std::filesystem::path folder) { historyFolder_ = std::move(folder); }
    const std::filesystem::path& historyFolder() const { return historyFolder_; }
    // config.txt as loaded or last saved by this document.
    const FileStamp& stamp() const { return stamp_; }
    // A save runs in two halves, so that the window can ask between them: plan
    // decides the bytes against the file as it is, commit writes exactly those.
    enum class SaveStatus { Saved, Planned, ChangedOnDisk, Refused, Failed, NotSavable };
    struct SaveOutcome {
        SaveStatus status = SaveStatus::NotSavable;
        std::optional<Error> error;
        // Saved, but the bytes it replaced could not be kept in the history.
        std::optional<Error> historyProblem = std::nullopt;
    };
    struct PlannedSave {
        SavePlan plan;
        FileStamp expected;                   // the file the plan replaces
        std::optional<std::string> replaced;  // its bytes; none: there is no file
    };
    // Plans the save of the values into the loaded folder's config.txt.
    // Unless OVERWRITE, only when the file is still what was loaded or last saved
    // (ChangedOnDisk otherwise); with OVERWRITE, against what the file holds now.
    SaveOutcome planSave(const std::filesystem::path& tempFolder, bool overwrite, PlannedSave& planned);
    // Writes PLANNED, under the kit folder's lock, if the file is still the one
    // planned against. The values are then planned.plan.written; that is no
    // step: the saved point moves to the present.
    SaveOutcome commitSave(const PlannedSave& planned);

signals:
    // Loaded, unloaded, saved, or the history moved: the unsaved state may differ.
    void changed();
    // The values are VALUES now: what the fields show.
    void valuesChanged(const KitConfig& values);
    // The sample digits named stand at these places now.
    void samplesPlaced(const SamplePlaces& samples);

private:
    class Step;
    // What a step's redo and undo do: the one path by which an edit writes values.
    void apply(const EditRecord& record);
    // VALUES are ones the fields can hold.
    void setValues(const KitConfig& values);
    // A save found FILE changed since the load or the last save: remember what it holds now.
    void noteChangedOnDisk(const std::filesystem::path& file);

    std::filesystem::path historyFolder_;
    bool historyPruned_ = false;
    std::optional<std::filesystem::path> folder_;
    std::string kitText_;
    std::optional<std::filesystem::path> kitTextFolder_;
    KitConfig values_ = KitConfig::Initial();
    // The values shown after the load or the last save: a row that still shows
    // its value here is one the user did not edit.
    KitConfig saved_ = KitConfig::Initial();
    FileStamp stamp_;  // config.txt as loaded or last saved: a save replaces only that
    // What config.txt holds by the last check that found it changed since
    // stamp_: the values a reload would show, or none when it would show no
    // values of its own (gone, unreadable, no settings). Only while changedOnDisk_.
    std::optional<KitConfig> onDisk_;
    bool changedOnDisk_ = false;
    std::optional<std::string> configBytes_;  // its bytes; none: there was no file
    bool savable_ = false;
    bool kit_ = false;  // a kit folder is loaded, not one that only clears the fields
    std::optional<Error> refusal_;
    bool ownSettings_ = false;  // the values came from this folder's config.txt
    std::array<RowOrigin, kKeyCount> origins_{};
    ValueSources sources_;  // for a file with settings: how each row stands to it
    QUndoStack history_;
    int openTyping_ = 0;  // the typing step that further typing joins, 0 for none
    std::size_t openTypingRow_ = 0;
    int nextTyping_ = 0;
};

}  // namespace vardolin::ui
