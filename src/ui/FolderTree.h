#pragma once
// The folder tree of the GDB: folders only, read lazily (a folder's children are
// listed when it is shown or expanded), so that a GDB with tens of thousands of
// kit folders opens at once. Expanding a folder again, or F5, reads it again so
// that kit folders made meanwhile appear.
//
// The highlighted row is the folder the window has loaded. Whatever moves the
// highlight (a click, the keyboard, typing a name) asks the leave guard first and
// then reports the folder; the expand arrow and the focus alone move nothing.
// The user cannot take the highlight away, only move it.

#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QTreeView>

#include <filesystem>
#include <functional>
#include <optional>

#include "ui/FolderModel.h"
#include "ui/FolderSearch.h"

namespace vardolin::ui {

class GuardedSelection;

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Roots the tree at FOLDER (shown as the folder's children), the folder exactly
    // as the disk names it. Nothing is highlighted. A FOLDER that is no folder gives
    // an empty tree.
    void setRootFolder(const std::filesystem::path& folder);
    // The same for a folder named by a text (a chosen folder, a test's folder).
    void setRootFolder(const QString& folder);
    // The root as shown.
    QString rootFolder() const { return root_; }
    // The highlighted folder, built from its names as the disk holds them.
    std::optional<std::filesystem::path> selectedFolderPath() const;
    // The highlighted folder's path as shown, without a trailing separator, or "" when none.
    QString selectedFolder() const;
    // Highlights FOLDER (a folder below the root) as the user would: the guard is
    // asked, and the folder is reported (again, when it was highlighted already).
    bool selectFolder(const QString& folder);
    // Highlights FOLDER's row without reporting it, or highlights nothing when the
    // tree has no such row: the window loaded FOLDER by itself.
    void showLoaded(const std::filesystem::path& folder);

    // Asked before the highlight moves and before the highlighted folder is
    // reported again; false leaves the highlight, and everything else, as it is.
    void setLeaveGuard(std::function<bool()> mayLeave) { mayLeave_ = std::move(mayLeave); }

    FolderModel* folderModel() const { return model_; }
    // Reads the root and every expanded folder again.
    void refresh();

    // Shows RESULTS in place of the folders, fully open. The arrow keys then move
    // the cursor only: Enter or a click loads a folder, through the same guard.
    void showResults(FolderResults* results);
    // Shows the folders again, opened as they were, the loaded FOLDER highlighted.
    void showFolders(const std::optional<std::filesystem::path>& loaded);
    bool showsResults() const { return results_ != nullptr && QTreeView::model() == results_; }

signals:
    // The highlight moved onto FOLDER, or the highlighted FOLDER was clicked again.
    void folderSelected(const std::filesystem::path& folder);
    // Reading the folders again found the highlighted folder gone; nothing is highlighted now.
    void selectedFolderGone();
    // A new root is about to be shown.
    void rootChanging();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void useModel(QAbstractItemModel* model);
    QModelIndex highlightedRow() const;
    // The folder of a row of the model shown.
    std::filesystem::path pathOf(const QModelIndex& row) const;
    QModelIndex rowOf(const std::filesystem::path& folder);
    void collectExpanded(const QModelIndex& parent);
    bool mayLeave() const { return !mayLeave_ || mayLeave_(); }
    // Runs a reading of the folders again, and tells when it took the highlight away.
    template <class Read>
    void readAgain(Read read);

    void refreshExpanded(const QModelIndex& parent);

    FolderModel* model_;
    GuardedSelection* selection_ = nullptr;
    std::function<bool()> mayLeave_;
    QSet<QPersistentModelIndex> collapsed_;
    QAbstractItemModel* empty_;
    QString root_;
    FolderResults* results_ = nullptr;
    QAbstractItemModel* folders_ = nullptr;  // what showFolders() goes back to
    QList<QPersistentModelIndex> expanded_;  // the folders open before the results were shown
};

}  // namespace vardolin::ui
