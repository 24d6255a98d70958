// set changes only the keys given: on a copy of the sample GDB, each file
// changes in the lines of those keys and nowhere else, and a kit that would
// change otherwise is listed and left alone unless --as-shown is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "tests/support/tempdir.h"
#include "tests/support/template_text.h"

namespace vardolin::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> CrLfSplit(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The lines that differ between BEFORE and AFTER, as "old -> new".
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
    const auto old = CrLfSplit(before);
    const auto now = CrLfSplit(after);
    if (old.size() != now.size()) return {"lines " + std::to_string(old.size()) + " -> " + std::to_string(now.size())};
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i] != now[i]) changed.push_back(old[i] + " -> " + now[i]);
    }
    return changed;
}

// Every file below FOLDER but the hidden ones (the lock files), by relative path.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        files[entry.path().lexically_relative(folder).generic_string()] = ReadBytes(entry.path());
    }
    return files;
}

class SampleGdb : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTemplate(program.path());
        fs::copy(fs::path(VARDOLIN_SOURCE_DIR) / "samples" / "GDB", gdb, fs::copy_options::recursive);
        before = Files(gdb);
    }

    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        std::vector<std::string> real;
        for (const std::string& arg : args) {
            // "GDB" and the sample kits' names stand for the folders of the copy.
            if (arg == "GDB")
                real.push_back(gdb.string());
            else if (fs::is_directory(gdb / arg))
                real.push_back((gdb / arg).string());
            else
                real.push_back(arg);
        }
        return cli::Run(real, out, err, program.path());
    }

    TempDir program;
    TempDir scratch;
    fs::path gdb = scratch / "GDB";
    std::map<std::string, std::string> before;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(SampleGdb, SettingOneKeyChangesOneLineOfEachKit) {
    for (const auto& [name, bytes] : before) {
        if (fs::path(name).filename() != "config.txt") continue;
        SCOPED_TRACE(name);
        const fs::path kit = gdb / fs::path(name).parent_path();
        ASSERT_EQ(Run({"set", kit.string(), "collar=9"}), 0) << err.str();
        const auto changed = ChangedLines(bytes, ReadBytes(kit / "config.txt"));
        ASSERT_EQ(changed.size(), 1u) << ::testing::PrintToString(changed);
        EXPECT_EQ(changed.front().substr(changed.front().find(" -> ")), " -> collar = 9");
        // The value it already holds: nothing to write.
        ASSERT_EQ(Run({"set", kit.string(), "collar=9"}), 0) << err.str();
        EXPECT_NE(out.str().find("already holds these settings"), std::string::npos) << out.str();
    }
    for (const auto& [name, bytes] : Files(gdb)) {
        if (fs::path(name).filename() != "config.txt") {
            EXPECT_EQ(bytes, before.at(name)) << name;
        }
    }
}

struct OnlyGiven {
    const char* name;
    std::vector<std::string> args;  // after "set"
    int exit;
    const char* said;  // in the output or the errors
    // The config.txt files that change, by kit, with the lines that change in each;
    // every other file stays as it was.
    std::map<std::string, std::vector<std::string>> changes;
    const char* created = nullptr;  // a kit folder that gets a config.txt
};
void PrintTo(const OnlyGiven& c, std::ostream* os) { *os << c.name; }

class SetOnSamples : public SampleGdb, public ::testing::WithParamInterface<OnlyGiven> {};

TEST_P(SetOnSamples, ChangesTheKeysGivenAndNothingElse) {
    const OnlyGiven& c = GetParam();
    std::vector<std::string> args{"set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run(args), c.exit) << out.str() << err.str();
    std::string said = out.str() + err.str();
#ifdef _WIN32
    // Kits are listed with the system's separators; the cases spell them with '/'.
    std::replace(said.begin(), said.end(), '\\', '/');
#endif
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    auto after = Files(gdb);
    if (c.created != nullptr) {
        const std::string created = std::string(c.created) + "/config.txt";
        ASSERT_EQ(after.count(created), 1u);
        EXPECT_NE(after[created].find("\r\ncollar = 9\r\n"), std::string::npos) << after[created];
        after.erase(created);
    }
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        SCOPED_TRACE(name);
        const auto kit = c.changes.find(fs::path(name).parent_path().generic_string());
        if (fs::path(name).filename() == "config.txt" && kit != c.changes.end()) {
            EXPECT_EQ(ChangedLines(bytes, after.at(name)), kit->second);
        } else {
            EXPECT_EQ(after.at(name), bytes);
        }
    }
}

const std::map<std::string, std::vector<std::string>> kCollarOfEachKit{
    {"Eastvale Rovers/Home", {"collar = 75 -> collar = 9"}}, {"Harbour City/Home", {"collar = 45 -> collar = 9"}},
    {"Harbour City/Third", {"collar = 3 -> collar = 9"}},    {"Northbridge FC/Away", {"collar = 21 -> collar = 9"}},
    {"Northbridge FC/Home", {"collar = 7 -> collar = 9"}},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, SetOnSamples,
    ::testing::Values(
        OnlyGiven{"from_only_one_key",
                  {"--from", "Northbridge FC/Home", "--only", "shirt.color1", "Northbridge FC/Away"},
                  0,
                  "saved ",
                  {{"Northbridge FC/Away", {"shirt.color1 = 1D3C78 -> shirt.color1 = C8102E"}}}},
        OnlyGiven{"from_every_key",
                  {"--from", "Northbridge FC/Home", "Harbour City/Third"},
                  0,
                  "saved ",
                  {{"Harbour City/Third",
                    {"shirt.model = 77 -> shirt.model = 12", "collar = 3 -> collar = 7",
                     "shirt.color1 = 6A0DAD -> shirt.color1 = C8102E", "shirt.color2 = FFD700 -> shirt.color2 = FFFFFF",
                     "shirt.color3 = FFD700 -> shirt.color3 = FFFFFF", "short.color = 6A0DAD -> short.color = FFFFFF",
                     "socks.color = 6A0DAD -> socks.color = C8102E", "team.color1 = 6A0DAD -> team.color1 = C8102E",
                     "team.color2 = FFD700 -> team.color2 = FFFFFF"}}}},
        // The goalkeeper kit has no config.txt: making one is more than the key given.
        OnlyGiven{"under_holds_a_kit_without_config",
                  {"--under", "GDB", "collar=9"},
                  1,
                  "not saved Eastvale Rovers/Goalkeeper: besides the keys given, creates config.txt\n",
                  kCollarOfEachKit},
        OnlyGiven{"under_dry_run_lists_the_same",
                  {"--under", "GDB", "--dry-run", "collar=9"},
                  1,
                  "would not save Eastvale Rovers/Goalkeeper: besides the keys given, creates config.txt\n",
                  {}},
        OnlyGiven{"under_as_shown_creates_it",
                  {"--under", "GDB", "--as-shown", "collar=9"},
                  0,
                  "saved Eastvale Rovers/Goalkeeper: creates config.txt\n",
                  kCollarOfEachKit,
                  "Eastvale Rovers/Goalkeeper"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vardolin::test
