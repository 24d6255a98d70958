#include "core/kitfolder.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "core/fileio.h"
#include "core/kitcheck.h"
#include "core/kitsave.h"

namespace fs = std::filesystem;

namespace vardolin {

namespace {

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

bool IsKitFolder(const std::vector<std::string>& files, KitNameRule rule) {
    if (rule == KitNameRule::Contained) {
        // The names are searched joined without separator, so a kit name may
        // also be found across the end of one name and the start of the next.
        std::string listing;
        for (const auto& name : files) listing += name;
        return std::any_of(kKitFileNames.begin(), kKitFileNames.end(),
                           [&](std::string_view name) { return Contains(listing, name); });
    }
    return std::any_of(files.begin(), files.end(), [](const std::string& name) {
        return std::find(kKitFileNames.begin(), kKitFileNames.end(), name) != kKitFileNames.end();
    });
}

std::string KitFileNamesInWords() {
    std::string words;
    for (std::size_t i = 0; i < kKitFileNames.size(); ++i) {
        if (i > 0) words += i + 1 == kKitFileNames.size() ? " or " : ", ";
        words += kKitFileNames[i];
    }
    return words;
}

Result<std::vector<std::string>> ListNormalFiles(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Error{PathToUtf8(folder), fs::exists(folder, ec) ? "this is not a folder" : "the folder does not exist"};
    auto cannotList = [&] {
        return Error{PathToUtf8(folder), "cannot list the folder: " + ec.message(),
                     ec == std::errc::permission_denied ? ErrorCode::AccessDenied : ErrorCode::Other};
    };
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec);
    if (ec) return cannotList();
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return cannotList();
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || IsHiddenOrSystem(it->path())) continue;
        names.push_back(PathToUtf8(it->path().filename()));
    }
    if (ec) return cannotList();
    return names;
}

namespace {

// The refusal of a save over a config.txt that gave no setting: CAUSE tells why,
// and the advice fits a file that was read (text of another kind) or one that was not.
Error Refusal(const Error& cause, bool wasRead) {
    return Error{cause.file,
                 cause.cause + (wasRead ? ", so nothing is saved over it: save it as ANSI text or delete it"
                                        : "; nothing is saved over a file that cannot be read: delete it, or put a "
                                          "readable config.txt in its place"),
                 ErrorCode::Other};
}

LoadResult LoadListed(const fs::path& folder, const Result<std::vector<std::string>>& names, const fs::path& tempDir,
                      std::string& kitText, KitConfig& config, std::optional<std::string>* configBytes) {
    LoadResult result;

    if (names) {
        for (const auto& name : *names) result.listing += name;
    } else {
        result.problems.push_back(names.error());
        result.configStamp.exists = true;  // whatever is there, it could not be looked at
    }

    if (Contains(result.listing, kConfigFileName)) {
        auto read = ReadFileStamped(folder / kConfigFileName);
        if (read) {
            result.configStamp = read->stamp;
            // A blank file holds nothing to lose: it counts as none, and the kit text stays.
            if (!IsBlankConfig(read->bytes)) {
                std::size_t items = 0;
                std::string text = BuildKitText(read->bytes, &items);
                if (items > 0) {
                    kitText = std::move(text);
                    result.kitTextReplaced = true;
                }
            }
            if (configBytes) *configBytes = std::move(read->bytes);
        } else if (read.error().code != ErrorCode::NotFound) {
            // The previous kit text stays, as it does for a file without items.
            result.problems.push_back(read.error());
            result.configStamp.exists = true;
            result.refusal = Refusal(read.error(), false);
        }
        // Not found: the listing names config.txt only inside a longer name, such as a
        // backup copy. The kit has no config.txt, as one with only kit.png has none.
    } else if (names) {
        // Not listed: there is none, or a hidden one, or one that is no regular file
        // (a pipe, a broken link), which the user is told about.
        if (auto stamp = StampFile(folder / kConfigFileName)) {
            result.configStamp = *stamp;
        } else {
            result.problems.push_back(stamp.error());
            result.configStamp.exists = true;
        }
    }

    const std::size_t keysFound = ApplyKitText(kitText, config);
    if (result.kitTextReplaced && keysFound == 0) {
        const Error none{PathToUtf8(folder / kConfigFileName), NoSettingsCause(kitText)};
        result.problems.push_back(none);
        result.refusal = Refusal(none, true);
    } else {
        result.ownSettings = result.kitTextReplaced;
    }

    const bool hasTexture = Contains(result.listing, kKitPicture);
    if (IsKitFolder(names ? *names : std::vector<std::string>{}, KitNameRule::Contained)) {
        result.editable = !result.refusal;
        if (hasTexture) {
            result.outcome = LoadOutcome::KitWithTexture;
            result.backSampleOpacity = 100;
            result.frontSampleOpacity = 100;
            result.backSampleHighlight = true;
            result.preview = folder / kKitPicture;
            std::error_code ec;
            if (!fs::is_regular_file(result.preview, ec)) {
                // Only a longer name such as "oldkit.png" matched: there is no picture to show.
                result.preview = tempDir / kNoKitPicture;
            }
        } else {
            result.outcome = LoadOutcome::KitNoTexture;
            result.preview = tempDir / kNoKitPicture;
        }
        return result;
    }

    result.outcome = LoadOutcome::NotAKit;
    result.refusal.reset();  // nothing is saved here anyway
    result.preview = tempDir / kLoginPicture;
    for (std::size_t row : kClearedOnNoKit) config[row].clear();
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].kind == KeyKind::Colour) config[row] = std::string(kNoColour);
    }
    result.clearedRows.assign(kClearedOnNoKit.begin(), kClearedOnNoKit.end());
    result.coloursReset = true;
    return result;
}

}  // namespace

LoadResult LoadKitFolder(const fs::path& folder, const fs::path& tempDir, std::string& kitText, KitConfig& config) {
    return LoadListed(folder, ListNormalFiles(folder), tempDir, kitText, config, nullptr);
}

LoadResult LoadKitFolder(const fs::path& folder, const std::vector<std::string>& names, const fs::path& tempDir,
                         std::string& kitText, KitConfig& config, std::optional<std::string>* configBytes) {
    return LoadListed(folder, names, tempDir, kitText, config, configBytes);
}

ValueSources CompareWithFile(std::string_view bytes, std::string_view kitText, const KitConfig& config) {
    ValueSources sources;
    const SettingLines lines = ScanSettingLines(bytes);
    const auto occurs = KeysOccurring(kitText);
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (!occurs[row]) {
            sources.source[row] = ValueSource::NotInFile;
            continue;
        }
        std::string_view says;
        if (lines.line[row] != 0) {
            says = lines.value[row];
        } else {
            // Only inside another line: what the reading rule looks at there, up to the line end.
            const std::string_view key = kKeyTable[row].key;
            says = kitText.substr(std::min(kitText.size(), kitText.find(key) + key.size() + 3));
            says = says.substr(0, says.find_first_of("\r\n"));
        }
        if (kKeyTable[row].kind == KeyKind::Colour && !IsColourText(config[row])) {
            sources.source[row] = ValueSource::NoColour;
            sources.said[row] = std::string(says);
        } else if (config[row] != says) {
            sources.source[row] = ValueSource::Otherwise;
            sources.said[row] = std::string(says);
        } else {
            sources.source[row] = ValueSource::File;
        }
    }
    return sources;
}

std::optional<Error> RefuseToReplace(const fs::path& configFile, std::string_view bytes) {
    if (IsBlankConfig(bytes)) return std::nullopt;
    std::size_t items = 0;
    const std::string kitText = BuildKitText(bytes, &items);
    KitConfig probe;
    if (items == 0 || ApplyKitText(kitText, probe) > 0) return std::nullopt;
    return Refusal(Error{PathToUtf8(configFile), NoSettingsCause(kitText)}, true);
}

std::optional<Error> ChangedSinceLoaded(const fs::path& configFile, const FileStamp& expected) {
    auto now = StampFile(configFile);
    if (!now)
        return Error{now.error().file,
                     now.error().cause + "; it cannot be compared with what was loaded, so it was not replaced",
                     now.error().code};
    if (*now == expected) return std::nullopt;
    const char* cause = !now->exists ? "the file was removed since the kit was loaded, so it was not written again"
                        : !expected.exists ? "the file was made since the kit was loaded, so it was not replaced"
                                           : "the file was changed on disk since it was loaded, so it was not replaced";
    return Error{PathToUtf8(configFile), cause, ErrorCode::ChangedOnDisk};
}

std::optional<Error> KitFolderGone(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return std::nullopt;
    return Error{PathToUtf8(folder), "the kit folder does not exist any more, so nothing was saved",
                 ErrorCode::NotFound};
}

namespace {

// What every change of a kit's config.txt asks first, in this order: the folder
// is still there, nobody else changes the kit from here to the swap (the lock,
// taken into LOCKEDHERE unless the caller holds it), and the file is still the
// one the change was decided against. DONE names the change in the messages.
std::optional<Error> ReadyToChange(const fs::path& folder, const SaveOptions& options,
                                   std::optional<KitFolderLock>& lockedHere, std::string_view done) {
    if (auto gone = KitFolderGone(folder)) return gone;
    if (options.held) {
        if (!options.held->Holds(folder))
            return Error{PathToUtf8(folder),
                         "the lock held is not this kit folder's, so nothing was " + std::string(done)};
    } else {
        auto locked = LockKitFolder(folder);
        if (!locked) return locked.error();
        lockedHere.emplace(std::move(*locked));
    }
    if (options.expected) return ChangedSinceLoaded(folder / kConfigFileName, *options.expected);
    return std::nullopt;
}

}  // namespace

Result<FileStamp> SaveKitBytes(const fs::path& folder, std::string_view bytes, const SaveOptions& options) {
    std::optional<KitFolderLock> lockedHere;
    if (auto refused = ReadyToChange(folder, options, lockedHere, "saved")) return *refused;
    return ReplaceFileAtomically(folder / kConfigFileName, bytes, options.links);
}

Result<FileStamp> RestoreKitConfig(const fs::path& folder, const std::optional<std::string>& bytes,
                                   const SaveOptions& options) {
    if (bytes) return SaveKitBytes(folder, *bytes, options);
    std::optional<KitFolderLock> lockedHere;
    if (auto refused = ReadyToChange(folder, options, lockedHere, "restored")) return *refused;
    const fs::path file = folder / kConfigFileName;
    std::error_code error;
    fs::remove(file, error);
    if (error) return Error{PathToUtf8(file), "could not be removed: " + error.message()};
    return StampFile(file);
}

Result<FileStamp> SaveKitConfig(const fs::path& folder, const fs::path& tempDir, KitConfig& config,
                                const SaveOptions& options) {
    return SaveKitConfigFromTemplate(folder, tempDir / kConfigFileName, config, options);
}

Result<FileStamp> SaveKitConfigFromTemplate(const fs::path& folder, const fs::path& templateFile, KitConfig& config,
                                            const SaveOptions& options) {
    std::optional<KitTemplate> readHere;
    if (!options.checkedTemplate) {
        auto checked = ReadKitTemplate(templateFile);
        if (!checked) return checked.error();
        readHere = std::move(*checked);
    }
    const KitTemplate& kitTemplate = options.checkedTemplate ? *options.checkedTemplate : *readHere;

    // The editor shows the "0" defaults only once they are really on disk.
    KitConfig written = config;
    std::string bytes = FillKitTemplate(kitTemplate.saveText, written);
    bytes += kCrLf;
    auto stamp = SaveKitBytes(folder, bytes, options);
    if (!stamp) return stamp.error();
    config = std::move(written);
    return *stamp;
}

}  // namespace vardolin
