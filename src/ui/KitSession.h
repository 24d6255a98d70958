#pragma once
// The kit being edited, without any widget: the folder loaded, the values shown,
// the values as loaded or last saved, the file's stamp and bytes, where each
// value shown came from, and the history of the user's edits. Loading, saving
// and the changed-on-disk guard go through here, and so does every question
// about unsaved edits.
//
// The window shows what this document holds. It hands each edit over as the
// values its fields show afterwards, with the sample placement before and after
// the pick's handler ran; undo and redo give the recorded values and placements
// back through the two show functions, and no handler runs again.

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
    // Shows VALUES in the fields and returns what the fields show afterwards (a
    // text a field cannot show leaves it as it was).
    using ShowValues = std::function<KitConfig(const KitConfig& values)>;
    // What the fields show now.
    using ReadValues = std::function<KitConfig()>;
    // Places the samples named.
    using PlaceSamples = std::function<void(const std::vector<std::pair<Sample, SampleView>>& samples)>;

    explicit KitSession(QObject* parent = nullptr);
    ~KitSession() override;

    void setShowValues(ShowValues show) { showValues_ = std::move(show); }
    void setPlaceSamples(PlaceSamples place) { placeSamples_ = std::move(place); }
    // Loading starts from, and saving writes, what the fields show: a field set by
    // other means than an edit is taken as it stands.
    void setReadValues(ReadValues read) { readValues_ = std::move(read); }

    // ---- Loading ----
    // Loads FOLDER the way selecting it does and shows its values; the history
    // starts afresh. The result tells the window what else to show.
    LoadResult load(const std::filesystem::path& folder, const std::filesystem::path& tempFolder);
    // Nothing is loaded any more; the values stay as shown.
    void unload();
    bool isLoaded() const { return folder_.has_value(); }
    const std::optional<std::filesystem::path>& folder() const { return folder_; }
    // The kit text: the last config.txt read, kept across folders.
    const std::string& kitText() const { return kitText_; }
    // The folder whose config.txt gave the kit text; none before the first one.
    const std::optional<std::filesystem::path>& kitTextFolder() const { return kitTextFolder_; }

    // ---- State ----
    const KitConfig& values() const { return values_; }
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
    // Records the user's edit NAME: the fields now show AFTER (the values before
    // are the ones this document holds), the samples moved from BEFORE to
    // PLACED. An edit that changed nothing is no step.
    void recordEdit(const QString& name, const KitConfig& after, const SamplePlacement& before,
                    const SamplePlacement& placed);
    // Typing in the colour field of ROW: one step for the whole typing, until closeTyping.
    void recordTyping(const QString& name, std::size_t row, const KitConfig& after);
    // The field typed in lost the focus: the next typing is a step of its own.
    void closeTyping() { openTyping_ = 0; }
    bool isTyping() const { return openTyping_ != 0; }
    QUndoStack& history() { return history_; }
    void undo();
    void redo();

    // ---- Saving ----
    // A save runs in two halves, so that the window can ask between them: plan
    // decides the bytes against the file as it is, commit writes exactly those.
    enum class SaveStatus { Saved, Planned, ChangedOnDisk, Refused, Failed, NotSavable };
    struct SaveOutcome {
        SaveStatus status = SaveStatus::NotSavable;
        std::optional<Error> error;
    };
    struct PlannedSave {
        SavePlan plan;
        FileStamp expected;  // the file the plan replaces
    };
    // Plans the save of the values shown into the loaded folder's config.txt.
    // Unless OVERWRITE, only when the file is still what was loaded or last saved
    // (ChangedOnDisk otherwise); with OVERWRITE, against what the file holds now.
    SaveOutcome planSave(const std::filesystem::path& tempFolder, bool overwrite, PlannedSave& planned);
    // Writes PLANNED, under the kit folder's lock, if the file is still the one
    // planned against. The fields then show planned.plan.written; that is no step:
    // the saved point moves to the present.
    SaveOutcome commitSave(const PlannedSave& planned);

signals:
    // Loaded, unloaded, saved, or the history moved: the unsaved state may differ.
    void changed();

private:
    class Step;
    void apply(const EditRecord& record);
    void showAll(const KitConfig& values);
    // A save found FILE changed since the load or the last save: remember what it holds now.
    void noteChangedOnDisk(const std::filesystem::path& file);

    ShowValues showValues_;
    PlaceSamples placeSamples_;
    ReadValues readValues_;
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
