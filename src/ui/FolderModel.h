#pragma once
// The folders below one root, read lazily: a folder's children are listed the
// first time a view asks for them (one directory read, no per-entry metadata
// where the platform names the entry type), sorted once, and handed to the view
// in batches as it scrolls. A GDB of tens of
// thousands of kit folders costs nothing until a view shows its folder.
// A folder not read yet offers to be expanded once it is known to hold folders:
// the folders of the rows drawn are looked into just after the paint, up to their
// first sub-folder, so kit folders show no expand arrow.
// Which entries are folders, links included, is decided entry by entry by the
// core walk's own rule (FolderRoot::Classify), so that the tree shows what the
// find field finds.

#include <QAbstractItemModel>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin {
class FolderRoot;
}

namespace vardolin::ui {

class FolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderModel(QObject* parent = nullptr);
    ~FolderModel() override;

    // Roots the model at FOLDER; nothing is read yet. The root is the invalid index.
    void setRootPath(const QString& folder);
    // The same for the folder as the disk names it (bytes, on POSIX, UTF-8 or not).
    void setRootFolder(const std::filesystem::path& folder);
    QString rootPath() const;
    const std::filesystem::path& rootFolder() const { return rootFolder_; }

    // The folder itself, built from the names exactly as the disk holds them:
    // the path to read and write. The root index gives the root.
    std::filesystem::path folderPath(const QModelIndex& index) const;
    // The folder's path as shown ('/' separated; a name that is no UTF-8 shows
    // lossily), or "" for the root index.
    QString filePath(const QModelIndex& index) const;
    // The index of PATH (a folder below the root), listing the folders on the way;
    // invalid when it is not there.
    QModelIndex index(const std::filesystem::path& path);
    QModelIndex index(const QString& path);
    using QAbstractItemModel::index;

    // Reads the folder when not read yet and hands all its rows to the views
    // (fetchMore hands them out in batches as a view scrolls down).
    void fetchAll(const QModelIndex& parent);
    // Whether the folder's children have been read.
    bool isListed(const QModelIndex& parent) const;
    // Reads the folder again (when it was read before): folders that appeared are
    // inserted, folders that went away are removed, the others keep their rows.
    void refresh(const QModelIndex& parent);

    // Case-insensitive natural order: "Kit 2" before "Kit 10".
    static bool naturalLess(const QString& a, const QString& b);
    // A byte key of a UTF-8 name whose plain order is that natural order (ties
    // broken by the name's bytes). Safe on any thread.
    static std::string naturalKey(std::string_view utf8);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    void list(Node* node);
    void show(Node* node, int rows);
    std::filesystem::path pathOf(const Node* node) const;
    // Finds out, after the current paint, whether the folder of a shown row has
    // sub-folders, and tells the views when its expand arrow changes.
    void queueProbe(const QModelIndex& index) const;
    void probeQueued();
    static bool needsProbe(const Node& node);
    void probe(Node* node) const;

    std::unique_ptr<Node> root_;
    std::filesystem::path rootFolder_;
    // Where the root is on the disk, for telling where each link leads.
    std::unique_ptr<FolderRoot> linkRoot_;
    mutable QIcon folderIcon_;
    mutable std::vector<QPersistentModelIndex> probes_;
    bool inserting_ = false;
};

}  // namespace vardolin::ui
