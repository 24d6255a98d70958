#include "ui/NameFolding.h"

#include <QChar>

#include <algorithm>

namespace vardolin::ui {

namespace {

bool isCombiningMark(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            return false;
    }
}

// Most names are plain ASCII, which has nothing to decompose and folds by
// lowering A to Z: the walk folds every folder's name, and the decomposition
// would be most of its cost.
bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

void foldAsciiInPlace(QString& text, qsizetype from) {
    QChar* at = text.data() + from;
    for (QChar* const end = text.data() + text.size(); at != end; ++at) {
        const char16_t c = at->unicode();
        if (c >= u'A' && c <= u'Z') {
            *at = QChar(static_cast<char16_t>(c - u'A' + u'a'));
        } else if (c == u'\\') {
            *at = QChar(u'/');
        }
    }
}

}  // namespace

QString foldForFinding(QStringView name) {
    if (isAscii(name)) {
        QString folded = name.toString();
        foldAsciiInPlace(folded, 0);
        return folded;
    }
    const QString decomposed = name.toString().normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    // By code point: a mark outside the first plane is two UTF-16 units. A lone
    // surrogate (a Windows name that is no valid UTF-16) is kept as it is, as the
    // replacement character of a Linux name that is no UTF-8 is: it matches only itself.
    for (qsizetype at = 0; at < decomposed.size(); ++at) {
        const QChar unit = decomposed.at(at);
        if (unit.isHighSurrogate() && at + 1 < decomposed.size() && decomposed.at(at + 1).isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(unit, decomposed.at(at + 1));
            if (!isCombiningMark(c)) kept.append(unit).append(decomposed.at(at + 1));
            ++at;
            continue;
        }
        if (isCombiningMark(unit.unicode())) continue;
        kept.append(unit == u'\\' ? QChar(u'/') : unit);
    }
    return kept.toCaseFolded();
}

QString foldedChildPath(const QString& parentFoldedPath, QStringView name) {
    if (!isAscii(name)) return parentFoldedPath + u'/' + foldForFinding(name);
    // One string made once: the walk calls this for every folder.
    QString path;
    path.reserve(parentFoldedPath.size() + 1 + name.size());
    path.append(parentFoldedPath).append(u'/').append(name);
    foldAsciiInPlace(path, parentFoldedPath.size() + 1);
    return path;
}

QStringList findWords(QStringView text) {
    // Folded first, split after: NFKD turns a no-break space or an ideographic space into a plain one.
    const QString folded = foldForFinding(text);
    QStringList words;
    qsizetype start = -1;
    for (qsizetype at = 0; at <= folded.size(); ++at) {
        const bool blank = at == folded.size() || folded.at(at).isSpace();
        if (!blank && start < 0) start = at;
        if (blank && start >= 0) {
            words.append(folded.mid(start, at - start));
            start = -1;
        }
    }
    return words;
}

bool matchesAll(const QString& foldedPath, const QStringList& words) {
    if (words.isEmpty()) return false;
    for (const QString& word : words) {
        if (!foldedPath.contains(word)) return false;
    }
    return true;
}

}  // namespace vardolin::ui
