#include "FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>

namespace vardolin::ui {

namespace {
QString ModelPath(const QString& folder) { return QDir::cleanPath(QDir::fromNativeSeparators(folder)); }
}  // namespace

FolderTree::FolderTree(QWidget* parent)
    : QTreeView(parent), model_(new FolderModel(this)), empty_(new QStandardItemModel(this)) {
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);  // rows are not measured one by one on a big folder
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    UseModel(empty_);
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (QTreeView::model() == model_) collapsed_.insert(QPersistentModelIndex(index));
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (QTreeView::model() == model_ && collapsed_.remove(QPersistentModelIndex(index))) {
            model_->refresh(index);
        }
    });
}

void FolderTree::UseModel(QAbstractItemModel* model) {
    if (QTreeView::model() == model) {
        return;
    }
    QItemSelectionModel* old = selectionModel();
    setModel(model);
    delete old;
    for (int column = 1; column < model->columnCount(); ++column) {
        hideColumn(column);
    }
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Taking focus makes the view pick a current row without selecting it (the
        // window's first activation does so at start-up); only a selected folder is
        // the user's choice, and only that one is loaded.
        if (current.isValid() && QTreeView::model() == model_ && !removingRows_ &&
            selectionModel()->isSelected(current)) {
            emit folderSelected(QDir::toNativeSeparators(model_->filePath(current)));
        }
    });
}

void FolderTree::setRootFolder(const QString& folder) {
    root_ = folder;
    const QString path = ModelPath(folder);
    // A root that is no folder shows an empty tree, never the whole file system.
    if (folder.isEmpty() || !QFileInfo(path).isDir()) {
        UseModel(empty_);
        return;
    }
    collapsed_.clear();
    model_->setRootPath(path);
    UseModel(model_);
    setRootIndex(QModelIndex());
    // The root's folders are what the tree shows: read them now, once.
    model_->fetchMore(QModelIndex());
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
}

QString FolderTree::selectedFolder() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || QTreeView::model() != model_) {
        return QString();
    }
    return QDir::toNativeSeparators(model_->filePath(current));
}

bool FolderTree::selectFolder(const QString& folder) {
    if (QTreeView::model() != model_) {
        return false;
    }
    const QModelIndex index = model_->index(ModelPath(folder));
    if (!index.isValid()) {
        return false;
    }
    if (index == currentIndex()) {
        emit folderSelected(QDir::toNativeSeparators(model_->filePath(index)));
    } else {
        setCurrentIndex(index);
    }
    return true;
}

void FolderTree::refresh() {
    if (QTreeView::model() != model_) {
        return;
    }
    RefreshExpanded(QModelIndex());
}

void FolderTree::RefreshExpanded(const QModelIndex& parent) {
    if (!model_->isListed(parent)) {
        return;
    }
    model_->refresh(parent);
    for (int row = 0; row < model_->rowCount(parent); ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (isExpanded(child)) {
            RefreshExpanded(child);
        }
    }
}

void FolderTree::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // When the selected folder is gone from the disk, the view selects a
    // neighbour; nobody chose that one, so it is neither loaded nor left selected.
    const QModelIndex before = currentIndex();
    removingRows_ = true;
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
    removingRows_ = false;
    if (currentIndex() != before) {
        selectionModel()->clearSelection();
    }
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        refresh();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
    // Clicking the folder that is already selected loads it again, discarding edits.
    const QModelIndex before = currentIndex();
    QTreeView::mousePressEvent(event);
    const QModelIndex hit = indexAt(event->position().toPoint());
    const bool onBranchMark = hit.isValid() && event->position().x() < visualRect(hit).left();
    if (event->button() == Qt::LeftButton && hit.isValid() && !onBranchMark && hit == before &&
        currentIndex() == before && QTreeView::model() == model_) {
        emit folderSelected(QDir::toNativeSeparators(model_->filePath(hit)));
    }
}

}  // namespace vardolin::ui
