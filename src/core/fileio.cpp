#include "core/fileio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vardolin {

std::string DescribeError(int errorNumber) { return std::generic_category().message(errorNumber); }

bool IsSaveTemporaryName(std::string_view name) {
    return name.size() > kSaveTemporaryPrefix.size() + kSaveTemporarySuffix.size() &&
           name.starts_with(kSaveTemporaryPrefix) && name.ends_with(kSaveTemporarySuffix);
}

bool SamePlace(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    std::error_code aError, bError;
    const fs::path aResolved = fs::weakly_canonical(a, aError);
    const fs::path bResolved = fs::weakly_canonical(b, bError);
    return !aError && !bError && aResolved == bResolved;
}

std::string PathToUtf8(const fs::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsHiddenOrSystem(const fs::path& path) {
#ifdef _WIN32
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    const auto name = path.filename().native();
    return !name.empty() && name.front() == '.';
#endif
}

std::uint64_t HashBytes(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

namespace {

Error FileError(const fs::path& file, std::string cause, ErrorCode code = ErrorCode::Other) {
    return Error{PathToUtf8(file), std::move(cause), code};
}

std::string SizeText(std::uintmax_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

Error TooLarge(const fs::path& file, const ReadLimits& limits) {
    return FileError(file,
                     "the file is larger than " + SizeText(limits.maxBytes) +
                         ", far more than a settings file holds, so it was not read",
                     ErrorCode::TooLarge);
}

Error NotARegularFile(const fs::path& file, bool folder) {
    if (folder) return FileError(file, "this is a folder, not a file", ErrorCode::NotRegularFile);
    return FileError(file, "this is not a regular file (a pipe or a device, say), so it was not read",
                     ErrorCode::NotRegularFile);
}

// Refuses what is no regular file before it is written over, with the reason a user can act on.
std::optional<Error> CheckReplaceable(const fs::path& file) {
    std::error_code ec;
    auto linkStatus = fs::symlink_status(file, ec);
    if (ec || !fs::exists(linkStatus)) return std::nullopt;
    auto status = fs::status(file, ec);
    if (fs::is_symlink(linkStatus) && (ec || !fs::exists(status)))
        return FileError(file, "the file is a broken link", ErrorCode::NotRegularFile);
    if (fs::is_directory(status)) return NotARegularFile(file, true);
    if (!fs::is_regular_file(status))
        return FileError(file, "this is not a regular file, so it was not replaced", ErrorCode::NotRegularFile);
    return std::nullopt;
}

std::string TemporaryName() {
    // Dot-prefixed so it stays out of folder listings; none of the kit file names in it.
    // Seeded once per thread (and again in a forked child, which would otherwise
    // repeat its parent's names): asking the system for randomness on every save
    // costs more than the rest of naming it, and O_EXCL catches a clash anyway.
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 rng;
    thread_local long seededFor = -1;
#ifdef _WIN32
    const long process = static_cast<long>(GetCurrentProcessId());
#else
    const long process = static_cast<long>(::getpid());
#endif
    if (seededFor != process) {
        std::random_device device;
        rng.seed(device() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 counter.fetch_add(1));
        seededFor = process;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(kSaveTemporaryPrefix);
    for (int i = 0; i < 12; ++i) name += kHex[rng() % 16];
    return name + std::string(kSaveTemporarySuffix);
}

// What the opened file is, asked of the open handle so that it is the file read.
struct OpenedFacts {
    bool folder = false;
    bool regular = false;
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
};

#ifdef _WIN32

std::string ErrorText(DWORD error) { return std::system_category().message(static_cast<int>(error)); }
std::string LastErrorText() { return ErrorText(GetLastError()); }

std::int64_t FileTimeToNs(const FILETIME& time) {
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
    return (ticks - kTicksFrom1601To1970) * 100;
}

Error OpenFailure(const fs::path& file, DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: {
            std::error_code ec;
            if (fs::is_symlink(fs::symlink_status(file, ec)))
                return FileError(file, "the file is a broken link", ErrorCode::NotRegularFile);
            return FileError(file, "the file does not exist", ErrorCode::NotFound);
        }
        case ERROR_ACCESS_DENIED:
            return FileError(file, "cannot open the file: " + ErrorText(error), ErrorCode::AccessDenied);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FileError(file, "another program has the file open and lets nobody read it");
        default:
            return FileError(file, "cannot open the file: " + ErrorText(error));
    }
}

class InFile {
public:
    ~InFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    // Looks at the name first: opening a device can have effects of its own.
    std::optional<Error> Open(const fs::path& file) {
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return OpenFailure(file, GetLastError());
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NotARegularFile(file, true);
        handle_ = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) return OpenFailure(file, GetLastError());
        return std::nullopt;
    }

    Result<OpenedFacts> Facts(const fs::path& file) {
        OpenedFacts facts;
        if (GetFileType(handle_) != FILE_TYPE_DISK) return facts;
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(handle_, &info))
            return FileError(file, "cannot read the file: " + LastErrorText());
        facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        facts.regular = !facts.folder;
        facts.size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        facts.modifiedNs = FileTimeToNs(info.ftLastWriteTime);
        return facts;
    }

    Result<std::size_t> Read(const fs::path& file, char* into, std::size_t wanted) {
        DWORD got = 0;
        if (!ReadFile(handle_, into, static_cast<DWORD>(std::min<std::size_t>(wanted, 1u << 20)), &got, nullptr))
            return FileError(file, "cannot read the file: " + LastErrorText());
        return static_cast<std::size_t>(got);
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

#else

std::int64_t ModifiedNs(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

Error OpenFailure(const fs::path& file, int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: {
            struct stat link {};
            if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
                return FileError(file, "the file is a broken link", ErrorCode::NotRegularFile);
            return FileError(file, "the file does not exist", ErrorCode::NotFound);
        }
        case ELOOP:
            return FileError(file, "the file is a link that leads back to itself", ErrorCode::NotRegularFile);
        case EACCES:
        case EPERM:
            return FileError(file, "cannot open the file: " + DescribeError(error), ErrorCode::AccessDenied);
        default:
            return FileError(file, "cannot open the file: " + DescribeError(error));
    }
}

class InFile {
public:
    ~InFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Looks at the name first: opening a device can have effects of its own. Not
    // blocking, so that a pipe put there after the look cannot hang the open.
    std::optional<Error> Open(const fs::path& file) {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return OpenFailure(file, errno);
        if (!S_ISREG(info.st_mode)) return NotARegularFile(file, S_ISDIR(info.st_mode));
        fd_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return OpenFailure(file, errno);
        return std::nullopt;
    }

    Result<OpenedFacts> Facts(const fs::path& file) {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) return FileError(file, "cannot read the file: " + DescribeError(errno));
        OpenedFacts facts;
        facts.folder = S_ISDIR(info.st_mode);
        facts.regular = S_ISREG(info.st_mode);
        facts.size = info.st_size > 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
        facts.modifiedNs = ModifiedNs(info);
        return facts;
    }

    Result<std::size_t> Read(const fs::path& file, char* into, std::size_t wanted) {
        for (;;) {
            const ssize_t got = ::read(fd_, into, wanted);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno == EINTR) continue;
            // A file on disk always has its bytes ready; one of the kernel's own files may not.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return FileError(file,
                                 "the file does not give its content the way a file on disk does, so it was not read",
                                 ErrorCode::NotRegularFile);
            return FileError(file, "cannot read the file: " + DescribeError(errno));
        }
    }

private:
    int fd_ = -1;
};

#endif

}  // namespace

Result<FileContent> ReadFileStamped(const fs::path& file, const ReadLimits& limits) {
    InFile in;
    if (auto problem = in.Open(file)) return *problem;
    auto before = in.Facts(file);
    if (!before) return before.error();
    if (!before->regular) return NotARegularFile(file, before->folder);
    if (before->size > limits.maxBytes) return TooLarge(file, limits);

    // The size told is only a hint (files of the kernel tell 0), so the reading
    // itself stops at the limit, and the buffer grows by hand: std::string's own
    // growth would double it past the limit.
    const auto deadline = std::chrono::steady_clock::now() + limits.maxTime;
    const std::size_t most = static_cast<std::size_t>(limits.maxBytes);
    FileContent content;
    std::string& bytes = content.bytes;
    bytes.reserve(static_cast<std::size_t>(before->size));
    char chunk[1 << 16];  // whole chunks: some kernel files refuse reads of odd sizes
    for (;;) {
        auto got = in.Read(file, chunk, sizeof chunk);
        if (!got) return got.error();
        if (*got == 0) break;
        if (*got > most - bytes.size()) return TooLarge(file, limits);
        if (bytes.capacity() < bytes.size() + *got) {
            std::string larger;
            larger.reserve(std::min(std::max(bytes.capacity() * 2, bytes.size() + *got), most));
            larger = bytes;
            bytes.swap(larger);
        }
        bytes.append(chunk, *got);
        // A short read of a file on disk is its end: once it has given all it said
        // it held, asking again only to hear "nothing more" costs a system call.
        if (*got < sizeof chunk && before->size > 0 && bytes.size() >= before->size) break;
        if (std::chrono::steady_clock::now() > deadline)
            return FileError(
                file,
                "reading the file took longer than " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.maxTime).count()) +
                    " seconds, so it was not read",
                ErrorCode::TooSlow);
    }
    // The time is the one seen on opening: a change while reading shows in the
    // content's hash all the same, so asking the system again adds nothing.
    content.stamp = FileStamp{true, bytes.size(), before->modifiedNs, HashBytes(bytes)};
    return content;
}

Result<std::string> ReadFileBytes(const fs::path& file, const ReadLimits& limits) {
    auto content = ReadFileStamped(file, limits);
    if (!content) return content.error();
    return std::move(content->bytes);
}

Result<FileStamp> StampFile(const fs::path& file) {
    auto content = ReadFileStamped(file);
    if (content) return content->stamp;
    if (content.error().code == ErrorCode::NotFound) return FileStamp{};
    return content.error();
}

namespace {

#ifdef _WIN32

// What the user could do to the file in place: the read-only attribute and the
// file's access rights, asked of the system by opening it for writing.
std::optional<Error> RefuseUnwritable(const fs::path& file, const fs::path& target, bool exists) {
    if (!exists) return std::nullopt;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return FileError(file, "the file is read-only, so it was not replaced", ErrorCode::AccessDenied);
    HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return std::nullopt;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED)
        return FileError(file,
                         "the file is read-only for you (its access rights do not let you change it), "
                         "so it was not replaced",
                         ErrorCode::AccessDenied);
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return FileError(file, "another program has the file open and lets nobody change it, so it was not replaced");
    return FileError(file, "cannot open the file for writing: " + ErrorText(error) + ", so it was not replaced");
}

Status WriteAndReplace(const fs::path& target, const fs::path& temp, std::string_view bytes, bool exists) {
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FileError(temp, "cannot create the file: " + LastErrorText());
    std::size_t done = 0;
    bool ok = true;
    std::string cause;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            ok = false;
            cause = "cannot write: " + LastErrorText();
            break;
        }
        done += written;
    }
    if (ok && !FlushFileBuffers(h)) {
        ok = false;
        cause = "cannot flush to disk: " + LastErrorText();
    }
    CloseHandle(h);
    if (ok) {
        // The old file's attributes, set here as well: not every ReplaceFileW carries them over.
        constexpr DWORD kKept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD old = exists ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
        const DWORD kept = old == INVALID_FILE_ATTRIBUTES ? 0 : old & kKept;
        SetFileAttributesW(temp.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
        if (exists) {
            // ReplaceFileW gives the new file the old one's access rights (and attributes).
            if (!ReplaceFileW(target.c_str(), temp.c_str(), nullptr, 0, nullptr, nullptr)) {
                const DWORD error = GetLastError();
                if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
                    // The old file is gone and the new one, whole, still has the temporary
                    // name: put it in place rather than leave the kit without its file.
                    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                        return Ok();
                    return FileError(target, "the file could not be replaced; the new settings are in " +
                                                 PathToUtf8(temp.filename()) + ": " + LastErrorText());
                }
                ok = false;
                cause = "cannot replace the file: " + ErrorText(error);
            }
        } else if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            ok = false;
            cause = "cannot replace the file: " + LastErrorText();
        }
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
        return FileError(target, cause);
    }
    return Ok();
}

Result<FileStamp> StampWritten(const fs::path& target, std::string_view bytes) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data))
        return FileError(target, "the file was written but cannot be looked at: " + LastErrorText());
    return FileStamp{true, bytes.size(), FileTimeToNs(data.ftLastWriteTime), HashBytes(bytes)};
}

#else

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
std::optional<Error> RefuseUnwritable(const fs::path& file, const fs::path& target, const struct stat* old) {
    if (old) {
        if ((old->st_mode & 0222) == 0)
            return FileError(file, "the file is read-only, so it was not replaced", ErrorCode::AccessDenied);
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
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(file.c_str(), nullptr, 0);
        if (size < 0) {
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
        value.resize(static_cast<std::size_t>(got));
        return value;
    }
    return std::nullopt;
}

// Gives the new file (fd) the old file's extended attributes, access control
// lists included, and drops those it got from elsewhere (a folder's default list).
std::optional<Error> CopyAttributes(const fs::path& file, const fs::path& target, int fd) {
    auto names = AttributeNames(target, -1);
    if (!names) return FileError(file, names.error().cause + ", so it was not replaced", ErrorCode::AttributesNotKept);
    for (const std::string& name : *names) {
        const auto value = AttributeValue(target, -1, name);
        if (!value) continue;  // removed meanwhile
        if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) == 0) continue;
        const int error = errno;
        if (AttributeValue(target, fd, name) == value) continue;  // the system gave it already
        return FileError(file,
                         "its extended attribute " + name + " could not be kept (" + DescribeError(error) +
                             "), so it was not replaced",
                         ErrorCode::AttributesNotKept);
    }
    if (auto mine = AttributeNames(target, fd)) {
        for (const std::string& name : *mine) {
            if (std::find(names->begin(), names->end(), name) == names->end()) ::fremovexattr(fd, name.c_str());
        }
    }
    return std::nullopt;
}

// The new file gets what the old one had: owner and group first (changing them
// clears set-id bits), then extended attributes, then the permissions.
std::optional<Error> KeepOwnerAndAttributes(const fs::path& file, const fs::path& target, int fd,
                                            const struct stat& old) {
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) return FileError(file, "cannot look at the new file: " + DescribeError(errno));
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        const uid_t uid = mine.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
        const gid_t gid = mine.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
        if (::fchown(fd, uid, gid) != 0)
            return FileError(file,
                             "the file belongs to " + OwnerText(old) +
                                 ", which a new file written by you cannot keep, so it was not replaced",
                             ErrorCode::OwnerNotKept);
    }
    if (auto problem = CopyAttributes(file, target, fd)) return problem;
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return FileError(file, "cannot set permissions: " + DescribeError(errno));
    return std::nullopt;
}

// Writes the temporary file TEMP with BYTES and what the old file had; flushed
// to disk only when FLUSH. On failure TEMP is removed.
Status WriteTemporary(const fs::path& file, const fs::path& target, const fs::path& temp, std::string_view bytes,
                      const struct stat* old, bool flush, std::uint64_t* device = nullptr) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return FileError(target.parent_path(), "cannot create a file in this folder: " + DescribeError(errno));
    std::optional<Error> problem;
    if (old) {
        problem = KeepOwnerAndAttributes(file, target, fd, *old);
    } else if (::fchmod(fd, 0644) != 0) {
        problem = FileError(target, "cannot set permissions: " + DescribeError(errno));
    }
    std::size_t done = 0;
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
    if (!problem && device) {
        struct stat mine {};
        if (::fstat(fd, &mine) == 0) *device = static_cast<std::uint64_t>(mine.st_dev);
    }
    if (::close(fd) != 0 && !problem) problem = FileError(target, "cannot write: " + DescribeError(errno));
    if (problem) {
        ::unlink(temp.c_str());
        return *problem;
    }
    return Ok();
}

fs::path FolderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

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
    if (Status written = WriteTemporary(file, target, temp, bytes, old, true); !written) return written;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return FileError(target, "cannot replace the file: " + DescribeError(error));
    }
    // Make the rename itself durable.
    (void)SyncFolder(FolderOf(target));
    return Ok();
}

Result<FileStamp> StampWritten(const fs::path& target, std::string_view bytes) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return FileError(target, "the file was written but cannot be looked at: " + DescribeError(errno));
    return FileStamp{true, bytes.size(), ModifiedNs(info), HashBytes(bytes)};
}

#endif

// Saves cut short by a crash or a kill leave their temporary file behind. Files of
// ours older than an hour cannot belong to a save still under way, so a later
// successful save in the same folder clears them away.
void RemoveStaleTemporaryFiles(const fs::path& folder) {
    std::error_code ec;
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsSaveTemporaryName(it->path().filename().string())) continue;
        std::error_code old;
        if (it->is_regular_file(old) && !old && it->last_write_time(old) < cutoff && !old) fs::remove(it->path(), old);
    }
}

}  // namespace

namespace {

// Where a replace writes, once the file has passed the checks that refuse it.
struct ReplacePlan {
    fs::path target;  // FILE, or what its link leads to
    fs::path folder;  // the target's folder
    fs::path temp;    // the temporary file beside it
    bool exists = false;
#ifndef _WIN32
    struct stat old {};
#endif
};

Result<ReplacePlan> PlanReplace(const fs::path& file, LinkRule links) {
#ifndef _WIN32
    // The usual case, a file that is no link, settled by one look at it: its folder
    // exists since the file is in it, and what it is now is what it was before.
    struct stat link {};
    if (::lstat(file.c_str(), &link) == 0 && !S_ISLNK(link.st_mode)) {
        if (S_ISDIR(link.st_mode)) return NotARegularFile(file, true);
        if (!S_ISREG(link.st_mode))
            return FileError(file, "this is not a regular file, so it was not replaced", ErrorCode::NotRegularFile);
        ReplacePlan plan;
        plan.target = file;
        plan.folder = FolderOf(file);
        plan.temp = file.parent_path() / TemporaryName();
        plan.exists = true;
        plan.old = link;
        if (auto refused = RefuseUnwritable(file, plan.target, &plan.old)) return *refused;
        return plan;
    }
#endif
    std::error_code ec;
    if (links == LinkRule::Refuse && fs::is_symlink(fs::symlink_status(file, ec)))
        return FileError(file, "the file is a link, which is not written through here, so it was left as it is",
                         ErrorCode::NotRegularFile);
    if (auto problem = CheckReplaceable(file)) return *problem;
    ReplacePlan plan;
    plan.target = file;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        // Write through the link, as the user pointed it at the real file on purpose.
        plan.target = fs::canonical(file, ec);
        if (ec) return FileError(file, "the link cannot be followed: " + ec.message());
    }
    const fs::path folder = plan.target.parent_path();
    plan.folder = folder.empty() ? fs::path(".") : folder;
    if (!fs::is_directory(plan.folder, ec))
        return FileError(folder.empty() ? file : folder,
                         fs::exists(folder, ec) ? "this is not a folder" : "the folder does not exist any more",
                         ErrorCode::NotFound);
    plan.temp = folder / TemporaryName();
#ifdef _WIN32
    plan.exists = fs::exists(plan.target, ec);
    if (auto refused = RefuseUnwritable(file, plan.target, plan.exists)) return *refused;
#else
    plan.exists = ::stat(plan.target.c_str(), &plan.old) == 0;
    if (auto refused = RefuseUnwritable(file, plan.target, plan.exists ? &plan.old : nullptr)) return *refused;
#endif
    return plan;
}

}  // namespace

Result<FileStamp> ReplaceFileAtomically(const fs::path& file, std::string_view bytes, LinkRule links) {
    auto plan = PlanReplace(file, links);
    if (!plan) return plan.error();
#ifdef _WIN32
    Status written = WriteAndReplace(plan->target, plan->temp, bytes, plan->exists);
#else
    Status written = WriteAndReplace(file, plan->target, plan->temp, bytes, plan->exists ? &plan->old : nullptr);
#endif
    if (!written) return written.error();
    RemoveStaleTemporaryFiles(plan->folder);
    return StampWritten(plan->target, bytes);
}

void RemoveStaleSaveTemporaries(const fs::path& folder) { RemoveStaleTemporaryFiles(folder); }

StagedReplace::StagedReplace(StagedReplace&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      bytes_(std::move(other.bytes_)),
      links_(other.links_),
      device_(other.device_),
      committed_(other.committed_) {}

StagedReplace& StagedReplace::operator=(StagedReplace&& other) noexcept {
    if (this != &other) {
        Discard();
        file_ = std::move(other.file_);
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
        bytes_ = std::move(other.bytes_);
        links_ = other.links_;
        device_ = other.device_;
        committed_ = other.committed_;
    }
    return *this;
}

StagedReplace::~StagedReplace() { Discard(); }

void StagedReplace::Discard() {
    if (temp_.empty()) return;
    std::error_code ec;
    fs::remove(temp_, ec);
    temp_.clear();
}

Result<StagedReplace> StageReplace(const fs::path& file, std::string_view bytes, LinkRule links) {
    StagedReplace staged;
    staged.file_ = file;
    staged.links_ = links;
#ifdef _WIN32
    // ReplaceFileW both keeps the access rights and flushes; it runs at CommitStaged.
    staged.target_ = file;
    staged.bytes_ = std::string(bytes);
#else
    auto plan = PlanReplace(file, links);
    if (!plan) return plan.error();
    Status written = WriteTemporary(file, plan->target, plan->temp, bytes, plan->exists ? &plan->old : nullptr, false,
                                    &staged.device_);
    if (!written) return written.error();
    staged.target_ = plan->target;
    staged.temp_ = plan->temp;
#endif
    return staged;
}

Status CommitStaged(StagedReplace& staged) {
    if (staged.committed_) return Ok();
#ifdef _WIN32
    auto replaced = ReplaceFileAtomically(staged.file_, staged.bytes_, staged.links_);
    if (!replaced) return replaced.error();
#else
    if (staged.temp_.empty()) return FileError(staged.file_, "the new file was not written, so it was not replaced");
    if (::rename(staged.temp_.c_str(), staged.target_.c_str()) != 0) {
        const int error = errno;
        staged.Discard();
        return FileError(staged.target_, "cannot replace the file: " + DescribeError(error));
    }
    staged.temp_.clear();
#endif
    staged.committed_ = true;
    return Ok();
}

Status FlushStagedSaves(const std::vector<const StagedReplace*>& saves) {
#ifdef _WIN32
    (void)saves;  // each file was flushed by its own ReplaceFileW
    return Ok();
#else
    std::vector<std::uint64_t> flushed;
#ifdef __linux__
    // One syncfs per file system flushes every file and folder of the batch at once.
    bool syncfsWorks = true;
    for (const StagedReplace* save : saves) {
        if (!save->committed_ && save->temp_.empty()) continue;  // nothing of it left to flush
        if (std::find(flushed.begin(), flushed.end(), save->device_) != flushed.end()) continue;
        const fs::path folder = FolderOf(save->committed_ ? save->target_ : save->temp_);
        int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return FileError(folder, "cannot flush the saves to disk: " + DescribeError(errno));
        const int result = ::syncfs(dirFd);
        const int error = errno;
        ::close(dirFd);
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
    for (const StagedReplace* save : saves) {
        if (save->committed_) {
            fs::path folder = FolderOf(save->target_);
            if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
            if (Status synced = SyncFolder(folder); !synced) return synced;
            folders.push_back(std::move(folder));
            continue;
        }
        if (save->temp_.empty()) continue;
        int fd = ::open(save->temp_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return FileError(save->target_, "cannot flush to disk: " + DescribeError(errno));
        const int result = ::fsync(fd);
        const int error = errno;
        ::close(fd);
        if (result != 0) return FileError(save->target_, "cannot flush to disk: " + DescribeError(error));
    }
    return Ok();
#endif
}

}  // namespace vardolin
