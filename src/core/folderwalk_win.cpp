/*
 * Answers the folder walk's two questions of the system on Windows: a folder's identity, from
 * volume serial number and file index, and whether an entry bears the hidden or system attribute.
 */
#include <windows.h>

#include "core/fileio.h"
#include "core/folderwalk_platform.h"

namespace vardolin::platform {

std::optional<FolderId> IdentifyFolder(const std::filesystem::path& folder) {
    // Backup semantics is what lets CreateFileW open a folder; only attributes are asked for, with
    // every sharing mode.
    HANDLE handle =
        CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return FolderId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The hidden or system attribute, as for the files of a kit.
bool IsHiddenEntry(const std::filesystem::path& folder, FolderRoot::NameView name) {
    return IsHiddenOrSystem(folder / std::filesystem::path(name));
}

}  // namespace vardolin::platform
