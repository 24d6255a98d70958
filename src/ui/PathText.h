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

// TEXT (a name or path of the user's disk) ready to stand inside a sentence: a
// name holding right-to-left letters or direction marks of its own (a right-to-left
// override, say) is wrapped in a left-to-right isolate, so that it cannot reorder
// the words around it, and its own unmatched marks are closed inside the isolate.
// Any other name is given back as it is: it cannot move the words around it.
QString isolated(const QString& text);

// The path as a sentence shows it: native separators, isolated.
QString shownPath(const std::filesystem::path& path);

// The path a text names (a text the user or the settings file gave).
inline std::filesystem::path textPath(const QString& text) { return std::filesystem::path(text.toStdU16String()); }

}  // namespace vardolin::ui
