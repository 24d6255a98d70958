#pragma once
// Two distinct kits for the reliability tests, and the shared scratch folders.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

#include "core/keytable.h"
#include "core/kitconfig.h"
#include "tests/support/tempdir.h"
#include "tests/support/template_text.h"

namespace vardolin::test {

namespace fs = std::filesystem;

// A template as the program ships it: each token alone on its line, tight1 before tightness.
inline std::string WellFormedTemplate() { return TemplateText("# Kit settings\r\n"); }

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

}  // namespace vardolin::test
