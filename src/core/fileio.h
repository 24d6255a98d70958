#pragma once
// File access as bytes, with errors as values. Nothing is converted: CR LF stays CR LF.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vardolin {

// The most any reader takes from one file: a kit's config.txt, the template and
// Setting.ini are a few kilobytes, so anything near this is no such file, and
// refusing it keeps a bogus or endless file from costing memory or time.
inline constexpr std::uintmax_t kMaxReadBytes = 16u << 20;
// How long one file may take to read; a kit's file takes well under a millisecond.
inline constexpr std::chrono::milliseconds kReadTimeLimit{10'000};

struct ReadLimits {
    std::uintmax_t maxBytes = kMaxReadBytes;
    std::chrono::milliseconds maxTime = kReadTimeLimit;
};

// What a file was when it was read, to tell later whether it changed since.
// A file that exists but could not be read gets a stamp that equals no stamp
// of a file read whole.
struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;        // bytes read
    std::int64_t modifiedNs = 0;    // last modification, nanoseconds since 1970
    std::uint64_t contentHash = 0;  // HashBytes of the bytes read

    bool operator==(const FileStamp&) const = default;
};

// A 64-bit FNV-1a hash: enough to tell an edited file from the one read, not a defence.
std::uint64_t HashBytes(std::string_view bytes);

struct FileContent {
    std::string bytes;
    FileStamp stamp;
};

// Reads the whole file. Only a regular file is read, and only up to the limits:
// folders, pipes, devices and broken links are refused without reading, a file
// over limits.maxBytes is refused (never more than that is held in memory),
// and so is one that takes longer than limits.maxTime.
Result<FileContent> ReadFileStamped(const std::filesystem::path& file, const ReadLimits& limits = {});
Result<std::string> ReadFileBytes(const std::filesystem::path& file, const ReadLimits& limits = {});

// The stamp FILE has now, by reading it as ReadFileStamped does; exists == false
// when there is no such file.
Result<FileStamp> StampFile(const std::filesystem::path& file);

// Replaces FILE with bytes so that a crash or a full disk never leaves a partial
// file: writes a temporary file in the same folder, flushes it to disk, then
// renames it over FILE. On failure FILE is untouched and the temporary file is
// removed. The temporary name holds none of the kit file names the loader looks for.
//
// FILE is replaced only if the caller could also have written it in place: a
// read-only file (no write permission at all, or the read-only attribute) and a
// file the caller's own rights do not let them write are refused. The new file
// keeps the old one's owner, group, permissions, extended attributes and access
// rights; where they cannot be kept, FILE is left as it was and that is reported.
//
// A FILE that is a link is written through (its target is replaced) under
// LinkRule::Follow, as a user who made the link expects of a save; under
// LinkRule::Refuse it is refused and left as it is, for the commands that
// write every kit below a folder and must never reach out of it.
// Returns the stamp of the file as written.
enum class LinkRule { Follow, Refuse };
Result<FileStamp> ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                        LinkRule links = LinkRule::Follow);

// ReplaceFileAtomically in steps, so that a batch of files shares its flushes
// to disk instead of paying two per file:
//   StageReplace each file (its new bytes in a temporary file beside it, with the
//   old file's owner, permissions and attributes; nothing flushed yet);
//   FlushStagedSaves for them all (the temporary files reach the disk);
//   CommitStaged each (renamed over its file, which is old or new at every instant);
//   FlushStagedSaves again (the renames reach the disk).
// A staged save that is not committed removes its temporary file when it is
// destroyed, so a batch cut short leaves the old files and nothing beside them.
// The checks and refusals are those of ReplaceFileAtomically. On Windows the
// temporary file is written, flushed and swapped in at CommitStaged, file by
// file, by ReplaceFileW, which keeps the file's access rights.
class StagedReplace {
public:
    StagedReplace(StagedReplace&& other) noexcept;
    StagedReplace& operator=(StagedReplace&& other) noexcept;
    StagedReplace(const StagedReplace&) = delete;
    StagedReplace& operator=(const StagedReplace&) = delete;
    ~StagedReplace();

    const std::filesystem::path& file() const { return file_; }
    bool committed() const { return committed_; }

private:
    friend Result<StagedReplace> StageReplace(const std::filesystem::path& file, std::string_view bytes,
                                              LinkRule links);
    friend Status CommitStaged(StagedReplace& staged);
    friend Status FlushStagedSaves(const std::vector<const StagedReplace*>& saves);
    StagedReplace() = default;
    void Discard();

    std::filesystem::path file_;    // as the caller named it
    std::filesystem::path target_;  // the file replaced: FILE, or what its link leads to
    std::filesystem::path temp_;    // the temporary file; empty once renamed or removed
    std::string bytes_;             // Windows: written at CommitStaged
    LinkRule links_ = LinkRule::Follow;
    std::uint64_t device_ = 0;  // the file system the temporary file is on
    bool committed_ = false;
};

Result<StagedReplace> StageReplace(const std::filesystem::path& file, std::string_view bytes,
                                   LinkRule links = LinkRule::Follow);
// Makes the staged saves durable: the temporary files of those not yet committed,
// the renames of those committed. One syncfs per file system where there is one,
// an fsync per file (or per folder, after the renames) elsewhere. An error here
// means some of them may not be on disk; the files are still each old or new.
Status FlushStagedSaves(const std::vector<const StagedReplace*>& saves);
// Renames the staged file over its file. On failure the old file stays and the
// temporary file is removed.
Status CommitStaged(StagedReplace& staged);

// Removes temporary files of saves cut short (a crash, a kill) from FOLDER: those
// older than an hour, which cannot belong to a save still under way.
void RemoveStaleSaveTemporaries(const std::filesystem::path& folder);

// The temporary files ReplaceFileAtomically writes beside the file it replaces
// are named kSaveTemporaryPrefix, twelve hexadecimal digits, kSaveTemporarySuffix.
inline constexpr std::string_view kSaveTemporaryPrefix = ".vardolin-save-";
inline constexpr std::string_view kSaveTemporarySuffix = ".tmp";
bool IsSaveTemporaryName(std::string_view name);

// The path as UTF-8 text, for messages and listings.
std::string PathToUtf8(const std::filesystem::path& path);

// True when A and B name one file or folder: the file system's own answer first;
// where it gives none (a file system that reports no file index, as under Wine),
// the two paths with links, "." and ".." resolved.
bool SamePlace(const std::filesystem::path& a, const std::filesystem::path& b);

// True for what the platform's file manager hides: dot files on Linux, the
// hidden or system attribute on Windows. Such files are no part of a kit.
bool IsHiddenOrSystem(const std::filesystem::path& path);

// Text of a std::error_code or errno value, for messages.
std::string DescribeError(int errorNumber);

}  // namespace vardolin
