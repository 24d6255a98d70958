// Whole programs timed side by side: each benchmark starts one command line and
// waits for it, so a command and its baseline run interleaved in one run.
// The commands come from a file, one per line, fields separated by tabs:
//   NAME <tab> [before:SCRIPT <tab>] [VAR=VALUE <tab>]... PROGRAM <tab> [ARG <tab>]...
// SCRIPT (run with /bin/sh, untimed) runs before each run of the command: it puts
// back what a command that changes its input changed.
// Output goes to /dev/null. Exit status 0 or 1 counts as a run; anything else fails it.
// Reported: wall time, and the command's processor time as the counter cpu_ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Command {
    std::string name;
    std::string before;            // untimed, before each run; empty for none
    std::vector<std::string> env;  // added to this process's environment
    std::vector<std::string> argv;
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Exit status of the command, or -1 when it could not be started or did not exit.
// cpuSeconds receives the user and system time the command used.
int RunOnce(const Command& command, double* cpuSeconds = nullptr) {
    std::vector<char*> argv;
    for (const auto& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (const auto& extra : command.env) env.push_back(const_cast<char*>(extra.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
    if (cpuSeconds) {
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return WEXITSTATUS(status);
}

// Wall time is the benchmark's time; the command's own processor time (user and
// system, which a busy shared machine disturbs far less) is the counter "cpu_ms".
void RunCommand(benchmark::State& state, const Command& command) {
    double cpu = 0.0;
    for (auto _ : state) {
        if (!command.before.empty()) {
            state.PauseTiming();
            const int prepared = RunOnce(Command{command.name, {}, {}, {"/bin/sh", command.before}});
            state.ResumeTiming();
            if (prepared != 0) {
                state.SkipWithError(("before: exit status " + std::to_string(prepared)).c_str());
                break;
            }
        }
        double seconds = 0.0;
        int code = RunOnce(command, &seconds);
        if (code != 0 && code != 1) {
            state.SkipWithError(("exit status " + std::to_string(code)).c_str());
            break;
        }
        cpu += seconds;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: command_bench [benchmark options] COMMANDS_FILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<Command> commands;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        auto fields = Split(line);
        Command command;
        command.name = fields.front();
        std::size_t i = 1;
        if (i < fields.size() && fields[i].rfind("before:", 0) == 0) command.before = fields[i++].substr(7);
        for (; i < fields.size() && fields[i].find('=') != std::string::npos && fields[i].front() != '/'; ++i)
            command.env.push_back(fields[i]);
        command.argv.assign(fields.begin() + static_cast<std::ptrdiff_t>(i), fields.end());
        if (command.argv.empty()) {
            std::fprintf(stderr, "command_bench: %s has no program\n", command.name.c_str());
            return 2;
        }
        commands.push_back(std::move(command));
    }
    // Warm the file cache and the loader once per command before any timing.
    for (const auto& command : commands) {
        if (!command.before.empty() && RunOnce(Command{command.name, {}, {}, {"/bin/sh", command.before}}) != 0) {
            std::fprintf(stderr, "command_bench: %s: its before script failed\n", command.name.c_str());
            return 1;
        }
        int code = RunOnce(command);
        if (code != 0 && code != 1) {
            std::fprintf(stderr, "command_bench: %s: exit status %d\n", command.name.c_str(), code);
            return 1;
        }
    }
    for (const auto& command : commands)
        benchmark::RegisterBenchmark(command.name.c_str(), RunCommand, command)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
