#pragma once
// Finding folders by name anywhere below the GDB root, listed by the tree or not.
//
// The folders are found once per search by the core walk (its link, loop and
// hidden-folder rules), on a thread of its own, and kept as names in memory, each
// path already folded for matching (see NameFolding.h); each keystroke then only
// matches those folded paths, on the window's thread. The walking
// thread touches no widget and no shared state: it builds batches of its own and
// posts them to the window's thread, which alone appends them to the index.

#include <QAbstractItemModel>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QThread;

namespace vardolin::ui {

// Every folder a walk found, in the walk's order: each folder after its parent.
// Folder 0 is the root. A link to a folder of the GDB is there under its own
// name, as a folder with nothing below it: the folder it leads to is there too.
struct FolderIndex {
    std::vector<std::filesystem::path> paths;  // as the disk names them: the path to load
    std::vector<QString> names;                // as shown
    std::vector<QString> foldedPaths;          // the path below the root, folded for matching ("/team/kit")
    std::vector<char> isKit;                   // a kit folder by the editor's own rule for loading one
    std::vector<std::string> sortKeys;         // natural order, as the tree sorts
    std::vector<int> parents;                  // -1 for the root

    std::size_t size() const { return paths.size(); }
    void clear();
    void append(FolderIndex&& more);
};

// Runs the walk of one root on a thread of its own and grows the index as
// batches of folders arrive.
class FolderWalker : public QObject {
    Q_OBJECT
public:
    explicit FolderWalker(QObject* parent = nullptr);
    ~FolderWalker() override;

    // Empties the index and walks ROOT; a walk still running is given up first.
    void start(const std::filesystem::path& root);
    // Gives up the running walk: nothing more of it reaches the index.
    void cancel();
    bool isWalking() const { return thread_ != nullptr && !done_; }
    const FolderIndex& index() const { return index_; }
    // How many folders the finished walk could not read (no permission, a path too long to open).
    int unreadableCount() const { return unreadable_; }

signals:
    void grown();     // index() holds more folders
    void finished();  // the walk has found every folder

private:
    void deliver(unsigned walk, FolderIndex&& batch, bool last, int unreadable);

    FolderIndex index_;
    QThread* thread_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
    unsigned walk_ = 0;  // which walk a batch belongs to: a given-up walk's batches are dropped
    bool done_ = false;
    int unreadable_ = 0;
};

// The folders of an index whose path below the root holds every word of a text,
// ignoring accents and case, as a tree in the folder tree's natural order: each
// match with the folders above it, and everything below it (a team that matches
// brings its kits).
class FolderResults : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderResults(QObject* parent = nullptr);

    // Shows nothing until match() is called; the index must outlive this model's use of it.
    void setIndex(const FolderIndex* index);
    // Shows the folders whose folded path holds every word of TEXT, with the
    // folders above and below them.
    void match(const QString& text);
    void clear();
    QString text() const { return text_; }
    // Folders that match where their parent does not: the folders below a match are shown, not counted.
    int matchCount() const { return matches_; }
    // The kit folders shown (matches and those below one), and the folders that hold them.
    int kitCount() const { return kits_; }
    int teamCount() const { return teams_; }
    // What the field says of the results: "3 kits in 1 team", "2 folders", "No folder matches".
    QString summary() const;
    // Whether the row is a kit folder, which Enter loads; any other row with rows below it opens instead.
    bool isKit(const QModelIndex& index) const;

    std::filesystem::path folderPath(const QModelIndex& index) const;
    // The row of FOLDER when it is shown; invalid otherwise.
    QModelIndex indexOf(const std::filesystem::path& folder) const;
    // The first match, from the top.
    QModelIndex firstMatch() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int folderOf(const QModelIndex& index) const;
    const std::vector<int>& childrenOf(int folder) const;

    const FolderIndex* index_ = nullptr;
    QString text_;
    int matches_ = 0;
    int kits_ = 0;
    int teams_ = 0;
    // Per folder: 0 hidden, 1 above a match, 2 a match, 3 below a match. A folder
    // whose path matches is 2 or 3: a child's path holds its parent's.
    std::vector<char> shown_;
    // What the last match found, so that the next text that only adds to it looks no further.
    std::vector<int> pathMatched_;  // the folders of shown_ 2 and 3, parents first
    QStringList matchedWords_;
    std::size_t matchedSize_ = 0;  // the index's size then: a folder that arrived since was never looked at
    std::vector<int> rowOf_;       // per shown folder, its row below its parent
    std::unordered_map<int, std::vector<int>> children_;  // per shown folder with shown children
    mutable QIcon folderIcon_;
};

}  // namespace vardolin::ui
