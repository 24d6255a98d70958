#include "ui/FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStandardItemModel>

#include <utility>

#include "core/pathrules.h"
#include "ui/PathText.h"

namespace vardolin::ui {

namespace {
QString modelPath(const QString& folder) { return QDir::cleanPath(QDir::fromNativeSeparators(folder)); }
}  // namespace

// The one door every change of the highlight passes: the view's mouse, keyboard
// and type-ahead handling all end in select(). A change the user makes is asked
// for first; one the user refuses leaves the highlight, and the row the keyboard
// works from, where they were.
class GuardedSelection : public QItemSelectionModel {
public:
    using QItemSelectionModel::QItemSelectionModel;
    using QItemSelectionModel::select;

    std::function<bool()> mayMove;
    bool quiet = false;   // the tree's own changes: neither asked nor reported
    bool frozen = false;  // rows are being removed: the view's pick of a neighbour is nobody's choice
    // The row refused during the input event being handled: one key press selects
    // its row twice (current row, then range), and is asked once.
    QPersistentModelIndex refused;

    QModelIndex highlighted() const {
        const QModelIndexList rows = selectedRows();
        return rows.isEmpty() ? QModelIndex() : rows.front();
    }

    void select(const QItemSelection& selection, SelectionFlags command) override {
        if (quiet || command == NoUpdate) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        const QModelIndex now = highlighted();
        const QModelIndex next = after(selection, command, now);
        if (next == now) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        // Nothing highlighted is no choice a user makes (a click beside the rows,
        // Ctrl+click on the highlighted row): the highlight stays.
        if (frozen) return;
        if (!next.isValid() || next == refused || (mayMove && !mayMove())) {
            if (next.isValid()) refused = next;
            if (now.isValid() && currentIndex() != now) {
                QScopedValueRollback<bool> keep(quiet, true);
                setCurrentIndex(now, NoUpdate);
            }
            return;
        }
        refused = QPersistentModelIndex();
        QItemSelectionModel::select(selection, command);
    }

private:
    // The highlighted row once COMMAND has run (one row at most: single selection).
    static QModelIndex after(const QItemSelection& selection, SelectionFlags command, const QModelIndex& now) {
        const QModelIndexList indexes = selection.indexes();
        const QModelIndex first = indexes.isEmpty() ? QModelIndex() : indexes.front().siblingAtColumn(0);
        QModelIndex next = command.testFlag(Clear) ? QModelIndex() : now;
        if (command.testFlag(Select) && first.isValid()) {
            next = first;
        } else if (command.testFlag(Deselect) && selection.contains(now)) {
            next = QModelIndex();
        } else if (command.testFlag(Toggle) && first.isValid()) {
            next = first == now ? QModelIndex() : first;
        }
        return next;
    }
};

FolderTree::FolderTree(QWidget* parent)
    : QTreeView(parent), model_(new FolderModel(this)), empty_(new QStandardItemModel(this)) {
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);  // rows are not measured one by one on a big folder
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    useModel(empty_);
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (QTreeView::model() == model_) collapsed_.insert(QPersistentModelIndex(index));
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (QTreeView::model() == model_ && collapsed_.remove(QPersistentModelIndex(index))) {
            readAgain([&] { model_->refresh(index); });
        }
    });
}

void FolderTree::useModel(QAbstractItemModel* model) {
    if (QTreeView::model() == model) {
        return;
    }
    QItemSelectionModel* old = selectionModel();
    setModel(model);
    QItemSelectionModel* made = selectionModel();
    selection_ = new GuardedSelection(model, this);
    selection_->mayMove = [this] { return mayLeave(); };
    setSelectionModel(selection_);
    delete made;
    delete old;
    for (int column = 1; column < model->columnCount(); ++column) {
        hideColumn(column);
    }
    // Taking focus makes the view pick a current row without highlighting it (the
    // window's first activation does so at start-up): only the highlight counts.
    connect(selection_, &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndex row = highlightedRow();
        if (row.isValid() && !selection_->quiet) {
            emit folderSelected(pathOf(row));
        }
    });
}

QModelIndex FolderTree::highlightedRow() const {
    return QTreeView::model() == model_ || showsResults() ? selection_->highlighted() : QModelIndex();
}

std::filesystem::path FolderTree::pathOf(const QModelIndex& row) const {
    return showsResults() ? results_->folderPath(row) : model_->folderPath(row);
}

QModelIndex FolderTree::rowOf(const std::filesystem::path& folder) {
    return showsResults() ? results_->indexOf(folder) : model_->index(folder);
}

void FolderTree::collectExpanded(const QModelIndex& parent) {
    if (!model_->isListed(parent)) return;
    for (int row = 0; row < model_->rowCount(parent); ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (isExpanded(child)) {
            expanded_.append(QPersistentModelIndex(child));
            collectExpanded(child);
        }
    }
}

void FolderTree::showResults(FolderResults* results) {
    if (!showsResults()) {
        folders_ = QTreeView::model();
        expanded_.clear();
        if (folders_ == model_) collectExpanded(QModelIndex());
    }
    results_ = results;
    // The model is reset at each keystroke; the view is given it once.
    if (QTreeView::model() != results) useModel(results);
    expandAll();
}

void FolderTree::showFolders(const std::optional<std::filesystem::path>& loaded) {
    if (!showsResults()) return;
    useModel(folders_ != nullptr ? folders_ : empty_);
    if (QTreeView::model() != model_) return;
    setRootIndex(QModelIndex());
    for (const QPersistentModelIndex& folder : std::as_const(expanded_)) {
        if (folder.isValid()) expand(folder);
    }
    expanded_.clear();
    if (loaded) {
        showLoaded(*loaded);
        const QModelIndex row = highlightedRow();
        if (row.isValid()) {
            QScopedValueRollback<bool> quiet(selection_->quiet, true);
            selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
            scrollTo(row);
        }
    }
}

QItemSelectionModel::SelectionFlags FolderTree::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    // Among the results the keys move the cursor only: the user walks down the
    // list and loads with Enter, not every folder on the way.
    if (showsResults() && event != nullptr && event->type() == QEvent::KeyPress) return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

void FolderTree::setRootFolder(const QString& folder) {
    setRootFolder(folder.isEmpty() ? std::filesystem::path() : textPath(modelPath(folder)));
    root_ = folder;
}

void FolderTree::setRootFolder(const std::filesystem::path& folder) {
    emit rootChanging();
    expanded_.clear();
    folders_ = nullptr;
    root_ = pathText(folder);
    setAccessibleDescription(root_.isEmpty()
                                 ? QStringLiteral("No GDB folder")
                                 : QStringLiteral("GDB folder %1").arg(isolated(QDir::toNativeSeparators(root_))));
#ifdef _WIN32
    // Windows names are UTF-16 and come across whole as text, so the root goes
    // through its text, with the separators the rows' paths are built with.
    const QString clean = modelPath(root_);
    if (folder.empty() || !QFileInfo(clean).isDir()) {
        useModel(empty_);
        return;
    }
    collapsed_.clear();
    model_->setRootPath(clean);
#else
    // Without a trailing separator, so that the rows' paths are the root's and a name.
    const std::filesystem::path clean = PlainFolderPath(folder);
    std::error_code error;
    // A root that is no folder shows an empty tree, never the whole file system.
    if (folder.empty() || !std::filesystem::is_directory(clean, error)) {
        useModel(empty_);
        return;
    }
    collapsed_.clear();
    model_->setRootFolder(clean);
#endif
    useModel(model_);
    setRootIndex(QModelIndex());
    // The root's folders are what the tree shows: read them now, once.
    model_->fetchMore(QModelIndex());
    QScopedValueRollback<bool> quiet(selection_->quiet, true);
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
}

std::optional<std::filesystem::path> FolderTree::selectedFolderPath() const {
    const QModelIndex row = highlightedRow();
    if (!row.isValid()) return std::nullopt;
    return pathOf(row);
}

QString FolderTree::selectedFolder() const {
    const QModelIndex row = highlightedRow();
    if (!row.isValid()) return QString();
    return QDir::toNativeSeparators(showsResults() ? pathText(results_->folderPath(row)) : model_->filePath(row));
}

bool FolderTree::selectFolder(const QString& folder) {
    if (QTreeView::model() != model_) {
        return false;
    }
    const QModelIndex index = model_->index(modelPath(folder));
    if (!index.isValid()) {
        return false;
    }
    selection_->refused = QPersistentModelIndex();
    if (index == highlightedRow()) {
        if (mayLeave()) emit folderSelected(model_->folderPath(index));
    } else {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return true;
}

void FolderTree::showLoaded(const std::filesystem::path& folder) {
    if (QTreeView::model() != model_ && !showsResults()) {
        return;
    }
    const QModelIndex index = rowOf(folder);
    if (index == highlightedRow()) {
        return;
    }
    QScopedValueRollback<bool> quiet(selection_->quiet, true);
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clearSelection();
    }
}

void FolderTree::refresh() {
    if (QTreeView::model() != model_) {
        return;
    }
    readAgain([this] { refreshExpanded(QModelIndex()); });
}

template <class Read>
void FolderTree::readAgain(Read read) {
    const bool highlighted = highlightedRow().isValid();
    read();
    if (highlighted && !highlightedRow().isValid()) {
        emit selectedFolderGone();
    }
}

void FolderTree::refreshExpanded(const QModelIndex& parent) {
    if (!model_->isListed(parent)) {
        return;
    }
    model_->refresh(parent);
    for (int row = 0; row < model_->rowCount(parent); ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (isExpanded(child)) {
            refreshExpanded(child);
        }
    }
}

void FolderTree::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    // The view repaints the items' own rectangles only, but a folder found to hold
    // folders (or none) changes its expand arrow, drawn left of the item: the rows
    // are repainted whole.
    const QRect first = visualRect(topLeft);
    const QRect last = visualRect(bottomRight);
    if (first.isEmpty() && last.isEmpty()) return;
    const int top = first.isEmpty() ? 0 : first.top();
    const int bottom = last.isEmpty() ? viewport()->height() : last.bottom();
    viewport()->update(QRect(0, top, viewport()->width(), bottom - top + 1));
}

void FolderTree::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // When the highlighted folder is gone from the disk, the view would highlight
    // a neighbour; nobody chose that one, so nothing is highlighted instead.
    QScopedValueRollback<bool> frozen(selection_->frozen, true);
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
    selection_->refused = QPersistentModelIndex();  // a new input: ask again
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        refresh();
        event->accept();
        return;
    }
    if (showsResults() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        const QModelIndex row = currentIndex();
        if (row.isValid()) {
            if (row == highlightedRow()) {
                // Enter on the loaded folder loads it again, as a click on it does.
                if (mayLeave()) emit folderSelected(pathOf(row));
            } else {
                selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
    // Clicking the highlighted folder loads it again (its edits are given up):
    // the guard is asked first, and a refusal leaves the click unanswered.
    selection_->refused = QPersistentModelIndex();  // a new input: ask again
    const QModelIndex hit = indexAt(event->position().toPoint());
    const bool onBranchMark = hit.isValid() && event->position().x() < visualRect(hit).left();
    const bool again = event->button() == Qt::LeftButton && hit.isValid() && !onBranchMark &&
                       hit.siblingAtColumn(0) == highlightedRow();
    if (again && !mayLeave()) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
    if (again && hit.isValid()) {
        emit folderSelected(pathOf(hit));
    }
}

}  // namespace vardolin::ui
