#include "kitfolder.h"

#include <algorithm>
#include <system_error>

#include "fileio.h"


namespace fs = std::filesystem;

namespace vardolin {

namespace {

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

Result<std::vector<std::string>> ListNormalFiles(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Error{PathToUtf8(folder), fs::exists(folder, ec) ? "this is not a folder" : "the folder does not exist"};
    std::vector<std::string> names;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return Error{PathToUtf8(folder), "cannot list the folder: " + ec.message()};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return Error{PathToUtf8(folder), "cannot list the folder: " + ec.message()};
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || IsHiddenOrSystem(it->path())) continue;
        names.push_back(PathToUtf8(it->path().filename()));
    }
    if (ec) return Error{PathToUtf8(folder), "cannot list the folder: " + ec.message()};
    return names;
}

LoadResult LoadKitFolder(const fs::path& folder, const fs::path& tempDir, std::string& kitText,
                         KitConfig& config) {
    LoadResult result;

    auto names = ListNormalFiles(folder);
    if (names) {
        for (const auto& name : *names) result.listing += name;
    } else {
        result.problems.push_back(names.error());
    }

    if (Contains(result.listing, kConfigFileName)) {
        auto read = ReadKitText(folder);
        if (!read) {
            // The previous kit text stays, as it does for a file without items.
            result.problems.push_back(read.error());
        } else if (read->items > 0) {
            kitText = std::move(read->text);
            result.kitTextReplaced = true;
        }
    }

    const std::size_t keysFound = ApplyKitText(kitText, config);
    if (result.kitTextReplaced && keysFound == 0)
        result.problems.push_back({PathToUtf8(folder / kConfigFileName),
                                   "none of the kit settings could be read (is it saved as Unicode text?)"});

    const bool hasTexture = Contains(result.listing, "kit.png");
    if (hasTexture || Contains(result.listing, kConfigFileName) || Contains(result.listing, "kit.dds") ||
        Contains(result.listing, "back.png")) {
        result.editable = true;
        if (hasTexture) {
            result.outcome = LoadOutcome::KitWithTexture;
            result.backSampleOpacity = 100;
            result.frontSampleOpacity = 100;
            result.backSampleHighlight = true;
            result.preview = folder / "kit.png";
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
    result.preview = tempDir / kLoginPicture;
    for (std::size_t row : kClearedOnNoKit) config[row].clear();
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].kind == KeyKind::Colour) config[row] = std::string(kNoColour);
    }
    result.clearedRows.assign(kClearedOnNoKit.begin(), kClearedOnNoKit.end());
    result.coloursReset = true;
    return result;
}

Status SaveKitConfig(const fs::path& folder, const fs::path& tempDir, KitConfig& config) {
    return SaveKitConfigFromTemplate(folder, tempDir / kConfigFileName, config);
}

Status SaveKitConfigFromTemplate(const fs::path& folder, const fs::path& templateFile, KitConfig& config) {
    auto templateBytes = ReadFileBytes(templateFile);
    if (!templateBytes)
        return Error{templateBytes.error().file, "the template cannot be read (" + templateBytes.error().cause +
                                                      "), so nothing was saved"};
    auto items = SplitItems(*templateBytes);
    if (items.empty()) return Error{PathToUtf8(templateFile), "the template is empty, so nothing was saved"};
    if (std::none_of(kKeyTable.begin(), kKeyTable.end(),
                     [&](const KeySpec& keyInfo) { return templateBytes->find(keyInfo.token) != std::string::npos; }))
        return Error{PathToUtf8(templateFile), "the template holds none of the settings, so nothing was saved"};

    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Error{PathToUtf8(folder), "the kit folder does not exist any more, so nothing was saved"};

    // The editor shows the "0" defaults only once they are really on disk.
    KitConfig written = config;
    const std::string saveText = FillKitTemplate(BuildSaveText(items), written);
    if (auto status = WriteKitFile(folder, saveText); !status) return status;
    config = std::move(written);
    return Ok();
}

}  // namespace vardolin
