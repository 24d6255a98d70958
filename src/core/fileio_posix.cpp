/*
 * Reads files through a non-blocking descriptor and turns open failures into errors with a
 * specific cause. It replaces files by writing a temporary file in the target's folder and
 * renaming it over the target. Before the rename, the new file gets the old file's owner, extended
 * attributes and permissions. ReplaceFileAtomically writes, flushes and renames in one call. The
 * staged path splits the work into steps: StageReplace writes an unflushed temporary and records
 * its device, CommitStaged renames it, and FlushStagedSaves makes a batch durable. The
 * StagedReplace fields temp_, target_, committed_ and device_ carry that state between the steps.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "core/fileio.h"
#include "core/fileio_platform.h"

namespace fs = std::filesystem;

namespace vardolin {

// A name is hidden when it starts with a dot, as in ".git". A path ending in a separator, such as
// "a/", has an empty filename and counts as not hidden.
bool IsHiddenOrSystem(const fs::path& path) {
    const auto name = path.filename().native();
    return !name.empty() && name.front() == '.';
}

namespace fileio {

long ProcessId() { return static_cast<long>(::getpid()); }

namespace {

// Combines whole seconds and nanoseconds in 64 bits: tv_sec 2 and tv_nsec 5 give 2000000005.
std::int64_t ModifiedNs(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// Maps an errno value from stat or open to a user-facing error. The callers pass errno at once,
// before anything else can change it.
Error OpenFailure(const fs::path& file, int error) {
    switch (error) {
        // A symlink whose target is missing also reports ENOENT. lstat looks at the link itself,
        // so a link that is present is reported as broken rather than as absent.
        case ENOENT:
        case ENOTDIR: {
            struct stat link {};
            if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
                return FileError(file, "the file is a broken link", ErrorCode::NotRegularFile);
            return FileError(file, "the file does not exist", ErrorCode::NotFound);
        }
        // ELOOP means the chain of links did not end within the system's limit.
        case ELOOP:
            return FileError(file, "the file is a link that leads back to itself", ErrorCode::NotRegularFile);
        case EACCES:
        case EPERM:
            return FileError(file, "cannot open the file: " + DescribeError(error), ErrorCode::AccessDenied);
        // Other errors carry no ErrorCode, only the system's text.
        default:
            return FileError(file, "cannot open the file: " + DescribeError(error));
    }
}

}  // namespace

// A negative handle_ is taken to mean no descriptor, so there is nothing to close.
InFile::~InFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// Not blocking, so that a pipe put there after the look cannot hang the open.
std::optional<Error> InFile::Open(const fs::path& file) {
    // stat runs before open so that folders and special files are refused without opening them.
    // NotARegularFile is told whether the path is a folder.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return OpenFailure(file, errno);
    if (!S_ISREG(info.st_mode)) return NotARegularFile(file, S_ISDIR(info.st_mode));
    // O_NOCTTY keeps a terminal from becoming the controlling terminal. O_CLOEXEC keeps child
    // processes from inheriting the descriptor.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return OpenFailure(file, errno);
    handle_ = fd;
    return std::nullopt;
}

// fstat on the open descriptor describes the file that was actually opened, even if the path has
// since been given to another file.
Result<OpenedFacts> InFile::Facts(const fs::path& file) {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0)
        return FileError(file, "cannot read the file: " + DescribeError(errno));
    OpenedFacts facts;
    facts.folder = S_ISDIR(info.st_mode);
    facts.regular = S_ISREG(info.st_mode);
    // A negative st_size is reported as 0.
    facts.size = info.st_size > 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    facts.modifiedNs = ModifiedNs(info);
    return facts;
}

// Returns what one read gives: 0 at end of file, or fewer bytes than wanted, which the caller must
// handle. A read interrupted by a signal is retried.
Result<std::size_t> InFile::Read(const fs::path& file, char* into, std::size_t wanted) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), into, wanted);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        // A file on disk always has its bytes ready; one of the kernel's own files may not.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return FileError(file, "the file does not give its content the way a file on disk does, so it was not read",
                             ErrorCode::NotRegularFile);
        return FileError(file, "cannot read the file: " + DescribeError(errno));
    }
}

}  // namespace fileio

namespace {

using namespace fileio;

// Falls back to the numeric ids when a lookup fails or finds no entry, so uid 1000 without a
// passwd entry in group staff gives "1000:staff". Both lookups share one buffer; the user name is
// copied into a string before the group lookup overwrites it. A buffer too small for the entry
// makes the lookup fail, which also falls back to the number.
std::string OwnerText(const struct stat& info) {
    std::string user = std::to_string(info.st_uid);
    std::string group = std::to_string(info.st_gid);
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* foundUser = nullptr;
    if (getpwuid_r(info.st_uid, &pw, buffer.data(), buffer.size(), &foundUser) == 0 && foundUser)
        user = foundUser->pw_name;
    struct group gr {};
    struct group* foundGroup = nullptr;
    if (getgrgid_r(info.st_gid, &gr, buffer.data(), buffer.size(), &foundGroup) == 0 && foundGroup)
        group = foundGroup->gr_name;
    return user + ":" + group;
}

// The caller's own rights decide, as they would for writing the file in place.
// A file without any write permission stays read-only even for the administrator,
// who could otherwise write anything.
[[nodiscard]] std::optional<Error> RefuseUnwritable(const fs::path& file, const fs::path& target,
                                                    const struct stat* old) {
    if (old) {
        // With no write bit set for owner, group or others (mask 0222), the save is refused even
        // for root.
        if ((old->st_mode & 0222) == 0)
            return FileError(file, "the file is read-only, so it was not replaced", ErrorCode::AccessDenied);
        // AT_EACCESS checks with the effective ids, as a real write would. Failures other than
        // EROFS, EACCES and EPERM do not refuse here.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            if (errno == EROFS)
                return FileError(file, "the file is on a read-only disk, so it was not replaced",
                                 ErrorCode::AccessDenied);
            if (errno == EACCES || errno == EPERM)
                return FileError(
                    file,
                    "the file is read-only for you (it belongs to " + OwnerText(*old) + "), so it was not replaced",
                    ErrorCode::AccessDenied);
        }
    }
    // Creating the temporary file and renaming it both need write and search rights on the folder.
    // A bare name like "notes.txt" has an empty parent and is checked as ".".
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (errno == EROFS)
            return FileError(folder, "the folder is on a read-only disk, so nothing was saved",
                             ErrorCode::AccessDenied);
        if (errno == EACCES || errno == EPERM)
            return FileError(folder, "you may not create files in this folder, so nothing was saved",
                             ErrorCode::AccessDenied);
    }
    return std::nullopt;
}

// Names of the extended attributes, empty where the file system has none.
Result<std::vector<std::string>> AttributeNames(const fs::path& file, int fd) {
    // The list can grow between asking for its size and reading it, which gives ERANGE. Up to four
    // rounds are tried.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // With a descriptor the open file is asked; otherwise the path is asked, and listxattr
        // follows links to their target.
        const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(file.c_str(), nullptr, 0);
        if (size < 0) {
            // These errors mean the file system has no extended attributes, so the list is simply
            // empty.
            if (errno == ENOTSUP || errno == ENOSYS) return std::vector<std::string>{};
            return FileError(file, "cannot read its extended attributes: " + DescribeError(errno));
        }
        if (size == 0) return std::vector<std::string>{};
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got =
            fd >= 0 ? ::flistxattr(fd, list.data(), list.size()) : ::listxattr(file.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // one was added meanwhile
        if (got < 0) return FileError(file, "cannot read its extended attributes: " + DescribeError(errno));
        std::vector<std::string> names;
        // The list is names ended by NUL bytes: "user.a\0user.b\0" with got 14 yields user.a
        // (bytes 0 to 5) and user.b (bytes 7 to 12). Empty segments are skipped, and a final name
        // without a NUL is still taken.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            std::size_t end = list.find('\0', at);
            if (end == std::string::npos) end = static_cast<std::size_t>(got);
            if (end > at) names.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return names;
    }
    return FileError(file, "its extended attributes keep changing");
}

// Gives nullopt on any failure, including an attribute that was removed meanwhile. A value that is
// present but empty gives an empty string. The value may hold any bytes.
std::optional<std::string> AttributeValue(const fs::path& file, int fd, const std::string& name) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size =
            fd >= 0 ? ::fgetxattr(fd, name.c_str(), nullptr, 0) : ::getxattr(file.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name.c_str(), value.data(), value.size())
                                    : ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return std::nullopt;
        // The value can shrink between the two calls, so the string is cut to the length actually
        // read.
        value.resize(static_cast<std::size_t>(got));
        return value;
    }
    return std::nullopt;
}

// Gives the new file (fd) the old file's extended attributes, access control
// lists included, and drops those it got from elsewhere (a folder's default list).
[[nodiscard]] std::optional<Error> CopyAttributes(const fs::path& file, const fs::path& target, int fd) {
    // The old attributes are read through the target path, since there is no descriptor for the
    // old file.
    auto names = AttributeNames(target, -1);
    if (!names) return FileError(file, names.error().cause + ", so it was not replaced", ErrorCode::AttributesNotKept);
    for (const std::string& name : *names) {
        const auto value = AttributeValue(target, -1, name);
        if (!value) continue;  // removed meanwhile
        // When setting a value fails, the new file's own value is compared with the old one. An
        // equal value, for example one inherited at creation, counts as kept.
        if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) == 0) continue;
        const int error = errno;
        if (AttributeValue(target, fd, name) == value) continue;  // the system gave it already
        return FileError(file,
                         "its extended attribute " + name + " could not be kept (" + DescribeError(error) +
                             "), so it was not replaced",
                         ErrorCode::AttributesNotKept);
    }
    // Attributes the new file has but the old one lacked are removed. A failure to list or remove
    // them here does not fail the save.
    if (auto mine = AttributeNames(target, fd)) {
        for (const std::string& name : *mine) {
            if (std::find(names->begin(), names->end(), name) == names->end()) ::fremovexattr(fd, name.c_str());
        }
    }
    return std::nullopt;
}

// The new file gets what the old one had: owner and group first (changing them
// clears set-id bits), then extended attributes, then the permissions.
[[nodiscard]] std::optional<Error> KeepOwnerAndAttributes(const fs::path& file, const fs::path& target, int fd,
                                                          const struct stat& old) {
    // The new file's owner is whatever creating it gave; it is compared with the old file's owner
    // to see what must change.
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) return FileError(file, "cannot look at the new file: " + DescribeError(errno));
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        // Passing -1 leaves that id as it is, so only the id that differs is changed. For example,
        // the same uid with another gid becomes fchown(fd, -1, old gid).
        const uid_t uid = mine.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
        const gid_t gid = mine.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
        if (::fchown(fd, uid, gid) != 0)
            return FileError(file,
                             "the file belongs to " + OwnerText(old) +
                                 ", which a new file written by you cannot keep, so it was not replaced",
                             ErrorCode::OwnerNotKept);
    }
    if (auto problem = CopyAttributes(file, target, fd)) return problem;
    // Mask 07777 keeps the permission, set-id and sticky bits and drops the file-type bits of
    // st_mode.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return FileError(file, "cannot set permissions: " + DescribeError(errno));
    return std::nullopt;
}

// Writes the temporary file TEMP with BYTES and what the old file had; flushed
// to disk only when FLUSH. On failure TEMP is removed.
Status WriteTemporary(const fs::path& file, const fs::path& target, const fs::path& temp, std::string_view bytes,
                      const struct stat* old, bool flush, std::uint64_t* device = nullptr) {
    // O_EXCL makes creation fail if anything, a link included, already has the temporary name.
    // Mode 0600 keeps others from reading the content before the final permissions are set.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return FileError(target.parent_path(), "cannot create a file in this folder: " + DescribeError(errno));
    std::optional<Error> problem;
    if (old) {
        problem = KeepOwnerAndAttributes(file, target, fd, *old);
    } else if (::fchmod(fd, 0644) != 0) {
        problem = FileError(target, "cannot set permissions: " + DescribeError(errno));
    }
    std::size_t done = 0;
    // write may take only part of the bytes, so the loop continues from done. An interrupted write
    // is retried.
    while (!problem && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = FileError(target, "cannot write: " + DescribeError(errno));
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!problem && flush && ::fsync(fd) != 0)
        problem = FileError(target, "cannot flush to disk: " + DescribeError(errno));
    // The device id lets FlushStagedSaves run one syncfs per file system. If fstat fails, *device
    // keeps its old value.
    if (!problem && device) {
        struct stat mine {};
        if (::fstat(fd, &mine) == 0) *device = static_cast<std::uint64_t>(mine.st_dev);
    }
    // close can report a write error that was delayed, so its failure counts when nothing failed
    // before.
    if (::close(fd) != 0 && !problem) problem = FileError(target, "cannot write: " + DescribeError(errno));
    // Any failure, including one while keeping owner or attributes, removes the temporary file.
    if (problem) {
        ::unlink(temp.c_str());
        return *problem;
    }
    return Ok();
}

fs::path FolderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

// fsync on a folder descriptor makes its entries, such as a rename, durable. errno is saved before
// close so close cannot overwrite it.
Status SyncFolder(const fs::path& folder) {
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dirFd < 0) return FileError(folder, "cannot flush the folder to disk: " + DescribeError(errno));
    const int result = ::fsync(dirFd);
    const int error = errno;
    ::close(dirFd);
    if (result != 0) return FileError(folder, "cannot flush the folder to disk: " + DescribeError(error));
    return Ok();
}

Status WriteAndReplace(const fs::path& file, const fs::path& target, const fs::path& temp, std::string_view bytes,
                       const struct stat* old) {
    // The temporary file is flushed before the rename, so the name never points at content that is
    // not yet on disk.
    if (Status written = WriteTemporary(file, target, temp, bytes, old, true); !written) return written;
    // rename replaces the target in one step; readers see either the old file or the new one,
    // never a mix.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return FileError(target, "cannot replace the file: " + DescribeError(error));
    }
    // Make the rename itself durable.
    (void)SyncFolder(FolderOf(target));
    // Ok is returned even if the folder flush failed, since the file is already in place.
    return Ok();
}

// Size and hash come from the bytes given; only the modification time is read back from the file.
Result<FileStamp> StampWritten(const fs::path& target, std::string_view bytes) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return FileError(target, "the file was written but cannot be looked at: " + DescribeError(errno));
    return FileStamp{true, bytes.size(), ModifiedNs(info), HashBytes(bytes)};
}

// Where a replace writes, with the file it replaces as it was.
struct ReplacePlan : ReplacePlace {
    // True when a file was found at the target before the write.
    bool exists = false;
    // The target's stat as found; it is read only when exists is true.
    struct stat old {};
};

Result<ReplacePlan> PlanReplace(const fs::path& file, LinkRule links) {
    // The usual case, a file that is no link, settled by one look at it: its folder
    // exists since the file is in it, and what it is now is what it was before.
    struct stat link {};
    // lstat succeeding on something that is not a link settles the plan here. Links and missing
    // files go through PlaceReplace and the link rule instead.
    if (::lstat(file.c_str(), &link) == 0 && !S_ISLNK(link.st_mode)) {
        if (S_ISDIR(link.st_mode)) return NotARegularFile(file, true);
        if (!S_ISREG(link.st_mode))
            return FileError(file, "this is not a regular file, so it was not replaced", ErrorCode::NotRegularFile);
        ReplacePlan plan;
        plan.target = file;
        plan.folder = FolderOf(file);
        // The temporary file sits beside the file, on the same file system, which rename needs.
        plan.temp = file.parent_path() / TemporaryName();
        plan.exists = true;
        plan.old = link;
        if (auto refused = RefuseUnwritable(file, plan.target, &plan.old)) return *refused;
        return plan;
    }
    auto place = PlaceReplace(file, links);
    if (!place) return place.error();
    ReplacePlan plan;
    // Copies only the ReplacePlace part into the plan; exists and old are filled in below.
    static_cast<ReplacePlace&>(plan) = std::move(*place);
    // stat follows links. A missing target gives exists false, and the new file then gets 0644
    // instead of the old file's owner and permissions.
    plan.exists = ::stat(plan.target.c_str(), &plan.old) == 0;
    if (auto refused = RefuseUnwritable(file, plan.target, plan.exists ? &plan.old : nullptr)) return *refused;
    return plan;
}

}  // namespace

// Plans, writes with a flush and renames, then clears old temporaries from the folder. Cleanup
// runs only after a successful save, and the stamp is read last. A failed stamp still leaves the
// new file in place.
Result<FileStamp> ReplaceFileAtomically(const fs::path& file, std::string_view bytes, LinkRule links) {
    auto plan = PlanReplace(file, links);
    if (!plan) return plan.error();
    Status written = WriteAndReplace(file, plan->target, plan->temp, bytes, plan->exists ? &plan->old : nullptr);
    if (!written) return written.error();
    RemoveStaleSaveTemporaries(plan->folder);
    return StampWritten(plan->target, bytes);
}

// Writes the temporary file without fsync and keeps its device. Until CommitStaged the target is
// untouched. file_ and links_ are set before planning, but a failed stage returns only the error.
Result<StagedReplace> StageReplace(const fs::path& file, std::string_view bytes, LinkRule links) {
    StagedReplace staged;
    staged.file_ = file;
    staged.links_ = links;
    auto plan = PlanReplace(file, links);
    if (!plan) return plan.error();
    Status written = WriteTemporary(file, plan->target, plan->temp, bytes, plan->exists ? &plan->old : nullptr, false,
                                    &staged.device_);
    if (!written) return written.error();
    // target_ and temp_ are set only once the temporary file is fully written, so an empty temp_
    // means there is nothing to rename.
    staged.target_ = plan->target;
    staged.temp_ = plan->temp;
    return staged;
}

Status CommitStaged(StagedReplace& staged) {
    // A second commit does nothing and succeeds.
    if (staged.committed_) return Ok();
    if (staged.temp_.empty()) return FileError(staged.file_, "the new file was not written, so it was not replaced");
    if (::rename(staged.temp_.c_str(), staged.target_.c_str()) != 0) {
        const int error = errno;
        // On a failed rename the staged file is given to Discard before the error is returned.
        staged.Discard();
        return FileError(staged.target_, "cannot replace the file: " + DescribeError(error));
    }
    // Clearing temp_ after the rename records that no temporary file remains.
    staged.temp_.clear();
    staged.committed_ = true;
    return Ok();
}

Status FlushStagedSaves(const std::vector<const StagedReplace*>& saves) {
    std::vector<std::uint64_t> flushed;
#ifdef __linux__
    // One syncfs per file system flushes every file and folder of the batch at once.
    bool syncfsWorks = true;
    // The device ids come from StageReplace. Three saves, two on device 42 and one on device 7,
    // make two syncfs calls.
    for (const StagedReplace* save : saves) {
        // A save neither committed nor holding a temporary file has nothing to flush.
        if (!save->committed_ && save->temp_.empty()) continue;  // nothing of it left to flush
        if (std::find(flushed.begin(), flushed.end(), save->device_) != flushed.end()) continue;
        // A committed save's file now has the target name; an uncommitted one still has the
        // temporary name.
        const fs::path folder = FolderOf(save->committed_ ? save->target_ : save->temp_);
        int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return FileError(folder, "cannot flush the saves to disk: " + DescribeError(errno));
        const int result = ::syncfs(dirFd);
        const int error = errno;
        ::close(dirFd);
        // ENOSYS means this kernel has no syncfs. The flush then starts again below, per file and
        // per folder, for the whole batch.
        if (result != 0 && error == ENOSYS) {
            syncfsWorks = false;
            break;
        }
        if (result != 0) return FileError(folder, "cannot flush the saves to disk: " + DescribeError(error));
        flushed.push_back(save->device_);
    }
    if (syncfsWorks) return Ok();
#endif
    // Without syncfs: each temporary file before the renames, each folder after them.
    std::vector<fs::path> folders;
    // Committed saves need their folder flushed so the rename lasts. Uncommitted ones need their
    // temporary file's content flushed. Each folder is flushed once.
    for (const StagedReplace* save : saves) {
        if (save->committed_) {
            fs::path folder = FolderOf(save->target_);
            if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
            if (Status synced = SyncFolder(folder); !synced) return synced;
            folders.push_back(std::move(folder));
            continue;
        }
        if (save->temp_.empty()) continue;
        // The temporary file is opened again by name because WriteTemporary has already closed its
        // descriptor.
        int fd = ::open(save->temp_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return FileError(save->target_, "cannot flush to disk: " + DescribeError(errno));
        const int result = ::fsync(fd);
        const int error = errno;
        ::close(fd);
        if (result != 0) return FileError(save->target_, "cannot flush to disk: " + DescribeError(error));
    }
    return Ok();
}

}  // namespace vardolin
