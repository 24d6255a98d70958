/*
 * Implements the same pack and runs-folder operations on Windows with Win32 handles and
 * wide-character paths. Unlike the POSIX side, RunsFolder holds nothing open: Open only checks by
 * attributes that runs is a real folder and not a reparse point, and every later call rebuilds its
 * path under it. The guard against removing a pack in use comes from sharing modes: Create opens
 * without FILE_SHARE_DELETE, so DeleteFileW in Remove fails with a sharing violation while the
 * writer's handle is open. Names cross the interface as UTF-8 and are converted to and from UTF-16
 * by Wide and Narrow.
 */
#include <windows.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <utility>

#include "core/fileio.h"
#include "core/history_platform.h"
#include "core/locations.h"

namespace fs = std::filesystem;

namespace vardolin::history {

namespace {

// The stored integer holds the HANDLE's bits; its default of -1 equals INVALID_HANDLE_VALUE, so an
// unopened PackFile looks closed.
HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Resets to -1 so that a moved-from or already closed object never closes a handle twice.
void CloseFileHandle(std::intptr_t& handle) {
    if (HandleOf(handle) != INVALID_HANDLE_VALUE) ::CloseHandle(HandleOf(handle));
    handle = -1;
}

// Maps Win32 codes the same way as on POSIX: denied or write-protected becomes AccessDenied, a
// missing file or path becomes NotFound, and anything else becomes Other.
Error SystemError(const fs::path& file, const std::string& doing, DWORD error) {
    const ErrorCode code = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT     ? ErrorCode::AccessDenied
                           : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ErrorCode::NotFound
                                                                                            : ErrorCode::Other;
    return Error{PathToUtf8(file), doing + ": " + std::system_category().message(static_cast<int>(error)), code};
}

// Carries the 64-bit offset for positioned I/O, split into halves; offset 0x100000010 gives Offset
// 0x10 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

// Converts in two passes, the first to size and the second to fill; empty text, text over INT_MAX
// bytes or a failed sizing call all give an empty string.
std::wstring Wide(std::string_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// Works like Wide in the other direction, with the same empty result for empty, oversized or
// failed input.
std::string Narrow(std::wstring_view wide) {
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                            nullptr);
    return text;
}

// FILETIME counts 100-nanosecond ticks since 1601; subtracting the ticks up to 1970 and dividing
// by ten million gives the seconds since 1970 that PackEntry::modified holds.
std::int64_t Seconds(const FILETIME& time) {
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
    return (ticks - kTicksFrom1601To1970) / 10'000'000;
}

}  // namespace

PackFile::PackFile(PackFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

// The self-check keeps this line from closing the handle that the next line would then take back
// from itself.
PackFile& PackFile::operator=(PackFile&& other) noexcept {
    if (this != &other) {
        CloseFileHandle(handle_);
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

PackFile::~PackFile() { CloseFileHandle(handle_); }

// Asks the open handle, so the size is this file's even if its name has changed.
Result<std::uint64_t> PackFile::Size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(HandleOf(handle_), &size))
        return SystemError(path_, "cannot look at the history file", GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Writes in pieces of at most 2^30 bytes so each count fits the DWORD that WriteFile takes; each
// piece carries its own offset, so the file pointer is never relied on.
Status PackFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED place = At(offset + done);
        DWORD wrote = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        // A call that reports success but writes nothing counts as a failure, so the loop cannot
        // spin.
        if (!WriteFile(HandleOf(handle_), bytes.data() + done, wanted, &wrote, &place) || wrote == 0)
            return SystemError(path_, "cannot write the history file", GetLastError());
        done += wrote;
    }
    return Ok();
}

Status PackFile::Sync() {
    if (!FlushFileBuffers(HandleOf(handle_)))
        return SystemError(path_, "cannot flush the history file to disk", GetLastError());
    return Ok();
}

// Sets the end of file through the handle, which cuts the file to SIZE and so takes back anything
// written past it.
Status PackFile::Truncate(std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(HandleOf(handle_), FileEndOfFileInfo, &end, sizeof end))
        return SystemError(path_, "cannot take back a write to the history file", GetLastError());
    return Ok();
}

Result<std::size_t> PackFile::ReadAt(std::uint64_t offset, char* into, std::size_t wanted) const {
    std::size_t done = 0;
    while (done < wanted) {
        OVERLAPPED place = At(offset + done);
        DWORD got = 0;
        // Reads in pieces of at most 2^30 bytes for the same reason as WriteAt.
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(wanted - done, 1u << 30));
        if (!ReadFile(HandleOf(handle_), into + done, asked, &got, &place)) {
            const DWORD error = GetLastError();
            // A positioned read at or past the end fails with ERROR_HANDLE_EOF instead of
            // returning 0; both are taken as the end of the file.
            if (error == ERROR_HANDLE_EOF) break;
            return SystemError(path_, "cannot read the history file", error);
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

RunsFolder::RunsFolder(RunsFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

// No handle is held on Windows, so there is nothing to close before taking OTHER's fields.
RunsFolder& RunsFolder::operator=(RunsFolder&& other) noexcept {
    if (this != &other) {
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

RunsFolder::~RunsFolder() = default;

// Decides from attributes alone and opens nothing; a missing runs folder maps to NotFound through
// SystemError.
Result<RunsFolder> RunsFolder::Open(const fs::path& historyFolder, bool create) {
    const fs::path runs = historyFolder / fs::path(std::string(kRunsFolderName));
    if (create) {
        std::error_code ec;
        fs::create_directories(historyFolder, ec);
        if (ec) return Error{PathToUtf8(historyFolder), "cannot make the history folder: " + ec.message()};
        // An existing runs folder is reused; whether it really is a folder is checked below.
        if (!CreateDirectoryW(runs.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return SystemError(runs, "cannot make the history's runs folder", GetLastError());
    }
    // GetFileAttributesW reports the entry itself, so a symbolic link or junction shows up as a
    // reparse point rather than being followed.
    const DWORD attributes = GetFileAttributesW(runs.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return SystemError(runs, "cannot open the history's runs folder", GetLastError());
    // Tested before the folder bit because a link to a folder carries both attributes.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Error{PathToUtf8(runs),
                     "the history's runs folder is a link, which the history never follows, so no history is kept "
                     "there. Remove the link, or name another folder with VARDOLIN_HISTORY_DIR.",
                     ErrorCode::NotRegularFile};
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Error{PathToUtf8(runs), "the history's runs folder is a file, not a folder", ErrorCode::NotRegularFile};
    // handle_ stays -1, since every later call works by path.
    RunsFolder folder;
    folder.path_ = runs;
    return folder;
}

Status RunsFolder::CheckWritable() const {
    // Any refusal from IsWritableFolder is reported as AccessDenied, with no system code attached.
    if (!IsWritableFolder(path_))
        return Error{PathToUtf8(path_), "the history of saved kits cannot be kept here: you may not create files in it",
                     ErrorCode::AccessDenied};
    return Ok();
}

Result<std::optional<PackFile>> RunsFolder::Create(const std::string& name) const {
    const fs::path file = path_ / name;
    // CREATE_NEW fails on any entry of that name, a link included. Not shared for
    // deleting: the file cannot be removed while the run writes it.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Either code counts as a taken name, which gives an empty optional so the caller can pick
        // another.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::optional<PackFile>();
        return SystemError(file, "cannot create a history file", error);
    }
    PackFile pack;
    pack.handle_ = reinterpret_cast<std::intptr_t>(handle);
    pack.path_ = file;
    return std::optional<PackFile>(std::move(pack));
}

Result<PackFile> RunsFolder::OpenForReading(const std::string& name) const {
    const fs::path file = path_ / name;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the check below
    // can refuse it; the wide sharing lets a pack still being written, or about to be removed, be
    // read.
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return SystemError(file, "cannot open the history file", GetLastError());
    PackFile pack;
    pack.handle_ = reinterpret_cast<std::intptr_t>(handle);
    pack.path_ = file;
    BY_HANDLE_FILE_INFORMATION info{};
    // PACK already owns the handle, so every refusal below closes it through its destructor.
    if (!GetFileInformationByHandle(handle, &info))
        return SystemError(file, "cannot look at the history file", GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Error{PathToUtf8(file), "this history file is a link, which the history never follows",
                     ErrorCode::NotRegularFile};
    // Only links and folders are refused; any other entry is read as a pack.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Error{PathToUtf8(file), "this is no history file", ErrorCode::NotRegularFile};
    return pack;
}

Result<std::vector<PackEntry>> RunsFolder::List() const {
    std::vector<PackEntry> entries;
    WIN32_FIND_DATAW found{};
    const fs::path pattern = path_ / "*";
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    // A search that finds nothing at all gives ERROR_FILE_NOT_FOUND, which becomes an empty list
    // rather than an error.
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return entries;
        return SystemError(path_, "cannot list the history's runs folder", error);
    }
    do {
        // Both "." and ".." carry the folder attribute, so they are skipped along with sub-folders
        // and links.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        entries.push_back(PackEntry{Narrow(found.cFileName),
                                    (static_cast<std::uintmax_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                                    Seconds(found.ftLastWriteTime)});
    } while (FindNextFileW(search, &found));
    // Once the entries run out, FindNextFileW fails with ERROR_NO_MORE_FILES; any other code is a
    // real listing error.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return SystemError(path_, "cannot list the history's runs folder", error);
    return entries;
}

// Deletes by path, with no lock to probe: a pack's in-use state shows up only as a sharing
// violation from the delete itself.
Result<bool> RunsFolder::Remove(const std::string& name) const {
    const fs::path file = path_ / name;
    // Removes the entry itself: a link would go, never what it leads to.
    if (DeleteFileW(file.c_str())) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;
    // Create opened the pack without delete sharing, so this code means a run still has it open
    // for writing; false leaves it in place.
    if (error == ERROR_SHARING_VIOLATION) return false;
    return SystemError(file, "cannot remove the history file", error);
}

// NTFS journals its folders: a new entry needs no flush of its own.
void RunsFolder::SyncEntries() const {}

// Fails and removes nothing unless the folder is empty.
void RunsFolder::RemoveIfEmpty() const { RemoveDirectoryW(path_.c_str()); }

// Turns backslashes into '/' and the UTF-16 path into UTF-8, so a key has the form the header
// describes on both systems.
std::string KeyText(const fs::path& path) {
    std::wstring text = path.native();
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return Narrow(text);
}

// The inverse of KeyText; fs::path on Windows takes '/' as a separator.
fs::path PathFromKeyText(std::string_view text) { return fs::path(Wide(text)); }

// The system's own upper-case table, as NTFS compares names.
std::string MatchForm(std::string_view text) {
    std::wstring wide = Wide(text);
    // Text that Wide cannot convert, such as empty or oversized text, is compared as it stands.
    if (wide.empty()) return std::string(text);
    std::wstring upper(wide.size(), L'\0');
    const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                                   upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    // If the upper-case form needs more room than the input's length, the call fails and the text
    // is used unchanged.
    if (size <= 0) return std::string(text);
    // Keeps only the characters the call wrote.
    upper.resize(static_cast<std::size_t>(size));
    return Narrow(upper);
}

}  // namespace vardolin::history
