/*
 * Holds the loaded kit's values, the values as last loaded or saved, and an undo history of edits.
 * Edits and typing become Step commands on a QUndoStack. Pushing, undoing or redoing a step calls
 * apply, which sets the values and emits the signals the views follow. readFolder and commitSave
 * reset the saved baseline, the file stamp and the per-row origins that mark uses. Saving is split
 * in two: planSave checks the folder and file and computes new bytes, and commitSave writes them
 * and keeps the replaced version in the history folder.
 */
#include "ui/KitSession.h"

#include <QUndoCommand>

#include <algorithm>

#include "core/colourtext.h"
#include "core/fileio.h"
#include "core/history.h"
#include "core/historysave.h"
#include "core/kitconfig.h"

namespace vardolin::ui {

namespace {

// Every field of a sample's place is compared; only samples that differ go into a step.
bool samePlace(const SampleView& a, const SampleView& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height && a.opacity == b.opacity &&
           a.visible == b.visible;
}

// Steps of typing share one id, so that the history may join them.
constexpr int kTypingStepId = 1;

}  // namespace

// One edit of the user: what it set, and what was there before.
class KitSession::Step : public QUndoCommand {
public:
    // TYPING is 0 for ordinary edits; otherwise it is the number of the typing run that made this
    // step.
    Step(KitSession& session, const QString& name, EditRecord before, EditRecord after, int typing)
        : session_(session), before_(std::move(before)), after_(std::move(after)), typing_(typing) {
        setText(name);
    }

    // QUndoStack merges only steps with equal ids other than -1. Ordinary edits therefore never
    // merge, and typing steps reach mergeWith, which also requires the same run.
    int id() const override { return typing_ != 0 ? kTypingStepId : -1; }

    // Later typing in the same field, before its focus left: this step now ends
    // where that typing ended. Typing that ends where it began is no step.
    bool mergeWith(const QUndoCommand* other) override {
        const auto* later = static_cast<const Step*>(other);
        if (typing_ == 0 || later->typing_ != typing_) {
            return false;
        }
        // A row the later step repeats takes its newer text. A row new to this step also takes its
        // earlier value from the later step's before, so undo can restore it.
        for (const auto& [row, text] : later->after_.values) {
            auto known = std::find_if(after_.values.begin(), after_.values.end(),
                                      [r = row](const auto& entry) { return entry.first == r; });
            if (known != after_.values.end()) {
                known->second = text;
            } else {
                after_.values.emplace_back(row, text);
                const auto before = std::find_if(later->before_.values.begin(), later->before_.values.end(),
                                                 [r = row](const auto& entry) { return entry.first == r; });
                if (before != later->before_.values.end()) {
                    before_.values.push_back(*before);
                }
            }
        }
        // Example: typing in a field and then deleting back to the original text leaves after
        // equal to before, so the step is marked obsolete and QUndoStack discards it.
        setObsolete(after_.values == before_.values && after_.samples.empty());
        return true;
    }

    // QUndoStack::push calls redo, so pushing a step is what applies it.
    void redo() override { session_.apply(after_); }
    void undo() override { session_.apply(before_); }

private:
    KitSession& session_;
    EditRecord before_;
    EditRecord after_;
    int typing_;
};

KitSession::KitSession(QObject* parent) : QObject(parent) {
    connect(&history_, &QUndoStack::indexChanged, this, &KitSession::changed);
    connect(&history_, &QUndoStack::cleanChanged, this, &KitSession::changed);
}

KitSession::~KitSession() {
    // The steps call back into this document: they go before its members do.
    history_.clear();
}

void KitSession::setValues(const KitConfig& values) {
    if (values != values_) {
        values_ = values;
        emit valuesChanged(values_);
    }
}

LoadResult KitSession::readFolder(const std::filesystem::path& folder, const std::filesystem::path& tempFolder) {
    KitConfig values = values_;
    // A value the user gave the kit left behind, and did not save there, is that
    // edit's wherever it is shown next.
    if (folder_) {
        for (std::size_t row = 0; row < kKeyCount; ++row) {
            if (values[row] != saved_[row]) origins_[row] = {folder_, true};
        }
    }
    std::optional<std::string> bytes;
    // When the folder's files can be listed, the overload that also fills BYTES is used. Otherwise
    // BYTES stays empty, so configBytes_ is empty and ownSettings_ is false.
    const Result<std::vector<std::string>> names = ListNormalFiles(folder);
    LoadResult result = names ? vardolin::LoadKitFolder(folder, *names, tempFolder, kitText_, values, &bytes)
                              : vardolin::LoadKitFolder(folder, tempFolder, kitText_, values);
    if (result.kitTextReplaced) {
        kitTextFolder_ = folder;
    }

    folder_ = folder;
    kit_ = result.outcome != LoadOutcome::NotAKit;
    savable_ = kit_;
    refusal_ = result.refusal;
    stamp_ = result.configStamp;
    // The bytes are kept only when the stamp says config.txt exists.
    configBytes_ = stamp_.exists ? std::move(bytes) : std::nullopt;
    changedOnDisk_ = false;
    onDisk_.reset();
    openTyping_ = 0;
    // A newly read folder starts an empty history with no open typing run, and its values become
    // the saved baseline.
    history_.clear();
    setValues(HeldValues(values, values_));
    saved_ = values_;
    ownSettings_ = result.ownSettings && configBytes_.has_value();
    // With settings of its own, the kit text is this file's text.
    sources_ = ownSettings_ ? CompareWithFile(*configBytes_, kitText_, values_) : ValueSources{};

    // The kit text is applied again on every load: the rows it holds were set by
    // the folder it came from, whichever folder this is.
    std::array<bool, kKeyCount> fromKitText{};
    if (ownSettings_) {
        for (std::size_t row = 0; row < kKeyCount; ++row) {
            fromKitText[row] = sources_.source[row] != ValueSource::NotInFile;
        }
    } else {
        fromKitText = KeysOccurring(kitText_);
    }
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (fromKitText[row]) origins_[row] = {kitTextFolder_, false};
    }
    // Order matters: cleared rows and reset colours override the kit-text origins set just before,
    // so those rows are left with no origin.
    for (const std::size_t row : result.clearedRows) origins_[row] = {};
    if (result.coloursReset) {
        for (std::size_t row = 0; row < kKeyCount; ++row) {
            if (kKeyTable[row].kind == KeyKind::Colour) origins_[row] = {};
        }
    }
    emit changed();
    return result;
}

// Keeps the values shown but drops the folder, the kit state and the history, so mark returns
// nothing for any row afterwards.
void KitSession::unload() {
    folder_.reset();
    changedOnDisk_ = false;
    onDisk_.reset();
    kit_ = false;
    savable_ = false;
    refusal_.reset();
    openTyping_ = 0;
    history_.clear();
    emit changed();
}

void KitSession::stopSaving() {
    savable_ = false;
    emit changed();
}

// Without a change on disk, edits that end back at the saved values count as nothing unsaved, even
// when the history is not clean. After a change on disk, the values are compared with that file's
// values instead, and a file that gave none always counts as unsaved.
bool KitSession::hasUnsavedEdits() const {
    if (!canEdit()) {
        return false;
    }
    if (changedOnDisk_) {
        return !onDisk_ || values_ != *onDisk_;
    }
    return !history_.isClean() && values_ != saved_;
}

void KitSession::noteChangedOnDisk(const std::filesystem::path& file) {
    changedOnDisk_ = true;
    onDisk_.reset();
    // A file that gives no values of its own differs from any values shown.
    if (const Result<FileContent> now = ReadFileStamped(file); now && !RefuseToReplace(file, now->bytes)) {
        KitConfig values = saved_;
        if (ApplyKitText(BuildKitText(now->bytes), values) > 0) {
            onDisk_ = std::move(values);
        }
    }
    emit changed();
}

std::optional<RowMark> KitSession::mark(std::size_t row) const {
    // Only rows showing their saved value in a loaded kit get a mark; an edited row gets none.
    if (row >= kKeyCount || !folder_ || !kit_ || values_[row] != saved_[row]) {
        return std::nullopt;
    }
    RowMark marked;
    marked.origin = origins_[row];
    // The first condition that holds decides the mark: a refusal, then no file, a blank file, and
    // a file without settings of its own. Only after these is the row's own source used, and a row
    // the file sets gets no mark.
    if (refusal_) {
        marked.standing = Standing::Refused;
    } else if (!configBytes_) {
        marked.standing = Standing::NoFile;
    } else if (IsBlankConfig(*configBytes_)) {
        marked.standing = Standing::BlankFile;
    } else if (!ownSettings_) {
        marked.standing = Standing::NoSettings;
    } else {
        switch (sources_.source[row]) {
            case ValueSource::File:
                return std::nullopt;
            case ValueSource::NotInFile:
                marked.standing = Standing::NotInFile;
                break;
            case ValueSource::Otherwise:
                marked.standing = Standing::Otherwise;
                break;
            case ValueSource::NoColour:
                marked.standing = Standing::NoColour;
                break;
        }
        marked.said = sources_.said[row];
    }
    return marked;
}

void KitSession::edit(const QString& name, const KitConfig& wanted, const SamplePlacement& before,
                      const SamplePlacement& placed) {
    // Only rows whose held value changes, and samples whose place changes, enter the step, with
    // old and new values side by side. An edit that changes neither pushes nothing and leaves open
    // typing as it is.
    const KitConfig after = HeldValues(wanted, values_);
    EditRecord was;
    EditRecord now;
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (values_[row] != after[row]) {
            was.values.emplace_back(row, values_[row]);
            now.values.emplace_back(row, after[row]);
        }
    }
    for (std::size_t i = 0; i < kSampleCount; ++i) {
        if (!samePlace(before[i], placed[i])) {
            was.samples.emplace_back(static_cast<Sample>(i), before[i]);
            now.samples.emplace_back(static_cast<Sample>(i), placed[i]);
        }
    }
    if (now.values.empty() && now.samples.empty()) {
        return;
    }
    closeTyping();
    history_.push(new Step(*this, name, std::move(was), std::move(now), 0));
}

void KitSession::type(const QString& name, std::size_t row, const std::string& text) {
    // Typing is for colour fields, and the field itself keeps the text within its room.
    if (row >= kKeyCount || kKeyTable[row].kind != KeyKind::Colour || values_[row] == text) {
        return;
    }
    // A new run number starts when no run is open or the row differs, so typing in another field
    // never joins the earlier field's step.
    if (openTyping_ == 0 || openTypingRow_ != row) {
        openTyping_ = ++nextTyping_;
        openTypingRow_ = row;
    }
    EditRecord was;
    EditRecord now;
    was.values.emplace_back(row, values_[row]);
    now.values.emplace_back(row, text);
    history_.push(new Step(*this, name, std::move(was), std::move(now), openTyping_));
}

std::vector<std::size_t> KitSession::rowsWithoutColour() const {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (kKeyTable[row].kind == KeyKind::Colour && !NormaliseColourText(values_[row])) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Typing is closed first, so keystrokes after an undo or redo are not joined to the step the stack
// now ends at.
void KitSession::undo() {
    closeTyping();
    history_.undo();
}

void KitSession::redo() {
    closeTyping();
    history_.redo();
}

// Rows not in the record keep their current values. samplesPlaced is emitted only when the record
// moved samples; changed is emitted in every case.
void KitSession::apply(const EditRecord& record) {
    KitConfig values = values_;
    for (const auto& [row, text] : record.values) {
        values[row] = text;
    }
    setValues(values);
    if (!record.samples.empty()) {
        emit samplesPlaced(record.samples);
    }
    emit changed();
}

KitSession::SaveOutcome KitSession::planSave(const std::filesystem::path& tempFolder, bool overwrite,
                                             PlannedSave& planned) {
    if (!canSave()) {
        return {};
    }
    if (refusal_) {
        return {SaveStatus::Refused, refusal_};
    }
    const Result<KitTemplate> kitTemplate = ReadKitTemplate(tempFolder / kConfigFileName);
    if (!kitTemplate) {
        return {SaveStatus::Failed, kitTemplate.error()};
    }
    if (std::optional<Error> gone = KitFolderGone(*folder_)) {
        return {SaveStatus::Failed, std::move(gone)};
    }
    const std::filesystem::path file = *folder_ / kConfigFileName;
    std::optional<std::string> oldBytes = configBytes_;
    FileStamp expected = stamp_;
    // Without OVERWRITE, a file changed since load stops the save, and a change on disk is
    // recorded. With OVERWRITE, the file as it is now becomes the one replaced and supplies the
    // expected stamp. When that file is missing, the stamp taken of its absence is used instead.
    if (!overwrite) {
        if (std::optional<Error> changed = ChangedSinceLoaded(file, stamp_)) {
            const bool onDisk = changed->code == ErrorCode::ChangedOnDisk;
            if (onDisk) {
                noteChangedOnDisk(file);
            }
            return {onDisk ? SaveStatus::ChangedOnDisk : SaveStatus::Failed, std::move(changed)};
        }
    } else if (Result<FileContent> now = ReadFileStamped(file)) {
        // What replaces the other program's file is weighed against that file.
        if (std::optional<Error> refused = RefuseToReplace(file, now->bytes)) {
            return {SaveStatus::Refused, std::move(refused)};
        }
        oldBytes = std::move(now->bytes);
        expected = now->stamp;
    } else if (now.error().code == ErrorCode::NotFound) {
        const Result<FileStamp> none = StampFile(file);
        if (!none) {
            return {SaveStatus::Failed, none.error()};
        }
        oldBytes.reset();
        expected = *none;
    } else {
        return {SaveStatus::Failed, now.error()};
    }
    // The plan is built from the template's save text, the bytes to be replaced, the values shown
    // and the rows edited since the last load or save.
    planned.plan = PlanKitSave(kitTemplate->saveText, oldBytes, values_, RowsEdited(saved_, values_));
    planned.expected = expected;
    planned.replaced = std::move(oldBytes);
    return {SaveStatus::Planned, std::nullopt};
}

KitSession::SaveOutcome KitSession::commitSave(const PlannedSave& planned) {
    if (!canSave() || refusal_) {
        return {};
    }
    SaveOptions options;
    options.expected = &planned.expected;
    // The write runs inside ChangeKeepingHistory, which is given the replaced bytes and a
    // description of the rewrite. options carries the planned expected stamp.
    const KeptChange kept =
        ChangeKeepingHistory(historyFolder_, *folder_, "vardolin", DescribeRewrite(planned.plan.rewrite),
                             planned.replaced, [&] { return SaveKitBytes(*folder_, planned.plan.bytes, options); });
    const Result<FileStamp>& saved = kept.result;
    if (!saved) {
        const bool changedOnDisk = saved.error().code == ErrorCode::ChangedOnDisk;
        if (changedOnDisk) {
            noteChangedOnDisk(*folder_ / kConfigFileName);
        }
        return {changedOnDisk ? SaveStatus::ChangedOnDisk : SaveStatus::Failed, saved.error()};
    }
    stamp_ = *saved;
    configBytes_ = planned.plan.bytes;
    changedOnDisk_ = false;
    onDisk_.reset();
    closeTyping();
    // The values become what the plan wrote. These become the new saved baseline, and the history
    // is marked clean below.
    setValues(HeldValues(planned.plan.written, values_));
    saved_ = values_;
    // The file now says what is shown, but for the keys left out of it.
    ownSettings_ = true;
    sources_ = CompareWithFile(*configBytes_, BuildKitText(*configBytes_), values_);
    // Each row the plan wrote now originates in this folder; rows left out keep their earlier
    // origin.
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (std::find(planned.plan.leftOut.begin(), planned.plan.leftOut.end(), row) == planned.plan.leftOut.end()) {
            origins_[row] = {folder_, false};
        }
    }
    history_.setClean();
    emit changed();
    std::optional<Error> historyProblem = kept.historyProblem;
    // The caps are applied once while the editor runs, after its first kept save.
    if (!kept.runId.empty() && !historyPruned_) {
        historyPruned_ = true;
        // A pruning error is reported only when the save itself raised no history problem.
        if (const Status pruned = PruneHistory(historyFolder_, kept.runId); !pruned && !historyProblem) {
            historyProblem = pruned.error();
        }
    }
    return {SaveStatus::Saved, std::nullopt, historyProblem};
}

}  // namespace vardolin::ui
