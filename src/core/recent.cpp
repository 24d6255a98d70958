/*
 * Reads and writes the list of recent GDB folders and the last kit as "gdb = " and "kit = " lines.
 * ReadRecent refuses a link, an oversized file or any foreign line before it hands the bytes to
 * ParseRecent, which skips what it cannot use. FormatRecent and WriteRecent write the list back
 * whole. AddRecentGdb and RemoveRecentGdb compare entries in PlainFolderPath form, and the Check
 * functions tell why an entry names no openable GDB.
 */
#include "core/recent.h"

#include <algorithm>
#include <system_error>

#include "core/fileio.h"
#include "core/gdbplace.h"
#include "core/pathrules.h"
#include "core/printable.h"

namespace fs = std::filesystem;

namespace vardolin {

namespace {

constexpr std::string_view kGdbKey = "gdb = ";
constexpr std::string_view kKitKey = "kit = ";
constexpr std::string_view kCrLf = "\r\n";
// Far more than eight paths and a kit; a larger file is no list this program wrote.
constexpr std::uintmax_t kMaxRecentBytes = 256 * 1024;

// On Windows the path is turned into UTF-8 bytes, the form BytesPath reads back; on POSIX its own
// bytes go out unchanged.
std::string PathBytes(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

// Whether BYTES can name a path as this program writes one: any bytes on POSIX;
// on Windows only UTF-8, which the path would refuse to take otherwise.
bool PathBytesReadable(std::string_view bytes) {
#ifdef _WIN32
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = NextUtf8(bytes, at);
        if (!step.valid) return false;
        at += step.length;
    }
#endif
    return bytes.find('\0') == std::string_view::npos;
}

fs::path BytesPath(std::string_view bytes) {
#ifdef _WIN32
    return fs::path(std::u8string(bytes.begin(), bytes.end()));
#else
    return fs::path(std::string(bytes));
#endif
}

// Why BYTES are no list this program wrote: a byte no text holds, or a line
// other than an entry or an empty one. Nothing when they are one.
std::optional<std::string> NotARecentList(std::string_view bytes) {
    // Tab, CR and LF are the only bytes below 0x20 allowed; a UTF-16 file, with a NUL in each
    // ASCII unit, fails here.
    const bool binary = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && c != '\r' && c != '\n' && c != '\t';
    });
    if (binary) return std::string("it holds bytes that are no text");
    std::size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines are allowed but still counted, so the number given is the line's place in
        // the file.
        if (line.empty()) continue;
        const bool entry = line.starts_with(kGdbKey) || line.starts_with(kKitKey);
        if (!entry) return "line " + std::to_string(number) + " is no \"gdb = \" or \"kit = \" line";
        if (!PathBytesReadable(line.substr(kGdbKey.size())))
            return "line " + std::to_string(number) + " names no path this program writes";
    }
    return std::nullopt;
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
        // min keeps substr inside a line shorter than a key; a line whose path would not read back
        // is skipped whole.
        if (!PathBytesReadable(line.substr(std::min(line.size(), kGdbKey.size())))) continue;
        // The size test passes over a key with no path after it, "gdb = " alone.
        if (line.substr(0, kGdbKey.size()) == kGdbKey && line.size() > kGdbKey.size()) {
            const fs::path root = BytesPath(line.substr(kGdbKey.size()));
            // Entries are compared in plain form, so "/x/GDB" and "/x/GDB/" count once and only
            // the first, the newer, is kept.
            const bool known = std::any_of(recent.gdbs.begin(), recent.gdbs.end(), [&](const fs::path& other) {
                return PlainFolderPath(other) == PlainFolderPath(root);
            });
            // Lines past the eighth distinct GDB are dropped, so the bound of kMaxRecentGdbs holds
            // whatever the file contains.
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
        // A path that cannot be written as one line is left out rather than written broken.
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
    const fs::path file = folder / std::string(kRecentFileName);
    std::error_code ec;
    const fs::file_status entry = fs::symlink_status(file, ec);
    // An error other than no-such-file falls through, and ReadFileBytes then reports why the file
    // cannot be read.
    if (!fs::exists(entry) && (!ec || ec == std::errc::no_such_file_or_directory)) return {};  // nothing remembered yet
    // This program never makes the file a link: one leads to a file of someone
    // else's, which a list written through it would replace.
    if (fs::is_symlink(entry))
        return RecentRead{{}, Error{PathToUtf8(file), "it is a link to another file", ErrorCode::NotRegularFile}, file};
    ReadLimits limits;
    limits.maxBytes = kMaxRecentBytes;
    auto bytes = ReadFileBytes(file, limits);
    // Each refusal names the file in refusedFile so that the caller leaves it as it is; a success
    // names none.
    if (!bytes) return RecentRead{{}, bytes.error(), file};
    if (const std::optional<std::string> why = NotARecentList(*bytes))
        return RecentRead{{}, Error{PathToUtf8(file), "it is no list of recent GDBs: " + *why}, file};
    return RecentRead{ParseRecent(*bytes), std::nullopt, {}};
}

Status WriteRecent(const fs::path& folder, const Recent& recent) {
    if (folder.empty()) return Error{std::string(kRecentFileName), "there is no folder to keep the list in"};
    std::error_code ec;
    // A link there, even a broken one, counts as present, so create_directories is not tried over
    // it.
    if (!fs::exists(fs::symlink_status(folder, ec))) {
        fs::create_directories(folder, ec);
        if (ec) return Error{PathToUtf8(folder), "the settings folder could not be made: " + ec.message()};
    }
    auto written = ReplaceFileAtomically(folder / std::string(kRecentFileName), FormatRecent(recent), LinkRule::Refuse);
    if (!written) return written.error();
    return Ok();
}

void AddRecentGdb(Recent& recent, const fs::path& root) {
    // Removing first makes the add a move to the front: adding "/x/GDB" to ["/y/GDB", "/x/GDB"]
    // gives ["/x/GDB", "/y/GDB"].
    RemoveRecentGdb(recent, root);
    recent.gdbs.insert(recent.gdbs.begin(), PlainFolderPath(root));
    // With eight entries already there and a new one added, the ninth, the oldest, goes.
    if (recent.gdbs.size() > kMaxRecentGdbs) recent.gdbs.resize(kMaxRecentGdbs);
}

void RemoveRecentGdb(Recent& recent, const fs::path& root) {
    const fs::path plain = PlainFolderPath(root);
    std::erase_if(recent.gdbs, [&](const fs::path& other) { return PlainFolderPath(other) == plain; });
}

std::optional<RecentRefusal> CheckRecentGdbName(const fs::path& root) {
    // The length is counted in the path's own units, bytes on POSIX and UTF-16 units on Windows,
    // as kMaxOpenablePath is.
    if (root.native().size() > kMaxOpenablePath) return RecentRefusal{RecentFault::TooLong, {}};
    if (!root.is_absolute()) return RecentRefusal{RecentFault::Relative, {}};
    // The name is taken after PlainFolderPath, so a trailing separator leaves no empty name to
    // test.
    if (!IsGdbName(PlainFolderPath(root).filename())) return RecentRefusal{RecentFault::NotGdbName, {}};
    return std::nullopt;
}

std::optional<RecentRefusal> CheckRecentGdb(const fs::path& root) {
    if (auto refusal = CheckRecentGdbName(root)) return refusal;
    std::error_code ec;
    // fs::status follows links, so a link to a GDB folder passes, and a link loop shows as its own
    // error.
    const fs::file_status status = fs::status(root, ec);
    if (ec == std::errc::no_such_file_or_directory) return RecentRefusal{RecentFault::Gone, {}};
    if (ec == std::errc::not_a_directory) return RecentRefusal{RecentFault::BelowFile, {}};
    if (ec == std::errc::too_many_symbolic_link_levels) return RecentRefusal{RecentFault::Loop, {}};
    if (ec == std::errc::filename_too_long) return RecentRefusal{RecentFault::TooLong, {}};
    if (ec) return RecentRefusal{RecentFault::Unreachable, ec.message()};
    // A missing path is no error to fs::status: it clears ec and gives not_found, which is caught
    // here.
    if (!fs::exists(status)) return RecentRefusal{RecentFault::Gone, {}};
    if (!fs::is_directory(status)) return RecentRefusal{RecentFault::NotFolder, {}};
    return std::nullopt;
}

std::vector<std::pair<fs::path, RecentRefusal>> DropMisnamedRecentGdbs(Recent& recent) {
    std::vector<std::pair<fs::path, RecentRefusal>> dropped;
    // erase_if visits entries in order, so dropped keeps the list's order.
    std::erase_if(recent.gdbs, [&](const fs::path& root) {
        std::optional<RecentRefusal> refusal = CheckRecentGdbName(root);
        if (refusal) dropped.emplace_back(root, std::move(*refusal));
        return refusal.has_value();
    });
    return dropped;
}

}  // namespace vardolin
