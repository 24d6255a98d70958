#include "core/kitconfig.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/fileio.h"

namespace vardolin {

KitConfig KitConfig::Initial() {
    KitConfig config;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (kKeyTable[row].kind == KeyKind::Colour) config.values_[row] = std::string(kNoColour);
    }
    return config;
}

KitConfig HeldValues(const KitConfig& wanted, const KitConfig& held) {
    KitConfig values;
    for (std::size_t row = 0; row < kKeyCount; ++row) values[row] = HeldValue(kKeyTable[row], wanted[row], held[row]);
    return values;
}

std::optional<std::string> KitConfig::Get(std::string_view key) const {
    const auto row = FindKeyIndex(key);
    if (!row) return std::nullopt;
    return values_[*row];
}

bool KitConfig::Set(std::string_view key, std::string value) {
    const auto row = FindKeyIndex(key);
    if (!row) return false;
    values_[*row] = std::move(value);
    return true;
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

namespace {

// The reading rule for ROW once its key is known to start at P in the kit text.
void ApplyKeyAt(std::string_view kitText, std::size_t row, std::size_t p, KitConfig& config) {
    const KeySpec& keyInfo = kKeyTable[row];
    // The three characters after the key are taken to be " = " whatever they are.
    const std::size_t start = p + keyInfo.key.size() + 3;
    if (keyInfo.kind == KeyKind::Colour) {
        // Up to six characters, but never past the line end: a short value must not
        // pull the next line into the field, or a later save would break the file.
        std::string_view value = Slice(kitText, start, 6);
        std::size_t lineEnd = value.find_first_of("\r\n");
        if (lineEnd != std::string_view::npos) value = value.substr(0, lineEnd);
        config[row].assign(value);
        return;
    }
    // The longest prefix of the value text that is a list entry wins; a
    // prefix that is no entry changes nothing.
    std::string_view chosen;
    bool any = false;
    for (int length = 1; length <= keyInfo.candidates; ++length) {
        std::string_view candidate = Slice(kitText, start, static_cast<std::size_t>(length));
        if (length > 1 && (any ? chosen : std::string_view(config[row])) == candidate) continue;
        if (IsListEntry(keyInfo, candidate)) {
            chosen = candidate;
            any = true;
        }
    }
    if (any) config[row].assign(chosen);
}

// For each first byte, the rows whose key starts with it, ended by kKeyCount.
struct KeyStarts {
    std::array<std::array<std::uint8_t, kKeyCount + 1>, 256> rows{};
};

constexpr KeyStarts MakeKeyStarts() {
    KeyStarts starts;
    for (auto& list : starts.rows) list.fill(static_cast<std::uint8_t>(kKeyCount));
    std::array<std::size_t, 256> used{};
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const auto first = static_cast<unsigned char>(kKeyTable[row].key.front());
        starts.rows[first][used[first]++] = static_cast<std::uint8_t>(row);
    }
    return starts;
}

constexpr KeyStarts kKeyStarts = MakeKeyStarts();

// One pass over TEXT that tries, at each byte, only the keys starting with it.
// accept(row, at) is asked about each key found at AT whose row is not settled
// yet; a true answer settles the row. The pass ends once every row is settled.
template <typename Accept>
void ScanKeys(std::string_view text, std::array<bool, kKeyCount>& settled, Accept accept) {
    std::size_t left = 0;
    for (bool done : settled) left += done ? 0 : 1;
    const char* data = text.data();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n && left > 0; ++i) {
        const auto& rows = kKeyStarts.rows[static_cast<unsigned char>(data[i])];
        for (std::size_t k = 0; rows[k] != kKeyCount; ++k) {
            const std::size_t row = rows[k];
            if (settled[row]) continue;
            const std::string_view key = kKeyTable[row].key;
            if (n - i >= key.size() && std::char_traits<char>::compare(data + i, key.data(), key.size()) == 0 &&
                accept(row, i)) {
                settled[row] = true;
                --left;
            }
        }
    }
}

// Where each wanted key first occurs in TEXT (npos where it does not), found in
// one pass instead of one search from the start per key. A key that is part of
// another (tight in tightness) is found there too, as the search finds it.
std::array<std::size_t, kKeyCount> FirstOccurrences(std::string_view text, const std::array<bool, kKeyCount>& wanted) {
    std::array<std::size_t, kKeyCount> at;
    at.fill(std::string_view::npos);
    std::array<bool, kKeyCount> settled{};
    for (std::size_t row = 0; row < kKeyCount; ++row) settled[row] = !wanted[row];
    ScanKeys(text, settled, [&](std::size_t row, std::size_t i) {
        at[row] = i;
        return true;
    });
    return at;
}

constexpr std::array<bool, kKeyCount> ReadRows() {
    std::array<bool, kKeyCount> rows{};
    for (std::size_t row : kReadOrder) rows[row] = true;
    return rows;
}

}  // namespace

bool ApplyKitKey(std::string_view kitText, std::size_t row, KitConfig& config) {
    const std::size_t p = kitText.find(kKeyTable[row].key);
    if (p == std::string_view::npos) return false;
    ApplyKeyAt(kitText, row, p, config);
    return true;
}

std::size_t ApplyKitTextKeyByKey(std::string_view kitText, KitConfig& config) {
    std::size_t found = 0;
    for (std::size_t row : kReadOrder) {
        if (ApplyKitKey(kitText, row, config)) ++found;
    }
    return found;
}

namespace {

// "tight" found inside "tightness" is the other key, not an occurrence of this one.
bool InsideLongerKey(std::string_view kitText, std::size_t row, std::size_t at) {
    const std::string_view key = kKeyTable[row].key;
    return std::any_of(kKeyTable.begin(), kKeyTable.end(), [&](const KeySpec& other) {
        const std::size_t offset = other.key.find(key);
        return other.key.size() > key.size() && offset != std::string_view::npos && at >= offset &&
               kitText.substr(at - offset, other.key.size()) == other.key;
    });
}

}  // namespace

bool KeyOccurs(std::string_view kitText, std::size_t row) {
    const std::string_view key = kKeyTable[row].key;
    for (std::size_t at = kitText.find(key); at != std::string_view::npos; at = kitText.find(key, at + 1)) {
        if (!InsideLongerKey(kitText, row, at)) return true;
    }
    return false;
}

std::array<bool, kKeyCount> KeysOccurring(std::string_view kitText) {
    std::array<bool, kKeyCount> occurs{};
    ScanKeys(kitText, occurs, [&](std::size_t row, std::size_t at) { return !InsideLongerKey(kitText, row, at); });
    return occurs;
}

std::string NoSettingsCause(std::string_view text) {
    // UTF-16 and UTF-32 put a NUL byte beside every ASCII letter of a key.
    if (text.find('\0') != std::string_view::npos)
        return "none of the kit settings could be read (is it saved as Unicode text?)";
    return "none of the kit settings could be read: it holds no setting of a kit at all";
}

std::size_t ApplyKitText(std::string_view kitText, KitConfig& config) {
    static constexpr std::array<bool, kKeyCount> kRead = ReadRows();
    const auto at = FirstOccurrences(kitText, kRead);
    std::size_t found = 0;
    for (std::size_t row : kReadOrder) {
        if (at[row] == std::string_view::npos) continue;
        ApplyKeyAt(kitText, row, at[row], config);
        ++found;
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
    // be written as typed, not expanded again. The pieces are views of the
    // template or the row whose line goes there, so nothing is copied until the end.
    struct Piece {
        std::string_view text;  // template text, when row == kKeyCount
        std::size_t row;
    };
    std::vector<Piece> pieces{{saveText, kKeyCount}};
    std::vector<Piece> next;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const std::string_view token = kKeyTable[row].token;
        next.clear();
        bool any = false;
        for (const Piece& piece : pieces) {
            std::size_t at = piece.row == kKeyCount ? piece.text.find(token) : std::string_view::npos;
            if (at == std::string_view::npos) {
                next.push_back(piece);
                continue;
            }
            any = true;
            std::size_t from = 0;
            for (; at != std::string_view::npos; from = at + token.size(), at = piece.text.find(token, from)) {
                if (at > from) next.push_back({piece.text.substr(from, at - from), kKeyCount});
                next.push_back({{}, row});
            }
            if (from < piece.text.size()) next.push_back({piece.text.substr(from), kKeyCount});
        }
        if (any) pieces.swap(next);
    }
    std::size_t total = 0;
    for (const Piece& piece : pieces)
        total +=
            piece.row == kKeyCount ? piece.text.size() : kKeyTable[piece.row].key.size() + 3 + config[piece.row].size();
    std::string result;
    result.reserve(total);
    for (const Piece& piece : pieces) {
        if (piece.row == kKeyCount) {
            result += piece.text;
        } else {
            result += kKeyTable[piece.row].key;
            result += " = ";
            result += config[piece.row];
        }
    }
    return result;
}

namespace {

struct TokenCount {
    std::size_t alone = 0;  // lines that hold the token alone (blanks around it allowed)
    std::size_t total = 0;  // occurrences anywhere, those lines included
};

// How often saveText holds each row's token, alone on a line and anywhere.
std::array<TokenCount, kKeyCount> CountTokens(std::string_view saveText) {
    std::array<TokenCount, kKeyCount> counts{};
    std::size_t pos = 0;
    while (pos <= saveText.size()) {
        std::size_t end = saveText.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = saveText.size();
        std::string_view line = saveText.substr(pos, end - pos);
        const std::size_t first = line.find_first_not_of(" \t");
        line = first == std::string_view::npos ? std::string_view{}
                                               : line.substr(first, line.find_last_not_of(" \t") - first + 1);
        for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
            if (line == kKeyTable[row].token) ++counts[row].alone;
        }
        pos = end + 1;
    }
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        const std::string_view token = kKeyTable[row].token;
        for (std::size_t at = saveText.find(token); at != std::string_view::npos;
             at = saveText.find(token, at + token.size()))
            ++counts[row].total;
    }
    return counts;
}

std::string JoinTokens(const std::vector<std::string_view>& tokens) {
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) text += ", ";
        text += tokens[i];
    }
    return text;
}

}  // namespace

std::optional<std::string> TemplateTextProblem(std::string_view saveText) {
    const auto counts = CountTokens(saveText);
    std::vector<std::string_view> missing, repeated, elsewhere;
    for (std::size_t row = 0; row < kKeyTable.size(); ++row) {
        if (counts[row].alone == 0)
            missing.push_back(kKeyTable[row].token);
        else if (counts[row].alone > 1)
            repeated.push_back(kKeyTable[row].token);
        else if (counts[row].total > 1)
            elsewhere.push_back(kKeyTable[row].token);
    }
    if (missing.size() == kKeyTable.size() &&
        std::all_of(counts.begin(), counts.end(), [](const TokenCount& count) { return count.total == 0; }))
        return std::string("the template holds none of the settings, so nothing was saved");
    if (!missing.empty()) {
        return "the template does not hold " + JoinTokens(missing) +
               " alone on a line of its own, so a save would drop " +
               (missing.size() == 1 ? "that setting" : "those settings") + "; nothing was saved";
    }
    if (!repeated.empty()) {
        return "the template holds " + JoinTokens(repeated) + " alone on more than one line, so a save would write " +
               (repeated.size() == 1 ? "that setting" : "those settings") +
               " twice; each must stand exactly once, alone on its line, and nothing was saved";
    }
    if (!elsewhere.empty()) {
        return "the template holds " + JoinTokens(elsewhere) +
               " also inside another line, where a save would put a setting line in the middle of that text; "
               "each setting must stand exactly once, alone on its line, and nowhere else, so nothing was saved";
    }
    return std::nullopt;
}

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
    if (auto problem = TemplateTextProblem(checked.saveText))
        return Error{file, std::move(*problem), ErrorCode::TemplateIncomplete};
    return checked;
}

Result<FileStamp> WriteKitFile(const std::filesystem::path& folder, std::string_view saveText, LinkRule links) {
    std::string bytes(saveText);
    bytes += kCrLf;
    return ReplaceFileAtomically(folder / kConfigFileName, bytes, links);
}

}  // namespace vardolin
