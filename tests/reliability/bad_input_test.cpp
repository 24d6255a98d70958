// Bad input through the real loading, saving and settings paths: every case
// ends with a clear message where something could not be done, never crashes
// or hangs, and never damages or removes what the user had.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli.h"
#include "core/fileio.h"
#include "core/kitconfig.h"
#include "core/kitfolder.h"
#include "core/kitlock.h"
#include "core/settings.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/other_user.h"

namespace vardolin::test {
namespace {

// Every file below a folder with its bytes (links by their target), to prove nothing changed.
// The kit folder's lock file is left out: saves leave it behind on purpose.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Each key is the path relative to FOLDER, so two snapshots of the same folder compare entry
    // by entry. Each value is the file's bytes, or a short description where reading is unwanted
    // or impossible.
    std::map<std::string, std::string> files;
    // Errors go into ec instead of throwing. A folder that is missing or unreadable gives an empty
    // or partial map rather than ending the test.
    std::error_code ec;
    // The iterator is built with no options, so a link to a folder is listed once as a link and
    // never walked into. A link back to the GDB therefore cannot make the walk loop.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        // The lock file is matched by file name alone, so a file of that name at any depth below
        // FOLDER is left out.
        if (p.filename() == kLockFileName) continue;
        const std::string key = fs::relative(p, folder).string();
        // symlink_status looks at the entry itself, not its target. A link is recorded by the text
        // it points to, even when broken or aimed at a device or pipe, and its target is never
        // opened.
        if (fs::is_symlink(it->symlink_status())) {
            files[key] = "link -> " + fs::read_symlink(p).string();
        } else if (fs::is_directory(it->symlink_status())) {
            files[key] = "folder";
        } else if (fs::is_regular_file(it->symlink_status()) && fs::file_size(p) > 2 * kMaxReadBytes) {
            // A sparse giant: its size and time stand for its bytes.
            files[key] = "size " + std::to_string(fs::file_size(p)) + ", written " +
                         std::to_string(fs::last_write_time(p).time_since_epoch().count());
        } else if (fs::is_regular_file(it->symlink_status())) {
            // Regular files up to twice the cap are compared byte for byte.
            files[key] = ReadBytes(p);
        } else {
            // Pipes, sockets and devices are recorded by kind only and never opened, so a FIFO
            // with no writer cannot block the snapshot.
            files[key] = "special";
        }
    }
    // Keys come back sorted by std::map, so the order of the directory walk has no effect on
    // equality.
    return files;
}

// A clear message names the file or folder concerned and says why.
void ExpectClearError(const Error& error, const std::string& names) {
    // An empty cause means the message could only say that something failed, not why.
    EXPECT_FALSE(error.cause.empty()) << "no cause given";
    // NAMES is matched as a plain substring of the full message, so "config.txt" also matches a
    // longer path ending in it.
    EXPECT_NE(error.Message().find(names), std::string::npos)
        << "the message does not name " << names << ": " << error.Message();
}

// Builds UTF-16 little-endian text from ASCII: the byte order mark, then each byte followed by a
// NUL. For example, "ab" gives six bytes: the two-byte mark, then a, NUL, b, NUL.
std::string Utf16le(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The generator is seeded, so each case gets the same garbage on every run and a failure can be
// repeated.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Only the low eight bits of each 32-bit draw are kept, which gives every byte value including
    // NUL, CR, LF and quotes.
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A GDB with one kit folder and a Temp folder holding the template and both placeholders.
class KitFixture : public ::testing::Test {
protected:
    // Temp holds a well-formed template and the two placeholder files. The kit folder starts with
    // only kit.png, which is what makes loads below report a kit with texture whatever config.txt
    // holds.
    void SetUp() override {
        fs::create_directories(tempDir);
        fs::create_directories(kit);
        WriteBytes(tempDir / "config.txt", WellFormedTemplate());
        WriteBytes(tempDir / "No Kit.dle", "placeholder");
        WriteBytes(tempDir / "Login.dle", "placeholder");
        WriteBytes(kit / "kit.png", "picture");
    }

    // The values a kit loaded earlier left in the editor, and its kit text.
    void LoadEarlierKit() {
        // A sibling kit under the same GDB, so loading it goes through the same path as loading
        // Team.
        const fs::path earlier = root / "GDB" / "Earlier";
        fs::create_directories(earlier);
        // Every key gets a value that differs from those in kSome: "1" for list keys and "EEEEEE"
        // for the rest. A test can then tell which values a later load took from its own file.
        std::string text = "\r\n";
        for (const KeySpec& keyInfo : kKeyTable) {
            text += std::string(keyInfo.key) + " = " + (keyInfo.kind == KeyKind::List ? "1" : "EEEEEE") + "\r\n";
        }
        WriteBytes(earlier / "config.txt", text);
        // The editor is reset first, so earlierValues hold exactly what the earlier file supplied
        // on top of the initial values.
        editor = KitConfig::Initial();
        // LoadKitFolder writes into kitText and editor through its reference arguments. The tests
        // read those rather than its result.
        LoadKitFolder(earlier, tempDir, kitText, editor);
        earlierText = kitText;
        earlierValues = editor;
        // If collar was not taken from the earlier file, nothing below can tell kept values from
        // defaults.
        ASSERT_EQ(editor.Get("collar"), "1");
    }

    // Every call loads Team into the same kitText and editor. A second load starts from whatever
    // the first one left.
    LoadResult Load() { return LoadKitFolder(kit, tempDir, kitText, editor); }

    // root is declared before tempDir and kit, and members are initialised in declaration order.
    // The two paths below can therefore be built from it.
    TempDir root;
    fs::path tempDir = root / "Temp";
    fs::path kit = root / "GDB" / "Team";
    std::string kitText;
    std::string earlierText;
    KitConfig editor = KitConfig::Initial();
    KitConfig earlierValues = KitConfig::Initial();
};

// ---- Loading ------------------------------------------------------------------

struct ContentCase {
    const char* name;
    std::function<std::string()> bytes;
    // A key listed here must hold exactly this value after the load.
    std::map<std::string, std::string> loads;  // values that must come from the file
    // When false, keys not in loads may change, but only to values checked below.
    bool keepsEverything;                      // no value of the earlier kit may change
    // Also decides whether the groups stay editable and whether one problem naming config.txt is
    // expected.
    bool warns;                                // nothing of it could be read: the user is told
};

// Lets gtest print a failing case by its name instead of the raw bytes of the struct, which holds
// a std::function.
void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.name; }

class LoadContent : public KitFixture, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(LoadContent, ReadsWhatCanBeReadAndChangesNothingOnDisk) {
    const ContentCase& c = GetParam();
    // The earlier kit is loaded first, so every key the bad file does not supply has a known value
    // to compare with.
    LoadEarlierKit();
    // The bytes are only made here, so the large cases cost memory only while their own test runs.
    WriteBytes(kit / "config.txt", c.bytes());
    // The snapshot is taken after the bad file is written, so it catches only what the load itself
    // changes.
    const auto before = Snapshot(kit);

    const LoadResult result = Load();

    // The outcome depends on kit.png, so bad settings must not turn the folder into "no kit".
    EXPECT_EQ(result.outcome, LoadOutcome::KitWithTexture);
    // A file that gave nothing is never replaced: its groups cannot be edited.
    EXPECT_EQ(result.editable, !c.warns);
    // A refusal is expected exactly in the cases that warn; a file that gave some settings is not
    // refused.
    EXPECT_EQ(result.refusal.has_value(), c.warns);
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        const KeySpec& keyInfo = kKeyTable[row];
        const auto wanted = c.loads.find(std::string(keyInfo.key));
        // The checks are tried in order for each key. First comes an exact value from loads, then
        // an unchanged value when keepsEverything is set. Otherwise a list key that moved must
        // land on a real list entry, and a colour may be at most six characters.
        if (wanted != c.loads.end()) {
            EXPECT_EQ(editor[row], wanted->second) << keyInfo.key;
        } else if (c.keepsEverything) {
            EXPECT_EQ(editor[row], earlierValues[row]) << keyInfo.key;
        } else if (keyInfo.kind == KeyKind::List && editor[row] != earlierValues[row]) {
            EXPECT_TRUE(IsListEntry(keyInfo, editor[row])) << keyInfo.key << " took " << editor[row];
        } else if (keyInfo.kind == KeyKind::Colour) {
            EXPECT_LE(editor[row].size(), 6u) << keyInfo.key;
        }
    }
    // Loading only reads: no file is renamed, rewritten or added beside config.txt.
    EXPECT_EQ(Snapshot(kit), before) << "loading changed the kit folder";
    if (c.warns) {
        // Exactly one problem is expected, so one bad file is reported once, not once per
        // unreadable line.
        ASSERT_EQ(result.problems.size(), 1u);
        ExpectClearError(result.problems.front(), "config.txt");
    } else {
        // gtest builds the text after << only when the expectation fails. front() is therefore
        // called only when problems is not empty.
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().Message();
    }
}

// Writes one "key = value" line per entry in the map's key order. For example, kSome with "\n"
// gives "collar = 5\nshirt.model = 123\nteam.color1 = ABCDEF\n".
std::string SettingLines(const std::map<std::string, std::string>& values, std::string_view lineEnd) {
    std::string text;
    for (const auto& [key, value] : values) text += key + " = " + value + std::string(lineEnd);
    return text;
}

// Three settings shared by several cases. Each value differs from the "1" or "EEEEEE" the earlier
// kit gives, so a kept value cannot pass for a loaded one.
const std::map<std::string, std::string> kSome{{"collar", "5"}, {"shirt.model", "123"}, {"team.color1", "ABCDEF"}};

INSTANTIATE_TEST_SUITE_P(
    BadInput, LoadContent,
    ::testing::Values(
        ContentCase{"binary_garbage", [] { return RandomBytes(64 * 1024, 7); }, {}, false, true},
        ContentCase{"nul_bytes_between_settings",
                    [] {
                        // The explicit length keeps the NUL bytes that a plain literal would cut
                        // off. The visible part is 19 + 10 = 29 bytes, and the 30th is the
                        // literal's own closing NUL, so "collar = 5" directly follows a NUL.
                        return std::string("shirt.model = 123\r\n\0\0\0junk\0\r\n", 30) + "collar = 5\r\n" +
                               std::string("\0", 1) + "team.color1 = ABCDEF\r\n";
                    },
                    kSome, true, false},
        ContentCase{"cr_only_line_ends", [] { return SettingLines(kSome, "\r"); }, kSome, true, false},
        ContentCase{"lf_only_line_ends", [] { return SettingLines(kSome, "\n"); }, kSome, true, false},
        ContentCase{"utf16_with_byte_order_mark", [] { return Utf16le(SettingLines(kSome, "\r\n")); }, {}, true, true},
        ContentCase{"just_under_the_size_cap_with_a_setting_at_each_end",
                    [] {
                        // This is the last line, so a reader that stops early, or drops the end of
                        // a large file, misses team.color1.
                        const std::string last = "team.color1 = ABCDEF\r\n";
                        std::string big = "collar = 5\r\n";
                        const std::string filler = "a line the editor does not know = 1\r\n";
                        while (big.size() + filler.size() + last.size() <= kMaxReadBytes) big += filler;
                        // The loop above adds filler only while the total stays at or under
                        // kMaxReadBytes. The file is therefore as close to the cap as whole filler
                        // lines allow, without crossing it.
                        return big + last;
                    },
                    {{"collar", "5"}, {"team.color1", "ABCDEF"}},
                    true,
                    false},
        ContentCase{"just_under_the_size_cap_without_a_line_end",
                    [] { return "shirt.model = 123 " + std::string(kMaxReadBytes - 18, 'x'); },
                    {{"shirt.model", "123"}},
                    true,
                    false},
        ContentCase{"one_unclosed_double_quote", [] { return "\"" + SettingLines(kSome, "\r\n"); }, {}, false, false},
        ContentCase{"only_commas_and_blanks", [] { return std::string(1 << 20, ',') + "   \r\n  ,"; }, {}, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

// An empty file gives no setting at all. The kit text of the earlier kit must survive, or a later
// save would write from nothing.
TEST_F(KitFixture, EmptyConfigKeepsTheEarlierKitText) {
    LoadEarlierKit();
    WriteBytes(kit / "config.txt", "");
    const LoadResult result = Load();
    EXPECT_FALSE(result.kitTextReplaced);
    EXPECT_EQ(kitText, earlierText);
    EXPECT_EQ(editor, earlierValues);
    EXPECT_EQ(result.outcome, LoadOutcome::KitWithTexture);
}

// A file at the size cap of line ends and commas is thirteen million empty items.
// Loading must not hold each of them as a string of its own (hundreds of
// megabytes). Measured in a child process so its peak memory is its own.
TEST_F(KitFixture, EmptyItemsUpToTheSizeCapLoadInBoundedMemory) {
    // As in the content case above, one setting stands at each end of the file, so a load that
    // gives up partway shows as a missing value.
    const std::string last = "team.color1 = ABCDEF\r\n";
    std::string big = "collar = 5\r\n";
    // Reserving once avoids repeated regrowth of a string that reaches the full cap.
    big.reserve(kMaxReadBytes);
    while (big.size() + 5 + last.size() <= kMaxReadBytes) big += "\r\n,,\n";
    // Each "\r\n,,\n" repeat adds five bytes, which is several empty items and line ends for every
    // five bytes of file.
    WriteBytes(kit / "config.txt", big + last);
    big = {};
    // The child gets a copy of the fixture, so its Load works on its own editor and kitText. Only
    // its exit status comes back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // ru_maxrss is a peak, in kilobytes on Linux. Taking it before and after the load leaves
        // what the load added to the highest use so far.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const LoadResult result = Load();
        const bool read =
            result.kitTextReplaced && editor.Get("collar") == "5" && editor.Get("team.color1") == "ABCDEF";
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // Twelve times the file would be one string per item; the file and its kit text are about four.
        const bool bounded = after.ru_maxrss - before.ru_maxrss < 8 * static_cast<long>(kMaxReadBytes / 1024);
        // _exit skips destructors and exit handlers, so the child does not remove the TempDir or
        // run gtest's teardown that the parent still needs. A failed read is reported before
        // memory, as 1 ahead of 2.
        _exit(!read ? 1 : !bounded ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is false when the child ended by a signal, such as a crash or being killed for
    // memory.
    ASSERT_TRUE(WIFEXITED(status)) << "loading crashed";
    EXPECT_NE(WEXITSTATUS(status), 1) << "the settings at both ends were not read";
    EXPECT_NE(WEXITSTATUS(status), 2) << "loading took more than eight times the file's size in memory";
}

// Kinds of config.txt that are no readable file. Loading must end at once, keep
// the earlier kit text, say why and leave the thing as it was.
struct OddFileCase {
    const char* name;
    std::function<void(const fs::path& configPath)> make;
    // When set, the single problem of the load must carry this code.
    std::optional<ErrorCode> reported;  // none: the kit simply has no config.txt
};

// A sparse file: its size costs no disk space, but a reader that believes it does.
void MakeSparse(const fs::path& file, std::uintmax_t size) {
    // The real setting at the start shows that the load refused the file rather than read its
    // first line.
    WriteBytes(file, "collar = 9\r\n");
    std::error_code ec;
    // resize_file grows the file with a hole, so the size costs no disk space on file systems that
    // support sparse files.
    fs::resize_file(file, size, ec);
    // GTEST_SKIP only returns from this helper. This is why every test that calls a maker checks
    // IsSkipped() afterwards.
    if (ec) GTEST_SKIP() << "this file system does not take a file of " << size << " bytes: " << ec.message();
}

// A socket left where config.txt should be; opening it would fail, reading it hang.
void MakeSocket(const fs::path& file) {
    // Binding a Unix socket to a path creates a socket node there. Closing the descriptor leaves
    // the node with nothing listening on it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size. The check leaves room for the terminating NUL, which the zeroed
    // address already supplies.
    ASSERT_LT(file.native().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, file.c_str(), file.native().size());
    // The full struct size is passed. The zeroed remainder of sun_path ends the name.
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    ASSERT_EQ(bound, 0) << std::strerror(errno);
}

// A kernel file that never ends: it tells a size of 0 and gives bytes for as long as it is read.
void LinkToEndlessKernelFile(const fs::path& file) {
    const fs::path endless = "/proc/self/pagemap";
    const int probe = open(endless.c_str(), O_RDONLY | O_CLOEXEC);
    char some[4096];
    // The file counts as usable only if one full 4096-byte read succeeds. An open or read that
    // fails, or a short read, makes the case skip.
    const bool readable = probe >= 0 && read(probe, some, sizeof some) == static_cast<ssize_t>(sizeof some);
    if (probe >= 0) close(probe);
    if (!readable) GTEST_SKIP() << endless << " cannot be read here";
    // A link rather than a copy: the load must follow it to a file that reports a size of 0 yet
    // never ends, and stop it at the cap.
    fs::create_symlink(endless, file);
}

// Prints the case by name, as for ContentCase.
void PrintTo(const OddFileCase& c, std::ostream* out) { *out << c.name; }

class LoadOddConfig : public KitFixture, public ::testing::WithParamInterface<OddFileCase> {};

TEST_P(LoadOddConfig, EndsKeepsTheEarlierKitTextAndTouchesNothing) {
    LoadEarlierKit();
    // Each maker gets the config.txt path inside the Team kit. The earlier kit's values are
    // already in the editor.
    GetParam().make(kit / "config.txt");
    // A maker that skipped has nothing to test, and its skip does not end the test by itself.
    if (IsSkipped()) return;
    const auto before = Snapshot(kit);

    // A load that blocks on the file would hang the editor: give it a deadline.
    auto loading = std::async(std::launch::async, [&] { return Load(); });
    // The load runs on another thread, so a read that blocks on a pipe or an endless file shows as
    // a timeout instead of hanging the whole suite.
    if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Unblock a reader stuck on a pipe, then fail.
        std::ofstream unblock(kit / "config.txt");
        // The task captures the fixture by reference, so it has to end before the test returns and
        // the fixture is destroyed.
        loading.wait();
        FAIL() << "loading did not end";
    }
    const LoadResult result = loading.get();

    // The kit text, editor values and kitTextReplaced together show that nothing from the odd file
    // reached the editor.
    EXPECT_EQ(kitText, earlierText);
    EXPECT_EQ(editor, earlierValues);
    EXPECT_FALSE(result.kitTextReplaced);
    EXPECT_EQ(result.outcome, LoadOutcome::KitWithTexture);  // kit.png is still there
    // Cases with a code must report exactly one problem with that code. The one case without a
    // code is a kit that simply has no config.txt.
    if (GetParam().reported) {
        ASSERT_EQ(result.problems.size(), 1u) << "loading did not say why config.txt was not read";
        EXPECT_EQ(result.problems.front().code, *GetParam().reported) << result.problems.front().Message();
        ExpectClearError(result.problems.front(), "config.txt");
    } else {
        EXPECT_TRUE(result.problems.empty()) << result.problems.front().Message();
        // The stamp records that no config.txt exists. The editor then knows there is no file for
        // a save to compare with.
        EXPECT_FALSE(result.configStamp.exists);
    }
    // Checks that the load neither replaced the odd thing with a file nor removed it.
    EXPECT_EQ(Snapshot(kit), before);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, LoadOddConfig,
    ::testing::Values(
        OddFileCase{"a_folder",
                    [](const fs::path& p) {
                        // The folder has content, so removing it to write a file in its place
                        // would lose data that the snapshot checks.
                        fs::create_directory(p);
                        WriteBytes(p / "inside.txt", "kept");
                        WriteBytes(p.parent_path() / "config.txt.bak", "collar = 9\r\n");  // so the listing names it
                    },
                    ErrorCode::NotRegularFile},
        OddFileCase{"a_broken_link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone.txt", p); },
                    ErrorCode::NotRegularFile},
        OddFileCase{"a_link_to_a_folder",
                    [](const fs::path& p) {
                        // The link points at the GDB folder that holds the kit itself, so
                        // following it and reading on would walk in circles.
                        fs::create_directory_symlink(p.parent_path().parent_path(), p);
                        WriteBytes(p.parent_path() / "config.txt.bak", "collar = 9\r\n");
                    },
                    ErrorCode::NotRegularFile},
        OddFileCase{"a_link_to_an_endless_device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                    ErrorCode::NotRegularFile},
        OddFileCase{"a_link_to_an_endless_kernel_file", LinkToEndlessKernelFile, ErrorCode::TooLarge},
        OddFileCase{"a_named_pipe",
                    [](const fs::path& p) {
                        // Nobody ever writes to this FIFO, so a load that opens it for reading
                        // blocks until the deadline above.
                        ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
                        WriteBytes(p.parent_path() / "config.txt.bak", "collar = 9\r\n");
                    },
                    ErrorCode::NotRegularFile},
        OddFileCase{"a_socket", MakeSocket, ErrorCode::NotRegularFile},
        OddFileCase{"one_byte_over_the_size_cap", [](const fs::path& p) { MakeSparse(p, kMaxReadBytes + 1); },
                    ErrorCode::TooLarge},
        OddFileCase{"four_terabytes_sparse", [](const fs::path& p) { MakeSparse(p, std::uintmax_t{4} << 40); },
                    ErrorCode::TooLarge},
        OddFileCase{"only_inside_a_longer_name",
                    [](const fs::path& p) { WriteBytes(p.parent_path() / "config.txt.bak", "collar = 9\r\n"); },
                    std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- Saving -------------------------------------------------------------------

class SaveFixture : public KitFixture {
protected:
    // Every save test starts from a kit whose config.txt holds kOldFile, which the checks below
    // compare against byte for byte.
    void SetUp() override {
        KitFixture::SetUp();
        WriteBytes(kit / "config.txt", kOldFile);
    }
    // Saves KitB's values into Team, using the template in Temp.
    Result<FileStamp> Save() {
        KitConfig values = KitB();
        return SaveKitConfig(kit, tempDir, values);
    }
    // The kit folder as it was before the save: nothing of it may be lost.
    void ExpectKitUntouched() {
        // The old file must be kept whole, including the line the editor does not know.
        EXPECT_EQ(ReadBytes(kit / "config.txt"), kOldFile);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(kit)) {
            if (entry.path().filename() != kLockFileName) names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order, so the names are sorted before comparing.
        std::sort(names.begin(), names.end());
        // Any extra name means a temporary file or backup was left beside config.txt.
        EXPECT_EQ(names, (std::vector<std::string>{"config.txt", "kit.png"})) << "a temporary file was left";
    }
    // The "my own notes" line is no setting. A save that rewrote the file and then failed would
    // show up here as changed bytes.
    static constexpr std::string_view kOldFile = "\r\ncollar = 7\r\nmy own notes\r\n";
};

struct TemplateCase {
    // Gives the case its printed name in test output.
    const char* name;
    // Creates whatever should stand at the template path. It starts from a path where nothing
    // exists.
    std::function<void(const fs::path& templatePath)> make;
    // The default means the message has to name config.txt, which every case already checks.
    const char* names = "config.txt";  // what the message must name besides the template
};

// Prints the case by name, as for the other case types.
void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

class SaveBadTemplate : public SaveFixture, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(SaveBadTemplate, StopsWithAMessageBeforeTheKitFileIsTouched) {
    // The good template from SetUp is removed first, so the "missing" case, whose maker does
    // nothing, leaves no template at all.
    fs::remove(tempDir / "config.txt");
    GetParam().make(tempDir / "config.txt");
    if (IsSkipped()) return;
    const auto saved = Save();
    // A Result converts to false when it holds an error.
    ASSERT_FALSE(saved) << "the save went through with a bad template";
    // Both the template's name and the case's own words must appear, so the user learns which file
    // is wrong and why.
    ExpectClearError(saved.error(), "config.txt");
    ExpectClearError(saved.error(), GetParam().names);
    ExpectKitUntouched();
}

std::string TemplateWithout(std::string_view token) { return TemplateText("", token); }

// What a save writes: the kit's own config.txt, offered as a template.
std::string SavedKitFile() {
    // Every key carries a value, so no line is a bare token. A template like this has nowhere for
    // the save to put the settings.
    std::string text = "\r\n";
    for (const KeySpec& keyInfo : kKeyTable) text += std::string(keyInfo.key) + " = 1\r\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, SaveBadTemplate,
    ::testing::Values(
        TemplateCase{"missing", [](const fs::path&) {}},
        TemplateCase{"empty", [](const fs::path& p) { WriteBytes(p, ""); }},
        TemplateCase{"only_blank_lines", [](const fs::path& p) { WriteBytes(p, "\r\n\r\n  \r\n"); }},
        TemplateCase{"a_folder", [](const fs::path& p) { fs::create_directory(p); }},
        TemplateCase{"a_link_to_an_endless_device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        TemplateCase{"utf16", [](const fs::path& p) { WriteBytes(p, Utf16le(WellFormedTemplate())); }},
        TemplateCase{"binary_garbage", [](const fs::path& p) { WriteBytes(p, RandomBytes(4096, 11)); }},
        TemplateCase{"a_named_pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                     "not a regular file"},
        TemplateCase{"one_byte_over_the_size_cap", [](const fs::path& p) { MakeSparse(p, kMaxReadBytes + 1); },
                     "16 MB"},
        // Each of these would make a save drop settings of the kit.
        TemplateCase{"lacking_the_collar_line", [](const fs::path& p) { WriteBytes(p, TemplateWithout("collar")); },
                     "collar"},
        TemplateCase{"one_line", [](const fs::path& p) { WriteBytes(p, "collar\r\n"); }, "shirt.model"},
        TemplateCase{"a_kits_own_config", [](const fs::path& p) { WriteBytes(p, SavedKitFile()); }, "collar"},
        TemplateCase{"tokens_only_inside_other_lines",
                     [](const fs::path& p) {
                         // Each token only appears after "# ", never alone on a line. The message
                         // must name the first token it lacks, team.color2.
                         std::string text;
                         for (const KeySpec& keyInfo : kKeyTable) text += "# " + std::string(keyInfo.token) + "\r\n";
                         WriteBytes(p, text);
                     },
                     "team.color2"},
        // A save would write these settings twice, or into the middle of other text.
        TemplateCase{"a_token_doubled", [](const fs::path& p) { WriteBytes(p, WellFormedTemplate() + "collar\r\n"); },
                     "collar"},
        TemplateCase{
            "a_token_also_inside_a_comment",
            [](const fs::path& p) { WriteBytes(p, "# socks.color is the third colour\r\n" + WellFormedTemplate()); },
            "socks.color"}),
    [](const auto& test) { return std::string(test.param.name); });

// Templates that break the rules for the template but still hold every token:
// the save goes through and every setting is in the file.
class SaveOddTemplate : public SaveFixture, public ::testing::WithParamInterface<TemplateCase> {};

// These templates bend the template's form but still hold every token, so the save must go
// through.
TEST_P(SaveOddTemplate, WritesEverySetting) {
    GetParam().make(tempDir / "config.txt");
    ASSERT_TRUE(Save());
    const std::string written = ReadBytes(kit / "config.txt");
    const KitConfig values = KitB();
    for (std::size_t row = 0; row < kKeyCount; ++row) {
        // Each line is matched with a CRLF on both sides. The setting therefore has to stand on a
        // whole line of its own, even when the template used LF alone.
        const std::string line = "\r\n" + std::string(kKeyTable[row].key) + " = " + values[row] + "\r\n";
        EXPECT_NE(written.find(line), std::string::npos) << "missing: " << kKeyTable[row].key;
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, SaveOddTemplate,
                         ::testing::Values(TemplateCase{"tightness_before_tight1",
                                                        [](const fs::path& p) {
                                                            // tight1 is moved to the end, after any line that
                                                            // starts with the same letters.
                                                            WriteBytes(p, TemplateWithout("tight1") + "tight1\r\n");
                                                        }},
                                           TemplateCase{"lf_only_and_commas",
                                                        [](const fs::path& p) {
                                                            // Each token is followed by a comma and an LF
                                                            // instead of CRLF.
                                                            std::string text;
                                                            for (const KeySpec& keyInfo : kKeyTable)
                                                                text += std::string(keyInfo.token) + ",\n";
                                                            WriteBytes(p, text);
                                                        }}),
                         [](const auto& test) { return std::string(test.param.name); });

// The load records the kit as it was, and the folder then disappears before the save.
TEST_F(SaveFixture, AKitFolderDeletedAfterLoadingIsNotCreatedAgain) {
    Load();
    fs::remove_all(kit);
    const auto saved = Save();
    ASSERT_FALSE(saved);
    ExpectClearError(saved.error(), "Team");
    // The save must not bring back a folder the user deleted.
    EXPECT_FALSE(fs::exists(kit)) << "the save created the deleted folder again";
    // This fixture holds only Team under GDB, so an empty GDB shows that no temporary or lock file
    // was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(kit.parent_path()), fs::directory_iterator{}), 0)
        << "something was left beside the deleted folder";
}

TEST_F(SaveFixture, AKitFolderReplacedByAFileStaysThatFile) {
    Load();
    fs::remove_all(kit);
    // A file now stands where the kit folder was.
    WriteBytes(kit, "a file now");
    const auto saved = Save();
    ASSERT_FALSE(saved);
    ExpectClearError(saved.error(), "Team");
    // The file keeps its bytes; the save neither wrote into it nor replaced it with a folder.
    EXPECT_EQ(ReadBytes(kit), "a file now");
}

TEST_F(SaveFixture, AConfigThatIsAFolderIsRefusedAndKept) {
    fs::remove(kit / "config.txt");
    // A folder stands where config.txt should be, and it has content of its own.
    fs::create_directory(kit / "config.txt");
    WriteBytes(kit / "config.txt" / "inside.txt", "kept");
    const auto before = Snapshot(kit);
    const auto saved = Save();
    ASSERT_FALSE(saved);
    ExpectClearError(saved.error(), "config.txt");
    // The whole kit, folder contents included, must be as it was.
    EXPECT_EQ(Snapshot(kit), before);
}

TEST_F(SaveFixture, AReadOnlyConfigIsRefusedAndKept) {
    // Only read bits remain, for owner, group and others.
    fs::permissions(kit / "config.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto saved = Save();
    ASSERT_FALSE(saved);
    ExpectClearError(saved.error(), "config.txt");
    ExpectKitUntouched();
}

// Either outcome is accepted. A complete new file may replace the link, or the save refuses and
// leaves the link in place. A half-written file is never accepted.
TEST_F(SaveFixture, ABrokenLinkIsReplacedByAWholeFileOrRefused) {
    fs::remove(kit / "config.txt");
    fs::create_symlink(kit / "gone.txt", kit / "config.txt");
    const auto saved = Save();
    if (saved) {
        Load();
        // Reloading the saved file must give every key KitB has.
        EXPECT_EQ(ReadKeys(editor), ReadKeys(KitB()));
    } else {
        ExpectClearError(saved.error(), "config.txt");
        // A refused save leaves the link itself in place.
        EXPECT_TRUE(fs::is_symlink(kit / "config.txt"));
    }
}

// A disk that fills up during the save, made by a file size limit in a child process.
TEST_F(SaveFixture, ADiskFullDuringTheSaveKeepsTheOldFile) {
    // The file size limit and the ignored signal are set only in a child, so the parent and the
    // other tests keep their normal limits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
        // Any write that would take a file the child writes past 64 bytes fails from then on, both
        // soft and hard limit.
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        KitConfig values = KitB();
        const auto saved = SaveKitConfig(kit, tempDir, values);
        const bool named = !saved && saved.error().Message().find("config.txt") != std::string::npos;
        // Exit 0 means a refusal that names config.txt. 1 means success reported on a write that
        // could not happen, and 2 means a refusal that does not name config.txt.
        _exit(saved ? 1 : named ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the save crashed on a full disk";
    EXPECT_NE(WEXITSTATUS(status), 1) << "a save that could not write reported success";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the message of the failed save does not name config.txt";
    // Runs in the parent after the child ends, and checks the real files the child tried to save
    // over.
    ExpectKitUntouched();
}

// ---- Settings -----------------------------------------------------------------

class SettingsFixture : public ::testing::Test {
protected:
    // Temp is created but Setting.ini is not. Each case or test makes the file itself.
    void SetUp() override { fs::create_directories(tempDir); }
    TempDir root;
    fs::path tempDir = root / "Temp";
    fs::path file = tempDir / "Setting.ini";
};

struct SettingsCase {
    const char* name;
    // Creates whatever should stand at the Setting.ini path.
    std::function<void(const fs::path& settingsPath)> make;
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

class ReadBadSettings : public SettingsFixture, public ::testing::WithParamInterface<SettingsCase> {};

// Start-up goes on without a root and says why; choosing a GDB folder then
// works and is found by the next start, unless the file could not even be read.
TEST_P(ReadBadSettings, StartsWithoutARootSaysWhyAndChoosingARootRepairsIt) {
    // Each case creates its own odd Setting.ini before the read.
    GetParam().make(file);
    if (IsSkipped()) return;
    const Settings read = ReadSettings(tempDir);
    // value_or is only there so a wrongly read root can be printed.
    EXPECT_FALSE(read.root.has_value()) << "root: " << read.root.value_or("");
    ASSERT_TRUE(read.problem.has_value()) << "no message for a settings file without a root";
    ExpectClearError(*read.problem, "Setting.ini");

    // The writing cases below cover what cannot be written over.
    if (fs::is_directory(file) || fs::is_symlink(file) || !fs::is_regular_file(file)) return;
    Settings settings = read;
    // The size taken here shows later whether the file was written over.
    const auto sizeBefore = fs::file_size(file);
    // A choice for a root that is not a GDB folder is refused further below. This one must be
    // accepted whatever the file held.
    const RootChoice choice = ChooseGdbRoot(settings, tempDir, "/games/GDB");
    ASSERT_TRUE(choice.accepted);
    // unreadFile is set when the file could not be read. Replacing it would lose content nobody
    // has seen.
    if (!read.unreadFile.empty()) {
        // Never read, so never written over: the choice is used, and not remembered.
        ASSERT_TRUE(choice.writeError.has_value()) << "a settings file nobody read was replaced";
        ExpectClearError(*choice.writeError, "Setting.ini");
        EXPECT_EQ(fs::file_size(file), sizeBefore);
        return;
    }
    // As with gtest messages elsewhere, the dereference is evaluated only when the expectation
    // fails, which is when writeError holds a value.
    ASSERT_FALSE(choice.writeError.has_value()) << choice.writeError->Message();
    const Settings next = ReadSettings(tempDir);
    // The stored root comes back with a trailing slash: "/games/GDB" is remembered as
    // "/games/GDB/".
    EXPECT_EQ(next.root, std::optional<std::string>("/games/GDB/")) << "the chosen root is not remembered";
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, ReadBadSettings,
    ::testing::Values(
        SettingsCase{"empty", [](const fs::path& p) { WriteBytes(p, ""); }},
        SettingsCase{"no_quotes", [](const fs::path& p) { WriteBytes(p, "dir.input = D:\\GDB\\\r\n"); }},
        SettingsCase{"one_quote", [](const fs::path& p) { WriteBytes(p, "dir.input = 'D:\\GDB\\\r\n"); }},
        SettingsCase{"binary_garbage_without_quotes",
                     [](const fs::path& p) {
                         // With every single quote removed, the garbage cannot hold a quoted
                         // value, so no root can be read from it.
                         std::string bytes = RandomBytes(4096, 5);
                         std::erase(bytes, '\'');
                         WriteBytes(p, bytes);
                     }},
        SettingsCase{"a_folder", [](const fs::path& p) { fs::create_directory(p); }},
        SettingsCase{"a_broken_link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); }},
        SettingsCase{"a_link_to_an_endless_device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        SettingsCase{"a_named_pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        SettingsCase{"four_terabytes_sparse", [](const fs::path& p) { MakeSparse(p, std::uintmax_t{4} << 40); }}),
    [](const auto& test) { return std::string(test.param.name); });

// Two inputs: UTF-16 text of a valid line, and a line whose quotes hold two NUL bytes.
TEST_F(SettingsFixture, NulBytesAndUtf16DoNotMakeARootOfJunk) {
    for (const std::string& bytes :
         {Utf16le("dir.input = 'D:\\GDB\\'\r\n"), std::string("dir.input = '\0\0'\r\n", 18)}) {
        WriteBytes(file, bytes);
        const Settings read = ReadSettings(tempDir);
        // Either result is allowed: a root free of NUL bytes, or no root with a message naming
        // Setting.ini.
        if (read.root) {
            EXPECT_EQ(read.root->find('\0'), std::string::npos) << "a root with NUL bytes was accepted";
        } else {
            ASSERT_TRUE(read.problem.has_value());
            ExpectClearError(*read.problem, "Setting.ini");
        }
    }
}

// ChooseGdbRoot must accept the root and report the failed write separately, so the user keeps
// working with the new root.
TEST_F(SettingsFixture, AnUnwritableSettingsFileGivesAMessageAndKeepsTheNewRoot) {
    // Root ignores permission bits, so the file is made unwritable by its kind:
    // first a folder in its place, then a Temp "folder" that is a regular file.
    fs::create_directory(file);
    // The folder has content, so writing the settings by removing it would lose inside.txt.
    WriteBytes(file / "inside.txt", "kept");
    Settings settings = ReadSettings(tempDir);
    RootChoice choice = ChooseGdbRoot(settings, tempDir, "/games/GDB");
    EXPECT_TRUE(choice.accepted);
    // The accepted root comes back with a trailing slash added.
    EXPECT_EQ(choice.root, "/games/GDB/");
    ASSERT_TRUE(choice.writeError.has_value()) << "writing over a folder reported success";
    ExpectClearError(*choice.writeError, "Setting.ini");
    EXPECT_EQ(ReadBytes(file / "inside.txt"), "kept");

    // A regular file stands where the Temp folder should be, so Setting.ini cannot even be
    // created.
    const fs::path notAFolder = root / "Temp-file";
    WriteBytes(notAFolder, "a file");
    settings = ReadSettings(notAFolder);
    choice = ChooseGdbRoot(settings, notAFolder, "/games/GDB");
    EXPECT_TRUE(choice.accepted);
    ASSERT_TRUE(choice.writeError.has_value());
    ExpectClearError(*choice.writeError, "Temp-file");
    // The cause has to say the Temp path is not a folder, not just that the write failed.
    EXPECT_NE(choice.writeError->cause.find("not a folder"), std::string::npos) << choice.writeError->Message();
    // The file that stood in for Temp keeps its bytes.
    EXPECT_EQ(ReadBytes(notAFolder), "a file");
}

TEST_F(SettingsFixture, AChosenRootIsRememberedWhenTheMarkerFollowsAnotherQuotedText) {
    // The marker's quotes hold only blanks, after another line that also has quotes. The read must
    // find no root without losing the other line's quoted text.
    WriteBytes(file, "note = 'kept'\r\ndir.input = '  '\r\n");
    Settings settings = ReadSettings(tempDir);
    ASSERT_FALSE(settings.root.has_value());
    const RootChoice choice = ChooseGdbRoot(settings, tempDir, "/games/GDB");
    ASSERT_TRUE(choice.accepted);
    ASSERT_FALSE(choice.writeError.has_value());
    // A fresh read finds the root the choice wrote in.
    EXPECT_EQ(ReadSettings(tempDir).root, std::optional<std::string>("/games/GDB/"));
}

TEST_F(SettingsFixture, ARefusedChoiceLeavesABadFileAsItWas) {
    const std::string bytes = "no quotes here, at all\r\n";
    WriteBytes(file, bytes);
    Settings settings = ReadSettings(tempDir);
    // The chosen path ends in "Gdb", and this choice is refused.
    const RootChoice choice = ChooseGdbRoot(settings, tempDir, "/games/Gdb");
    EXPECT_FALSE(choice.accepted);
    // A refused choice writes nothing, even to a file that holds no root.
    EXPECT_EQ(ReadBytes(file), bytes);
}

// ---- The command-line tool ------------------------------------------------------

// vardolin-kit set rewrites the whole file from the template: run over many kit
// folders, it must stop, say why and write nothing wherever it could not read the
// settings it would otherwise replace by defaults.
struct ToolCase {
    const char* name;
    // Prepares the Team kit folder and the fixture's Temp folder for the case.
    std::function<void(const fs::path& kit, const fs::path& tempDir)> make;
    // Extra words put between "set" and the kit path.
    std::vector<std::string> options;  // "TEMPLATE" stands for Temp/mine.txt
    // The default expects the message to name config.txt.
    const char* names = "config.txt";  // what the message must name
};

// Prints the case by name, as for the other case types.
void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

class ToolRefuses : public KitFixture, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolRefuses, SetStopsWithExitOneAndWritesNothing) {
    // The kit starts with readable settings, which most makers then spoil.
    WriteBytes(kit / "config.txt", SettingLines(kSome, "\r\n"));
    GetParam().make(kit, tempDir);
    if (IsSkipped()) return;
    // The snapshot covers everything under root, Temp and the kit alike, so a change to either
    // fails the test.
    const auto before = Snapshot(root.path());
    std::vector<std::string> args{"set"};
    for (const std::string& option : GetParam().options)
        args.push_back(option == "TEMPLATE" ? (tempDir / "mine.txt").string() : option);
    args.push_back(kit.string());
    // The tool gets one setting to change, so a rewrite would have to fill every other setting
    // from the file it could not read.
    args.push_back("name.y=4");
    std::ostringstream out, err;
    // Stderr is attached so a wrong exit code also shows what the tool said.
    EXPECT_EQ(cli::Run(args, out, err, root.path()), cli::kFailed) << err.str();
    EXPECT_NE(err.str().find(GetParam().names), std::string::npos) << err.str();
    EXPECT_EQ(Snapshot(root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, ToolRefuses,
    ::testing::Values(
        ToolCase{"kit_file_in_utf16",
                 [](const fs::path& k, const fs::path&) {
                     WriteBytes(k / "config.txt", Utf16le(SettingLines(kSome, "\r\n")));
                 },
                 {}},
        ToolCase{"kit_file_of_binary_garbage",
                 [](const fs::path& k, const fs::path&) { WriteBytes(k / "config.txt", RandomBytes(4096, 3)); },
                 {}},
        ToolCase{"kit_file_read_only",
                 [](const fs::path& k, const fs::path&) {
                     // Only the owner's write bit is removed; the read bits stay.
                     fs::permissions(k / "config.txt", fs::perms::owner_write, fs::perm_options::remove);
                 },
                 {}},
        ToolCase{"kit_file_a_folder",
                 [](const fs::path& k, const fs::path&) {
                     // The folder replaces the file. The .bak beside it holds settings a listing
                     // would show under a longer name.
                     fs::remove(k / "config.txt");
                     fs::create_directory(k / "config.txt");
                     WriteBytes(k / "config.txt.bak", SettingLines(kSome, "\r\n"));
                 },
                 {}},
        ToolCase{
            "template_in_utf16",
            [](const fs::path&, const fs::path& temp) { WriteBytes(temp / "mine.txt", Utf16le(WellFormedTemplate())); },
            {"--template", "TEMPLATE"},
            "mine.txt"},
        ToolCase{
            "template_missing", [](const fs::path&, const fs::path& temp) { fs::remove(temp / "config.txt"); }, {}},
        ToolCase{"kit_file_over_the_size_cap",
                 [](const fs::path& k, const fs::path&) { MakeSparse(k / "config.txt", std::uintmax_t{2} << 30); },
                 {},
                 "16 MB"},
        ToolCase{
            "template_lacking_the_collar_line",
            [](const fs::path&, const fs::path& temp) { WriteBytes(temp / "mine.txt", TemplateWithout("collar")); },
            {"--template", "TEMPLATE"},
            "collar"},
        ToolCase{"template_with_a_token_twice",
                 [](const fs::path&, const fs::path& temp) {
                     // A second name.y line after the full template, so the key being set appears
                     // twice.
                     WriteBytes(temp / "mine.txt", WellFormedTemplate() + "name.y\r\n");
                 },
                 {"--template", "TEMPLATE"},
                 "name.y"},
        ToolCase{"template_a_kits_own_config",
                 [](const fs::path&, const fs::path& temp) { WriteBytes(temp / "mine.txt", SavedKitFile()); },
                 {"--template", "TEMPLATE"},
                 "mine.txt"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- Rights and ownership --------------------------------------------------------
// Tests run as root; the cases of a normal user run in a child process that has
// dropped to another user.

// What WORK said in a child process, run as kOtherUser when asOther; why not, when it did not run.
std::string SaidInChild(bool asOther, const std::function<std::string()>& work) {
    // work runs in a child process as kOtherUser when asOther is set, and as the current user
    // otherwise. Its string is carried back in the outcome.
    const ChildOutcome child = test::RunInChild(asOther, [&](ChildOutcome& outcome) {
        outcome.code = 0;
        outcome.out = work();
    });
    // When the child could not run, its reason is returned instead. A test comparing against what
    // work returns then fails with that reason.
    return child.ran ? child.out : child.why;
}

// Everything of a file that a save must keep or may change.
struct FileFacts {
    // The file's bytes as ReadBytes returns them.
    std::string bytes;
    uid_t uid = 0;
    gid_t gid = 0;
    // Permission bits, including setuid, setgid and sticky, without the file type.
    mode_t mode = 0;
    // Extended attributes by name, with their raw values.
    std::map<std::string, std::string> attributes;
    // The defaulted == compares every field, so one unchanged struct stands for a file whose
    // bytes, owner, mode and attributes are all unchanged.
    bool operator==(const FileFacts&) const = default;
};

FileFacts FactsOf(const fs::path& file) {
    FileFacts facts;
    facts.bytes = ReadBytes(file);
    struct stat info {};
    // When stat fails, only the bytes are filled in and the rest stay zero or empty.
    if (stat(file.c_str(), &info) != 0) return facts;
    facts.uid = info.st_uid;
    facts.gid = info.st_gid;
    // 07777 keeps the permission and special bits and drops the type bits, so owner and mode can
    // be compared alone.
    facts.mode = info.st_mode & 07777;
    char names[4096];
    // listxattr writes the names one after another, each ended by a NUL. On failure it returns -1,
    // and the loop below does not run.
    const ssize_t size = listxattr(file.c_str(), names, sizeof names);
    // Each step moves past one name and its NUL to the start of the next.
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t length = getxattr(file.c_str(), names + at, value, sizeof value);
        // A value that cannot be read is recorded as "?", so a read failure still shows up as a
        // difference.
        facts.attributes[names + at] = length < 0 ? "?" : std::string(value, static_cast<std::size_t>(length));
    }
    return facts;
}

void SetAttribute(const fs::path& file, const char* name, const std::string& value) {
    // GTEST_SKIP only leaves this helper, so the test's IsSkipped() check stops the test.
    if (setxattr(file.c_str(), name, value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "this file system takes no " << name << ": " << std::strerror(errno);
}

// An access list as the kernel stores it: the owner, one more user, the owning
// group, the mask and others, with their permissions.
std::string AccessList(uint16_t owner, uint32_t user, uint16_t userPerm, uint16_t group, uint16_t mask,
                       uint16_t other) {
    std::string bytes;
    // Appends the raw bytes of VALUE in host byte order. A uint16_t adds two bytes and a uint32_t
    // four.
    auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    // A 32-bit header comes before the entries.
    put(uint32_t{2});
    // Each entry is a 16-bit tag, a 16-bit permission and a 32-bit id, eight bytes in all. With
    // the header, five entries make 4 + 5 × 8 = 44 bytes.
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        put(tag);
        put(perm);
        put(id);
    };
    // Entries that name no particular user or group carry this id.
    constexpr uint32_t kNoId = 0xFFFFFFFF;
    entry(0x01, owner, kNoId);
    // Only the one extra user entry carries a real id.
    entry(0x02, userPerm, user);
    entry(0x04, group, kNoId);
    entry(0x10, mask, kNoId);
    entry(0x20, other, kNoId);
    return bytes;
}

void Own(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
    // A failed ASSERT only leaves this helper. Callers check HasFatalFailure() before going on.
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
    // The mode is set after the owner is changed.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

class RightsFixture : public SaveFixture {
protected:
    void SetUp() override {
        // Without root the test cannot hand files to another user or act as one, so every case of
        // this fixture skips.
        if (geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
        SaveFixture::SetUp();
        // The temporary root becomes 0755, so the other user can reach the kit below it.
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    }
};

struct RightsCase {
    const char* name;
    // Runs as root before the save and sets owners, modes and attributes.
    std::function<void(const fs::path& kit)> arrange;  // as root
    bool asOther;                                      // the save runs as kOtherUser, else as root
    // When set, the save must fail with this code and leave the file exactly as it was.
    std::optional<ErrorCode> refused;                  // none: it saves and keeps what the file had
};

// Prints the case by name, as for the other case types.
void PrintTo(const RightsCase& c, std::ostream* out) { *out << c.name; }

class SaveWithRights : public RightsFixture, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(SaveWithRights, RefusesWhatTheUserCouldNotWriteAndKeepsOwnerModeAndAttributes) {
    const RightsCase& c = GetParam();
    c.arrange(kit);
    // A maker may skip, or fail an assertion in Own, and either one has to end the test here.
    if (IsSkipped() || HasFatalFailure()) return;
    const FileFacts before = FactsOf(kit / "config.txt");

    // The child answers "saved", or "refused", the numeric error code and the message. The parent
    // then checks code and text from one string.
    const std::string said = SaidInChild(c.asOther, [&] {
        KitConfig values = KitB();
        const auto saved = SaveKitConfig(kit, tempDir, values);
        if (saved) return std::string("saved");
        return "refused " + std::to_string(static_cast<int>(saved.error().code)) + " " + saved.error().Message();
    });

    const FileFacts after = FactsOf(kit / "config.txt");
    // A save that goes through must change the bytes but keep owner, group, mode and attributes,
    // even though the content was replaced.
    if (!c.refused) {
        ASSERT_EQ(said, "saved");
        EXPECT_NE(after.bytes, before.bytes);
        EXPECT_EQ(after.uid, before.uid) << "the owner was not kept";
        EXPECT_EQ(after.gid, before.gid) << "the group was not kept";
        EXPECT_EQ(after.mode, before.mode) << std::oct << "the mode was not kept";
        EXPECT_EQ(after.attributes, before.attributes) << "the extended attributes were not kept";
        return;
    }
    // rfind at position 0 is a prefix test: the answer must start with "refused" and the expected
    // code.
    EXPECT_EQ(said.rfind("refused " + std::to_string(static_cast<int>(*c.refused)) + " ", 0), 0u) << said;
    // The message must name the kit folder, not just the file.
    EXPECT_NE(said.find("/GDB/Team"), std::string::npos) << said;
    // A refused save leaves bytes, owner, mode and attributes as they were.
    EXPECT_EQ(after, before) << "a refused save changed the file";
    ExpectKitUntouched();
}

INSTANTIATE_TEST_SUITE_P(BadInput, SaveWithRights,
                         ::testing::Values(RightsCase{"users_save_over_a_root_owned_file_in_their_own_folder",
                                                      [](const fs::path& k) { Own(k, kOtherUser, kOtherGroup, 0755); },
                                                      true, ErrorCode::AccessDenied},
                                           RightsCase{"users_save_over_a_group_writable_file_of_another_owner",
                                                      [](const fs::path& k) {
                                                          // The user owns the folder, and may write the file
                                                          // through its group, but the file is root's.
                                                          Own(k, kOtherUser, kOtherGroup, 0755);
                                                          // Here the save must be refused with OwnerNotKept.
                                                          Own(k / "config.txt", 0, kOtherGroup, 0664);
                                                      },
                                                      true, ErrorCode::OwnerNotKept},
                                           RightsCase{"users_save_their_own_file_in_a_folder_they_may_not_write",
                                                      [](const fs::path& k) {
                                                          // The user owns the file, but the folder stays
                                                          // root's, so nothing can be created beside it.
                                                          Own(k / "config.txt", kOtherUser, kOtherGroup, 0644);
                                                      },
                                                      true, ErrorCode::AccessDenied},
                                           RightsCase{"users_save_their_own_file_with_an_attribute",
                                                      [](const fs::path& k) {
                                                          // User-owned folder and file with an attribute. The
                                                          // save must go through and keep the attribute.
                                                          Own(k, kOtherUser, kOtherGroup, 0755);
                                                          Own(k / "config.txt", kOtherUser, kOtherGroup, 0640);
                                                          SetAttribute(k / "config.txt", "user.origin", "made by hand");
                                                      },
                                                      true, std::nullopt},
                                           RightsCase{"root_saves_a_users_private_file",
                                                      [](const fs::path& k) {
                                                          // Root saves over a private file of the user, which
                                                          // must stay the user's with mode 0600 and its
                                                          // attribute.
                                                          Own(k / "config.txt", kOtherUser, kOtherGroup, 0600);
                                                          SetAttribute(k / "config.txt", "user.origin", "made by hand");
                                                      },
                                                      false, std::nullopt},
                                           RightsCase{"root_saves_a_users_file_with_an_access_list",
                                                      [](const fs::path& k) {
                                                          // Root saves over a file carrying an access list,
                                                          // which must survive the save byte for byte.
                                                          Own(k / "config.txt", kOtherUser, kOtherGroup, 0640);
                                                          SetAttribute(k / "config.txt", "system.posix_acl_access",
                                                                       AccessList(6, 12345, 4, 4, 4, 0));
                                                      },
                                                      false, std::nullopt}),
                         [](const auto& test) { return std::string(test.param.name); });

// A kit folder or config.txt the user may not read is reported with its cause;
// it never loads as "no kit" or as a kit without settings.
struct UnreadableCase {
    const char* name;
    // Runs as root and makes the kit folder or its config.txt unreadable to the other user.
    std::function<void(const fs::path& kit)> arrange;
};

// Prints the case by name, as for the other case types.
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class LoadWithoutRights : public RightsFixture, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(LoadWithoutRights, SaysPermissionDeniedAndTheToolExitsOne) {
    // Snapshot before the child runs, so it covers what root set up.
    GetParam().arrange(kit);
    const auto before = Snapshot(root.path());
    // The child's answer is three lines: the count, codes and messages of the load's problems,
    // then the exit code and stderr of show, then those of set.
    const std::string said = SaidInChild(true, [&] {
        const LoadResult loaded = Load();
        std::string text = std::to_string(loaded.problems.size());
        for (const Error& problem : loaded.problems)
            text += " " + std::to_string(static_cast<int>(problem.code)) + " " + problem.Message();
        for (const char* command : {"show", "set"}) {
            std::ostringstream out, err;
            std::vector<std::string> args{command, kit.string()};
            // set is given a key, so it would have to read the kit before writing.
            if (std::string(command) == "set") args.push_back("collar=5");
            const int exitCode = cli::Run(args, out, err, root.path());
            std::string message = err.str();
            // Newlines in stderr become spaces, so each command's answer stays on one line for the
            // getline calls below.
            std::replace(message.begin(), message.end(), '\n', ' ');
            text += "\n" + std::string(command) + " " + std::to_string(exitCode) + " " + message;
        }
        return text;
    });
    std::istringstream lines(said);
    std::string load, show, set;
    std::getline(lines, load);
    std::getline(lines, show);
    std::getline(lines, set);
    // The load must report one problem, and it must be access denied.
    EXPECT_EQ(load.rfind("1 " + std::to_string(static_cast<int>(ErrorCode::AccessDenied)) + " ", 0), 0u) << said;
    EXPECT_NE(load.find("Permission denied"), std::string::npos) << said;
    // show exits with 1 and passes on the system's reason.
    EXPECT_EQ(show.rfind("show 1 ", 0), 0u) << said;
    EXPECT_NE(show.find("Permission denied"), std::string::npos) << said;
    EXPECT_EQ(set.rfind("set 1 ", 0), 0u) << said;
    // set exits with 1 and names the kit folder it could not use.
    EXPECT_NE(set.find("/GDB/Team"), std::string::npos) << said;
    // Nothing under root changed, the Temp folder included.
    EXPECT_EQ(Snapshot(root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, LoadWithoutRights,
    ::testing::Values(UnreadableCase{"kit_folder_mode_000", [](const fs::path& k) { Own(k, 0, 0, 0); }},
                      UnreadableCase{"config_txt_mode_000", [](const fs::path& k) { Own(k / "config.txt", 0, 0, 0); }}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- fix and set --under ------------------------------------------------------------
// The commands that write every kit below a folder decide for themselves which
// files to write. In each case below they write nothing at all, outside the GDB
// included, and say so with the exit status given.

struct BulkCase {
    const char* name;
    // Builds a case inside the GDB folder and, where needed, in a folder beside it that the
    // commands must not touch.
    std::function<void(const fs::path& gdb, const fs::path& outside)> make;
    // The exit status both commands must return.
    int exitCode;
    const char* says;  // what the message on standard error must hold; "" when there is none
    // The name of the folder passed to the commands, which is the GDB folder in every case but
    // one.
    const char* rootName = "GDB";
};

// Prints the case by name, as for the other case types.
void PrintTo(const BulkCase& c, std::ostream* out) { *out << c.name; }

// Builds UTF-32 little-endian text from ASCII, in the same way as Utf16le.
std::string Utf32le(std::string_view ascii) {
    // The explicit length keeps the two NULs of the four-byte byte order mark.
    std::string out("\xFF\xFE\0\0", 4);
    for (char c : ascii) {
        out += c;
        // Each character takes four bytes: the ASCII byte, then three NULs.
        out.append(3, '\0');
    }
    return out;
}

// Every setting, as a save writes them.
std::string FullKitFile() {
    // Every key has a valid value, so the only thing wrong with these files is their encoding.
    std::string text = "\r\n";
    for (const KeySpec& keyInfo : kKeyTable)
        text += std::string(keyInfo.key) + " = " + (keyInfo.kind == KeyKind::List ? "1" : "ABCDEF") + "\r\n";
    return text;
}

// Who owns each file below FOLDER and how, beside its bytes. A kit folder's lock
// file is left out, as in Snapshot: a save inside the GDB may leave it behind.
std::map<std::string, std::string> Owners(const fs::path& folder) {
    std::map<std::string, std::string> owners;
    // Unlike Snapshot, errors here throw, which fails the test rather than hiding an unreadable
    // folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == kLockFileName) continue;
        struct stat info {};
        // lstat gives the owner and mode of a link itself, not of its target, so a link outside
        // the GDB is compared as the link it is.
        if (lstat(entry.path().c_str(), &info) != 0) continue;
        // Keys are full paths and values "uid:gid mode", with the mode in decimal.
        owners[entry.path().string()] = std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
                                        std::to_string(info.st_mode & 07777);
    }
    return owners;
}

// No fixture: each command makes its own folders.
class BulkLeavesAlone : public ::testing::TestWithParam<BulkCase> {};

TEST_P(BulkLeavesAlone, FixAndSetUnderWriteNothingThere) {
    const BulkCase& c = GetParam();
    // fix and set --under both run over the whole GDB, and each must leave the case alone.
    const std::vector<std::vector<std::string>> commands = {{"fix"}, {"set", "--under"}};
    for (const auto& command : commands) {
        // Every failure below is labelled with the command that caused it.
        SCOPED_TRACE(command.front());
        // A fresh folder for each command, so nothing the first run left can affect the second.
        TempDir dir;
        const fs::path program = dir / "program";
        // The folder is named by rootName, so one case hands the commands a root that is not
        // called GDB.
        const fs::path gdb = dir / "area" / c.rootName;
        const fs::path outside = dir / "area" / "outside";
        fs::create_directories(program / "Temp");
        fs::create_directories(gdb);
        fs::create_directories(outside);
        // Only the program's Temp holds a template. cli::Run is given the program folder below, so
        // the commands look for the template there.
        WriteBytes(program / "Temp" / "config.txt", WellFormedTemplate());
        c.make(gdb, outside);
        // A maker that skipped or failed an assertion leaves nothing to test.
        if (IsSkipped() || HasFatalFailure()) return;
        // Both snapshots cover area, so files beside the GDB are checked as well as those in it.
        const auto before = Snapshot(dir / "area");
        const auto owners = Owners(dir / "area");

        std::vector<std::string> args = command;
        args.push_back(gdb.string());
        // set needs a key to write; fix takes none.
        if (command.front() == "set") args.push_back("collar=5");
        std::ostringstream out, err;
        const int code = cli::Run(args, out, err, program);

        EXPECT_EQ(code, c.exitCode) << err.str() << out.str();
        // Cases with an empty says check only the exit status.
        if (*c.says != '\0') {
            EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        }
        EXPECT_EQ(Snapshot(dir / "area"), before);
        // Catches a new file, or an owner or mode change, that leaves the bytes as they were.
        EXPECT_EQ(Owners(dir / "area"), owners) << "a file was made, or one changed its owner or mode";
        // Snapshot and Owners both leave out lock files, so this walk is what shows that no lock
        // file appeared beside the GDB.
        for (const auto& entry : fs::recursive_directory_iterator(outside))
            EXPECT_NE(entry.path().filename(), kLockFileName) << "a lock file was made outside the GDB";
    }
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, BulkLeavesAlone,
    ::testing::Values(BulkCase{"config_txt_a_link_to_a_private_file_outside",
                               [](const fs::path& gdb, const fs::path& outside) {
                                   // A file outside the GDB that a bulk command must neither read
                                   // as a kit nor write through the link.
                                   WriteBytes(outside / "shadow", "root:secret\r\ncollar = 99\r\n");
                                   // Owner and mode can only be changed as root. Otherwise the
                                   // file keeps the current user's defaults.
                                   if (geteuid() == 0) Own(outside / "shadow", 0, kOtherGroup, 0640);
                                   fs::create_directories(gdb / "Team");
                                   WriteBytes(gdb / "Team" / "kit.png", "png");
                                   // The kit folder is real and only its config.txt links outside,
                                   // so the commands must look at the file itself and not at the
                                   // folder alone.
                                   fs::create_symlink(outside / "shadow", gdb / "Team" / "config.txt");
                               },
                               1, "link"},
                      BulkCase{"kit_folder_a_link_to_a_kit_outside",
                               [](const fs::path& gdb, const fs::path& outside) {
                                   fs::create_directories(outside / "kit");
                                   WriteBytes(outside / "kit" / "config.txt", "\r\ncollar = 99\r\n");
                                   WriteBytes(outside / "kit" / "kit.png", "png");
                                   // A whole kit folder outside reached through a link in the GDB,
                                   // which must be reported, not entered.
                                   fs::create_directory_symlink(outside / "kit", gdb / "Linked");
                               },
                               1, "link"},
                      BulkCase{"kit_folder_a_link_to_a_picture_folder_outside",
                               [](const fs::path& gdb, const fs::path& outside) {
                                   fs::create_directories(outside / "art" / "Away");
                                   WriteBytes(outside / "art" / "Away" / "kit.png", "png");
                                   // The linked folder holds a kit picture one level down, inside
                                   // Away.
                                   fs::create_directory_symlink(outside / "art", gdb / "Shared");
                               },
                               1, "link"},
                      BulkCase{"root_not_named_gdb",
                               [](const fs::path& home, const fs::path&) {
                                   // A folder that is no GDB, holding a config.txt of another
                                   // kind. The commands must refuse to start and point to
                                   // --any-root.
                                   fs::create_directories(home / "site");
                                   WriteBytes(home / "site" / "config.txt", "[server]\r\nport = 8080\r\n");
                               },
                               2, "--any-root", "public_html"},
                      BulkCase{"a_picture_that_only_contains_back_png",
                               [](const fs::path& gdb, const fs::path&) {
                                   // A picture whose name only ends in the letters the commands
                                   // look for, next to a copy with a longer name. Both commands
                                   // exit with 0 and write nothing.
                                   fs::create_directories(gdb / "docs");
                                   WriteBytes(gdb / "docs" / "feedback.png", "png");
                                   WriteBytes(gdb / "docs" / "config.txt.orig", "collar = 99\r\n");
                               },
                               0, ""},
                      BulkCase{"config_txt_in_utf16_with_every_setting",
                               [](const fs::path& gdb, const fs::path&) {
                                   // A real kit whose config.txt holds every setting in UTF-16.
                                   // Rewriting it from the template would give it defaults.
                                   fs::create_directories(gdb / "Team");
                                   WriteBytes(gdb / "Team" / "kit.png", "png");
                                   WriteBytes(gdb / "Team" / "config.txt", Utf16le(FullKitFile()));
                               },
                               1, "Unicode"},
                      BulkCase{"config_txt_in_utf32_with_every_setting",
                               [](const fs::path& gdb, const fs::path&) {
                                   // The same kit file in UTF-32. The expected message mentions
                                   // Unicode just as for UTF-16.
                                   fs::create_directories(gdb / "Team");
                                   WriteBytes(gdb / "Team" / "kit.png", "png");
                                   WriteBytes(gdb / "Team" / "config.txt", Utf32le(FullKitFile()));
                               },
                               1, "Unicode"},
                      BulkCase{"config_txt_of_another_program",
                               [](const fs::path& gdb, const fs::path&) {
                                   // A config.txt with no kit picture and no setting the editor
                                   // knows.
                                   fs::create_directories(gdb / "tools");
                                   WriteBytes(gdb / "tools" / "config.txt", "[server]\r\nport = 8080\r\n");
                               },
                               1, "none of the kit settings could be read"},
                      BulkCase{"config_txt_over_the_size_cap",
                               [](const fs::path& gdb, const fs::path&) {
                                   // A sparse file one byte over the cap, next to a real kit
                                   // picture.
                                   fs::create_directories(gdb / "Team");
                                   WriteBytes(gdb / "Team" / "kit.png", "png");
                                   MakeSparse(gdb / "Team" / "config.txt", kMaxReadBytes + 1);
                               },
                               1, "16 MB"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- A listing that names config.txt only inside a longer name -------------------

TEST_F(KitFixture, SetWritesAConfigWhereOnlyABackupCopyIsNamedAsTheEditorDoes) {
    // Only a backup copy exists, so the folder's listing names config.txt just inside a longer
    // name.
    WriteBytes(kit / "config.txt.bak", "collar = 9\r\n");
    std::ostringstream out, err;
    // Making a config.txt is more than the key given: asked for with --as-shown.
    ASSERT_EQ(cli::Run({"set", kit.string(), "collar=5"}, out, err, root.path()), cli::kFailed);
    // The refusal must say that the command would create config.txt, and no file may appear.
    EXPECT_NE(err.str().find("creates config.txt"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(kit / "config.txt"));
    // out and err are reused, so err still holds the first run's text if this run fails.
    ASSERT_EQ(cli::Run({"set", "--as-shown", kit.string(), "collar=5"}, out, err, root.path()), cli::kSuccess)
        << err.str();
    // The new file holds the setting as a whole line between CRLF pairs.
    EXPECT_NE(ReadBytes(kit / "config.txt").find("\r\ncollar = 5\r\n"), std::string::npos);
    // The backup whose name holds config.txt is neither read as the kit file nor written.
    EXPECT_EQ(ReadBytes(kit / "config.txt.bak"), "collar = 9\r\n");
}

}  // namespace
}  // namespace vardolin::test
