// Linux side of the process layer: posix_spawnp without a shell, /proc for the
// snapshot, SIGKILL for termination (the same abrupt end the Windows side gives).

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/process/processes.h"

extern char** environ;

namespace vardolin::proc {
namespace {

// Splits a command line into words at blanks; double quotes group a word that
// holds blanks. No other character means anything: the words go to exec as they
// are, so text from outside (a file name, a setting) can never become shell syntax.
std::vector<std::string> SplitWords(const std::string& commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A zombie has ended already; listing it would offer a process that cannot be
// terminated and whose id is about to be handed out again.
bool IsZombie(const std::string& procDir) {
    const std::string stat = ReadFirstLine(procDir + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// The executable's file name, like the image name Windows reports. The kernel's
// short name (cut at 15 characters) stands in when the link cannot be read:
// kernel threads, or another user's process without the right to look.
std::string ImageNameOf(const std::string& procDir) {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink((procDir + "/exe").c_str(), buffer.data(), buffer.size() - 1);
    if (n > 0) {
        std::string target(buffer.data(), static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (target.size() > deleted.size() &&
            target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
            target.resize(target.size() - deleted.size());
        }
        const std::size_t slash = target.rfind('/');
        return slash == std::string::npos ? target : target.substr(slash + 1);
    }
    return ReadFirstLine(procDir + "/comm");
}

class LinuxProcessTable final : public ProcessTable {
public:
    std::vector<ProcessEntry> Snapshot() override {
        std::vector<ProcessEntry> entries;
        DIR* proc = opendir("/proc");
        if (proc == nullptr) {
            return entries;
        }
        while (const dirent* item = readdir(proc)) {
            const std::string name = item->d_name;
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const std::string dir = "/proc/" + name;
            if (IsZombie(dir)) {
                continue;
            }
            std::string image = ImageNameOf(dir);
            if (image.empty()) {
                continue;  // ended between readdir and now
            }
            entries.push_back({static_cast<ProcessId>(std::stoul(name)), std::move(image)});
        }
        closedir(proc);
        return entries;
    }

    bool Terminate(ProcessId id) override {
        if (id == 0) {
            return false;  // kill(0) would hit our own process group
        }
        return kill(static_cast<pid_t>(id), SIGKILL) == 0;
    }
};

}  // namespace

ProcessTable& SystemProcessTable() {
    static LinuxProcessTable table;
    return table;
}

std::optional<ProcessId> StartHidden(const std::string& commandLine, const std::filesystem::path& workingDir) {
    std::vector<std::string> words = SplitWords(commandLine);
    if (words.empty()) {
        return std::nullopt;
    }
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return std::nullopt;
    }
    const std::string dir = workingDir.string();
    if (!dir.empty() && posix_spawn_file_actions_addchdir_np(&actions, dir.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return std::nullopt;
    }
    // Nobody waits for the started command, so a thread of its own collects its
    // exit status: the ended process leaves no zombie behind and its id is freed.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {}
    }).detach();
    return static_cast<ProcessId>(pid);
}

}  // namespace vardolin::proc
