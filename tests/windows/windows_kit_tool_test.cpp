// The real vardolin-kit.exe, started the way a batch file or Explorer would:
// a Windows command line, backslash paths, output to a file.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using namespace vardolin;

namespace {

struct Outcome {
    // Stays 99 when an output file cannot be created or the process never starts, so a test sees a
    // failure and not a false 0.
    DWORD exitCode = 99;
    std::string out;
    std::string err;
};

// Runs the tool with a command line of wide characters; stdout and stderr go to files.
Outcome RunKitTool(const std::wstring& arguments, const fs::path& scratch) {
    // make_preferred turns the path's slashes into backslashes, as a batch file would write it.
    const fs::path exe = fs::absolute(fs::path(VARDOLIN_KIT_EXE)).make_preferred();
    const fs::path outFile = scratch / "out.txt";
    const fs::path errFile = scratch / "err.txt";
    // The handles must be inheritable, and CreateProcessW below must also pass TRUE, or the child
    // gets no stdout or stderr.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    Outcome outcome;
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return outcome;

    // The executable path is quoted because it may contain blanks. With no application name,
    // CreateProcessW takes the first token of this line as the program.
    std::wstring command = L"\"" + exe.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    // The tool lives in another folder than the scratch folder: it must find its Temp\ beside itself.
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, scratch.c_str(), &startup, &info)) {
        // Waits at most a minute. If the tool is still running then, GetExitCodeProcess reports
        // STILL_ACTIVE instead of the tool's own code.
        WaitForSingleObject(info.hProcess, 60000);
        GetExitCodeProcess(info.hProcess, &outcome.exitCode);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    // The parent's handles on both files are closed before the files are read back.
    CloseHandle(out);
    CloseHandle(err);
    outcome.out = test::ReadBytes(outFile);
    outcome.err = test::ReadBytes(errFile);
    return outcome;
}

class WindowsKitTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The blank in the folder name checks that the quoted path reaches the tool as one
        // argument.
        kit = gdb / "Harbour City" / "Home";
        test::WriteBytes(kit / "config.txt",
                         test::CrLfLines({"shirt.model = 12", "collar = 3", "shirt.color1 = ABCDEF"}));
        test::WriteBytes(kit / "kit.png", "png");
    }

    // Wraps the absolute backslash path in double quotes, so a folder name with blanks stays one
    // argument.
    std::wstring Quoted(const fs::path& p) { return L"\"" + fs::absolute(p).make_preferred().wstring() + L"\""; }

    test::TempDir gdb;
    test::TempDir scratch;
    fs::path kit;
};

TEST_F(WindowsKitTool, ShowPrintsTheKitOfABackslashPathWithBlanks) {
    Outcome run = RunKitTool(L"show " + Quoted(kit), scratch.path());
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("shirt.model = 12\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("collar = 3\r\n"), std::string::npos);
    EXPECT_NE(run.out.find("shirt.color1 = ABCDEF\r\n"), std::string::npos);
}

TEST_F(WindowsKitTool, SetWritesThroughTheRealProgramAndKeepsCrLf) {
    // The tool is expected to store name.y=2 in the spaced form and end the new line with CRLF,
    // like the rest of the file.
    Outcome run = RunKitTool(L"set " + Quoted(kit) + L" name.y=2", scratch.path());
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string written = test::ReadBytes(kit / "config.txt");
    EXPECT_NE(written.find("\r\nname.y = 2\r\n"), std::string::npos) << written;
    // A doubled carriage return would mean a CRLF line end went through text-mode newline
    // translation.
    EXPECT_EQ(written.find("\r\r\n"), std::string::npos);
}

TEST_F(WindowsKitTool, FolderNamesOutsideAsciiAreFound) {
    // Club names with accents are common among kit folders.
    const fs::path accented = gdb / fs::path(L"Atl\u00e9tico \u00dcnion") / L"Home";
    fs::create_directories(accented);
    // Only config.txt is copied, so show is expected to work without a kit.png in the folder.
    fs::copy_file(kit / "config.txt", accented / "config.txt");
    Outcome run = RunKitTool(L"show " + Quoted(accented), scratch.path());
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("collar = 3\r\n"), std::string::npos) << run.out;
}

TEST_F(WindowsKitTool, MissingFolderFailsWithAMessage) {
    Outcome run = RunKitTool(L"show " + Quoted(gdb / "No Such Kit"), scratch.path());
    EXPECT_EQ(run.exitCode, 2u);  // bad input: nothing to load
    // stderr must name the folder the user gave, so the message shows which path was not found.
    EXPECT_NE(run.err.find("No Such Kit"), std::string::npos) << run.err;
}

}  // namespace
