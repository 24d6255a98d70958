#include "kitconfig.h"

#include <algorithm>
#include <stdexcept>

#include "fileio.h"

namespace vardolin {

KitConfig KitConfig::Initial() {
    KitConfig config;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].kind == KeyKind::Colour) config.values_[row] = std::string(kNoColour);
    }
    return config;
}

const std::string& KitConfig::Get(std::string_view key) const {
    auto row = FindKeyIndex(key);
    if (!row) throw std::out_of_range("unknown kit key: " + std::string(key));
    return values_[*row];
}

void KitConfig::Set(std::string_view key, std::string value) {
    auto row = FindKeyIndex(key);
    if (!row) throw std::out_of_range("unknown kit key: " + std::string(key));
    values_[*row] = std::move(value);
}

namespace {

// Walks the items of bytes in order without storing them, so a huge file of
// tiny items costs no more memory than its text.
template <class Visit>
void ForEachItem(std::string_view bytes, Visit&& visit) {
    const std::size_t n = bytes.size();
    std::size_t pos = 0;
    auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    while (pos < n) {
        while (pos < n && (bytes[pos] == ' ' || bytes[pos] == '\t')) ++pos;
        if (pos >= n) break;
        if (bytes[pos] == '"') {
            std::size_t close = bytes.find('"', pos + 1);
            if (close == std::string_view::npos) {
                visit(bytes.substr(pos + 1));
                pos = n;
            } else {
                visit(bytes.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            }
            // Anything between the closing quote and the delimiter is not part of the item.
            while (pos < n && bytes[pos] != ',' && !isLineEnd(bytes[pos])) ++pos;
        } else {
            std::size_t start = pos;
            while (pos < n && bytes[pos] != ',' && !isLineEnd(bytes[pos])) ++pos;
            visit(bytes.substr(start, pos - start));
        }
        if (pos < n) {
            if (bytes[pos] == ',') {
                ++pos;
            } else if (bytes[pos] == '\r') {
                ++pos;
                if (pos < n && bytes[pos] == '\n') ++pos;
            } else {
                ++pos;
            }
        }
    }
}

}  // namespace

std::vector<std::string> SplitItems(std::string_view bytes) {
    std::vector<std::string> items;
    ForEachItem(bytes, [&](std::string_view item) { items.emplace_back(item); });
    return items;
}

std::string BuildKitText(std::string_view fileBytes, std::size_t* itemCount) {
    std::string text(kKitTextHeader);
    // Each item costs at most its bytes plus a CR LF for the delimiter it replaces.
    text.reserve(text.size() + fileBytes.size() + fileBytes.size() / 2 + 2);
    std::size_t count = 0;
    ForEachItem(fileBytes, [&](std::string_view item) {
        text += kCrLf;
        text += item;
        ++count;
    });
    if (itemCount) *itemCount = count;
    return text;
}

Result<KitText> ReadKitText(const std::filesystem::path& folder) {
    auto content = ReadFileStamped(folder / kConfigFileName);
    if (!content) return content.error();
    KitText result;
    result.text = BuildKitText(content->bytes, &result.items);
    result.stamp = content->stamp;
    return result;
}

namespace {

std::string_view Slice(std::string_view text, std::size_t start, std::size_t length) {
    if (start >= text.size()) return {};
    return text.substr(start, length);
}

}  // namespace

std::size_t ApplyKitText(std::string_view kitText, KitConfig& config) {
    std::size_t found = 0;
    for (std::size_t row : kReadOrder) {
        const KeySpec& keyInfo = kKeyTable[row];
        std::size_t p = kitText.find(keyInfo.key);
        if (p == std::string_view::npos) continue;
        ++found;
        // The three characters after the key are taken to be " = " whatever they are.
        const std::size_t start = p + keyInfo.key.size() + 3;
        if (keyInfo.kind == KeyKind::Colour) {
            // Up to six characters, but never past the line end: a short value must not
            // pull the next line into the field, or a later save would break the file.
            std::string_view value = Slice(kitText, start, 6);
            std::size_t lineEnd = value.find_first_of("\r\n");
            if (lineEnd != std::string_view::npos) value = value.substr(0, lineEnd);
            config[row] = std::string(value);
            continue;
        }
        // The longest prefix of the value text that is a list entry wins; a
        // prefix that is no entry changes nothing.
        std::string value = config[row];
        for (int length = 1; length <= keyInfo.candidates; ++length) {
            std::string_view candidate = Slice(kitText, start, static_cast<std::size_t>(length));
            if (length > 1 && value == candidate) continue;
            if (IsListEntry(keyInfo, candidate)) value = std::string(candidate);
        }
        config[row] = std::move(value);
    }
    return found;
}

std::string BuildSaveText(const std::vector<std::string>& templateItems) {
    std::string text;
    for (const auto& item : templateItems) {
        text += kCrLf;
        text += item;
    }
    return text;
}

std::string FillKitTemplate(std::string_view saveText, KitConfig& config) {
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].kind == KeyKind::List && config[row].empty()) config[row].assign(1, '0');
    }
    // Tokens are replaced in the template's own text only, never inside a value
    // already put in: a typed colour text that happens to spell a later key must
    // be written as typed, not expanded again.
    struct Piece {
        std::string text;
        bool fromTemplate;
    };
    std::vector<Piece> pieces{{std::string(saveText), true}};
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        const std::string line = std::string(keyInfo.key) + " = " + config[row];
        std::vector<Piece> next;
        next.reserve(pieces.size());
        for (auto& piece : pieces) {
            if (!piece.fromTemplate || piece.text.find(keyInfo.token) == std::string::npos) {
                next.push_back(std::move(piece));
                continue;
            }
            std::size_t from = 0;
            for (std::size_t at; (at = piece.text.find(keyInfo.token, from)) != std::string::npos;
                 from = at + keyInfo.token.size()) {
                if (at > from) next.push_back({piece.text.substr(from, at - from), true});
                next.push_back({line, false});
            }
            if (from < piece.text.size()) next.push_back({piece.text.substr(from), true});
        }
        pieces = std::move(next);
    }
    std::string result;
    std::size_t total = 0;
    for (const auto& piece : pieces) total += piece.text.size();
    result.reserve(total);
    for (const auto& piece : pieces) result += piece.text;
    return result;
}

namespace {

// The tokens that no line of saveText holds alone; blanks around a token are allowed.
std::vector<std::string_view> TokensNotAlone(std::string_view saveText) {
    std::vector<bool> alone(kKeyTable.size(), false);
    std::size_t pos = 0;
    while (pos <= saveText.size()) {
        std::size_t end = saveText.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = saveText.size();
        std::string_view line = saveText.substr(pos, end - pos);
        const std::size_t first = line.find_first_not_of(" \t");
        line = first == std::string_view::npos ? std::string_view{} : line.substr(first, line.find_last_not_of(" \t") - first + 1);
        for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
            if (line == kKeyTable[row].token) alone[row] = true;
        }
        pos = end + 1;
    }
    std::vector<std::string_view> missing;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (!alone[row]) missing.push_back(kKeyTable[row].token);
    }
    return missing;
}

}  // namespace

Result<KitTemplate> ReadKitTemplate(const std::filesystem::path& templateFile) {
    auto bytes = ReadFileBytes(templateFile);
    if (!bytes)
        return Error{bytes.error().file,
                     "the template cannot be read (" + bytes.error().cause + "), so nothing was saved",
                     bytes.error().code};
    const std::string file = PathToUtf8(templateFile);
    const auto items = SplitItems(*bytes);
    if (items.empty()) return Error{file, "the template is empty, so nothing was saved", ErrorCode::TemplateIncomplete};
    KitTemplate checked{templateFile, BuildSaveText(items)};
    const auto missing = TokensNotAlone(checked.saveText);
    if (missing.size() == kKeyTable.size() &&
        std::none_of(kKeyTable.begin(), kKeyTable.end(),
                     [&](const KeySpec& keyInfo) { return checked.saveText.find(keyInfo.token) != std::string::npos; }))
        return Error{file, "the template holds none of the settings, so nothing was saved",
                     ErrorCode::TemplateIncomplete};
    if (!missing.empty()) {
        std::string cause = "the template does not hold ";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            if (i > 0) cause += ", ";
            cause += missing[i];
        }
        cause += " alone on a line of its own, so a save would drop ";
        cause += missing.size() == 1 ? "that setting" : "those settings";
        cause += "; nothing was saved";
        return Error{file, std::move(cause), ErrorCode::TemplateIncomplete};
    }
    return checked;
}

Result<FileStamp> WriteKitFile(const std::filesystem::path& folder, std::string_view saveText) {
    std::string bytes(saveText);
    bytes += kCrLf;
    return ReplaceFileAtomically(folder / kConfigFileName, bytes);
}

}  // namespace vardolin
