#include "ui/FolderModel.h"

#include <QApplication>
#include <QDir>
#include <QPersistentModelIndex>
#include <QScopedValueRollback>
#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "core/fileio.h"
#include "core/folderwalk.h"
#include "ui/PathText.h"

#ifndef _WIN32
#include <dirent.h>
#endif

namespace fs = std::filesystem;

namespace vardolin::ui {

using vardolin::EntryKind;
using vardolin::FolderRoot;
using vardolin::ListedType;

namespace {

// A byte key whose plain order is the natural order: case folded, and every run
// of digits written as its length and its digits without leading zeros, so that
// numbers compare by value. UTF-8 keeps the order of the characters.
std::string naturalSortKey(std::string_view utf8);

// A folder's visible sub-folders as read, put in natural order only as far as
// they are asked for: a view shows a screenful first, and finding the first
// few hundred of 20,000 names costs a fraction of sorting them all.
class Listing {
public:
    // Names and keys go into two shared buffers and the order's items are made
    // on the way: for 20,000 names a few large blocks, not a string per key
    // moved around as the lists grow.
    void add(std::string_view name) {
        const std::string key = naturalSortKey(name);
        const auto index = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()),
                            static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key.size())});
        order_.push_back({Word(key, 0), Word(key, 8), index});
        names_.append(name);
        keys_.append(key);
    }
    std::size_t size() const { return entries_.size(); }

    // Puts the first COUNT names in natural order at the front, in order.
    void orderFirst(std::size_t count) {
        count = std::min(count, order_.size());
        if (count <= ordered_) return;
        auto less = [this](const Item& a, const Item& b) { return lessThan(a, b); };
        const auto from = order_.begin() + static_cast<std::ptrdiff_t>(ordered_);
        const auto to = order_.begin() + static_cast<std::ptrdiff_t>(count);
        if (to != order_.end()) std::nth_element(from, to, order_.end(), less);
        std::sort(from, to, less);
        ordered_ = count;
    }
    // The name at POSITION of the order (ordered up to there), or in any order beyond.
    std::string_view nameAt(std::size_t position) const { return nameOf(entries_[order_[position].index]); }

private:
    struct Entry {
        std::uint32_t nameOffset, nameSize, keyOffset, keySize;
    };
    // The first 16 bytes of the key as two numbers (for most names the whole
    // key): far fewer byte comparisons than whole strings.
    struct Item {
        std::uint64_t high, low;
        std::uint32_t index;
    };
    static std::uint64_t Word(std::string_view key, std::size_t from) {
        std::uint64_t value = 0;
        for (std::size_t i = from; i < from + 8; ++i) {
            value = (value << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        }
        return value;
    }
    std::string_view nameOf(const Entry& entry) const {
        return std::string_view(names_).substr(entry.nameOffset, entry.nameSize);
    }
    std::string_view keyOf(const Entry& entry) const {
        return std::string_view(keys_).substr(entry.keyOffset, entry.keySize);
    }
    bool lessThan(const Item& a, const Item& b) const {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        const Entry& ea = entries_[a.index];
        const Entry& eb = entries_[b.index];
        const int byKey = keyOf(ea).compare(keyOf(eb));
        return byKey != 0 ? byKey < 0 : nameOf(ea) < nameOf(eb);
    }

    std::string names_;  // the names as the disk holds them, one after another
    std::string keys_;   // their natural-order keys, the same way
    std::vector<Entry> entries_;
    std::vector<Item> order_;
    std::size_t ordered_ = 0;
};

// Whether the tree shows an entry: every folder the core walk yields, links to
// folders of the GDB (its aliases) and out of it included; hidden folders, and
// links to a folder that holds the GDB (the GDB inside itself), not.
bool shown(EntryKind kind) {
    return kind == EntryKind::Folder || kind == EntryKind::Alias || kind == EntryKind::LinkOut;
}

// Calls VISIT with the name of each sub-folder of FOLDER the tree shows, in the
// order the file system gives, until VISIT returns false. A folder that cannot
// be read (gone, no permission) has none. Names are as the disk holds them (on
// Windows, where names are UTF-16, as UTF-8).
template <class Visit>
void forEachSubfolder(const FolderRoot& root, const fs::path& folder, Visit visit) {
#ifdef _WIN32
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (!ec) {
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            std::error_code typeError;
            const ListedType listed = it->is_symlink(typeError)     ? ListedType::Link
                                      : it->is_directory(typeError) ? ListedType::Folder
                                                                    : ListedType::File;
            if (!shown(root.Classify(folder, it->path().filename().native(), listed))) continue;
            if (!visit(pathText(it->path().filename()).toStdString())) break;
        }
    }
#else
    // One pass over the directory: its entries carry their type, so only an
    // entry of unknown type or a link costs a look at what it is.
    DIR* dir = opendir(folder.c_str());
    if (dir != nullptr) {
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            const ListedType listed = entry->d_type == DT_DIR       ? ListedType::Folder
                                      : entry->d_type == DT_LNK     ? ListedType::Link
                                      : entry->d_type == DT_UNKNOWN ? ListedType::Unknown
                                                                    : ListedType::File;
            if (!shown(root.Classify(folder, name, listed))) continue;
            if (!visit(std::string_view(name))) break;  // bytes, UTF-8 or not: the name is the bytes
        }
        closedir(dir);
    }
#endif
}

// Reads the folder's visible sub-folders.
std::unique_ptr<Listing> readFolder(const FolderRoot& root, const fs::path& folder) {
    auto listing = std::make_unique<Listing>();
    forEachSubfolder(root, folder, [&](std::string_view name) {
        listing->add(name);
        return true;
    });
    return listing;
}

// Whether FOLDER holds a visible sub-folder: what decides its expand arrow. The
// folder is read only up to its first visible sub-folder; a kit folder, which
// holds a few files, takes one directory read.
bool hasSubfolder(const FolderRoot& root, const fs::path& folder) {
    bool found = false;
    forEachSubfolder(root, folder, [&](std::string_view) {
        found = true;
        return false;
    });
    return found;
}

// All of the folder's visible sub-folders, in natural order.
std::vector<std::string> readFolderNames(const FolderRoot& root, const fs::path& folder) {
    const auto listing = readFolder(root, folder);
    listing->orderFirst(listing->size());
    std::vector<std::string> names;
    names.reserve(listing->size());
    for (std::size_t i = 0; i < listing->size(); ++i) names.emplace_back(listing->nameAt(i));
    return names;
}

// The path of one name as ReadFolder keeps it.
fs::path namePath(const std::string& name) {
#ifdef _WIN32
    return fs::path(std::u8string(name.begin(), name.end()));
#else
    return fs::path(name);
#endif
}

QString shownName(const std::string& name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

struct FolderModel::Node {
    std::string name;  // as the disk holds it; empty for the root
    QString shown;     // the name as the user reads it
    Node* parent = nullptr;
    int row = 0;
    bool listed = false;
    // The rows handed to the views so far, in batches, so that a view lays out
    // only the rows it can reach; PENDING holds the rest of the folder as read.
    std::vector<std::unique_ptr<Node>> children;
    std::unique_ptr<Listing> pending;
    int total = 0;  // all sub-folders: the rows and what is pending
    // Until the folder is read: whether it has sub-folders, found out once its row
    // has been drawn (the expand arrow is drawn only then).
    enum class Subfolders : std::uint8_t { Unknown, Some, None };
    Subfolders subfolders = Subfolders::Unknown;
    bool drawn = false;       // its row has been on the screen
    bool probeAgain = false;  // found out before a refresh: asked again when next needed
    bool probeQueued = false;
};

namespace {

constexpr int kBatch = 256;  // rows handed to the views at a time: ten screenfuls

std::string naturalSortKey(std::string_view utf8) {
    std::string folded;
    bool ascii = true;
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        folded.assign(utf8);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    } else {
        folded = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded().toStdString();
    }
    std::string key;
    key.reserve(folded.size() + 4);
    const std::size_t n = folded.size();
    for (std::size_t i = 0; i < n;) {
        if (folded[i] >= '0' && folded[i] <= '9') {
            std::size_t end = i;
            while (end < n && folded[end] >= '0' && folded[end] <= '9') ++end;
            std::size_t first = i;
            while (first < end && folded[first] == '0') ++first;
            key.push_back('0');  // digits still sort where ASCII puts them
            key.push_back(static_cast<char>(0x30 + std::min<std::size_t>(end - first, 0x4F)));
            key.append(folded, first, end - first);
            i = end;
        } else {
            key.push_back(folded[i]);
            ++i;
        }
    }
    return key;
}

QString childPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Whether a part of a path names the same folder as NAME: byte for byte where
// names are bytes, without regard to case on Windows.
bool sameName(const fs::path& part, const std::string& name) {
#ifdef _WIN32
    return pathText(part).compare(shownName(name), Qt::CaseInsensitive) == 0;
#else
    return part.native() == name;
#endif
}

}  // namespace

std::string FolderModel::naturalKey(std::string_view utf8) { return naturalSortKey(utf8); }

bool FolderModel::naturalLess(const QString& a, const QString& b) {
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    const auto ka = naturalKey(std::string_view(ua.constData(), static_cast<std::size_t>(ua.size())));
    const auto kb = naturalKey(std::string_view(ub.constData(), static_cast<std::size_t>(ub.size())));
    if (ka != kb) return ka < kb;
    return ua < ub;
}

FolderModel::FolderModel(QObject* parent)
    : QAbstractItemModel(parent),
      root_(std::make_unique<Node>()),
      linkRoot_(std::make_unique<FolderRoot>(fs::path())) {}

FolderModel::~FolderModel() = default;

void FolderModel::setRootPath(const QString& folder) {
    setRootFolder(textPath(folder));
    root_->shown = folder;
}

void FolderModel::setRootFolder(const fs::path& folder) {
    beginResetModel();
    root_ = std::make_unique<Node>();
    root_->shown = QDir::fromNativeSeparators(pathText(folder));
    rootFolder_ = folder;
    linkRoot_ = std::make_unique<FolderRoot>(folder);
    endResetModel();
}

QString FolderModel::rootPath() const { return root_->shown; }

FolderModel::Node* FolderModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex FolderModel::indexOf(Node* node) const {
    return node == root_.get() || node == nullptr ? QModelIndex() : createIndex(node->row, 0, node);
}

fs::path FolderModel::pathOf(const Node* node) const {
    if (node == root_.get()) return rootFolder_;
    return pathOf(node->parent) / namePath(node->name);
}

fs::path FolderModel::folderPath(const QModelIndex& index) const { return pathOf(nodeOf(index)); }

QString FolderModel::filePath(const QModelIndex& index) const {
    if (!index.isValid()) return QString();
    const Node* node = nodeOf(index);
    return childPath(node->parent == root_.get() ? root_->shown : filePath(parent(index)), node->shown);
}

QModelIndex FolderModel::index(const QString& path) { return index(textPath(path)); }

QModelIndex FolderModel::index(const fs::path& path) {
    if (rootFolder_.empty()) return QModelIndex();
        // The parts of PATH below the root; the root's own parts must all match.
#ifdef _WIN32
    // A path may come with either separator and with "." or ".." in it, as the
    // folder that was opened by path does: look it up in the cleaned spelling the
    // tree's own rows are built with.
    fs::path wanted = textPath(QDir::cleanPath(QDir::fromNativeSeparators(pathText(path))));
#else
    fs::path wanted = path;
#endif
    fs::path root = rootFolder_;
    wanted.make_preferred();
    root.make_preferred();
    auto part = wanted.begin();
    for (const fs::path& rootPart : root) {
        if (rootPart.empty()) continue;  // a trailing separator
        if (part == wanted.end()) return QModelIndex();
#ifdef _WIN32
        if (pathText(*part).compare(pathText(rootPart), Qt::CaseInsensitive) != 0) return QModelIndex();
#else
        if (*part != rootPart) return QModelIndex();
#endif
        ++part;
    }
    Node* node = root_.get();
    for (; part != wanted.end(); ++part) {
        if (part->empty() || *part == ".") continue;
        if (!node->listed) list(node);
        auto find = [&]() -> Node* {
            for (const auto& child : node->children) {
                if (sameName(*part, child->name)) return child.get();
            }
            return nullptr;
        };
        Node* next = find();
        if (next == nullptr && node->pending) {
            // Not handed out yet: hand out every row, then it is among them.
            show(node, node->total);
            next = find();
        }
        if (next == nullptr) return QModelIndex();
        node = next;
    }
    return indexOf(node);
}

bool FolderModel::isListed(const QModelIndex& parent) const { return nodeOf(parent)->listed; }

void FolderModel::list(Node* node) {
    node->children.clear();
    node->pending = readFolder(*linkRoot_, pathOf(node));
    node->listed = true;
    node->total = static_cast<int>(node->pending->size());
    if (node->total == 0) {
        node->pending.reset();
        // The expand arrow goes: the folder turned out to have no folders.
        const QModelIndex parent = indexOf(node);
        if (parent.isValid()) emit dataChanged(parent, parent);
        return;
    }
    show(node, kBatch);
}

void FolderModel::show(Node* node, int rows) {
    const int shown = static_cast<int>(node->children.size());
    const int target = std::min(rows, node->total);
    // A view that asks for more rows while rows go in waits for the next batch.
    if (target <= shown || !node->pending || inserting_) return;
    node->pending->orderFirst(static_cast<std::size_t>(target));
    const QScopedValueRollback<bool> inserting(inserting_, true);
    beginInsertRows(indexOf(node), shown, target - 1);
    node->children.reserve(static_cast<std::size_t>(target));
    for (int row = shown; row < target; ++row) {
        auto child = std::make_unique<Node>();
        child->name = node->pending->nameAt(static_cast<std::size_t>(row));
        child->shown = shownName(child->name);
        child->parent = node;
        child->row = row;
        node->children.push_back(std::move(child));
    }
    if (target == node->total) node->pending.reset();
    endInsertRows();
}

void FolderModel::refresh(const QModelIndex& parentIndex) {
    Node* node = nodeOf(parentIndex);
    if (!node->listed) return;
    // Rows not handed out yet are handed out now: the changes below are then
    // told for every row.
    show(node, node->total);
    const std::vector<std::string> names = readFolderNames(*linkRoot_, pathOf(node));
    auto& children = node->children;
    auto renumber = [&] {
        for (std::size_t i = 0; i < children.size(); ++i) children[i]->row = static_cast<int>(i);
    };
    // Both lists are in the same order: folders gone are removed, then new ones
    // inserted, each as one run of rows, so rows that stay keep their state.
    // Names are compared as the disk holds them: two names that show alike are still two folders.
    const std::unordered_set<std::string_view> now(names.begin(), names.end());
    for (std::size_t i = children.size(); i > 0;) {
        --i;
        if (now.contains(children[i]->name)) continue;
        std::size_t first = i;
        while (first > 0 && !now.contains(children[first - 1]->name)) --first;
        beginRemoveRows(parentIndex, static_cast<int>(first), static_cast<int>(i));
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(first),
                       children.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        renumber();
        node->total = static_cast<int>(children.size());
        endRemoveRows();
        i = first;
    }
    // What is left is a part of NAMES in the same order; the rest is new.
    std::size_t at = 0;
    for (std::size_t n = 0; n < names.size();) {
        if (at < children.size() && children[at]->name == names[n]) {
            ++at;
            ++n;
            continue;
        }
        std::size_t last = n;
        while (last + 1 < names.size() && (at >= children.size() || children[at]->name != names[last + 1])) {
            ++last;
        }
        beginInsertRows(parentIndex, static_cast<int>(at), static_cast<int>(at + (last - n)));
        for (std::size_t k = n; k <= last; ++k) {
            auto child = std::make_unique<Node>();
            child->name = names[k];
            child->shown = shownName(child->name);
            child->parent = node;
            children.insert(children.begin() + static_cast<std::ptrdiff_t>(at + (k - n)), std::move(child));
        }
        renumber();
        node->total = static_cast<int>(children.size());
        endInsertRows();
        at += last - n + 1;
        n = last + 1;
    }
    if (children.empty() && parentIndex.isValid()) emit dataChanged(parentIndex, parentIndex);
    // Folders not read may have gained or lost sub-folders: asked again when next
    // shown, keeping their arrows until then.
    bool unread = false;
    for (const auto& child : children) {
        if (child->listed || child->subfolders == Node::Subfolders::Unknown) continue;
        child->probeAgain = true;
        unread = true;
    }
    if (unread) {
        emit dataChanged(index(0, 0, parentIndex), index(static_cast<int>(children.size()) - 1, 0, parentIndex));
    }
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return QModelIndex();
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return QModelIndex();
    return indexOf(nodeOf(child)->parent);
}

int FolderModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int FolderModel::columnCount(const QModelIndex&) const { return 1; }

bool FolderModel::hasChildren(const QModelIndex& parent) const {
    if (parent.column() > 0) return false;
    Node* node = nodeOf(parent);
    if (node->listed) return node->total > 0;
    if (!parent.isValid()) return true;  // the root, read when the tree is shown
    // A folder not read yet offers to be expanded once it is known to hold
    // folders. Whoever asks about a row on the screen (a key, a click on its
    // arrow) gets the answer at once; the many rows laid out but never drawn are
    // not looked into.
    if (node->drawn && needsProbe(*node)) probe(node);
    return node->subfolders == Node::Subfolders::Some;
}

bool FolderModel::needsProbe(const Node& node) {
    return !node.listed && (node.subfolders == Node::Subfolders::Unknown || node.probeAgain);
}

void FolderModel::probe(Node* node) const {
    node->subfolders = hasSubfolder(*linkRoot_, pathOf(node)) ? Node::Subfolders::Some : Node::Subfolders::None;
    node->probeAgain = false;
}

void FolderModel::queueProbe(const QModelIndex& index) const {
    Node* node = nodeOf(index);
    node->drawn = true;
    if (node->probeQueued || !needsProbe(*node)) return;
    node->probeQueued = true;
    probes_.emplace_back(index);
    if (probes_.size() == 1) {
        // After the paint that showed the row: the rows shown together are looked
        // at together, and the paint does not wait for the disk.
        QMetaObject::invokeMethod(const_cast<FolderModel*>(this), &FolderModel::probeQueued, Qt::QueuedConnection);
    }
}

void FolderModel::probeQueued() {
    const std::vector<QPersistentModelIndex> probes = std::exchange(probes_, {});
    for (const QPersistentModelIndex& persistent : probes) {
        if (!persistent.isValid()) continue;  // its row went away meanwhile
        const QModelIndex index = persistent;
        Node* node = nodeOf(index);
        node->probeQueued = false;
        if (node->listed) continue;
        const bool before = node->subfolders == Node::Subfolders::Some;
        if (needsProbe(*node)) probe(node);
        const bool now = node->subfolders == Node::Subfolders::Some;
        // The views laid the row out as holding no folders (or as before a refresh):
        // an arrow to add, or one to take away. A row looked into meanwhile is told too.
        if (now || now != before) emit dataChanged(index, index);
    }
}

bool FolderModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.column() > 0 || rootFolder_.empty()) return false;
    const Node* node = nodeOf(parent);
    return !node->listed || static_cast<int>(node->children.size()) < node->total;
}

void FolderModel::fetchMore(const QModelIndex& parent) {
    if (parent.column() > 0 || rootFolder_.empty()) return;
    Node* node = nodeOf(parent);
    if (!node->listed) {
        list(node);
    } else {
        show(node, static_cast<int>(node->children.size()) + kBatch);
    }
}

void FolderModel::fetchAll(const QModelIndex& parent) {
    Node* node = nodeOf(parent);
    if (!node->listed) list(node);
    show(node, node->total);
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return nodeOf(index)->shown;
        case Qt::DecorationRole:
            // Only a row being drawn asks for its icon (a search through the names
            // does not): that row is on the screen.
            queueProbe(index);
            if (folderIcon_.isNull()) folderIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
            return folderIcon_;
        default:
            return QVariant();
    }
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vardolin::ui
