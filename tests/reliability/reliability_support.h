#pragma once
// Two distinct kits for the reliability tests, and the shared scratch folders.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "core/keytable.h"
#include "core/kitconfig.h"
#include "tests/support/tempdir.h"
#include "tests/support/template_text.h"

namespace vardolin::test {

namespace fs = std::filesystem;

// A template as the program ships it: each token alone on its line, tight1 before tightness.
inline std::string WellFormedTemplate() { return TemplateText("# Kit settings\r\n"); }

// Two kits that differ in every one of the 33 values.
inline KitConfig KitA() {
    KitConfig config = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        config[row] = kKeyTable[row].kind == KeyKind::List ? std::string("0") : std::string("ABCDEF");
    }
    return config;
}

inline KitConfig KitB() {
    KitConfig config = KitConfig::Initial();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        config[row] = kKeyTable[row].kind == KeyKind::List ? std::to_string(kKeyTable[row].max) : std::string("123456");
    }
    return config;
}

// The values of every key, as one comparable text.
inline std::string ReadKeys(const KitConfig& config) {
    std::string text;
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        text += std::string(kKeyTable[row].key) + "=" + config[row] + ";";
    }
    return text;
}

// How a child killed in the middle of its work ended.
struct KilledChild {
    bool started = false;  // it said it was ready before the kill
    int status = 0;        // its wait status
};

// Forks a child that says it is ready and then runs WORK, which never returns
// (it ends the child with a non-zero exit when a step fails); SIGKILLs it once
// DELAY has passed after it is ready. A kill test's whole point is that the
// kill lands at an unpredictable moment of real work.
inline KilledChild KillMidWork(const std::function<void()>& work, std::chrono::microseconds delay) {
    KilledChild killed;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return killed;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return killed;
    }
    if (child == 0) {
        close(pipeFds[0]);
        alarm(30);  // never outlive a parent that died
        const char ready = 'r';
        if (write(pipeFds[1], &ready, 1) != 1) _exit(125);
        work();
        _exit(126);
    }
    close(pipeFds[1]);
    char ready = 0;
    killed.started = read(pipeFds[0], &ready, 1) == 1;
    close(pipeFds[0]);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    if (waitpid(child, &killed.status, 0) != child) killed.started = false;
    return killed;
}

}  // namespace vardolin::test
