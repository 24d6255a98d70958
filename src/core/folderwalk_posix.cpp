#include <sys/stat.h>

#include "core/folderwalk_platform.h"

namespace vardolin::platform {

std::optional<FolderId> IdentifyFolder(const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return std::nullopt;
    return FolderId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Dot names are this platform's hidden entries: no look at the disk.
bool IsHiddenEntry(const std::filesystem::path&, FolderRoot::NameView name) {
    return !name.empty() && name.front() == '.';
}

}  // namespace vardolin::platform
