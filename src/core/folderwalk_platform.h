#pragma once
// What the folder walk asks of the system it runs on: folderwalk_posix.cpp and
// folderwalk_win.cpp, one of which is built.

#include <filesystem>
#include <optional>

#include "core/folderwalk.h"

namespace vardolin::platform {

// FOLDER's identity, links followed; nothing when it cannot be looked at.
std::optional<FolderId> IdentifyFolder(const std::filesystem::path& folder);

// Whether the entry NAME of FOLDER is hidden as the file manager hides it: by
// its name alone on POSIX, by its attributes on Windows.
bool IsHiddenEntry(const std::filesystem::path& folder, FolderRoot::NameView name);

}  // namespace vardolin::platform
