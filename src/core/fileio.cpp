#include "fileio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vardolin {

std::string DescribeError(int errorNumber) { return std::generic_category().message(errorNumber); }

std::string PathToUtf8(const fs::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsHiddenOrSystem(const fs::path& path) {
#ifdef _WIN32
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    const auto name = path.filename().native();
    return !name.empty() && name.front() == '.';
#endif
}

namespace {

Error FileError(const fs::path& file, std::string cause) { return Error{PathToUtf8(file), std::move(cause)}; }

// Refuses what is no regular file, with the reason a user can act on.
std::optional<Error> CheckRegularFile(const fs::path& file, bool mayBeMissing) {
    std::error_code ec;
    auto linkStatus = fs::symlink_status(file, ec);
    if (ec || !fs::exists(linkStatus)) {
        if (mayBeMissing) return std::nullopt;
        return FileError(file, "the file does not exist");
    }
    auto status = fs::status(file, ec);
    if (fs::is_symlink(linkStatus) && (ec || !fs::exists(status)))
        return FileError(file, "the file is a broken link");
    if (fs::is_directory(status)) return FileError(file, "this is a folder, not a file");
    if (!fs::is_regular_file(status)) return FileError(file, "this is not a regular file");
    return std::nullopt;
}

std::string TemporaryName() {
    // Dot-prefixed so it stays out of folder listings; none of the kit file names in it.
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    std::mt19937_64 rng(device() ^ static_cast<std::uint64_t>(
                                       std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        counter.fetch_add(1));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = ".vardolin-save-";
    for (int i = 0; i < 12; ++i) name += kHex[rng() % 16];
    return name + ".tmp";
}

#ifdef _WIN32

std::string LastErrorText() { return std::system_category().message(static_cast<int>(GetLastError())); }

Status WriteAndReplace(const fs::path& target, const fs::path& temp, std::string_view bytes) {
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
        SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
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

#else

Status WriteAndReplace(const fs::path& target, const fs::path& temp, std::string_view bytes) {
    mode_t mode = 0644;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return FileError(target.parent_path(), "cannot create a file in this folder: " + DescribeError(errno));
    std::string cause;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            cause = "cannot write: " + DescribeError(errno);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (cause.empty() && ::fchmod(fd, mode) != 0) cause = "cannot set permissions: " + DescribeError(errno);
    if (cause.empty() && ::fsync(fd) != 0) cause = "cannot flush to disk: " + DescribeError(errno);
    if (::close(fd) != 0 && cause.empty()) cause = "cannot write: " + DescribeError(errno);
    if (cause.empty() && ::rename(temp.c_str(), target.c_str()) != 0)
        cause = "cannot replace the file: " + DescribeError(errno);
    if (!cause.empty()) {
        ::unlink(temp.c_str());
        return FileError(target, cause);
    }
    // Make the rename itself durable.
    int dirFd = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return Ok();
}

#endif

// Saves cut short by a crash or a kill leave their temporary file behind. Files of
// ours older than an hour cannot belong to a save still under way, so a later
// successful save in the same folder clears them away.
void RemoveStaleTemporaryFiles(const fs::path& folder) {
    std::error_code ec;
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(".vardolin-save-", 0) != 0 || !name.ends_with(".tmp")) continue;
        std::error_code old;
        if (it->is_regular_file(old) && !old && it->last_write_time(old) < cutoff && !old) fs::remove(it->path(), old);
    }
}

}  // namespace

Result<std::string> ReadFileBytes(const fs::path& file) {
    if (auto problem = CheckRegularFile(file, false)) return *problem;
    std::ifstream in(file, std::ios::binary);
    if (!in) return FileError(file, "cannot open the file: " + DescribeError(errno));
    std::string bytes;
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return FileError(file, "cannot read the file: " + DescribeError(errno));
    return bytes;
}

Status ReplaceFileAtomically(const fs::path& file, std::string_view bytes) {
    if (auto problem = CheckRegularFile(file, true)) return *problem;
    std::error_code ec;
    fs::path target = file;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        // Write through the link, as the user pointed it at the real file on purpose.
        target = fs::canonical(file, ec);
        if (ec) return FileError(file, "the link cannot be followed: " + ec.message());
    }
    auto status = fs::status(target, ec);
    if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return FileError(file, "the file is read-only, so it was not replaced");
    fs::path folder = target.parent_path();
    if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, ec))
        return FileError(folder.empty() ? file : folder,
                         fs::exists(folder, ec) ? "this is not a folder" : "the folder does not exist any more");
    Status written = WriteAndReplace(target, folder / TemporaryName(), bytes);
    if (written) RemoveStaleTemporaryFiles(folder.empty() ? fs::path(".") : folder);
    return written;
}

}  // namespace vardolin
