// Fills the key lists of the man page and the shell completion from the key table:
//   vardolin_fill_key_lists IN OUT VERSION
// replaces in IN
//   @VERSION@          the program's version
//   @KEYS@             the keys, separated by blanks, in the table's order
//   @LIST_KEY_MAXIMA@  "[key]=max" for each list key (a bash associative array's body)
//   @KEY_ROWS@         one man-page paragraph per key: where the editor shows it, what it takes
// and writes OUT. A template with none of them, or with an unknown one left over,
// is an error: the templates and this tool change together.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/keytable.h"

namespace {

using vardolin::KeyKind;
using vardolin::kKeyTable;

std::string Keys() {
    std::string text;
    for (const auto& keyInfo : kKeyTable) {
        if (!text.empty()) text += ' ';
        text += keyInfo.key;
    }
    return text;
}

std::string ListKeyMaxima() {
    std::string text;
    for (const auto& keyInfo : kKeyTable) {
        if (keyInfo.kind != KeyKind::List) continue;
        if (!text.empty()) text += ' ';
        text += "[" + std::string(keyInfo.key) + "]=" + std::to_string(keyInfo.max);
    }
    return text;
}

std::string KeyRows() {
    std::string text;
    for (const auto& keyInfo : kKeyTable) {
        text += ".TP\n.B ";
        text += keyInfo.key;
        text += "\n";
        text += std::string(keyInfo.group) + ", " + std::string(keyInfo.caption) + ": ";
        if (keyInfo.kind == KeyKind::Colour) {
            text += "six hexadecimal digits, two each for red, green and blue (FF0000 is red).";
        } else if (keyInfo.max == 1) {
            text += "0 or 1.";
        } else {
            text += "a whole number from 0 to " + std::to_string(keyInfo.max) + ".";
        }
        text += "\n";
    }
    return text;
}

bool Replace(std::string& text, std::string_view placeholder, const std::string& value) {
    bool found = false;
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos; found = true) {
        text.replace(at, placeholder.size(), value);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: vardolin_fill_key_lists IN OUT VERSION\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    std::string text = buffer.str();
    bool any = Replace(text, "@VERSION@", argv[3]);
    any = Replace(text, "@KEYS@", Keys()) || any;
    any = Replace(text, "@LIST_KEY_MAXIMA@", ListKeyMaxima()) || any;
    any = Replace(text, "@KEY_ROWS@", KeyRows()) || any;
    if (!any || text.find("@KEY") != std::string::npos || text.find("@VERSION@") != std::string::npos) {
        std::cerr << argv[1] << ": placeholders do not match this tool\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
