#pragma once
// Names as the find field compares them: the way users type a name is not the
// way the disk spells it. "atletico" has to find "Atlético Norte", "ATLÉTICO"
// too, whether the accent was typed as one character or as a letter and a
// combining mark. Both sides go through the same folding, so that only the
// folded forms are ever compared.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vardolin::ui {

// NAME in the form matching compares: compatibility-decomposed (NFKD), the
// combining marks dropped, then case folded; a backslash becomes '/', which
// stands for the boundary between folders. Letters that are not a base letter
// with a mark (ø, ł, ß, æ) stay as they are: "oslo" does not find "Øslo".
QString foldForFinding(QStringView name);

// The folded path of a folder below the root, from its parent's folded path:
// each name is preceded by '/', so that a word with '/' in it matches across
// folders ("rovers/home") and "/home" matches a name that starts with "home".
QString foldedChildPath(const QString& parentFoldedPath, QStringView name);

// The words of a text typed in the find field, folded: each has to occur in a
// folder's folded path, in any order. Blanks separate words; none is empty.
QStringList findWords(QStringView text);

// Whether every one of WORDS occurs in FOLDEDPATH; false when there are no words.
bool matchesAll(const QString& foldedPath, const QStringList& words);

}  // namespace vardolin::ui
