#pragma once
// Which folders there are below a GDB, links included: the one rule that the
// check, the commands that save many kits, the find field and the folder tree
// all go by, so that none of them shows or handles a folder another leaves out.
//
// A link to the root or to a folder below it is an alias: that folder under a
// second name. It is told as such and never walked into, so that every folder
// is reached once, under its own name, and no link can lead the walk round in
// a circle. A link to a folder outside the root is walked, and what lies below
// it is marked as outside. A link to a folder that holds the root (its parent,
// the disk's root) would be the whole GDB again, or the whole disk: it is no
// folder of the GDB at all.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vardolin {

// What one entry of a folder is, as the walk and the tree both take it.
enum class EntryKind {
    NoFolder,   // a file, a link to a file or to nothing, a link that cannot be followed
    Hidden,     // hidden as the file manager hides it: a dot name, or the hidden or system attribute
    Folder,     // a folder (a junction or mount point that is no link included)
    Alias,      // a link to the root or to a folder below it
    LinkOut,    // a link to a folder outside the root
    Enclosing,  // a link to a folder that holds the root
};

// What a listing already tells of an entry, so that only a link costs a look at where it leads.
enum class ListedType { Folder, File, Link, Unknown };

// A folder as the file system knows it, whatever the road to it: device and
// inode, or volume serial number and file index on Windows.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    auto operator<=>(const FolderId&) const = default;
};

// The root that folders are taken below, looked up once: where it is on the
// disk, links resolved, and which folders hold it.
class FolderRoot {
public:
    using NameView = std::basic_string_view<std::filesystem::path::value_type>;

    explicit FolderRoot(std::filesystem::path root);

    const std::filesystem::path& path() const { return path_; }
    // The root, links resolved; empty when it cannot be found (see error()).
    const std::filesystem::path& target() const { return target_; }
    const std::optional<Error>& error() const { return error_; }
    const std::optional<FolderId>& id() const { return id_; }
    // The folders that hold the root, up to the disk's root, by identity: a
    // folder reached under another name (a mount, a junction) may be one.
    const std::set<FolderId>& enclosing() const { return enclosing_; }

    // What the entry NAME of FOLDER is, given what the listing says of it.
    // LINKTARGET, when given, receives where an Alias or a LinkOut leads, links
    // resolved. Only a link or an entry of unknown type is looked at on the disk.
    EntryKind Classify(const std::filesystem::path& folder, NameView name, ListedType listed,
                       std::filesystem::path* linkTarget = nullptr) const;

private:
    std::filesystem::path path_;
    std::filesystem::path target_;
    std::optional<FolderId> id_;
    std::set<FolderId> enclosing_;
    std::optional<Error> error_;
};

struct WalkedFolder {
    std::filesystem::path path;
    std::vector<std::string> files;      // its normal files, as ListNormalFiles names them
    std::vector<std::string> saveFiles;  // the hidden files saves make here: temporaries and the lock file
    bool outsideRoot = false;            // reached through a link that leads out of ROOT
    // For an alias, the folder it leads to, as ROOT/... (its files are not read,
    // and nothing below it is walked); empty for any other folder.
    std::filesystem::path aliasOf;

    bool IsAlias() const { return !aliasOf.empty(); }
};

struct FolderWalk {
    std::vector<WalkedFolder> folders;  // ROOT first, then every folder below it
    std::vector<Error> errors;          // folders that could not be opened or listed
};

// Every folder below ROOT, ROOT included, depth first with the names of each
// folder's sub-folders sorted so that reports come out in a stable order. Each
// folder is read once: its normal files are taken on the way, by the same rules
// as ListNormalFiles (no folders, no hidden or system files). Hidden folders are
// left out. Aliases are told where they stand, without being read. No folder is
// walked twice, however many links, junctions or mounts lead to it, and none of
// ROOT and the folders above it is walked again. A folder that cannot be opened
// or listed is an error, never an empty folder. A folder reached through a link
// that leads out of ROOT is walked too, marked outsideRoot, and so is everything
// below it. onFolder, when set, is called once per folder found (for a progress
// display).
FolderWalk WalkFolders(const std::filesystem::path& root,
                       const std::function<void(std::size_t foldersSoFar)>& onFolder = {});
// The same walk, handing each folder to VISIT as soon as it is read instead of
// keeping it; VISIT returns false to end the walk there (a search given up).
// Returns the folders that could not be opened or listed.
std::vector<Error> VisitFolders(const std::filesystem::path& root,
                                const std::function<bool(WalkedFolder&& folder)>& visit);

}  // namespace vardolin
