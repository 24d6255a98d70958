/*
 * Takes and releases a save lock for one kit folder: an exclusive operating-system lock on a lock
 * file (kLockFileName) inside the folder, using LockFileEx on Windows and flock elsewhere.
 * LockKitFolder opens the file, or creates it if missing, then retries a non-blocking lock with
 * growing pauses until the wait runs out. The KitFolderLock it returns owns the handle, and
 * closing that handle through Release, the destructor or a move assignment drops the lock. Holds
 * matches lock files by disk identity, so a lock the caller already holds can be checked against
 * any path to the folder. LockFileProblem inspects the lock file without locking it.
 */
#include "core/kitlock.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/fileio.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vardolin {

namespace {

using Clock = std::chrono::steady_clock;

// The POSIX branch splits milliseconds into seconds and nanoseconds: 1500 ms becomes 1 s and
// 500,000,000 ns.
void Pause(std::chrono::milliseconds time) {
#ifdef _WIN32
    Sleep(static_cast<DWORD>(time.count()));
#else
    const timespec pause{static_cast<time_t>(time.count() / 1000), static_cast<long>(time.count() % 1000) * 1'000'000};
    nanosleep(&pause, nullptr);
#endif
}

// The wait is shown in whole seconds, truncated: a wait of 2500 ms reads "2 seconds".
Error Busy(const fs::path& folder, std::chrono::milliseconds waited) {
    return Error{PathToUtf8(folder),
                 "another program has been saving this kit for " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waited).count()) +
                     " seconds, so nothing was saved; try again",
                 ErrorCode::Locked};
}

// The code stays Other unless the caller has identified an access or file-type cause.
Error CannotLock(const fs::path& folder, const std::string& why, ErrorCode code = ErrorCode::Other) {
    return Error{
        PathToUtf8(folder),
        "cannot lock the kit for saving (" + std::string(kLockFileName) + ": " + why + "), so nothing was saved", code};
}

// The noun follows the count: 1 gives "holds 1 byte", 3 gives "holds 3 bytes".
std::string Holds(std::uintmax_t bytes) {
    return "holds " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + " where it should be empty";
}

}  // namespace

bool IsSaveFileName(std::string_view name) { return name == kLockFileName || IsSaveTemporaryName(name); }

#ifdef _WIN32

// Returns nothing when the lock file is absent, or when it can be opened and is empty; otherwise
// returns a short phrase describing the problem.
std::optional<std::string> LockFileProblem(const fs::path& folder) {
    const fs::path file = folder / kLockFileName;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        return "cannot be looked at: " + std::system_category().message(static_cast<int>(error));
    }
    // A reparse point is tested before the directory flag, so a linked folder is reported as a
    // link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::string("is a link");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::string("is a folder");
    // Sharing every mode lets this open succeed while a save holds the file open for reading and
    // writing.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "cannot be opened for locking: " + std::system_category().message(static_cast<int>(GetLastError()));
    LARGE_INTEGER size{};
    const bool sized = GetFileSizeEx(h, &size) != 0;
    CloseHandle(h);
    // A size that cannot be read is treated as empty.
    if (sized && size.QuadPart > 0) return Holds(static_cast<std::uintmax_t>(size.QuadPart));
    return std::nullopt;
}

// Unlocks the one byte at offset 0 that the lock covers, then closes the handle; -1 marks an empty
// or moved-from lock, so a second call does nothing.
void KitFolderLock::Release() {
    if (handle_ == -1) return;
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    OVERLAPPED whole{};
    UnlockFileEx(h, 0, 1, 0, &whole);
    CloseHandle(h);
    handle_ = -1;
}

// The same lock file, by its identity on the volume: any spelling of the folder will do.
bool KitFolderLock::Holds(const fs::path& folder) const {
    if (handle_ == -1) return false;
    // Opened with no access rights, which is enough to read the volume serial number and file
    // index that are compared below.
    HANDLE other =
        CreateFileW((folder / kLockFileName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION mine{};
    BY_HANDLE_FILE_INFORMATION theirs{};
    // Both queries must succeed; if either fails, the files are treated as different.
    const bool same = GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &mine) &&
                      GetFileInformationByHandle(other, &theirs) &&
                      mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
                      mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
    CloseHandle(other);
    return same;
}

Result<KitFolderLock> LockKitFolder(const fs::path& folder, std::chrono::milliseconds wait) {
    const fs::path file = folder / kLockFileName;
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // OPEN_ALWAYS creates the lock file as hidden when it is missing and opens it when it exists.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    // A lock file another user left may be read-only to this one; reading is enough to lock.
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return CannotLock(folder, std::system_category().message(static_cast<int>(error)),
                          error == ERROR_ACCESS_DENIED ? ErrorCode::AccessDenied : ErrorCode::Other);
    }
    // From here the lock owns the handle, so each early return below closes it through the
    // destructor.
    KitFolderLock lock(folder, reinterpret_cast<std::intptr_t>(h));
    const auto start = Clock::now();
    // Pauses grow 1, 2, 4, 8, 16, 32 ms, then stay at 50 ms.
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
        OVERLAPPED whole{};
        // Locks one byte at offset 0 without blocking, so this loop controls the timing.
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) return lock;
        const DWORD error = GetLastError();
        // A file system without locks: the save goes ahead unlocked rather than failing.
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return lock;
        // Only a lock held elsewhere is retried; any other error ends the attempt.
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return CannotLock(folder, std::system_category().message(static_cast<int>(error)));
        // The deadline is checked only after a failed try, so even a zero wait makes one attempt.
        if (Clock::now() - start >= wait) return Busy(folder, wait);
        Pause(pause);
    }
}

#else

std::optional<std::string> LockFileProblem(const fs::path& folder) {
    const fs::path file = folder / kLockFileName;
    struct stat info {};
    // lstat does not follow links, so a link at this path is reported as a link rather than as its
    // target.
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return "cannot be looked at: " + DescribeError(errno);
    }
    if (S_ISLNK(info.st_mode)) return std::string("is a link");
    if (S_ISDIR(info.st_mode)) return std::string("is a folder");
    if (!S_ISREG(info.st_mode)) return std::string("is not a regular file (a pipe or a device, say)");
    // Opened as a save opens it: read-only, never through a link, never blocking.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The descriptor is closed right away; opening it only tests whether a save could.
    if (fd < 0) return "cannot be opened for locking: " + DescribeError(errno);
    ::close(fd);
    if (info.st_size > 0) return Holds(static_cast<std::uintmax_t>(info.st_size));
    return std::nullopt;
}

void KitFolderLock::Release() {
    if (handle_ == -1) return;
    ::close(static_cast<int>(handle_));  // closing the only descriptor releases the lock
    // Resetting to -1 makes the destructor a no-op after an explicit Release.
    handle_ = -1;
}

// The same lock file, by its identity on the disk: any spelling of the folder will do.
bool KitFolderLock::Holds(const fs::path& folder) const {
    struct stat mine {};
    struct stat theirs {};
    // fstat reads the held descriptor and stat follows the path; the device and inode numbers must
    // both match.
    return handle_ != -1 && ::fstat(static_cast<int>(handle_), &mine) == 0 &&
           ::stat((folder / kLockFileName).c_str(), &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

Result<KitFolderLock> LockKitFolder(const fs::path& folder, std::chrono::milliseconds wait) {
    const fs::path file = folder / kLockFileName;
    // Never through a link, and never blocking on a pipe put in its place.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // The lock file is there after the folder's first save: open it first, and make
    // it only when it is missing.
    int fd = ::open(file.c_str(), kFlags);
    // A file is created only when the open failed because none exists, never to replace an
    // existing one.
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL means only one of two racing saves creates the file; the other gets EEXIST and
        // opens it.
        fd = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            // Every user who may save in this folder must be able to open it, whatever
            // the umask; and one the administrator made belongs to the folder's owner,
            // who can then remove it like any file of theirs.
            ::fchmod(fd, 0644);
            struct stat owner {};
            // The ownership change runs only for an effective root user.
            if (::geteuid() == 0 && ::stat(folder.c_str(), &owner) == 0)
                if (::fchown(fd, owner.st_uid, owner.st_gid) != 0) {
                    // Not worth failing a save for: the file works whoever owns it.
                }
        } else if (errno == EEXIST) {
            fd = ::open(file.c_str(), kFlags);  // made by another save meanwhile
        }
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) return CannotLock(folder, "it is a link", ErrorCode::NotRegularFile);
        // When the folder itself cannot be read or searched under the effective IDs, the error
        // names the folder, not the lock file.
        if (error == EACCES && ::faccessat(AT_FDCWD, folder.c_str(), R_OK | X_OK, AT_EACCESS) != 0)
            return Error{PathToUtf8(folder),
                         "cannot open the folder: " + DescribeError(error) + ", so nothing was saved",
                         ErrorCode::AccessDenied};
        struct stat existing {};
        // If the lock file still does not exist, the create step failed, so the message is about
        // making files in the folder.
        if ((error == EACCES || error == EROFS) && ::lstat(file.c_str(), &existing) != 0 && errno == ENOENT)
            return Error{PathToUtf8(folder),
                         error == EROFS ? "the folder is on a read-only disk, so nothing was saved"
                                        : "you may not create files in this folder, so nothing was saved",
                         ErrorCode::AccessDenied};
        // Otherwise the lock file exists but cannot be opened.
        if (error == EACCES || error == EPERM || error == EROFS)
            return CannotLock(folder, DescribeError(error), ErrorCode::AccessDenied);
        // ENOENT here can remain after the create attempt; together with ENOTDIR it means the
        // folder path no longer leads to a folder.
        if (error == ENOENT || error == ENOTDIR)
            return Error{PathToUtf8(folder), "the kit folder does not exist any more, so nothing was saved",
                         ErrorCode::NotFound};
        return CannotLock(folder, DescribeError(error));
    }
    KitFolderLock lock(folder, fd);
    struct stat info {};
    // A non-regular file here returns an error, and the descriptor is closed by the lock's
    // destructor.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return CannotLock(folder, "it is not a regular file", ErrorCode::NotRegularFile);
    const auto start = Clock::now();
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
        const int error = errno;
        // An interrupted call is retried at once, with no pause and no deadline check.
        if (error == EINTR) continue;
        // A file system without locks (some network mounts): the save goes ahead unlocked rather than failing.
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) return lock;
        // Only EWOULDBLOCK, meaning another holder, leads to waiting.
        if (error != EWOULDBLOCK) return CannotLock(folder, DescribeError(error));
        if (Clock::now() - start >= wait) return Busy(folder, wait);
        Pause(pause);
    }
}

#endif

// The source is left at -1 so that only one object ever closes the handle.
KitFolderLock::KitFolderLock(KitFolderLock&& other) noexcept
    : folder_(std::move(other.folder_)), handle_(other.handle_) {
    other.handle_ = -1;
}

KitFolderLock& KitFolderLock::operator=(KitFolderLock&& other) noexcept {
    // The self-assignment check keeps Release from closing the very handle that would be kept.
    if (this != &other) {
        // A lock this object already holds is dropped before the new one is taken over.
        Release();
        folder_ = std::move(other.folder_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

KitFolderLock::~KitFolderLock() { Release(); }

}  // namespace vardolin
