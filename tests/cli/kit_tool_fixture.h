/*
 * Sets up a program folder holding the installed template and a GDB with one kit, whose config.txt
 * and kit.png are written fresh before each test. Run clears both captured streams and calls
 * cli::Run with that program folder. Line then reads one setting from the captured output.
 */
#pragma once
// A program folder with the shipped template and a GDB with one kit, for
// running vardolin-kit's commands in-process.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "tests/support/tempdir.h"
#include "tests/support/template_text.h"

namespace vardolin::test {

namespace fs = std::filesystem;

class KitTool : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTemplate(program.path());
        kit = gdb / "kit";
        WriteBytes(kit / "config.txt", kKitFile);
        WriteBytes(kit / "kit.png", "png");
    }

    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return cli::Run(args, out, err, program.path());
    }

    std::string Line(const std::string& key) {
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            // A line counts only if it starts with the key and " = "; for key "collar" and line
            // "collar = 12", 6 + 3 characters are cut, giving "12".
            if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
        }
        return "<missing>";
    }

    static inline const std::string kKitFile =
        CrLfLines({"shirt.model = 256", "collar = 12", "shirt.color1 = ff00aa", "name.shape = 2"});

    TempDir program;
    TempDir gdb;
    fs::path kit;
    std::ostringstream out;
    std::ostringstream err;
};

}  // namespace vardolin::test
