/*
 * Turns a folder the user names into its GdbPlace: the path is made absolute, passed through
 * PlainFolderPath and checked to be a folder, then climbed name by name until one ends in GDB or
 * gdb.
 */
#include "core/gdbplace.h"

#include <string>
#include <system_error>

#include "core/fileio.h"
#include "core/gdbname.h"
#include "core/pathrules.h"

namespace fs = std::filesystem;

namespace vardolin {

bool IsGdbName(const fs::path& name) {
    return EndsInGdbName(std::basic_string_view<fs::path::value_type>(name.native()));
}

Result<GdbPlace> LocateInGdb(const fs::path& folder, const fs::path& workingDir) {
    if (folder.empty()) return Error{"", "no folder was given"};
    std::error_code ec;
    fs::path whole = folder.is_absolute() ? folder : workingDir / folder;
    if (!whole.is_absolute()) {
        // A Windows path with a drive but no root ("D:kits") is relative to that
        // drive's own current folder, which only the system knows.
        whole = fs::absolute(whole, ec);
        if (ec) return Error{PathToUtf8(folder), "the folder cannot be found: " + ec.message(), ErrorCode::NotFound};
    }
    whole = PlainFolderPath(whole);

    const fs::file_status status = fs::status(whole, ec);
    // A missing folder, or a file where a folder of the path should be, reads below as no such
    // folder; any other failure to look stops here.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        return Error{PathToUtf8(folder), "the folder cannot be looked at: " + ec.message(), ErrorCode::AccessDenied};
    }
    if (!fs::exists(status)) return Error{PathToUtf8(folder), "there is no such folder", ErrorCode::NotFound};
    if (!fs::is_directory(status)) {
        return Error{PathToUtf8(folder), "this is a file, not a folder", ErrorCode::NotRegularFile};
    }

    // has_relative_path turns false once only the disk's root is left, so that root is never taken
    // as a GDB: for /data/KitsGDB/a/b the climb stops at KitsGDB, with kit set to
    // /data/KitsGDB/a/b.
    for (fs::path at = whole; at.has_relative_path(); at = at.parent_path()) {
        if (IsGdbName(at.filename())) {
            GdbPlace place{at, std::nullopt};
            if (at != whole) place.kit = whole;
            return place;
        }
    }
    return Error{PathToUtf8(folder),
                 "the folder is not inside a GDB folder: neither it nor a folder above it has a name that "
                 "ends in GDB or gdb"};
}

}  // namespace vardolin
