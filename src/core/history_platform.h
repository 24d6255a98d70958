#pragma once
// What the history asks of the system it runs on: history_posix.cpp and
// history_win.cpp, one of which is built. Private to history.cpp.
//
// The history folder itself may be a link (a user's data folder often is);
// its runs folder and the packs in it are never followed through one, so that
// nothing the history writes or removes lies outside it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vardolin::history {

inline constexpr std::string_view kRunsFolderName = "runs";

// One pack, open for reading or, when this run made it, for writing.
class PackFile {
public:
    PackFile() = default;
    PackFile(PackFile&& other) noexcept;
    PackFile& operator=(PackFile&& other) noexcept;
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;
    ~PackFile();

    const std::filesystem::path& path() const { return path_; }
    Result<std::uint64_t> Size() const;
    [[nodiscard]] Status WriteAt(std::uint64_t offset, std::string_view bytes);
    // To the disk: the bytes and the size, so that a crash keeps what was written.
    [[nodiscard]] Status Sync();
    [[nodiscard]] Status Truncate(std::uint64_t size);
    // Up to WANTED bytes from OFFSET; fewer only at the end of the file.
    Result<std::size_t> ReadAt(std::uint64_t offset, char* into, std::size_t wanted) const;

private:
    friend class RunsFolder;
    std::intptr_t handle_ = -1;  // a file descriptor, or a HANDLE (whose invalid value is -1 too)
    std::filesystem::path path_;
};

struct PackEntry {
    std::string name;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970
};

// The runs folder of a history folder, refused when it is a link or no folder.
class RunsFolder {
public:
    // Makes the history folder and the runs folder first when CREATE. A runs
    // folder that does not exist is ErrorCode::NotFound.
    static Result<RunsFolder> Open(const std::filesystem::path& historyFolder, bool create);

    RunsFolder(RunsFolder&& other) noexcept;
    RunsFolder& operator=(RunsFolder&& other) noexcept;
    RunsFolder(const RunsFolder&) = delete;
    RunsFolder& operator=(const RunsFolder&) = delete;
    ~RunsFolder();

    const std::filesystem::path& path() const { return path_; }
    // Whether this process may create files in it.
    [[nodiscard]] Status CheckWritable() const;
    // A new file NAME, never through a link; none when the name is taken. It
    // stays marked as in use until the PackFile is closed.
    Result<std::optional<PackFile>> Create(const std::string& name) const;
    // The regular file NAME; a link is refused.
    Result<PackFile> OpenForReading(const std::string& name) const;
    // The regular files in it; links and folders are left out.
    Result<std::vector<PackEntry>> List() const;
    // Removes NAME (a link itself, never what it leads to). False, and nothing
    // removed, while a run still writes it: its history would be lost.
    Result<bool> Remove(const std::string& name) const;
    // Makes a file just created there survive a crash.
    void SyncEntries() const;
    // Removes the runs folder when nothing is left in it.
    void RemoveIfEmpty() const;

private:
    RunsFolder() = default;
    std::filesystem::path path_;
    std::intptr_t handle_ = -1;  // POSIX: the folder, open; Windows: unused
};

// A path as a KitKey holds it: '/' between names, bytes on POSIX, UTF-8 on Windows.
std::string KeyText(const std::filesystem::path& path);
std::filesystem::path PathFromKeyText(std::string_view text);
// TEXT as the file system compares names: itself on POSIX, in upper case on Windows.
std::string MatchForm(std::string_view text);

}  // namespace vardolin::history
