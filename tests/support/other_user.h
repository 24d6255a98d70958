#pragma once
// Permission cases run as root in CI, where every file can be read. They run
// their work in a child process that has dropped to an ordinary user (65534,
// "nobody"), so that a folder of mode 000 is as closed to it as to a modder.

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "tests/support/tool_run.h"

namespace vardolin::test {

struct ChildOutcome : ToolRun {
    bool ran = false;  // the child ran WORK and reported back
    std::string why;   // when it did not: why
};

inline constexpr uid_t kOtherUser = 65534;   // nobody
inline constexpr gid_t kOtherGroup = 65534;  // nogroup

inline ChildOutcome NotRun(std::string why) {
    ChildOutcome outcome;
    outcome.why = std::move(why);
    return outcome;
}

// Runs WORK in a child process, as user and group 65534 when AS_OTHER and this
// process is root, as the same user otherwise. WORK fills code, out and err.
inline ChildOutcome RunInChild(bool asOther, const std::function<void(ChildOutcome&)>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return NotRun("pipe failed");
    const pid_t child = fork();
    if (child < 0) return NotRun("fork failed");
    if (child == 0) {
        close(pipeEnds[0]);
        if (asOther && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0))
            _exit(3);
        ChildOutcome outcome;
        work(outcome);
        std::string report;
        auto put = [&](const std::string& text) {
            const std::uint64_t size = text.size();
            report.append(reinterpret_cast<const char*>(&size), sizeof size);
            report += text;
        };
        put(std::to_string(outcome.code));
        put(outcome.out);
        put(outcome.err);
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = write(pipeEnds[1], report.data() + done, report.size() - done);
            if (n <= 0) _exit(4);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return NotRun("the child ended with status " + std::to_string(status) + " (cannot drop to user 65534?)");
    ChildOutcome outcome;
    std::size_t at = 0;
    auto take = [&](std::string& text) {
        std::uint64_t size = 0;
        if (at + sizeof size > report.size()) return false;
        std::memcpy(&size, report.data() + at, sizeof size);
        at += sizeof size;
        if (at + size > report.size()) return false;
        text.assign(report, at, size);
        at += size;
        return true;
    };
    std::string code;
    if (!take(code) || !take(outcome.out) || !take(outcome.err)) return NotRun("the child's report was cut short");
    outcome.code = std::stoi(code);
    outcome.ran = true;
    return outcome;
}

inline ChildOutcome RunAsOtherUser(const std::function<void(ChildOutcome&)>& work) { return RunInChild(true, work); }

// True when the current process (or a child of RunAsOtherUser) can list FOLDER.
inline bool CanList(const std::string& folder) { return access(folder.c_str(), R_OK | X_OK) == 0; }

}  // namespace vardolin::test
#endif
