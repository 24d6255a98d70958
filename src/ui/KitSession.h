#pragma once
// The kit being edited, without any widget: the folder loaded, the values shown,
// the values as loaded or last saved, the file's stamp, and the history of the
// user's edits. Loading, saving and the changed-on-disk guard go through here,
// and so does every question about unsaved edits.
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
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "core/result.h"
#include "ui/SampleGeometry.h"

namespace vardolin::ui {

// The four sample digits over the kit preview, in this order.
enum class Sample { Back, Front, RightShort, LeftShort };
inline constexpr std::size_t kSampleCount = 4;
using SamplePlacement = std::array<SampleView, kSampleCount>;

// What one step sets: the values of some rows and the placement of some samples.
struct EditRecord {
    std::vector<std::pair<std::size_t, std::string>> values;  // key-table row, text
    std::vector<std::pair<Sample, SampleView>> samples;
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

    // ---- State ----
    const KitConfig& values() const { return values_; }
    // Whether Save may write the kit: loaded, and the folder is one the user can edit.
    bool canSave() const { return folder_.has_value() && savable_; }
    // The window no longer shows the loaded folder as the one to save into.
    void stopSaving();
    // Edits that saving would keep and leaving would lose: the history moved away
    // from the saved point and the values differ from the saved ones.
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
    enum class SaveStatus { Saved, ChangedOnDisk, Failed, NotSavable };
    struct SaveOutcome {
        SaveStatus status = SaveStatus::NotSavable;
        std::optional<Error> error;
    };
    // Writes the values into the loaded folder's config.txt. Unless OVERWRITE, only
    // when the file is still what was loaded or last saved. Lists without a value
    // are written as 0 and show 0 afterwards; that is no step: the saved point
    // moves to the present.
    SaveOutcome Save(const std::filesystem::path& tempFolder, bool overwrite);

signals:
    // Loaded, unloaded, saved, or the history moved: the unsaved state may differ.
    void changed();

private:
    class Step;
    void apply(const EditRecord& record);
    void showAll(const KitConfig& values);

    ShowValues showValues_;
    PlaceSamples placeSamples_;
    ReadValues readValues_;
    std::optional<std::filesystem::path> folder_;
    std::string kitText_;
    KitConfig values_ = KitConfig::Initial();
    KitConfig saved_ = KitConfig::Initial();
    FileStamp stamp_;  // config.txt as loaded or last saved: a save replaces only that
    bool savable_ = false;
    QUndoStack history_;
    int openTyping_ = 0;  // the typing step that further typing joins, 0 for none
    std::size_t openTypingRow_ = 0;
    int nextTyping_ = 0;
};

}  // namespace vardolin::ui
