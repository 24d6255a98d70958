#pragma once
// What the commands print beside plain lines: JSON strings and a progress bar.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "core/bulkrun.h"
#include "core/kitcheck.h"

namespace vardolin::cli {

// Passes everything on to TARGET and keeps the cause of the first write that
// failed, so that a report cut short by a full disk is told with its reason
// however long ago the write failed.
class WatchedOutput : public std::streambuf {
public:
    explicit WatchedOutput(std::streambuf* target) : target_(target) {}
    bool failed() const { return failed_; }
    int cause() const { return cause_; }  // the errno value of the first failure, 0 if unknown

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void Fail(int cause);

    std::streambuf* target_;
    bool failed_ = false;
    int cause_ = 0;
};

// TEXT as a JSON string, quotes included. Well-formed UTF-8 passes through,
// control codes (C1 too) are escaped, and any other byte is taken as the
// single-byte code page's character of that number, so the report stays valid.
void AppendJsonString(std::string& out, std::string_view text);
std::string Json(std::string_view text);

// "NAME": TEXT for a path or file name. A name whose bytes are not UTF-8 cannot
// be told apart from another one once escaped (the byte E9 and the letter é
// give the same string), so it gets NAME_bytes beside it as well: its bytes in
// lowercase hexadecimal, two digits each, which name the folder unambiguously.
void AppendJsonName(std::string& out, std::string_view name, std::string_view text);

// "1 kit folder", "2 kit folders".
std::string Count(std::size_t count, std::string_view what);

// "missing-key 3, bad-colour 1": the kinds counted, in report order; "" when none.
std::string CountsByKind(const KindCounts& counts);

// FOLDER relative to ROOT for reports ("." for ROOT itself), as UTF-8.
std::string RelativeText(const std::filesystem::path& folder, const std::filesystem::path& root);

// True when the process's standard error is a terminal.
bool StderrIsTerminal();

// A bar on the terminal, drawn only once the work has taken long enough to be worth watching.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, bool enabled) : err_(err), enabled_(enabled), start_(Clock::now()) {}
    ~ProgressBar() { Clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Walking(std::size_t folders);
    // VERB such as "Checking": DONE of TOTAL folders.
    void Working(std::string_view verb, std::size_t done, std::size_t total);
    void Clear();

private:
    using Clock = std::chrono::steady_clock;

    bool Due();
    void Draw(const std::string& text);

    std::ostream& err_;
    bool enabled_;
    Clock::time_point start_;
    Clock::time_point last_{};
    std::size_t shownWidth_ = 0;
};

}  // namespace vardolin::cli
