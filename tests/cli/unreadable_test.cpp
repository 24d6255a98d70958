// A kit folder the user cannot read is no empty folder: show and set stop with
// exit status 1 and the real cause, and nothing is written.

#ifndef _WIN32
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.h"
#include "tests/cli/kit_tool_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/tempdir.h"

using namespace vardolin;
using vardolin::test::KitTool;
namespace fs = std::filesystem;

namespace {

// Runs each command against a kit folder with mode 000, in a process that cannot read it. The
// error must name the folder and the real cause, and never the empty-folder message.
TEST_F(KitTool, AFolderThatCannotBeReadIsExitOneWithTheCause) {
    struct Case {
        std::vector<std::string> args;
        const char* cause;
    };
    // Only the real set expects the bare "Permission denied". The three commands that just read
    // expect the listing cause.
    const std::vector<Case> cases = {
        {{"show", kit.string()}, "cannot list the folder: Permission denied"},
        {{"show", "--json", kit.string()}, "cannot list the folder: Permission denied"},
        {{"set", "--dry-run", kit.string(), "collar=3"}, "cannot list the folder: Permission denied"},
        {{"set", kit.string(), "collar=3"}, "Permission denied"},
    };
    // Takes away every permission before the loop. The owner's rights are given back after the
    // loop so that the file can be checked.
    fs::permissions(kit, fs::perms::none);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const auto child = test::RunAsOtherUser([&](test::ChildOutcome& outcome) {
            // If this user can still list the folder, the child returns without setting a code,
            // and the code stays -1.
            if (test::CanList(kit.string())) return;
            std::ostringstream childOut, childErr;
            outcome.code = cli::Run(c.args, childOut, childErr, program.path());
            outcome.out = childOut.str();
            outcome.err = childErr.str();
        });
        ASSERT_TRUE(child.ran) << child.why;
        if (child.code == -1) GTEST_SKIP() << "not root, and a mode-000 folder is still readable to this user";
        EXPECT_EQ(child.code, cli::kFailed);
        EXPECT_NE(child.err.find(kit.string()), std::string::npos) << child.err;
        EXPECT_NE(child.err.find(c.cause), std::string::npos) << child.err;
        // An unreadable folder must not be reported as a folder that holds no config.txt.
        EXPECT_EQ(child.err.find("holds no config.txt"), std::string::npos) << child.err;
        EXPECT_EQ(child.out, "");
    }
    fs::permissions(kit, fs::perms::owner_all);
    // The bytes are unchanged, so no case wrote anything, not even the set without --dry-run.
    EXPECT_EQ(test::ReadBytes(kit / "config.txt"), kKitFile);
}

}  // namespace
#endif
