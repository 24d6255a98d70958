// vardolin-kit --version and vardolin-kit version.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/version.h"
#include "tests/support/tempdir.h"

using namespace vardolin;

namespace {

// One command line with its exit code, its exact standard output and a part of its error output.
struct VersionCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;       // exactly
    std::string errHolds;  // a part of the error output; "" for none at all
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class KitToolVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(KitToolVersion, PrintsTheProjectVersionAndEnds) {
    const VersionCase& c = GetParam();
    // A fresh empty scratch folder serves as the program folder.
    test::TempDir program;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::Run(c.args, out, err, program.path()), c.code);
    EXPECT_EQ(out.str(), c.out);
    if (c.errHolds.empty()) {
        EXPECT_EQ(err.str(), "");
    } else {
        EXPECT_NE(err.str().find(c.errHolds), std::string::npos) << err.str();
    }
}

// Both spellings must print exactly this one line, for example "vardolin-kit " followed by
// kVersion and a newline.
const std::string kLine = "vardolin-kit " + std::string(kVersion) + "\n";

// Any further argument gives exit code 2 with nothing on standard output. "-V" is not a short
// form. The last argument names each generated test after its case, such as ".../option".
INSTANTIATE_TEST_SUITE_P(
    Cases, KitToolVersion,
    ::testing::Values(VersionCase{"option", {"--version"}, 0, kLine, ""},
                      VersionCase{"command", {"version"}, 0, kLine, ""},
                      VersionCase{"option_with_more", {"--version", "x"}, 2, "", "--version takes no arguments"},
                      VersionCase{"command_with_more", {"version", "--json"}, 2, "", "version takes no arguments"},
                      VersionCase{"short_form_is_no_version", {"-V"}, 2, "", "unknown command '-V'"}),
    [](const auto& param) { return std::string(param.param.name); });

// The help must show both spellings together on one usage line.
TEST(KitToolVersion, TheHelpNamesIt) {
    test::TempDir program;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(cli::Run({"--help"}, out, err, program.path()), 0);
    EXPECT_NE(out.str().find("vardolin-kit --version | version"), std::string::npos) << out.str();
}

}  // namespace
