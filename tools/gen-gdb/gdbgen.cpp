/*
 * Builds a tree of kit folders that can be reproduced from a seed. GenerateGdb lays the folders
 * out either flat or as leagues, teams and kits. For each kit it draws clean config lines from the
 * key table, may inject one fault from a fixed list, then writes config.txt with CRLF line ends
 * and a solid-colour PNG that MakePng assembles without an image or compression library. Every
 * random draw comes from one std::mt19937 in a fixed order, so the same seed and shape give the
 * same files and fault counts.
 */
#include "tools/gen-gdb/gdbgen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include "core/keytable.h"

namespace fs = std::filesystem;

namespace vardolin::gdbgen {

namespace {

// Kit folders per team folder and team folders per league folder in the nested layout.
constexpr std::array<const char*, 3> kKitNames{"p1", "p2", "g1"};
// With 3 kit names, kit n belongs to team n / 3 and team t to league t / 20 + 1, so kits 0 to 59
// fill League 01.
constexpr std::size_t kTeamsPerLeague = 20;

enum class Fault {
    MissingKey,
    Shirt256,
    Collar99,
    LeadingZero,
    OutOfRange,
    TightnessFirst,
    BadColour,
    CommentLine,
    UnknownKey,
    RepeatedLine,
    NoKitPng,
    NoConfig,
    EmptyConfig,
};
// Must equal the number of Fault values, because a draw modulo this count is cast straight to
// Fault.
constexpr std::size_t kFaultCount = 13;

// Several faults share one kind, so GeneratedGdb::faults counts kinds. For example, Shirt256 and
// Collar99 both add to value-loads-differently.
const char* FaultKind(Fault fault) {
    switch (fault) {
        case Fault::MissingKey:
            return "missing-key";
        case Fault::Shirt256:
        case Fault::Collar99:
        case Fault::LeadingZero:
        case Fault::OutOfRange:
            return "value-loads-differently";
        case Fault::TightnessFirst:
            return "tightness-before-tight";
        case Fault::BadColour:
            return "bad-colour";
        case Fault::CommentLine:
        case Fault::UnknownKey:
        case Fault::RepeatedLine:
            return "dropped-line";
        case Fault::NoKitPng:
            return "no-kit-png";
        case Fault::NoConfig:
            return "no-config";
        case Fault::EmptyConfig:
            return "empty-config";
    }
    return "";
}

// Table-driven CRC-32, as PNG chunks need. The table is built once, and passing an earlier result
// as crc continues a running checksum.
std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts only the data, while the CRC covers the four type bytes and the data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBigEndian(out, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

std::string Hex(std::uint32_t rgb) {
    char text[8];
    // Keeps the low 24 bits and pads to six upper-case digits. For example, 0x12C01020 gives
    // C01020, and six digits plus the terminator fit text[8].
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

bool WriteFile(const fs::path& file, const std::string& bytes) {
    // Binary mode writes \r\n unchanged. Text mode on Windows would turn it into \r\r\n.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream state after close is false if opening, writing or closing failed.
    return static_cast<bool>(out);
}

struct KitLines {
    std::vector<std::string> lines;  // without line ends
    bool blankFirstLine = true;
};

KitLines CleanLines(std::mt19937& random) {
    KitLines kit;
    // Three draws in four give the file a leading blank line.
    kit.blankFirstLine = random() % 4 != 0;
    for (const auto& keyInfo : kKeyTable) {
        std::string value = keyInfo.kind == KeyKind::Colour
                                ? Hex(static_cast<std::uint32_t>(random()))
                                : std::to_string(random() % static_cast<unsigned>(keyInfo.max + 1));
        std::string line = std::string(keyInfo.key) + " = " + value;
        // Hand-edited files now and then carry blanks after the value; the editor reads them fine.
        if (random() % 50 == 0) line += "  ";
        kit.lines.push_back(std::move(line));
    }
    return kit;
}

// Returns lines.size() when no line starts with the key followed by " = ". The check after the key
// keeps "tight" from matching "tightness = 4".
std::size_t LineOf(const KitLines& kit, std::string_view key) {
    for (std::size_t i = 0; i < kit.lines.size(); ++i) {
        const auto& line = kit.lines[i];
        if (line.size() > key.size() + 2 && line.compare(0, key.size(), key) == 0 &&
            line.compare(key.size(), 3, " = ") == 0)
            return i;
    }
    return kit.lines.size();
}

void SetValue(KitLines& kit, std::string_view key, const std::string& value) {
    kit.lines[LineOf(kit, key)] = std::string(key) + " = " + value;
}

void Inject(KitLines& kit, Fault fault, std::mt19937& random) {
    static constexpr std::array<const char*, 7> kColours{"shirt.color1", "shirt.color2", "shirt.color3", "short.color",
                                                         "socks.color",  "team.color1",  "team.color2"};
    switch (fault) {
        case Fault::MissingKey:
            // Removes one randomly chosen line, so which key goes missing also depends on the
            // seed.
            kit.lines.erase(kit.lines.begin() + static_cast<std::ptrdiff_t>(random() % kit.lines.size()));
            break;
        case Fault::Shirt256:
            SetValue(kit, "shirt.model", "256");
            break;
        case Fault::Collar99:
            SetValue(kit, "collar", "99");
            break;
        case Fault::LeadingZero:
            SetValue(kit, "shirt.model", "05");
            break;
        case Fault::OutOfRange:
            SetValue(kit, "name.size", "7");
            break;
        case Fault::TightnessFirst:
            std::swap(kit.lines[LineOf(kit, "tight")], kit.lines[LineOf(kit, "tightness")]);
            break;
        case Fault::BadColour:
            // Keeps the first four of six hex digits, so C01020 becomes C010, on one of the seven
            // colour keys.
            SetValue(kit, kColours[random() % kColours.size()], Hex(static_cast<std::uint32_t>(random())).substr(0, 4));
            break;
        case Fault::CommentLine:
            // This line goes first among the lines, but still after the blank line Text may put at
            // the top.
            kit.lines.insert(kit.lines.begin(), "# made for the 2024 season by a modder");
            break;
        case Fault::UnknownKey:
            kit.lines.push_back("shirt.pattern = 3");
            break;
        case Fault::RepeatedLine:
            // Appends a second, identical collar line at the end of the file.
            kit.lines.push_back(kit.lines[LineOf(kit, "collar")]);
            break;
        case Fault::NoKitPng:
        case Fault::NoConfig:
        case Fault::EmptyConfig:
            break;
    }
}

std::string Text(const KitLines& kit) {
    // Every line, including the optional blank first one, ends with CRLF.
    std::string text = kit.blankFirstLine ? "\r\n" : "";
    for (const auto& line : kit.lines) text += line + "\r\n";
    return text;
}

}  // namespace

std::string MakePng(int width, int height, std::uint32_t rgb) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter method, no interlace
    PutChunk(png, "IHDR", header);

    std::string raw;
    // Each row is one filter byte, 0 for none, followed by 4 bytes per pixel. A 4 by 3 picture
    // gives 3 * 17 = 51 bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            raw += static_cast<char>((rgb >> 16) & 0xFF);
            raw += static_cast<char>((rgb >> 8) & 0xFF);
            raw += static_cast<char>(rgb & 0xFF);
            raw += static_cast<char>(0xFF);
        }
    }
    // zlib stream of stored deflate blocks: no compressor needed.
    std::string zlib("\x78\x01", 2);
    // Stored blocks hold at most 65535 bytes. Each header is a final-block flag byte, then the
    // length and its one's complement, both little-endian.
    std::size_t pos = 0;
    // Because this is a do-while loop, it writes one final empty block even when raw is empty.
    do {
        const std::size_t size = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + size == raw.size();
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += static_cast<char>(size & 0xFF);
        zlib += static_cast<char>((size >> 8) & 0xFF);
        zlib += static_cast<char>(~size & 0xFF);
        zlib += static_cast<char>((~size >> 8) & 0xFF);
        zlib.append(raw, pos, size);
        pos += size;
    } while (pos < raw.size());
    // The Adler-32 of the uncompressed bytes closes the zlib stream. It is written big-endian,
    // unlike the block lengths.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, (b << 16) | a);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", "");
    return png;
}

std::string CleanConfigText(std::uint32_t seed) {
    std::mt19937 random(seed);
    // Uses a fresh generator, so under the same seed the text matches only the first kit's clean
    // lines in GenerateGdb.
    return Text(CleanLines(random));
}

Result<GeneratedGdb> GenerateGdb(const fs::path& root, const GdbShape& keyInfo) {
    std::error_code ec;
    // Refuses an existing file or a non-empty folder. An empty folder is reused.
    if (fs::exists(root, ec) && !(fs::is_directory(root, ec) && fs::is_empty(root, ec)))
        return Error{root.string(), "exists and is not an empty folder; nothing was written"};
    if (keyInfo.pngWidth < 1 || keyInfo.pngHeight < 1 || keyInfo.pngWidth > 4096 || keyInfo.pngHeight > 4096)
        return Error{root.string(), "the picture size must be 1 to 4096 pixels each way"};
    fs::create_directories(root, ec);
    if (ec) return Error{root.string(), "cannot create the folder: " + ec.message()};

    std::mt19937 random(keyInfo.seed);
    const std::string png = MakePng(keyInfo.pngWidth, keyInfo.pngHeight, 0xC01020);
    GeneratedGdb made;
    // Counts the root. Each new league adds two folders with its notes folder, each new team adds
    // one and each kit adds one, so 3 nested kits make 7.
    made.folders = 1;
    fs::path lastTeam, lastLeague;
    for (std::size_t n = 0; n < keyInfo.kits; ++n) {
        fs::path folder;
        if (keyInfo.flat) {
            char name[32];
            // Flat names count from 1, so n = 0 gives Kit 000001.
            std::snprintf(name, sizeof name, "Kit %06zu", n + 1);
            folder = root / name;
        } else {
            const std::size_t team = n / kKitNames.size();
            char league[32], teamName[64];
            std::snprintf(league, sizeof league, "League %02zu", team / kTeamsPerLeague + 1);
            if (keyInfo.clubNames) {
                // Club names repeat modulo the list's length. The team number after the name keeps
                // the folder names distinct.
                const char* club = kTeamNames[team % std::size(kTeamNames)];
                std::snprintf(teamName, sizeof teamName, "%s %05zu", club, team + 1);
            } else {
                std::snprintf(teamName, sizeof teamName, "Team %05zu", team + 1);
            }
            // The names are UTF-8: a path made from char8_t keeps them so on every platform.
            const std::string utf8(teamName);
            folder =
                root / league / fs::path(std::u8string(utf8.begin(), utf8.end())) / kKitNames[n % kKitNames.size()];
            // Kits come in order, so comparing with the last league and team seen is enough to
            // notice each new one.
            if (folder.parent_path().parent_path() != lastLeague) {
                lastLeague = folder.parent_path().parent_path();
                ++made.folders;
                // Leagues carry a notes folder that is no kit folder.
                fs::create_directories(lastLeague / "notes", ec);
                if (ec || !WriteFile(lastLeague / "notes" / "readme.txt", "Kits of this league.\r\n"))
                    return Error{lastLeague.string(), "cannot write the notes folder"};
                ++made.folders;
            }
            if (folder.parent_path() != lastTeam) {
                lastTeam = folder.parent_path();
                ++made.folders;
            }
        }
        fs::create_directories(folder, ec);
        if (ec) return Error{folder.string(), "cannot create the folder: " + ec.message()};
        ++made.folders;
        ++made.kitFolders;

        KitLines kit = CleanLines(random);
        std::optional<Fault> fault;
        // Draw from 2^24 steps so the share is exact enough for any rate.
        if (static_cast<double>(random() & 0xFFFFFF) < keyInfo.faultRate * 16777216.0)
            fault = static_cast<Fault>(random() % kFaultCount);
        if (fault) {
            Inject(kit, *fault, random);
            ++made.faultyKits;
            ++made.faults[FaultKind(*fault)];
        }
        bool ok = true;
        // An empty optional compares unequal to every Fault, so a kit without a fault gets both
        // files.
        if (fault != Fault::NoConfig)
            ok = WriteFile(folder / "config.txt", fault == Fault::EmptyConfig ? "" : Text(kit));
        if (fault != Fault::NoKitPng) ok = ok && WriteFile(folder / "kit.png", png);
        // Kit n = 1 and every third kit after it (4, 7 and so on) also get a back.png.
        if (n % 3 == 1) ok = ok && WriteFile(folder / "back.png", png);
        if (!ok) return Error{folder.string(), "cannot write the kit files"};
    }
    return made;
}

}  // namespace vardolin::gdbgen
