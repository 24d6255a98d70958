#pragma once
// Templates for tests: one built from the key table, and the one the program ships.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/keytable.h"
#include "tests/support/tempdir.h"

namespace vardolin::test {

// HEADER, then each token alone on its line in table order (tight1 before tightness),
// leaving out the token WITHOUT when one is named.
inline std::string TemplateText(std::string_view header, std::string_view without = {}) {
    std::string text(header);
    for (const KeySpec& keyInfo : kKeyTable) {
        if (!without.empty() && keyInfo.token == without) continue;
        text += std::string(keyInfo.token) + "\r\n";
    }
    return text;
}

#ifdef VARDOLIN_SOURCE_DIR
inline std::string ShippedTemplate() {
    return ReadBytes(std::filesystem::path(VARDOLIN_SOURCE_DIR) / "Temp" / "config.txt");
}

// A program folder whose Temp/ holds the template the program ships.
inline void InstallTemplate(const std::filesystem::path& programDir) {
    WriteBytes(programDir / "Temp" / "config.txt", ShippedTemplate());
}
#endif

}  // namespace vardolin::test
