#include "FolderModel.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace vardolin::ui {

struct FolderModel::Node {
    QString name;
    QString path;
    Node* parent = nullptr;
    int row = 0;
    bool listed = false;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

fs::path FsPath(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString NameOf(const fs::path& name) {
#ifdef _WIN32
    return QString::fromStdWString(name.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(name.native()));
#endif
}

// Hidden folders are what the file manager hides: dot folders here, the hidden
// or system attribute on Windows (the same rule as for the files of a kit).
bool IsHidden(const fs::directory_entry& entry, const fs::path& name) {
#ifdef _WIN32
    (void)name;
    const DWORD attributes = GetFileAttributesW(entry.path().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    (void)entry;
    return !name.native().empty() && name.native().front() == '.';
#endif
}

// A key whose plain order is the natural order: case folded, and every run of
// digits written as its length and its digits without leading zeros, so that
// numbers compare by value.
std::u16string NaturalKey(const QString& name) {
    const QString folded = name.toCaseFolded();
    std::u16string key;
    key.reserve(folded.size() + 4);
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = folded[i];
        if (c >= u'0' && c <= u'9') {
            qsizetype end = i;
            while (end < n && folded[end] >= u'0' && folded[end] <= u'9') ++end;
            qsizetype first = i;
            while (first < end && folded[first] == u'0') ++first;
            key.push_back(u'0');  // digits still sort where ASCII puts them
            key.push_back(static_cast<char16_t>(0x30 + (end - first)));
            for (qsizetype d = first; d < end; ++d) key.push_back(folded[d].unicode());
            i = end;
        } else {
            key.push_back(c.unicode());
            ++i;
        }
    }
    return key;
}

// The folder's visible sub-folders, in natural order. A folder that cannot be
// read (gone, no permission) has none.
std::vector<QString> ReadFolderNames(const QString& folder) {
    std::vector<QString> names;
    std::error_code ec;
    fs::directory_iterator it(FsPath(folder), fs::directory_options::skip_permission_denied, ec);
    if (ec) return names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code typeError;
        // The type comes with the directory read; only a link costs a look at its target.
        if (!it->is_directory(typeError)) continue;
        const fs::path name = it->path().filename();
        if (IsHidden(*it, name)) continue;
        names.push_back(NameOf(name));
    }
    std::vector<std::u16string> keys;
    keys.reserve(names.size());
    for (const QString& name : names) keys.push_back(NaturalKey(name));
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return names[a] < names[b];
    });
    std::vector<QString> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : order) sorted.push_back(std::move(names[i]));
    return sorted;
}

QString ChildPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

constexpr Qt::CaseSensitivity kPathCase =
#ifdef _WIN32
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

}  // namespace

bool FolderModel::NaturalLess(const QString& a, const QString& b) {
    const auto ka = NaturalKey(a);
    const auto kb = NaturalKey(b);
    if (ka != kb) return ka < kb;
    return a < b;
}

FolderModel::FolderModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {}

FolderModel::~FolderModel() = default;

void FolderModel::setRootPath(const QString& folder) {
    beginResetModel();
    root_ = std::make_unique<Node>();
    root_->path = folder;
    endResetModel();
}

QString FolderModel::rootPath() const { return root_->path; }

FolderModel::Node* FolderModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex FolderModel::IndexOf(Node* node) const {
    return node == root_.get() || node == nullptr ? QModelIndex() : createIndex(node->row, 0, node);
}

QString FolderModel::filePath(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->path : QString();
}

QModelIndex FolderModel::index(const QString& path) {
    const QString rootPath = root_->path;
    if (rootPath.isEmpty()) return QModelIndex();
    const QString prefix = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';
    if (!path.startsWith(prefix, kPathCase)) return QModelIndex();
    const QStringList parts = path.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QModelIndex();
    Node* node = root_.get();
    for (const QString& part : parts) {
        if (!node->listed) List(node);
        Node* next = nullptr;
        for (const auto& child : node->children) {
            if (child->name.compare(part, kPathCase) == 0) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) return QModelIndex();
        node = next;
    }
    return IndexOf(node);
}

bool FolderModel::isListed(const QModelIndex& parent) const { return NodeOf(parent)->listed; }

void FolderModel::List(Node* node) {
    std::vector<QString> names = ReadFolderNames(node->path);
    node->listed = true;
    const QModelIndex parent = IndexOf(node);
    if (names.empty()) {
        // The expand arrow goes: the folder turned out to have no folders.
        if (parent.isValid()) emit dataChanged(parent, parent);
        return;
    }
    beginInsertRows(parent, 0, static_cast<int>(names.size()) - 1);
    node->children.reserve(names.size());
    for (QString& name : names) {
        auto child = std::make_unique<Node>();
        child->path = ChildPath(node->path, name);
        child->name = std::move(name);
        child->parent = node;
        child->row = static_cast<int>(node->children.size());
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

void FolderModel::refresh(const QModelIndex& parentIndex) {
    Node* node = NodeOf(parentIndex);
    if (!node->listed) return;
    const std::vector<QString> names = ReadFolderNames(node->path);
    auto& children = node->children;
    auto renumber = [&] {
        for (std::size_t i = 0; i < children.size(); ++i) children[i]->row = static_cast<int>(i);
    };
    // Both lists are in the same order: folders gone are removed, then new ones
    // inserted, each as one run of rows, so rows that stay keep their state.
    const QSet<QString> now(names.begin(), names.end());
    for (std::size_t i = children.size(); i > 0;) {
        --i;
        if (now.contains(children[i]->name)) continue;
        std::size_t first = i;
        while (first > 0 && !now.contains(children[first - 1]->name)) --first;
        beginRemoveRows(parentIndex, static_cast<int>(first), static_cast<int>(i));
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(first),
                       children.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        renumber();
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
            child->path = ChildPath(node->path, names[k]);
            child->parent = node;
            children.insert(children.begin() + static_cast<std::ptrdiff_t>(at + (k - n)), std::move(child));
        }
        renumber();
        endInsertRows();
        at += last - n + 1;
        n = last + 1;
    }
    if (children.empty() && parentIndex.isValid()) emit dataChanged(parentIndex, parentIndex);
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return QModelIndex();
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return QModelIndex();
    return IndexOf(NodeOf(child)->parent);
}

int FolderModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int FolderModel::columnCount(const QModelIndex&) const { return 1; }

bool FolderModel::hasChildren(const QModelIndex& parent) const {
    if (parent.column() > 0) return false;
    const Node* node = NodeOf(parent);
    // Until it is read, every folder may hold folders and shows the expand arrow.
    return !node->listed || !node->children.empty();
}

bool FolderModel::canFetchMore(const QModelIndex& parent) const {
    return parent.column() <= 0 && !root_->path.isEmpty() && !NodeOf(parent)->listed;
}

void FolderModel::fetchMore(const QModelIndex& parent) {
    Node* node = NodeOf(parent);
    if (!node->listed && !root_->path.isEmpty()) List(node);
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return NodeOf(index)->name;
    case Qt::DecorationRole:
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
