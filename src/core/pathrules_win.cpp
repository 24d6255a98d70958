#include <windows.h>

#include <climits>

#include "core/pathrules.h"

namespace vardolin {

// The file system's own upper-case table, as NTFS and FAT compare names; the
// separators of a root are compared as written, lexically normal paths use one.
bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring& x = a.native();
    const std::wstring& y = b.native();
    if (x.size() != y.size()) return false;
    if (x.size() > static_cast<std::size_t>(INT_MAX)) return x == y;
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace vardolin
