#include "ui/FolderSearch.h"

#include <QApplication>
#include <QMetaObject>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <utility>

#include "core/folderwalk.h"
#include "core/kitfolder.h"
#include "ui/FolderModel.h"
#include "ui/NameFolding.h"
#include "ui/PathText.h"

namespace fs = std::filesystem;

namespace vardolin::ui {

void FolderIndex::clear() { *this = FolderIndex(); }

void FolderIndex::append(FolderIndex&& more) {
    auto take = [](auto& to, auto& from) {
        if (to.empty()) {
            to = std::move(from);
        } else {
            to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        }
    };
    take(paths, more.paths);
    take(names, more.names);
    take(foldedPaths, more.foldedPaths);
    take(isKit, more.isKit);
    take(sortKeys, more.sortKeys);
    take(parents, more.parents);
}

namespace {

// A batch goes to the window's thread this often, so that a slow disk shows
// folders as they are found; a warm walk of 20,000 folders sends a handful.
constexpr auto kBatchInterval = std::chrono::milliseconds(40);

}  // namespace

FolderWalker::FolderWalker(QObject* parent) : QObject(parent) {}

FolderWalker::~FolderWalker() { cancel(); }

void FolderWalker::cancel() {
    if (stop_) stop_->store(true);
    if (thread_ != nullptr) {
        // The walk looks at the flag after every folder it reads: this waits for one directory read at most.
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    stop_.reset();
    ++walk_;
    done_ = false;
    unreadable_ = 0;
}

void FolderWalker::start(const fs::path& root) {
    cancel();
    index_.clear();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    const unsigned walk = walk_;
    // The thread owns everything it reads and writes: the root, its batch, the
    // stack of parents. What it shares is the stop flag and, through queued calls,
    // the batches it hands over whole.
    thread_ = QThread::create([this, root, stop, walk] {
        FolderIndex batch;
        int found = 0;
        struct Above {
            fs::path path;
            int folder;
            QString foldedPath;
        };
        std::vector<Above> above;  // the folders from the root down to the last one found
        auto sent = std::chrono::steady_clock::now();
        auto send = [&](bool last, int unreadable) {
            QMetaObject::invokeMethod(
                this,
                [this, walk, last, unreadable, made = std::make_shared<FolderIndex>(std::move(batch))] {
                    deliver(walk, std::move(*made), last, unreadable);
                },
                Qt::QueuedConnection);
            batch = FolderIndex();
            sent = std::chrono::steady_clock::now();
        };
        const std::vector<Error> unread = VisitFolders(root, [&](WalkedFolder&& folder) {
            if (stop->load()) return false;
            // The walk is depth first: the parent is the nearest folder above that holds this one.
            const fs::path parentPath = folder.path.parent_path();
            while (!above.empty() && above.back().path != parentPath) above.pop_back();
            const int parent = above.empty() ? -1 : above.back().folder;
            const QString name = pathText(folder.path.filename());
            const std::string utf8 = name.toStdString();
            // Folded here, once per folder, so that a keystroke only compares. The
            // root's own name is no part of any path below it.
            QString foldedPath = above.empty() ? QString() : foldedChildPath(above.back().foldedPath, name);
            batch.names.push_back(name);
            batch.foldedPaths.push_back(foldedPath);
            batch.isKit.push_back(IsKitFolder(folder.files, KitNameRule::Contained) ? 1 : 0);
            batch.sortKeys.push_back(FolderModel::naturalKey(utf8));
            batch.parents.push_back(parent);
            above.push_back({folder.path, found++, std::move(foldedPath)});
            batch.paths.push_back(std::move(folder.path));
            if (std::chrono::steady_clock::now() - sent >= kBatchInterval) send(false, 0);
            return true;
        });
        if (!stop->load()) send(true, static_cast<int>(unread.size()));
    });
    done_ = false;
    thread_->start();
}

void FolderWalker::deliver(unsigned walk, FolderIndex&& batch, bool last, int unreadable) {
    if (walk != walk_) return;  // a given-up walk's last batches
    const bool more = batch.size() != 0;
    index_.append(std::move(batch));
    if (last) {
        done_ = true;
        unreadable_ = unreadable;
        thread_->wait();
    }
    if (more) emit grown();
    if (last) emit finished();
}

FolderResults::FolderResults(QObject* parent) : QAbstractItemModel(parent) {}

void FolderResults::setIndex(const FolderIndex* index) {
    beginResetModel();
    index_ = index;
    text_.clear();
    matches_ = 0;
    kits_ = 0;
    teams_ = 0;
    shown_.clear();
    rowOf_.clear();
    children_.clear();
    pathMatched_.clear();
    matchedWords_.clear();
    matchedSize_ = 0;
    endResetModel();
}

void FolderResults::clear() { setIndex(index_); }

namespace {

// Whether every folder whose path holds all of NARROWER also holds all of WIDER:
// each word of WIDER lies inside a word of NARROWER ("kit 001" then "kit 0012").
bool narrows(const QStringList& narrower, const QStringList& wider) {
    return std::all_of(wider.begin(), wider.end(), [&](const QString& word) {
        return std::any_of(narrower.begin(), narrower.end(),
                           [&](const QString& longer) { return longer.contains(word); });
    });
}

}  // namespace

void FolderResults::match(const QString& text) {
    beginResetModel();
    text_ = text;
    matches_ = 0;
    kits_ = 0;
    teams_ = 0;
    children_.clear();
    const std::size_t count = index_ != nullptr ? index_->size() : 0;
    shown_.assign(count, 0);
    rowOf_.assign(count, -1);
    const QStringList words = findWords(text);
    // A keystroke that adds to the text looks only among the folders the last
    // text found, when no folder has arrived since: typing on gets cheaper.
    const bool narrowing =
        !words.isEmpty() && !matchedWords_.isEmpty() && matchedSize_ == count && narrows(words, matchedWords_);
    std::vector<int> candidates;
    if (!narrowing) {
        candidates.resize(count > 0 ? count - 1 : 0);
        std::iota(candidates.begin(), candidates.end(), 1);  // the root itself is never a row
    }
    const std::vector<int>& among = narrowing ? pathMatched_ : candidates;
    std::vector<int> pathMatched;
    if (!words.isEmpty()) {
        std::vector<char> holdsShownKit(count, 0);
        auto show = [this](std::size_t folder, char state) {
            shown_[folder] = state;
            children_[std::max(index_->parents[folder], 0)].push_back(static_cast<int>(folder));
        };
        // Parents come before their folders, so a parent's state is known when its
        // folder's is decided; a parent that is no candidate did not match.
        for (const int id : among) {
            const auto folder = static_cast<std::size_t>(id);
            const auto parent = static_cast<std::size_t>(std::max(index_->parents[folder], 0));
            if (shown_[parent] >= 2) {
                show(folder, 3);  // its path holds its parent's, which matched
            } else if (matchesAll(index_->foldedPaths[folder], words)) {
                show(folder, 2);
                ++matches_;
                for (int up = index_->parents[folder]; up > 0 && shown_[static_cast<std::size_t>(up)] == 0;
                     up = index_->parents[static_cast<std::size_t>(up)]) {
                    show(static_cast<std::size_t>(up), 1);
                }
            } else {
                continue;
            }
            pathMatched.push_back(id);
            if (index_->isKit[folder] != 0) {
                ++kits_;
                if (parent > 0 && holdsShownKit[parent] == 0) {
                    holdsShownKit[parent] = 1;
                    ++teams_;
                }
            }
        }
        for (auto& [parent, rows] : children_) {
            std::sort(rows.begin(), rows.end(), [this](int a, int b) {
                const std::string& ka = index_->sortKeys[static_cast<std::size_t>(a)];
                const std::string& kb = index_->sortKeys[static_cast<std::size_t>(b)];
                if (ka != kb) return ka < kb;
                return index_->paths[static_cast<std::size_t>(a)] < index_->paths[static_cast<std::size_t>(b)];
            });
            for (std::size_t row = 0; row < rows.size(); ++row)
                rowOf_[static_cast<std::size_t>(rows[row])] = static_cast<int>(row);
        }
    }
    pathMatched_ = std::move(pathMatched);
    matchedWords_ = words;
    matchedSize_ = count;
    endResetModel();
}

const std::vector<int>& FolderResults::childrenOf(int folder) const {
    static const std::vector<int> none;
    const auto found = children_.find(folder);
    return found == children_.end() ? none : found->second;
}

int FolderResults::folderOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<int>(index.internalId()) : 0;
}

fs::path FolderResults::folderPath(const QModelIndex& index) const {
    if (index_ == nullptr || index_->size() == 0) return fs::path();
    return index_->paths[static_cast<std::size_t>(folderOf(index))];
}

QModelIndex FolderResults::indexOf(const fs::path& folder) const {
    if (index_ == nullptr) return QModelIndex();
    for (std::size_t id = 1; id < shown_.size(); ++id) {
        if (shown_[id] != 0 && index_->paths[id] == folder)
            return createIndex(rowOf_[id], 0, static_cast<quintptr>(id));
    }
    return QModelIndex();
}

QString FolderResults::summary() const {
    if (matches_ == 0) return QStringLiteral("No folder matches");
    if (kits_ == 0) return matches_ == 1 ? QStringLiteral("1 folder") : QStringLiteral("%1 folders").arg(matches_);
    // A kit directly below the root has no team: it is counted as a kit only.
    const QString kits = kits_ == 1 ? QStringLiteral("1 kit") : QStringLiteral("%1 kits").arg(kits_);
    if (teams_ == 0) return kits;
    return kits + (teams_ == 1 ? QStringLiteral(" in 1 team") : QStringLiteral(" in %1 teams").arg(teams_));
}

bool FolderResults::isKit(const QModelIndex& index) const {
    return index.isValid() && index_->isKit[static_cast<std::size_t>(folderOf(index))] != 0;
}

QModelIndex FolderResults::firstMatch() const {
    // Depth first through the rows as shown: the first match the user sees from the top.
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const int folder = pending.back();
        pending.pop_back();
        if (folder != 0 && shown_[static_cast<std::size_t>(folder)] == 2) {
            return createIndex(rowOf_[static_cast<std::size_t>(folder)], 0, static_cast<quintptr>(folder));
        }
        const std::vector<int>& rows = childrenOf(folder);
        pending.insert(pending.end(), rows.rbegin(), rows.rend());
    }
    return QModelIndex();
}

QModelIndex FolderResults::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return QModelIndex();
    const std::vector<int>& rows = childrenOf(folderOf(parent));
    if (row >= static_cast<int>(rows.size())) return QModelIndex();
    return createIndex(row, 0, static_cast<quintptr>(rows[static_cast<std::size_t>(row)]));
}

QModelIndex FolderResults::parent(const QModelIndex& child) const {
    const int folder = folderOf(child);
    if (folder <= 0) return QModelIndex();
    const int up = index_->parents[static_cast<std::size_t>(folder)];
    if (up <= 0) return QModelIndex();
    return createIndex(rowOf_[static_cast<std::size_t>(up)], 0, static_cast<quintptr>(up));
}

int FolderResults::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return static_cast<int>(childrenOf(folderOf(parent)).size());
}

int FolderResults::columnCount(const QModelIndex&) const { return 1; }

bool FolderResults::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant FolderResults::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return index_->names[static_cast<std::size_t>(folderOf(index))];
        case Qt::DecorationRole:
            if (folderIcon_.isNull()) folderIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
            return folderIcon_;
        default:
            return QVariant();
    }
}

Qt::ItemFlags FolderResults::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vardolin::ui
