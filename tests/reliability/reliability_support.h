#pragma once
// Temp folders, whole-file helpers and two distinct kits for the reliability tests.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

#include "keytable.h"
#include "kitconfig.h"

namespace vardolin::reliability {

namespace fs = std::filesystem;

// A fresh folder below the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vardolin-rel-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& part) const { return path_ / part; }

private:
    fs::path path_;
};

inline void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(out) << "could not write " << file;
}

inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A template as the program ships it: each token alone on its line, tight1 before tightness.
inline std::string WellFormedTemplate() {
    std::string text = "# Kit settings\r\n";
    for (const KeySpec& keyInfo : kKeyTable) {
        text += keyInfo.token;
        text += "\r\n";
    }
    return text;
}

// Two kits that differ in every one of the 33 values.
inline KitConfig KitA() {
    KitConfig config = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        config[row] = kKeyTable[row].kind == KeyKind::List ? std::string("0") : std::string("ABCDEF");
    }
    return config;
}

inline KitConfig KitB() {
    KitConfig config = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        config[row] = kKeyTable[row].kind == KeyKind::List ? std::to_string(kKeyTable[row].max) : std::string("123456");
    }
    return config;
}

// The values of the keys the reader reads, as one comparable text.
inline std::string ReadKeys(const KitConfig& config) {
    std::string text;
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        if (!kKeyTable[row].read) continue;
        text += std::string(kKeyTable[row].key) + "=" + config[row] + ";";
    }
    return text;
}

}  // namespace vardolin::reliability
