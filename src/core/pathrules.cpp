/*
 * Writes folder paths in one plain form and decides by names alone whether one lies below another;
 * LiesBelow only reads PathBelow's answer, so the two always agree.
 */
#include "core/pathrules.h"

namespace fs = std::filesystem;

namespace vardolin {

fs::path PlainFolderPath(const fs::path& folder) {
    fs::path plain = folder.lexically_normal();
    // A trailing separator shows as an empty last name; a root has no name at all.
    if (!plain.has_filename() && plain.has_relative_path()) plain = plain.parent_path();
    return plain;
}

fs::path PathBelow(const fs::path& path, const fs::path& root) {
    const fs::path plainRoot = PlainFolderPath(root);
    const fs::path plainPath = PlainFolderPath(path);
    // An empty root has no names and would otherwise match every path, so an empty side means not
    // below.
    if (plainRoot.empty() || plainPath.empty()) return fs::path();
    auto part = plainPath.begin();
    for (const fs::path& rootPart : plainRoot) {
        if (part == plainPath.end() || !SameFileName(*part, rootPart)) return fs::path();
        ++part;
    }
    fs::path below;
    for (; part != plainPath.end(); ++part) below /= *part;
    // "/a/b" below "/a" gives "b"; "/a" below itself gives ".", so that the empty path can keep
    // meaning not below.
    return below.empty() ? fs::path(".") : below;
}

bool LiesBelow(const fs::path& path, const fs::path& root, Including including) {
    const fs::path below = PathBelow(path, root);
    if (below.empty()) return false;
    return including == Including::Root || below != ".";
}

}  // namespace vardolin
