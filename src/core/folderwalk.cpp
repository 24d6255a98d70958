#include "core/folderwalk.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <numeric>
#include <system_error>
#include <utility>

#include "core/fileio.h"
#include "core/folderwalk_platform.h"
#include "core/kitlock.h"
#include "core/pathrules.h"

namespace fs = std::filesystem;

namespace vardolin {

FolderRoot::FolderRoot(fs::path root) : path_(std::move(root)) {
    std::error_code ec;
    target_ = fs::canonical(path_, ec);
    if (!ec) id_ = platform::IdentifyFolder(target_);
    if (!id_) {
        error_ = Error{PathToUtf8(path_), "cannot open the folder: " + (ec ? ec.message() : DescribeError(errno))};
        target_.clear();
        return;
    }
    for (fs::path up = target_.parent_path(); !up.empty(); up = up.parent_path()) {
        if (auto id = platform::IdentifyFolder(up)) enclosing_.insert(*id);
        if (up == up.parent_path()) break;
    }
}

EntryKind FolderRoot::Classify(const fs::path& folder, NameView name, ListedType listed, fs::path* linkTarget) const {
    if (listed == ListedType::File) return EntryKind::NoFolder;
    if (platform::IsHiddenEntry(folder, name)) return EntryKind::Hidden;
    if (listed == ListedType::Folder) return EntryKind::Folder;

    const fs::path entry = folder / fs::path(name);
    std::error_code ec;
    if (!fs::is_directory(fs::status(entry, ec)) || ec) return EntryKind::NoFolder;
    if (listed == ListedType::Unknown && !fs::is_symlink(fs::symlink_status(entry, ec))) return EntryKind::Folder;
    fs::path target = fs::canonical(entry, ec);
    if (ec) return EntryKind::NoFolder;
    EntryKind kind = EntryKind::LinkOut;
    if (LiesBelow(target, target_, Including::Root)) {
        kind = EntryKind::Alias;
    } else if (LiesBelow(target_, target, Including::Root)) {
        kind = EntryKind::Enclosing;
    }
    if (linkTarget != nullptr) *linkTarget = std::move(target);
    return kind;
}

FolderWalk WalkFolders(const fs::path& root, const std::function<void(std::size_t)>& onFolder) {
    FolderWalk walk;
    walk.errors = VisitFolders(root, [&](WalkedFolder&& folder) {
        walk.folders.push_back(std::move(folder));
        if (onFolder) onFolder(walk.folders.size());
        return true;
    });
    return walk;
}

std::vector<Error> VisitFolders(const fs::path& root, const std::function<bool(WalkedFolder&&)>& visit) {
    std::vector<Error> errors;
    const FolderRoot where(root);
    if (where.error()) {
        errors.push_back(*where.error());
        return errors;
    }
    std::set<FolderId> walked{*where.id()};

    struct Pending {
        fs::path path;
        bool outside;
        fs::path aliasOf;
    };
    std::vector<Pending> pending{{root, false, {}}};
    std::vector<Pending> subFolders;
    std::vector<std::uint32_t> order;
    bool first = true;
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        WalkedFolder folder{std::move(next.path), {}, {}, next.outside, std::move(next.aliasOf)};
        if (folder.IsAlias()) {
            // Told where it stands; the folder it names is walked under its own name.
            if (!visit(std::move(folder))) return errors;
            continue;
        }
        if (!first) {
            // Mounts and junctions, which are no links, can lead to one folder by several roads too.
            const auto id = platform::IdentifyFolder(folder.path);
            if (id && (where.enclosing().count(*id) != 0 || !walked.insert(*id).second)) continue;
        }
        first = false;

        subFolders.clear();
        std::error_code ec;
        // No skipping of denied folders: a folder that cannot be read must be reported, not taken as empty.
        fs::directory_iterator it(folder.path, ec);
        if (ec) {
            errors.push_back({PathToUtf8(folder.path), "cannot open the folder: " + ec.message()});
            continue;
        }
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            const fs::path& entry = it->path();
            const fs::path fileName = entry.filename();
            const std::string name = PathToUtf8(fileName);
            if (IsSaveFileName(name)) {
                // Whatever it has become (a folder, a link), check wants to tell the user.
                folder.saveFiles.push_back(name);
                continue;
            }
            // The entry's type comes with the listing; only links cost a look at their target.
            const bool link = it->is_symlink(typeError);
            if (it->is_regular_file(typeError)) {
                if (!platform::IsHiddenEntry(folder.path, fileName.native())) folder.files.push_back(name);
                continue;
            }
            const ListedType listed = link                          ? ListedType::Link
                                      : it->is_directory(typeError) ? ListedType::Folder
                                                                    : ListedType::File;
            fs::path target;
            switch (where.Classify(folder.path, fileName.native(), listed, &target)) {
                case EntryKind::Folder:
                    subFolders.push_back({entry, folder.outsideRoot, {}});
                    break;
                case EntryKind::LinkOut:
                    subFolders.push_back({entry, true, {}});
                    break;
                case EntryKind::Alias: {
                    const fs::path below = PathBelow(target, where.target());
                    subFolders.push_back({entry, folder.outsideRoot, below == "." ? root : root / below});
                    break;
                }
                case EntryKind::NoFolder:
                case EntryKind::Hidden:
                case EntryKind::Enclosing:
                    break;
            }
        }
        if (ec) errors.push_back({PathToUtf8(folder.path), "cannot list the folder: " + ec.message()});
        if (!visit(std::move(folder))) return errors;

        // The sub-folders share this folder's path up to their names, so their whole
        // paths sort as their names do, without a name made for each comparison.
        // Their places are sorted, not the folders: moving a path costs far more
        // than moving a number, and a folder of 20,000 kits moves them often.
        order.resize(subFolders.size());
        std::iota(order.begin(), order.end(), std::uint32_t{0});
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return subFolders[a].path.native() > subFolders[b].path.native();
        });
        for (const std::uint32_t at : order) pending.push_back(std::move(subFolders[at]));
    }
    return errors;
}

}  // namespace vardolin
