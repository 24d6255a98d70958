#include "cli/history_record.h"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/fileio.h"
#include "core/printable.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace vardolin::cli {

namespace {

// VARDOLIN_HISTORY_DIR as the locations code takes it: bytes on POSIX, UTF-8 on Windows.
std::optional<std::string> HistoryDirVariable() {
    const std::string name(kHistoryDirVariable);
#ifdef _WIN32
    // Read as UTF-16, so that a folder name outside the system's code page is this very folder.
    const std::wstring wide(name.begin(), name.end());
    const wchar_t* value = _wgetenv(wide.c_str());
    if (value == nullptr) return std::nullopt;
    const int size = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value, -1, text.data(), size, nullptr, nullptr);
    text.pop_back();  // the terminating NUL
    return text;
#else
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
#endif
}

// ARG as a shell would need it typed to get it back as one argument. Bytes
// beyond ASCII (a club's accented name) need no quotes.
std::string Quoted(const std::string& arg) {
    constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_=.,/:+@%";
    bool plain = !arg.empty();
    for (unsigned char c : arg) {
        if (c < 0x80 && kPlain.find(static_cast<char>(c)) == std::string_view::npos) plain = false;
    }
    if (plain) return arg;
    std::string text = "'";
    for (char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

std::string NotKeptMessage(const Error& error, bool fromHere) {
    return "the history could not be kept, so the saves of this run" + std::string(fromHere ? " from here on" : "") +
           " cannot be taken back; they are made all the same: " + error.Message();
}

}  // namespace

HistoryPlace HistoryFolderOf(const fs::path& programDir) {
    // The user's own configuration folder only matters to the settings, not to
    // where the history lies, which FindHistoryFolder decides from the layout.
    const Locations places = FindLocations(programDir, {});
    return FindHistoryFolder(places, SystemUserEnvironment(), HistoryDirVariable());
}

std::string ProgramText(const std::vector<std::string>& args) {
    std::string text = "vardolin-kit";
    for (const std::string& arg : args) text += " " + Quoted(arg);
    return Printable(text);
}

RunRecord::RunRecord(const CommandOptions& options, bool off, const std::optional<fs::path>& gdbRoot, std::ostream& err)
    : err_(err), options_(options), gdbRoot_(gdbRoot), off_(off), finished_(off) {}

RunRecord::~RunRecord() { Finish(); }

HistoryRun* RunRecord::Run() {
    if (off_) return nullptr;
    if (!begun_) {
        begun_ = true;
        const HistoryPlace place = HistoryFolderOf(options_.programDir);
        if (place.folder.empty()) {
            notBegun_ = place.problem.value_or(Error{"", "no folder for the history of saved kits is known"});
            return nullptr;
        }
        folder_ = place.folder;
        // The folders Begin is about to make, so that a run that keeps nothing leaves none behind.
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(folder_ / "runs", ec))) made_.push_back(folder_ / "runs");
        for (fs::path folder = folder_; folder.has_relative_path() && !fs::exists(fs::symlink_status(folder, ec));
             folder = folder.parent_path())
            made_.push_back(folder);
        auto begun = HistoryRun::Begin(folder_, options_.program, gdbRoot_, HistoryNow());
        if (!begun) {
            notBegun_ = begun.error();
            return nullptr;
        }
        run_.emplace(std::move(*begun));
    }
    return run_ && !lost_ ? &*run_ : nullptr;
}

void RunRecord::Lost(const Error& error) {
    if (lost_) return;
    lost_ = true;
    Complain(err_, NotKeptMessage(error, true));
}

void RunRecord::SayIfNotKept() {
    if (!notBegun_) return;
    Complain(err_, NotKeptMessage(*notBegun_, false));
    notBegun_.reset();
}

std::optional<std::size_t> RunRecord::Before(const fs::path& kitFolder, std::string_view what,
                                             const std::optional<std::string>& oldBytes) {
    HistoryRun* run = Run();
    SayIfNotKept();
    if (!run) return std::nullopt;
    const std::size_t record =
        run->Add(kitFolder, what, oldBytes ? std::optional<std::string_view>(*oldBytes) : std::nullopt);
    if (Status flushed = run->Flush(); !flushed) {
        Lost(flushed.error());
        return std::nullopt;
    }
    return record;
}

void RunRecord::After(std::optional<std::size_t> record, bool saved, std::optional<std::uint64_t> newHash) {
    HistoryRun* run = Run();
    if (!record || !run) return;
    if (!saved) {
        // Never committed: a record without its commit is no part of the history.
        run->Withdraw(*record);
        return;
    }
    writes_.Note(*record, newHash);
    if (Status committed = run->Commit(); !committed) Lost(committed.error());
}

void RunRecord::TakeBack() {
    const fs::path pack = run_->PackPath();
    run_.reset();  // closed first: an open file cannot be removed everywhere
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(pack, ec))) fs::remove(pack, ec);
    // Only folders left empty go; remove() leaves any other.
    for (const fs::path& folder : made_) fs::remove(folder, ec);
}

void RunRecord::Finish() {
    if (finished_) return;
    finished_ = true;
    if (!run_) return;
    // No save of the run took place: whatever it flushed is no part of the history.
    if (writes_.Empty()) return TakeBack();
    std::error_code ec;
    // Only a run that wrote its pack has anything to note, or makes the history grow.
    if (!fs::is_regular_file(fs::symlink_status(run_->PackPath(), ec))) return;
    if (Status noted = writes_.Save(folder_, run_->Id()); !noted)
        Complain(err_,
                 "what this run wrote could not be noted beside the history, so restore --run cannot tell "
                 "for its kits whether they changed since: " +
                     noted.error().Message());
    if (Status pruned = PruneHistory(folder_, run_->Id()); !pruned)
        Complain(err_, "old versions could not be dropped from the history: " + pruned.error().Message());
    if (Status dropped = DropRunWrites(folder_, false); !dropped)
        Complain(err_, "the notes of runs no longer kept could not be removed: " + dropped.error().Message());
}

}  // namespace vardolin::cli
