#include "core/settings.h"

#include <system_error>

#include "core/fileio.h"
#include "core/gdbname.h"
#include "core/kitconfig.h"
#include "core/pathrules.h"

namespace fs = std::filesystem;

namespace vardolin {

namespace {

struct QuotedPart {
    std::size_t open;
    std::size_t close;
};

// The root is positional: the text between the first and the second single quote.
std::optional<QuotedPart> FindQuotedPart(std::string_view text) {
    std::size_t open = text.find('\'');
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = text.find('\'', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return QuotedPart{open, close};
}

// Written as "Setting.ini"; a file left as "setting.ini" by a case-insensitive
// file system is still found where names are case-sensitive.
fs::path SettingsFile(const fs::path& tempDir) {
    fs::path proper = tempDir / kSettingsFileName;
    std::error_code ec;
    if (!fs::exists(proper, ec)) {
        fs::path lower = tempDir / "setting.ini";
        if (fs::exists(lower, ec)) return lower;
    }
    return proper;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at; !from.empty() && (at = text.find(from, pos)) != std::string_view::npos;
         pos = at + from.size()) {
        out.append(text.substr(pos, at - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

fs::path SettingsFileIn(const fs::path& folder) { return SettingsFile(folder); }

Settings ParseSettings(std::string_view fileBytes) {
    Settings settings;
    // Whole lines, not comma-separated items: a folder name may hold a comma.
    std::size_t pos = 0;
    const std::size_t n = fileBytes.size();
    while (pos < n) {
        std::size_t end = fileBytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = n;
        settings.text += kCrLf;
        settings.text.append(fileBytes.substr(pos, end - pos));
        pos = end;
        if (pos < n && fileBytes[pos] == '\r') ++pos;
        if (pos < n && fileBytes[pos] == '\n') ++pos;
    }
    if (settings.text.find(kNoRootMarker) != std::string::npos) return settings;
    if (auto quoted = FindQuotedPart(settings.text)) {
        settings.root = settings.text.substr(quoted->open + 1, quoted->close - quoted->open - 1);
    } else {
        settings.problem = Error{std::string(kSettingsFileName), "no GDB folder is set between quotes"};
    }
    if (settings.root && settings.root->find('\0') != std::string::npos)  // a UTF-16 file, for one
        return Settings{settings.text,
                        std::nullopt,
                        Error{std::string(kSettingsFileName), "the GDB folder between the quotes is not plain text"},
                        {}};
    return settings;
}

Settings ReadSettings(const fs::path& tempDir) {
    const fs::path file = SettingsFile(tempDir);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return Settings{};  // first run: no GDB chosen yet
    auto bytes = ReadFileBytes(file);
    if (!bytes) {
        Settings settings;
        settings.problem = bytes.error();
        // A broken link holds nothing to lose; anything that is there is kept.
        if (fs::exists(fs::status(file, ec))) settings.unreadFile = file;
        return settings;
    }
    return ParseSettings(*bytes);
}

bool IsGdbFolderName(std::string_view chosenPath) { return EndsInGdbName(chosenPath); }

RootChoice ChooseGdbRoot(Settings& settings, const fs::path& tempDir, std::string_view chosenPath) {
    RootChoice choice;
    if (!IsGdbFolderName(chosenPath)) return choice;
    choice.accepted = true;
    choice.root = std::string(chosenPath) + kNativeSeparator;
    settings.root = choice.root;

    if (chosenPath.find_first_of(std::string_view("'\r\n\0", 4)) != std::string_view::npos) {
        // The settings line cannot hold these characters: the next start would read a
        // different folder. Use the folder now, but do not store a root that reads back wrong.
        choice.writeError = Error{std::string(kSettingsFileName),
                                  "the folder name holds a quote or a line break, so it cannot be remembered "
                                  "for the next start"};
        return choice;
    }

    const std::string quoted = "'" + choice.root + "'";
    if (auto old = FindQuotedPart(settings.text)) {
        const std::string oldQuoted = settings.text.substr(old->open, old->close - old->open + 1);
        settings.text = ReplaceAll(settings.text, oldQuoted, quoted);
    } else if (settings.text.find('\'') == std::string::npos) {
        settings.text += kCrLf;
        settings.text += "dir.input = " + quoted;
    } else {
        // A lone quote would pair with ours and give a wrong root at the next start.
        settings.text = std::string(kCrLf) + "dir.input = " + quoted;
    }
    settings.text =
        ReplaceAll(settings.text, kNoRootMarker, "dir.input = " + quoted);  // else it would hide the new root

    std::string bytes = settings.text;
    bytes += kCrLf;
    if (tempDir.empty()) {
        choice.writeError = Error{std::string(kSettingsFileName), "there is no folder to keep the settings in"};
        return choice;
    }
    // A user's own settings folder does not exist before the first choice.
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(tempDir, ec))) {
        fs::create_directories(tempDir, ec);
        if (ec) {
            choice.writeError = Error{PathToUtf8(tempDir), "the settings folder could not be made: " + ec.message()};
            return choice;
        }
    }
    const fs::path file = SettingsFile(tempDir);
    if (!settings.unreadFile.empty() && SamePlace(file, settings.unreadFile)) {
        // Its text was never read, so the rewrite would put a line in place of whatever it holds.
        const std::string why = settings.problem ? " (" + settings.problem->cause + ")" : std::string();
        choice.writeError = Error{PathToUtf8(settings.unreadFile),
                                  "the file could not be read at start" + why + ", so it is kept as it is"};
        return choice;
    }
    if (auto status = ReplaceFileAtomically(file, bytes); !status) choice.writeError = status.error();
    return choice;
}

std::optional<Error> CheckGdbRoot(const fs::path& given) {
    // The settings file gives the root with a separator after it; "file/" would read as missing.
    const fs::path root = PlainFolderPath(given);
    std::error_code ec;
    const fs::file_status status = fs::status(root, ec);
    const bool answered = !ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    if (!root.empty() && !answered)
        return Error{PathToUtf8(root), "the GDB folder cannot be looked at: " + ec.message(), ErrorCode::AccessDenied};
    if (root.empty() || !fs::exists(status))
        return Error{PathToUtf8(root), "the GDB folder does not exist", ErrorCode::NotFound};
    if (!fs::is_directory(status)) return Error{PathToUtf8(root), "this is not a folder", ErrorCode::NotRegularFile};
    // Listing needs the right to read the folder, which its existence does not show.
    fs::directory_iterator listing(root, ec);
    if (ec) {
        const ErrorCode code = ec == std::errc::permission_denied ? ErrorCode::AccessDenied : ErrorCode::Other;
        return Error{PathToUtf8(root), "the folders in it cannot be listed: " + ec.message(), code};
    }
    return std::nullopt;
}

}  // namespace vardolin
