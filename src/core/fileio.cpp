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

#include "core/fileio_platform.h"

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

std::uint64_t HashBytes(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

namespace fileio {

Error FileError(const fs::path& file, std::string cause, ErrorCode code) {
    return Error{PathToUtf8(file), std::move(cause), code};
}

Error NotARegularFile(const fs::path& file, bool folder) {
    if (folder) return FileError(file, "this is a folder, not a file", ErrorCode::NotRegularFile);
    return FileError(file, "this is not a regular file (a pipe or a device, say), so it was not read",
                     ErrorCode::NotRegularFile);
}

std::string TemporaryName() {
    // Dot-prefixed so it stays out of folder listings; none of the kit file names in it.
    // Seeded once per thread (and again in a forked child, which would otherwise
    // repeat its parent's names): asking the system for randomness on every save
    // costs more than the rest of naming it, and O_EXCL catches a clash anyway.
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 rng;
    thread_local long seededFor = -1;
    const long process = ProcessId();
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

namespace {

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

// Refuses what is no regular file before it is written over, with the reason a user can act on.
[[nodiscard]] std::optional<Error> CheckReplaceable(const fs::path& file) {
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

}  // namespace

Result<ReplacePlace> PlaceReplace(const fs::path& file, LinkRule links) {
    std::error_code ec;
    if (links == LinkRule::Refuse && fs::is_symlink(fs::symlink_status(file, ec)))
        return FileError(file, "the file is a link, which is not written through here, so it was left as it is",
                         ErrorCode::NotRegularFile);
    if (auto problem = CheckReplaceable(file)) return *problem;
    ReplacePlace place;
    place.target = file;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        // Write through the link, as the user pointed it at the real file on purpose.
        place.target = fs::canonical(file, ec);
        if (ec) return FileError(file, "the link cannot be followed: " + ec.message());
    }
    const fs::path folder = place.target.parent_path();
    place.folder = folder.empty() ? fs::path(".") : folder;
    if (!fs::is_directory(place.folder, ec))
        return FileError(folder.empty() ? file : folder,
                         fs::exists(folder, ec) ? "this is not a folder" : "the folder does not exist any more",
                         ErrorCode::NotFound);
    place.temp = folder / TemporaryName();
    return place;
}

}  // namespace fileio

using fileio::FileError;
using fileio::NotARegularFile;
using fileio::TooLarge;

Result<FileContent> ReadFileStamped(const fs::path& file, const ReadLimits& limits) {
    fileio::InFile in;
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

// Saves cut short by a crash or a kill leave their temporary file behind. Files of
// ours older than an hour cannot belong to a save still under way, so a later
// successful save in the same folder clears them away.
void RemoveStaleSaveTemporaries(const fs::path& folder) {
    std::error_code ec;
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsSaveTemporaryName(it->path().filename().string())) continue;
        std::error_code old;
        if (it->is_regular_file(old) && !old && it->last_write_time(old) < cutoff && !old) fs::remove(it->path(), old);
    }
}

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

}  // namespace vardolin
