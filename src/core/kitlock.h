#pragma once
// One save at a time per kit folder. Two programs that save the same kit (the
// editor and vardolin-kit, or two vardolin-kit runs) each read config.txt, change
// it and replace it; without a lock from the reading to the replacing, the later
// replace silently drops the earlier one's change.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vardolin {

// The lock is taken on this empty file in the kit folder. It is hidden (a dot
// name; the hidden attribute on Windows), holds none of the kit file names, and
// stays behind after the save: removing it would let two savers lock two
// different files.
inline constexpr std::string_view kLockFileName = ".vardolin-lock";
// How long a save waits for another one to finish; a save takes milliseconds.
inline constexpr std::chrono::milliseconds kLockWait{5'000};

// Held while it lives; released when destroyed. The lock belongs to this object,
// not to the process: a second LockKitFolder on the same folder waits for it even
// in the same process, so pass a held lock on (SaveOptions::held) instead.
class [[nodiscard]] KitFolderLock {
public:
    KitFolderLock(KitFolderLock&& other) noexcept;
    KitFolderLock& operator=(KitFolderLock&& other) noexcept;
    KitFolderLock(const KitFolderLock&) = delete;
    KitFolderLock& operator=(const KitFolderLock&) = delete;
    ~KitFolderLock();

    const std::filesystem::path& folder() const { return folder_; }
    // True when this lock is the one of FOLDER (any spelling of the same folder).
    bool Holds(const std::filesystem::path& folder) const;

private:
    friend Result<KitFolderLock> LockKitFolder(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    KitFolderLock(std::filesystem::path folder, std::intptr_t handle) : folder_(std::move(folder)), handle_(handle) {}
    void Release();

    std::filesystem::path folder_;
    std::intptr_t handle_;  // the open lock file: a descriptor, or a Windows handle; -1 once moved from
};

// True for the names of the hidden files saves make in a kit folder: the lock
// file and the temporary files of ReplaceFileAtomically.
bool IsSaveFileName(std::string_view name);

// What keeps FOLDER's lock file from working, in words that say what it is
// ("is a link", "holds 12 bytes", "cannot be opened for locking: ..."); nothing
// when it is an empty regular file that can be opened, or when there is none.
std::optional<std::string> LockFileProblem(const std::filesystem::path& folder);

// Locks FOLDER for a save, waiting up to WAIT for a save under way elsewhere.
// Loading takes no lock, so a caller may lock, load, change and save.
Result<KitFolderLock> LockKitFolder(const std::filesystem::path& folder, std::chrono::milliseconds wait = kLockWait);

}  // namespace vardolin
