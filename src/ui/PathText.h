#pragma once
// Paths and the texts the user reads. A folder's name on Linux is bytes, which
// need not be UTF-8; on Windows it is UTF-16 and comes across whole. The text of
// a path is therefore for the eye only: the program keeps the path itself and
// never turns a shown text back into the path of a file it reads or writes.

#include <QString>

#include <filesystem>

namespace vardolin::ui {

// The path as shown; bytes that are no UTF-8 show as the replacement character.
inline QString pathText(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QString::fromUtf8(path.native().data(), static_cast<qsizetype>(path.native().size()));
#endif
}

// The path a text names (a text the user or the settings file gave).
inline std::filesystem::path textPath(const QString& text) { return std::filesystem::path(text.toStdU16String()); }

}  // namespace vardolin::ui
