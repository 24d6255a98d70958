#pragma once
// The folder tree of the GDB: folders only, read lazily (a folder's children are
// listed when it is shown or expanded), so that a GDB with tens of thousands of
// kit folders opens at once. Expanding a folder again, or F5, reads it again so
// that kit folders made meanwhile appear.

#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QTreeView>

#include "FolderModel.h"

namespace vardolin::ui {

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // Roots the tree at FOLDER (shown as the folder's children).
    void setRootFolder(const QString& folder);
    QString rootFolder() const { return root_; }
    // The selected folder's path without a trailing separator, or "" when none.
    QString selectedFolder() const;
    // Selects FOLDER (a folder below the root) as the user would, loading it.
    bool selectFolder(const QString& folder);

    FolderModel* folderModel() const { return model_; }
    // Reads the root and every expanded folder again.
    void refresh();

signals:
    // A folder was selected, or the selected folder was clicked again.
    void folderSelected(const QString& folder);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    void UseModel(QAbstractItemModel* model);

    void RefreshExpanded(const QModelIndex& parent);

    FolderModel* model_;
    QSet<QPersistentModelIndex> collapsed_;
    bool removingRows_ = false;  // read before, to be read again when expanded
    QAbstractItemModel* empty_;
    QString root_;
};

}  // namespace vardolin::ui
