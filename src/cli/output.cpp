/*
 * Implements the report helpers: a stream buffer that forwards to a target and remembers the errno
 * of its first failed write, JSON escaping built on UTF-8 steps, count and path wording, and a
 * progress bar on standard error. Once WatchedOutput has failed it passes nothing more on, so a
 * caller can check failed() and cause() once at the end. The bar draws only when Due allows it:
 * not in the first half second, then at most once every 100 ms. Draw pads over the widest text
 * shown so far, which lets Clear blank the whole line.
 */
#include "cli/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/fileio.h"
#include "core/printable.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vardolin::cli {

// Only the first failure's cause is kept; later failures leave it as it is.
void WatchedOutput::Fail(int cause) {
    if (failed_) return;
    failed_ = true;
    cause_ = cause;
}

int WatchedOutput::overflow(int c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    // errno is zeroed first, so a failed write that sets no errno is recorded with cause 0,
    // meaning unknown.
    errno = 0;
    if (failed_ || traits_type::eq_int_type(target_->sputc(traits_type::to_char_type(c)), traits_type::eof())) {
        Fail(errno);
        return traits_type::eof();
    }
    return c;
}

std::streamsize WatchedOutput::xsputn(const char* text, std::streamsize count) {
    errno = 0;
    // After a failure nothing is passed on, and the short count reports the failure to the stream
    // as well.
    const std::streamsize done = failed_ ? 0 : target_->sputn(text, count);
    if (done != count) Fail(errno);
    return done;
}

int WatchedOutput::sync() {
    errno = 0;
    if (failed_ || target_->pubsync() != 0) {
        Fail(errno);
        return -1;
    }
    return 0;
}

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto escape = [&](char32_t code) {
        out += "\\u00";
        out += kHex[(code >> 4) & 0xF];
        out += kHex[code & 0xF];
    };
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = NextUtf8(text, i);
        if (!step.valid) {
            // U+0080..U+00FF as the escape of the byte's value.
            escape(step.codePoint);
        } else if (step.codePoint == '"') {
            out += "\\\"";
        } else if (step.codePoint == '\\') {
            out += "\\\\";
        } else if (step.codePoint == '\n') {
            out += "\\n";
        } else if (step.codePoint == '\r') {
            out += "\\r";
        } else if (step.codePoint == '\t') {
            out += "\\t";
        } else if (IsControlCode(step.codePoint)) {
            escape(step.codePoint);
        } else {
            out.append(text.substr(i, step.length));
        }
        i += step.length;
    }
    out += '"';
}

std::string Json(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

void AppendJsonName(std::string& out, std::string_view name, std::string_view text) {
    AppendJsonString(out, name);
    out += ": ";
    AppendJsonString(out, text);
    bool utf8 = true;
    // The loop stops at the first invalid step, and empty text counts as UTF-8, so it gets no
    // _bytes entry.
    for (std::size_t i = 0; i < text.size() && utf8; i += NextUtf8(text, i).length) utf8 = NextUtf8(text, i).valid;
    if (utf8) return;
    static constexpr char kHex[] = "0123456789abcdef";
    out += ", ";
    AppendJsonString(out, std::string(name) + "_bytes");
    out += ": \"";
    // Every byte is written, not just the invalid ones: "caf" followed by the byte E9 gives
    // "636166e9".
    for (unsigned char c : text) {
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    out += '"';
}

std::string Count(std::size_t count, std::string_view what) {
    // Zero takes the plural: Count(0, "kit folder") gives "0 kit folders".
    return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

std::string CountsByKind(const KindCounts& counts) {
    std::string text;
    for (std::size_t k = 0; k < kFindingKinds.size(); ++k) {
        if (counts[k] == 0) continue;
        text += text.empty() ? "" : ", ";
        text += std::string(FindingKindName(kFindingKinds[k])) + " " + std::to_string(counts[k]);
    }
    return text;
}

std::string RelativeText(const fs::path& folder, const fs::path& root) {
    fs::path relative = folder.lexically_relative(root);
    // ROOT itself yields "." from lexically_relative, and a folder that cannot be put relative to
    // ROOT yields empty; both are printed as ".".
    if (relative.empty() || relative == ".") return ".";
    return PathToUtf8(relative);
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void ProgressBar::Walking(std::size_t folders) {
    if (!Due()) return;
    Draw("Looking for folders... " + std::to_string(folders));
}

void ProgressBar::Working(std::string_view verb, std::size_t done, std::size_t total) {
    if (!Due()) return;
    constexpr std::size_t kWidth = 30;
    // For example, 7 of 20 gives 7*30/20 = 10 '#' and 20 '.'; a total of 0 fills the whole bar.
    const std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
    Draw(std::string(verb) + " [" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
         std::to_string(done) + "/" + std::to_string(total) + " folders");
}

void ProgressBar::Clear() {
    if (shownWidth_ == 0) return;
    err_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
    shownWidth_ = 0;
}

bool ProgressBar::Due() {
    if (!enabled_) return false;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::milliseconds(500)) return false;
    // The 100 ms limit applies only once something is shown, so the first draw comes as soon as
    // the half second has passed.
    if (shownWidth_ > 0 && now - last_ < std::chrono::milliseconds(100)) return false;
    last_ = now;
    return true;
}

void ProgressBar::Draw(const std::string& text) {
    err_ << '\r' << text;
    // A shorter text is padded with spaces so the tail of an earlier, longer line does not remain
    // on screen.
    if (text.size() < shownWidth_) err_ << std::string(shownWidth_ - text.size(), ' ');
    err_ << std::flush;
    shownWidth_ = std::max(shownWidth_, text.size());
}

}  // namespace vardolin::cli
