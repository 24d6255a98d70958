/*
 * Windows counterpart of the file reading and atomic replace routines. Files are read through a
 * handle that lets other programs read, write and delete them meanwhile. A save writes and flushes
 * a hidden temporary file beside the target. ReplaceFileW then swaps it in for an existing file,
 * keeping its access rights; MoveFileExW moves it to the name of a new one. Staging only keeps a
 * copy of the bytes, and CommitStaged runs the whole replace. FlushStagedSaves therefore has
 * nothing left to do.
 */
#include <windows.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/fileio.h"
#include "core/fileio_platform.h"

namespace fs = std::filesystem;

namespace vardolin {

// True when the path has the hidden or system attribute. If the attributes cannot be read, the
// path is not hidden.
bool IsHiddenOrSystem(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

namespace fileio {

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

namespace {

std::string ErrorText(DWORD error) { return std::system_category().message(static_cast<int>(error)); }
std::string LastErrorText() { return ErrorText(GetLastError()); }

// FILETIME counts 100-nanosecond ticks since 1601. One second after the Unix epoch is
// 116444736010000000 ticks, which gives (10000000) * 100 = 1000000000 ns.
std::int64_t FileTimeToNs(const FILETIME& time) {
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
    return (ticks - kTicksFrom1601To1970) * 100;
}

// Maps a Win32 error from the attribute look or CreateFileW to a user-facing error, with the same
// broken-link check as for a missing file.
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
        // These two errors mean another process holds the file with sharing that excludes reading.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FileError(file, "another program has the file open and lets nobody read it");
        default:
            return FileError(file, "cannot open the file: " + ErrorText(error));
    }
}

// handle_ stores the HANDLE as an integer.
HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

InFile::~InFile() {
    if (HandleOf(handle_) != INVALID_HANDLE_VALUE) CloseHandle(HandleOf(handle_));
}

// The attribute look refuses folders before any open. The share flags let other programs read,
// write, delete or rename the file while it is open.
std::optional<Error> InFile::Open(const fs::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return OpenFailure(file, GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NotARegularFile(file, true);
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenFailure(file, GetLastError());
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return std::nullopt;
}

Result<OpenedFacts> InFile::Facts(const fs::path& file) {
    OpenedFacts facts;
    // For pipes, devices and other handles that are not disk files, the facts are returned as
    // constructed, and no error is given.
    if (GetFileType(HandleOf(handle_)) != FILE_TYPE_DISK) return facts;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(HandleOf(handle_), &info))
        return FileError(file, "cannot read the file: " + LastErrorText());
    facts.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.folder;
    // The size is two 32-bit halves: high 1 and low 0 give 4294967296.
    facts.size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.modifiedNs = FileTimeToNs(info.ftLastWriteTime);
    return facts;
}

Result<std::size_t> InFile::Read(const fs::path& file, char* into, std::size_t wanted) {
    DWORD got = 0;
    // Each call reads at most 1 MiB so the count fits a DWORD. A larger request gets a short
    // count, and 0 means end of file.
    if (!ReadFile(HandleOf(handle_), into, static_cast<DWORD>(std::min<std::size_t>(wanted, 1u << 20)), &got, nullptr))
        return FileError(file, "cannot read the file: " + LastErrorText());
    return static_cast<std::size_t>(got);
}

}  // namespace fileio

namespace {

using namespace fileio;

// What the user could do to the file in place: the read-only attribute and the
// file's access rights, asked of the system by opening it for writing.
[[nodiscard]] std::optional<Error> RefuseUnwritable(const fs::path& file, const fs::path& target, bool exists) {
    // A file that does not exist has nothing to refuse. No check of the folder is made here.
    if (!exists) return std::nullopt;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return FileError(file, "the file is read-only, so it was not replaced", ErrorCode::AccessDenied);
    // Opening for writing asks the system whether access rights allow a change. OPEN_EXISTING
    // neither creates nor truncates, and the handle is closed at once.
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
    // Share mode 0 keeps others from opening the temporary file while it is written. CREATE_NEW
    // fails if the name is taken, and the file stays hidden until its attributes are set below.
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FileError(temp, "cannot create the file: " + LastErrorText());
    std::size_t done = 0;
    bool ok = true;
    std::string cause;
    while (done < bytes.size()) {
        // Writes in chunks of at most 1 MiB. A write that reports success with 0 bytes counts as a
        // failure so the loop cannot spin.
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
        // Only the hidden, system, archive and not-indexed bits are carried over. An old file
        // marked hidden and archive gives the temporary file both. An old file with none of them
        // makes it NORMAL, which also clears the temporary hidden bit.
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
                    // The temporary file is left in place here and named in the error, so the user
                    // can recover the new content.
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
    // Every failure other than the one above deletes the temporary file.
    if (!ok) {
        DeleteFileW(temp.c_str());
        return FileError(target, cause);
    }
    return Ok();
}

// As on POSIX, size and hash come from the bytes given and only the write time is read back.
Result<FileStamp> StampWritten(const fs::path& target, std::string_view bytes) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data))
        return FileError(target, "the file was written but cannot be looked at: " + LastErrorText());
    return FileStamp{true, bytes.size(), FileTimeToNs(data.ftLastWriteTime), HashBytes(bytes)};
}

// Where a replace writes, and whether there is a file to replace.
struct ReplacePlan : ReplacePlace {
    // True when the target existed at planning time.
    bool exists = false;
};

Result<ReplacePlan> PlanReplace(const fs::path& file, LinkRule links) {
    auto place = PlaceReplace(file, links);
    if (!place) return place.error();
    ReplacePlan plan;
    static_cast<ReplacePlace&>(plan) = std::move(*place);
    std::error_code ec;
    // An error while checking counts as not existing. Then no write check is made, and MoveFileExW
    // places the new file.
    plan.exists = fs::exists(plan.target, ec);
    if (auto refused = RefuseUnwritable(file, plan.target, plan.exists)) return *refused;
    return plan;
}

}  // namespace

// Same order as on POSIX: plan, write and replace, remove old temporaries, then stamp.
Result<FileStamp> ReplaceFileAtomically(const fs::path& file, std::string_view bytes, LinkRule links) {
    auto plan = PlanReplace(file, links);
    if (!plan) return plan.error();
    Status written = WriteAndReplace(plan->target, plan->temp, bytes, plan->exists);
    if (!written) return written.error();
    RemoveStaleSaveTemporaries(plan->folder);
    return StampWritten(plan->target, bytes);
}

// ReplaceFileW both keeps the access rights and flushes; it runs at CommitStaged.
Result<StagedReplace> StageReplace(const fs::path& file, std::string_view bytes, LinkRule links) {
    // Nothing is written or checked here: the bytes are copied and target_ is the file as given.
    // Any problem surfaces at CommitStaged.
    StagedReplace staged;
    staged.file_ = file;
    staged.links_ = links;
    staged.target_ = file;
    staged.bytes_ = std::string(bytes);
    return staged;
}

Status CommitStaged(StagedReplace& staged) {
    if (staged.committed_) return Ok();
    // The whole plan, write, flush and replace runs now. committed_ is set only on success, so a
    // failed commit can be tried again.
    auto replaced = ReplaceFileAtomically(staged.file_, staged.bytes_, staged.links_);
    if (!replaced) return replaced.error();
    staged.committed_ = true;
    return Ok();
}

// Each file was flushed by its own ReplaceFileW.
Status FlushStagedSaves(const std::vector<const StagedReplace*>&) { return Ok(); }

}  // namespace vardolin
