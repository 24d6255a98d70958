#include "core/recent.h"

#include <algorithm>
#include <system_error>

#include "core/fileio.h"
#include "core/pathrules.h"

namespace fs = std::filesystem;

namespace vardolin {

namespace {

constexpr std::string_view kGdbKey = "gdb = ";
constexpr std::string_view kKitKey = "kit = ";
constexpr std::string_view kCrLf = "\r\n";
// Far more than eight paths and a kit; a larger file is no list this program wrote.
constexpr std::uintmax_t kMaxRecentBytes = 256 * 1024;

std::string PathBytes(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

fs::path BytesPath(std::string_view bytes) {
#ifdef _WIN32
    return fs::path(std::u8string(bytes.begin(), bytes.end()));
#else
    return fs::path(std::string(bytes));
#endif
}

bool Writable(const fs::path& path) {
    // A line break would end the entry early and a NUL never names a folder.
    const auto& text = path.native();
    using Unit = fs::path::value_type;
    return !path.empty() && std::none_of(text.begin(), text.end(), [](Unit unit) {
        return unit == Unit('\r') || unit == Unit('\n') || unit == Unit('\0');
    });
}

}  // namespace

Recent ParseRecent(std::string_view bytes) {
    Recent recent;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, kGdbKey.size()) == kGdbKey && line.size() > kGdbKey.size()) {
            const fs::path root = BytesPath(line.substr(kGdbKey.size()));
            const bool known = std::any_of(recent.gdbs.begin(), recent.gdbs.end(), [&](const fs::path& other) {
                return PlainFolderPath(other) == PlainFolderPath(root);
            });
            if (!known && recent.gdbs.size() < kMaxRecentGdbs) recent.gdbs.push_back(root);
        } else if (line.substr(0, kKitKey.size()) == kKitKey && line.size() > kKitKey.size()) {
            recent.lastKit = BytesPath(line.substr(kKitKey.size()));
        }
    }
    return recent;
}

std::string FormatRecent(const Recent& recent) {
    std::string text;
    for (const fs::path& root : recent.gdbs) {
        if (!Writable(root)) continue;
        text += kGdbKey;
        text += PathBytes(root);
        text += kCrLf;
    }
    if (recent.lastKit && Writable(*recent.lastKit)) {
        text += kKitKey;
        text += PathBytes(*recent.lastKit);
        text += kCrLf;
    }
    return text;
}

RecentRead ReadRecent(const fs::path& folder) {
    if (folder.empty()) return {};
    ReadLimits limits;
    limits.maxBytes = kMaxRecentBytes;
    auto bytes = ReadFileBytes(folder / std::string(kRecentFileName), limits);
    if (!bytes) {
        if (bytes.error().code == ErrorCode::NotFound) return {};  // nothing remembered yet
        return RecentRead{{}, bytes.error()};
    }
    return RecentRead{ParseRecent(*bytes), std::nullopt};
}

Status WriteRecent(const fs::path& folder, const Recent& recent) {
    if (folder.empty()) return Error{std::string(kRecentFileName), "there is no folder to keep the list in"};
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) {
        fs::create_directories(folder, ec);
        if (ec) return Error{PathToUtf8(folder), "the settings folder could not be made: " + ec.message()};
    }
    auto written = ReplaceFileAtomically(folder / std::string(kRecentFileName), FormatRecent(recent));
    if (!written) return written.error();
    return Ok();
}

void AddRecentGdb(Recent& recent, const fs::path& root) {
    RemoveRecentGdb(recent, root);
    recent.gdbs.insert(recent.gdbs.begin(), PlainFolderPath(root));
    if (recent.gdbs.size() > kMaxRecentGdbs) recent.gdbs.resize(kMaxRecentGdbs);
}

void RemoveRecentGdb(Recent& recent, const fs::path& root) {
    const fs::path plain = PlainFolderPath(root);
    std::erase_if(recent.gdbs, [&](const fs::path& other) { return PlainFolderPath(other) == plain; });
}

bool IsBelow(const fs::path& folder, const fs::path& root) { return LiesBelow(folder, root, Including::NotRoot); }

}  // namespace vardolin
