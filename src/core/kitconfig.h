#pragma once
// One kit's values and the config.txt text form: the item rule, the reader and the writer.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileio.h"
#include "core/keytable.h"
#include "core/result.h"
#include "core/version.h"

namespace vardolin {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kConfigFileName = "config.txt";

// One value per key of kKeyTable, addressed by the key text or the row index.
// A list key holds the text of its selected entry, or "" when no entry is
// selected; a colour key holds the text of its colour field (free text).
class KitConfig {
public:
    // The editor's state right after start-up: no entry selected, colours "000000".
    static KitConfig Initial();

    const std::string& operator[](std::size_t row) const { return values_[row]; }
    std::string& operator[](std::size_t row) { return values_[row]; }
    // The value of KEY; nothing for a key that is not in kKeyTable.
    std::optional<std::string> Get(std::string_view key) const;
    // Sets KEY's value; false, with nothing changed, for a key that is not in kKeyTable.
    bool Set(std::string_view key, std::string value);

    bool operator==(const KitConfig&) const = default;

private:
    std::array<std::string, kKeyCount> values_{};
};

// What the editor's fields hold once they are given WANTED while they hold HELD,
// row by row as HeldValue decides.
KitConfig HeldValues(const KitConfig& wanted, const KitConfig& held);

// The item rule: items end at a comma or a line end (CR LF, CR or LF); blanks
// before an item are skipped; an item that opens with a double quote runs to the
// next double quote, which are dropped; an empty line is an empty item.
std::vector<std::string> SplitItems(std::string_view bytes);

// The kit text of bytes already in memory: the header line, then CR LF
// and the item, for each item. itemCount receives the number of items.
std::string BuildKitText(std::string_view fileBytes, std::size_t* itemCount = nullptr);

struct KitText {
    std::string text;
    std::size_t items = 0;
    FileStamp stamp;  // config.txt as it was read
};
// Reads FOLDER/config.txt by the item rule.
Result<KitText> ReadKitText(const std::filesystem::path& folder);

// The reading rule for one row: its value is taken from the first occurrence of
// the key in the kit text. Returns
// false, changing nothing, when the key does not occur at all.
bool ApplyKitKey(std::string_view kitText, std::size_t row, KitConfig& config);

// True when the key of ROW occurs anywhere in the kit text other than as part
// of a longer key (tight inside tightness). The reading rule asks no more: a key
// that occurs is never missing, whatever its line looks like.
bool KeyOccurs(std::string_view kitText, std::size_t row);

// KeyOccurs for every row, found in one pass over the kit text.
std::array<bool, kKeyCount> KeysOccurring(std::string_view kitText);

// Why a file in which the reading rule finds none of the keys is no kit file
// to read or rewrite, in the words the editor and vardolin-kit both use.
std::string NoSettingsCause(std::string_view text);

// Applies the kit text: every key found in it updates config; anything not
// found or not readable leaves the value as it was. Returns how many of the
// keys the text holds at all. The text is passed over once for
// all the keys; it gives exactly what ApplyKitTextKeyByKey gives.
std::size_t ApplyKitText(std::string_view kitText, KitConfig& config);
// The same, spelled out as the rule says it: ApplyKitKey for each key in
// turn, each searching from the start of the text. Slower; kept as the reference
// that the one-pass reader is checked against.
std::size_t ApplyKitTextKeyByKey(std::string_view kitText, KitConfig& config);

// The save text of a template: CR LF before each template item.
std::string BuildSaveText(const std::vector<std::string>& templateItems);
// Fills the save text: list keys without a value become "0" in config, then each
// token of saveText is replaced, in table order, by "key = value".
std::string FillKitTemplate(std::string_view saveText, KitConfig& config);

// A template read and checked once, to fill for any number of saves.
struct KitTemplate {
    std::filesystem::path file;
    std::string saveText;  // CR LF before each of the template's items
};

// What keeps a template's save text from giving a kit file that holds every
// setting once: each of the 33 tokens must stand exactly once alone on a line of
// its own (blanks around it aside) and nowhere else. The text names the tokens
// concerned; nothing when the template is sound.
std::optional<std::string> TemplateTextProblem(std::string_view saveText);

// Reads a template and accepts it only if TemplateTextProblem finds nothing.
// Anything else (an empty file, a kit's own config.txt, a template that lacks a
// line or holds one twice) is refused with the tokens concerned named.
Result<KitTemplate> ReadKitTemplate(const std::filesystem::path& templateFile);

// FOLDER/config.txt becomes saveText + CR LF, replaced whole and
// atomically. On failure the old file is untouched and no temporary file remains.
// Returns the stamp of the file as written.
Result<FileStamp> WriteKitFile(const std::filesystem::path& folder, std::string_view saveText,
                               LinkRule links = LinkRule::Follow);

}  // namespace vardolin
