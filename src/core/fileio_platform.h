#pragma once
// What core's file access asks of the system it runs on, and what the two sides
// share: fileio.cpp with fileio_posix.cpp or fileio_win.cpp, one of which is
// built. Private to those files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/fileio.h"
#include "core/result.h"

namespace vardolin::fileio {

// Made on any system (fileio.cpp).
Error FileError(const std::filesystem::path& file, std::string cause, ErrorCode code = ErrorCode::Other);
Error NotARegularFile(const std::filesystem::path& file, bool folder);
// A name for a save's temporary file that no other save of any process uses.
std::string TemporaryName();

// Where a replace writes, once the file has passed the checks every system makes.
struct ReplacePlace {
    std::filesystem::path target;  // FILE, or what its link leads to
    std::filesystem::path folder;  // the target's folder
    std::filesystem::path temp;    // the temporary file beside it
};
// Refuses a FILE that is a link under LinkRule::Refuse, a broken link, a folder
// or anything else that is no regular file, and a target whose folder is gone.
Result<ReplacePlace> PlaceReplace(const std::filesystem::path& file, LinkRule links);

// Of the system (fileio_posix.cpp, fileio_win.cpp).
long ProcessId();

// What the opened file is, asked of the open handle so that it is the file read.
struct OpenedFacts {
    bool folder = false;
    bool regular = false;
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
};

// One file open for reading.
class InFile {
public:
    InFile() = default;
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Looks at the name first: opening a device can have effects of its own.
    [[nodiscard]] std::optional<Error> Open(const std::filesystem::path& file);
    Result<OpenedFacts> Facts(const std::filesystem::path& file);
    Result<std::size_t> Read(const std::filesystem::path& file, char* into, std::size_t wanted);

private:
    std::intptr_t handle_ = -1;  // a file descriptor, or a HANDLE (whose invalid value is -1 too)
};

}  // namespace vardolin::fileio
