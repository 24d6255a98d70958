/*
 * Implements the pack and runs-folder operations on POSIX with raw descriptors, so that names
 * inside the runs folder are resolved against one open folder descriptor rather than a path.
 * RunsFolder::Open follows the history folder path once, then opens runs with O_NOFOLLOW and keeps
 * that descriptor, which Create, OpenForReading, List, Remove, CheckWritable and SyncEntries use
 * through the *at calls or directly. A PackFile owns one descriptor, closed on destruction or
 * move-assignment, and uses positioned reads and writes, so no shared file offset matters. Create
 * takes a non-blocking exclusive flock, and Remove probes that lock so it leaves alone a pack a
 * run still writes.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/fileio.h"
#include "core/history_platform.h"

namespace fs = std::filesystem;

namespace vardolin::history {

namespace {

// Maps errno to the codes callers tell apart: EACCES, EPERM and EROFS become AccessDenied, ENOENT
// becomes NotFound, and anything else becomes Other, while the message keeps the system's own
// description after DOING.
Error SystemError(const fs::path& file, const std::string& doing, int error) {
    const ErrorCode code = error == EACCES || error == EPERM || error == EROFS ? ErrorCode::AccessDenied
                           : error == ENOENT                                   ? ErrorCode::NotFound
                                                                               : ErrorCode::Other;
    return Error{PathToUtf8(fs::path(file)), doing + ": " + DescribeError(error), code};
}

// Resets to -1 even when nothing was open, so a moved-from or already closed object never closes a
// descriptor twice.
void CloseFd(std::intptr_t& handle) {
    if (handle >= 0) ::close(static_cast<int>(handle));
    handle = -1;
}

// Narrows the stored value back to the int the POSIX calls take; every descriptor stored in this
// file came from an int.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// OTHER is left at -1, so its destructor closes nothing and the descriptor belongs to this object
// alone.
PackFile::PackFile(PackFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

PackFile& PackFile::operator=(PackFile&& other) noexcept {
    if (this != &other) {
        // The self-check above matters: without it this line would close the descriptor that the
        // next line then takes back from itself.
        CloseFd(handle_);
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

PackFile::~PackFile() { CloseFd(handle_); }

Result<std::uint64_t> PackFile::Size() const {
    struct stat info {};
    // The size comes from the open descriptor, not the path, so it is this very file's even if its
    // name has changed; a negative st_size is reported as 0.
    if (::fstat(Fd(handle_), &info) != 0) return SystemError(path_, "cannot look at the history file", errno);
    return static_cast<std::uint64_t>(info.st_size > 0 ? info.st_size : 0);
}

// Loops because pwrite may write less than asked, and pwrite leaves the descriptor's position
// alone. Example: 10 bytes at offset 100, written as 6 and then 4, land at 100 and at 106.
Status PackFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(Fd(handle_), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would make the loop spin forever, so it is reported as ENOSPC, a
        // full disk.
        if (n <= 0) return SystemError(path_, "cannot write the history file", n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return Ok();
}

Status PackFile::Sync() {
    if (::fdatasync(Fd(handle_)) != 0) return SystemError(path_, "cannot flush the history file to disk", errno);
    return Ok();
}

Status PackFile::Truncate(std::uint64_t size) {
    // Cutting the file to SIZE drops everything written past it, which is how a write is taken
    // back.
    if (::ftruncate(Fd(handle_), static_cast<off_t>(size)) != 0)
        return SystemError(path_, "cannot take back a write to the history file", errno);
    return Ok();
}

// Stops when WANTED bytes have arrived or pread returns 0 at the end of the file; reading at or
// past the end gives 0.
Result<std::size_t> PackFile::ReadAt(std::uint64_t offset, char* into, std::size_t wanted) const {
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::pread(Fd(handle_), into + done, wanted - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SystemError(path_, "cannot read the history file", errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

RunsFolder::RunsFolder(RunsFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

RunsFolder& RunsFolder::operator=(RunsFolder&& other) noexcept {
    if (this != &other) {
        CloseFd(handle_);
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

RunsFolder::~RunsFolder() { CloseFd(handle_); }

// Makes the folders when CREATE, opens the history folder through any link, makes runs (mode 0700)
// relative to that descriptor, then opens runs without following a link; the base descriptor is
// closed on every path.
Result<RunsFolder> RunsFolder::Open(const fs::path& historyFolder, bool create) {
    if (create) {
        std::error_code ec;
        fs::create_directories(historyFolder, ec);
        if (ec) return SystemError(historyFolder, "cannot make the history folder", ec.value());
    }
    // The history folder is the user's choice and may be a link; from here on, nothing is followed.
    const int base = ::open(historyFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return SystemError(historyFolder, "cannot open the history folder", errno);
    const std::string name(kRunsFolderName);
    const fs::path runs = historyFolder / name;
    // EEXIST is accepted so a runs folder from an earlier run is reused; whether it really is a
    // folder is decided by the open below.
    if (create && ::mkdirat(base, name.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        ::close(base);
        return SystemError(runs, "cannot make the history's runs folder", error);
    }
    // Flushes the history folder's entries so that a runs folder just made survives a crash.
    if (create) ::fsync(base);
    const int fd = ::openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved before fstatat and close can change errno; this open's error decides the message
    // below.
    const int error = errno;
    struct stat info {};
    // With O_NOFOLLOW a link makes the open fail, so the entry is examined without following it to
    // tell a link from other failures.
    const bool isLink =
        fd < 0 && ::fstatat(base, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
    ::close(base);
    if (isLink)
        return Error{PathToUtf8(runs),
                     "the history's runs folder is a link, which the history never follows, so no history is kept "
                     "there. Remove the link, or name another folder with VARDOLIN_HISTORY_DIR.",
                     ErrorCode::NotRegularFile};
    if (fd < 0) {
        // O_DIRECTORY gives ENOTDIR when the name exists but is not a folder.
        if (error == ENOTDIR)
            return Error{PathToUtf8(runs), "the history's runs folder is a file, not a folder",
                         ErrorCode::NotRegularFile};
        return SystemError(runs, "cannot open the history's runs folder", error);
    }
    RunsFolder folder;
    folder.path_ = runs;
    folder.handle_ = fd;
    return folder;
}

// Asks about ".", relative to the held descriptor, so the answer concerns the folder actually
// opened rather than whatever the path names now.
Status RunsFolder::CheckWritable() const {
    // Effective ids, as the packs would be created with them; a read-only disk says no even to root.
    if (::faccessat(Fd(handle_), ".", W_OK | X_OK, AT_EACCESS) != 0)
        return SystemError(path_, "the history of saved kits cannot be kept here", errno);
    return Ok();
}

Result<std::optional<PackFile>> RunsFolder::Create(const std::string& name) const {
    // O_EXCL never follows a link: a link of that name counts as taken.
    const int fd = ::openat(Fd(handle_), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A taken name is an empty optional rather than an error, so the caller can try another
        // name.
        if (errno == EEXIST) return std::optional<PackFile>();
        return SystemError(path_ / name, "cannot create a history file", errno);
    }
    PackFile pack;
    pack.handle_ = fd;
    pack.path_ = path_ / name;
    // Marks it as in use, for as long as the run writes it.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The lock lives with the descriptor and ends when the PackFile closes it; the pack is
    // returned whether or not the lock was granted.
    return std::optional<PackFile>(std::move(pack));
}

Result<PackFile> RunsFolder::OpenForReading(const std::string& name) const {
    const fs::path file = path_ / name;
    // Not blocking, so that a pipe put there cannot hang the open.
    const int fd = ::openat(Fd(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW fails with ELOOP on a link, which is reported as a link rather than as a
        // system error.
        if (errno == ELOOP)
            return Error{PathToUtf8(file), "this history file is a link, which the history never follows",
                         ErrorCode::NotRegularFile};
        return SystemError(file, "cannot open the history file", errno);
    }
    PackFile pack;
    pack.handle_ = fd;
    pack.path_ = file;
    struct stat info {};
    // PACK owns FD from here, so the error returns below close it through its destructor.
    if (::fstat(fd, &info) != 0) return SystemError(file, "cannot look at the history file", errno);
    // Whatever else could be opened, such as a folder, pipe or device, is refused here.
    if (!S_ISREG(info.st_mode)) return Error{PathToUtf8(file), "this is no history file", ErrorCode::NotRegularFile};
    return pack;
}

Result<std::vector<PackEntry>> RunsFolder::List() const {
    // Opens "." afresh instead of passing the held descriptor, because fdopendir hands the
    // descriptor to the stream and closedir closes it.
    const int fd = ::openat(Fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SystemError(path_, "cannot list the history's runs folder", errno);
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        return SystemError(path_, "cannot list the history's runs folder", error);
    }
    std::vector<PackEntry> entries;
    // readdir returns null both at the end and on failure; clearing errno before each call is the
    // only way to tell the two apart afterwards.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        // Skips ".", "..", links, folders and entries that vanished between readdir and fstatat.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        entries.push_back(PackEntry{entry->d_name, static_cast<std::uintmax_t>(info.st_size),
                                    static_cast<std::int64_t>(info.st_mtim.tv_sec)});
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) return SystemError(path_, "cannot list the history's runs folder", error);
    return entries;
}

// Opens NAME and tries the same lock Create takes; while a writer holds it, nothing is removed and
// false comes back.
Result<bool> RunsFolder::Remove(const std::string& name) const {
    const int fd = ::openat(Fd(handle_), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A name that is already gone counts as removed.
    if (fd < 0 && errno == ENOENT) return true;
    // Held while the entry goes, so that no run can start writing it meanwhile.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    // unlinkat removes the entry itself: a link would go, never what it leads to.
    const int removed = ::unlinkat(Fd(handle_), name.c_str(), 0);
    const int error = errno;
    // The descriptor, and so the lock, is let go only after the entry is gone.
    if (fd >= 0) ::close(fd);
    // ENOENT here means the entry went in the meantime, which is the outcome wanted.
    if (removed != 0 && error != ENOENT) return SystemError(path_ / name, "cannot remove the history file", error);
    return true;
}

// Calls fsync on the held folder descriptor; it returns nothing, so no failure reaches the caller.
void RunsFolder::SyncEntries() const { ::fsync(Fd(handle_)); }

// rmdir fails and removes nothing unless the folder is empty; it works by path, not through the
// held descriptor.
void RunsFolder::RemoveIfEmpty() const { ::rmdir(path_.c_str()); }

// Bytes straight into the key: on POSIX a path is its bytes, UTF-8 or not.
std::string KeyText(const fs::path& path) { return path.generic_string(); }

// The inverse of KeyText: the bytes become the native path unchanged.
fs::path PathFromKeyText(std::string_view text) { return fs::path(std::string(text)); }

// Names are bytes: two spellings are two kits.
std::string MatchForm(std::string_view text) { return std::string(text); }

}  // namespace vardolin::history
