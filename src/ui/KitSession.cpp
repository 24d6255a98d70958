#include "ui/KitSession.h"

#include <QUndoCommand>

#include <algorithm>

namespace vardolin::ui {

namespace {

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
    Step(KitSession& session, const QString& name, EditRecord before, EditRecord after, int typing)
        : session_(session), before_(std::move(before)), after_(std::move(after)), typing_(typing) {
        setText(name);
    }

    int id() const override { return typing_ != 0 ? kTypingStepId : -1; }

    // Later typing in the same field, before its focus left: this step now ends
    // where that typing ended.
    bool mergeWith(const QUndoCommand* other) override {
        const auto* later = static_cast<const Step*>(other);
        if (typing_ == 0 || later->typing_ != typing_) {
            return false;
        }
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
        return true;
    }

    // The edit is on screen already when it is recorded: the first redo is the push's.
    void redo() override {
        if (pushed_) {
            session_.apply(after_);
        }
        pushed_ = true;
    }
    void undo() override { session_.apply(before_); }

private:
    KitSession& session_;
    EditRecord before_;
    EditRecord after_;
    int typing_;
    bool pushed_ = false;
};

KitSession::KitSession(QObject* parent) : QObject(parent) {
    connect(&history_, &QUndoStack::indexChanged, this, &KitSession::changed);
    connect(&history_, &QUndoStack::cleanChanged, this, &KitSession::changed);
}

KitSession::~KitSession() {
    // The steps call back into this document: they go before its members do.
    history_.clear();
}

void KitSession::showAll(const KitConfig& values) { values_ = showValues_ ? showValues_(values) : values; }

LoadResult KitSession::load(const std::filesystem::path& folder, const std::filesystem::path& tempFolder) {
    KitConfig values = readValues_ ? readValues_() : values_;
    LoadResult result = vardolin::LoadKitFolder(folder, tempFolder, kitText_, values);
    folder_ = folder;
    savable_ = result.editable;
    stamp_ = result.configStamp;
    openTyping_ = 0;
    history_.clear();
    showAll(values);
    saved_ = values_;
    emit changed();
    return result;
}

void KitSession::unload() {
    folder_.reset();
    savable_ = false;
    openTyping_ = 0;
    history_.clear();
    emit changed();
}

void KitSession::stopSaving() {
    savable_ = false;
    emit changed();
}

bool KitSession::hasUnsavedEdits() const { return canSave() && !history_.isClean() && values_ != saved_; }

void KitSession::recordEdit(const QString& name, const KitConfig& after, const SamplePlacement& before,
                            const SamplePlacement& placed) {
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
    values_ = after;
    history_.push(new Step(*this, name, std::move(was), std::move(now), 0));
}

void KitSession::recordTyping(const QString& name, std::size_t row, const KitConfig& after) {
    if (row >= kKeyCount || values_[row] == after[row]) {
        return;
    }
    if (openTyping_ == 0 || openTypingRow_ != row) {
        openTyping_ = ++nextTyping_;
        openTypingRow_ = row;
    }
    EditRecord was;
    EditRecord now;
    was.values.emplace_back(row, values_[row]);
    now.values.emplace_back(row, after[row]);
    values_[row] = after[row];
    history_.push(new Step(*this, name, std::move(was), std::move(now), openTyping_));
}

void KitSession::undo() {
    closeTyping();
    history_.undo();
}

void KitSession::redo() {
    closeTyping();
    history_.redo();
}

void KitSession::apply(const EditRecord& record) {
    KitConfig values = values_;
    for (const auto& [row, text] : record.values) {
        values[row] = text;
    }
    showAll(values);
    if (placeSamples_ && !record.samples.empty()) {
        placeSamples_(record.samples);
    }
    emit changed();
}

KitSession::SaveOutcome KitSession::Save(const std::filesystem::path& tempFolder, bool overwrite) {
    if (!canSave()) {
        return {};
    }
    if (readValues_) {
        values_ = readValues_();
    }
    KitConfig values = values_;
    SaveOptions options;
    if (!overwrite) {
        options.expected = &stamp_;
    }
    auto saved = vardolin::SaveKitConfig(*folder_, tempFolder, values, options);
    if (!saved) {
        const bool changedOnDisk = saved.error().code == ErrorCode::ChangedOnDisk;
        return {changedOnDisk ? SaveStatus::ChangedOnDisk : SaveStatus::Failed, saved.error()};
    }
    stamp_ = *saved;
    closeTyping();
    showAll(values);
    saved_ = values_;
    history_.setClean();
    emit changed();
    return {SaveStatus::Saved, std::nullopt};
}

}  // namespace vardolin::ui
