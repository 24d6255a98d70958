// The editor's command line: the parse as a table, and the program itself for
// the requests that must end before any window system is reached.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "core/version.h"

namespace vardolin::test {
namespace {

namespace fs = std::filesystem;
using Kind = app::EditorCommand::Kind;

struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    Kind kind;
    std::optional<std::string> folder;
    std::string textHolds;
    std::vector<std::size_t> toolkit = {};  // the positions of what goes to the toolkit
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class EditorArguments : public ::testing::TestWithParam<ParseCase> {};

TEST_P(EditorArguments, Parse) {
    const ParseCase& c = GetParam();
    std::vector<fs::path> args(c.args.begin(), c.args.end());
    const app::EditorCommand command = app::ParseEditorArguments(args);
    EXPECT_EQ(command.kind, c.kind);
    if (c.folder) {
        ASSERT_TRUE(command.folder);
        EXPECT_EQ(*command.folder, fs::path(*c.folder));
    } else {
        EXPECT_FALSE(command.folder);
    }
    EXPECT_NE(command.text.find(c.textHolds), std::string::npos) << command.text;
    EXPECT_EQ(command.toolkitArguments, c.toolkit);
}

const std::string kVersionLine = "vardolin " + std::string(kVersion) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorArguments,
    ::testing::Values(
        ParseCase{"nothing", {}, Kind::Start, std::nullopt, ""},
        ParseCase{"a_folder", {"GDB/Team A/Home"}, Kind::Start, "GDB/Team A/Home", ""},
        ParseCase{"version", {"--version"}, Kind::PrintVersion, std::nullopt, kVersionLine},
        ParseCase{"version_beside_a_folder", {"/x/GDB", "--version"}, Kind::PrintVersion, std::nullopt, kVersionLine},
        ParseCase{"help", {"--help"}, Kind::PrintHelp, std::nullopt, "Usage: vardolin [PATH]"},
        ParseCase{"short_help", {"-h"}, Kind::PrintHelp, std::nullopt, "vardolin --version"},
        ParseCase{"a_folder_named_like_an_option", {"--", "--version"}, Kind::Start, "--version", ""},
        ParseCase{"unknown_option", {"--frobnicate"}, Kind::Misused, std::nullopt, "unknown option '--frobnicate'"},
        ParseCase{"two_folders", {"/a/GDB", "/b/GDB"}, Kind::Misused, std::nullopt, "one folder at most"},
        ParseCase{"empty_folder_text", {""}, Kind::Misused, std::nullopt, "empty"},
        // The toolkit's own options are picked out for it, values included; nothing after -- reaches it.
        ParseCase{"toolkit_options_around_a_folder",
                  {"-platform", "offscreen", "GDB", "--style=Fusion", "-reverse"},
                  Kind::Start,
                  "GDB",
                  "",
                  {0, 1, 3, 4}},
        ParseCase{"a_toolkit_option_after_the_end_is_a_folder", {"--", "-reverse"}, Kind::Start, "-reverse", ""},
        ParseCase{"a_toolkit_option_without_its_value", {"-platform"}, Kind::Misused, std::nullopt, "needs a value"},
        ParseCase{"an_unknown_single_dash_option", {"-x"}, Kind::Misused, std::nullopt, "unknown option '-x'"},
        ParseCase{"a_folder_on_both_sides_of_the_end",
                  {"GDB", "--", "other"},
                  Kind::Misused,
                  std::nullopt,
                  "one folder at most"}),
    [](const auto& param) { return std::string(param.param.name); });

#ifndef _WIN32
// The program itself: --version, --help and a mistaken command line print and
// end with no display at all, where a window system would refuse to start.
struct RunCase {
    const char* name;
    QStringList args;
    int code;
    std::string outHolds;
    std::string errHolds;
    const char* outFile = nullptr;  // standard output goes there instead of to this test
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class EditorProgram : public ::testing::TestWithParam<RunCase> {};

TEST_P(EditorProgram, PrintsAndEndsWithoutAWindow) {
    const RunCase& c = GetParam();
    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    editor.setProcessEnvironment(environment);
    if (c.outFile != nullptr) editor.setStandardOutputFile(QString::fromUtf8(c.outFile));
    editor.start(QStringLiteral(VARDOLIN_EDITOR_EXE), c.args);
    ASSERT_TRUE(editor.waitForFinished(20000)) << "the editor did not end";
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), c.code);
    const std::string out = editor.readAllStandardOutput().toStdString();
    const std::string err = editor.readAllStandardError().toStdString();
    EXPECT_NE(out.find(c.outHolds), std::string::npos) << out;
    EXPECT_NE(err.find(c.errHolds), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorProgram,
    ::testing::Values(RunCase{"version", {"--version"}, 0, kVersionLine, ""},
                      RunCase{"help", {"--help"}, 0, "Usage: vardolin [PATH]", ""},
                      RunCase{"version_after_a_folder", {"/nowhere/GDB", "--version"}, 0, kVersionLine, ""},
                      // A mistake is told, with the usage, before any window system is asked for.
                      RunCase{"two_folders", {"a", "b"}, 2, "", "one folder at most"},
                      RunCase{"an_unknown_option", {"-x"}, 2, "", "unknown option '-x'\nUsage: vardolin"},
                      // Text asked for and not written is a failure.
                      RunCase{"version_to_a_full_disk", {"--version"}, 1, "", "cannot write", "/dev/full"},
                      RunCase{"help_to_a_full_disk", {"--help"}, 1, "", "cannot write", "/dev/full"}),
    [](const auto& param) { return std::string(param.param.name); });
#endif

}  // namespace
}  // namespace vardolin::test
