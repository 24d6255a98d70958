#pragma once
// The folder tree of the GDB: folders only, read lazily (a folder's children are
// listed when it is expanded), so that a GDB with tens of thousands of kit
// folders opens at once.

#include <QFileSystemModel>
#include <QString>
#include <QTreeView>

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

    QFileSystemModel* fileSystemModel() const { return model_; }

signals:
    // A folder was selected, or the selected folder was clicked again.
    void folderSelected(const QString& folder);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void UseModel(QAbstractItemModel* model);

    QFileSystemModel* model_;
    QAbstractItemModel* empty_;
    QString root_;
};

}  // namespace vardolin::ui
