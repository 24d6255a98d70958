#include "ui/PathText.h"

#include <QDir>

namespace vardolin::ui {

namespace {

constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopDirectionalIsolate(0x2069);
constexpr QChar kPopDirectionalFormatting(0x202C);

}  // namespace

QString isolated(const QString& text) {
    bool moves = false;
    // Isolates the name opens and does not close, and closes without opening:
    // an unmatched pop would end the wrapping isolate early, an open one would
    // take the wrapping isolate's own pop.
    int openIsolates = 0;
    int strayPops = 0;
    int openEmbeddings = 0;
    for (const QChar c : text) {
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
                moves = true;
                break;
            case QChar::DirLRE:
            case QChar::DirLRO:
            case QChar::DirRLE:
            case QChar::DirRLO:
                moves = true;
                ++openEmbeddings;
                break;
            case QChar::DirPDF:
                moves = true;
                if (openEmbeddings > 0) --openEmbeddings;
                break;
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI:
                moves = true;
                ++openIsolates;
                break;
            case QChar::DirPDI:
                moves = true;
                if (openIsolates > 0) {
                    --openIsolates;
                    openEmbeddings = 0;  // a pop of an isolate ends the embeddings opened inside it
                } else {
                    ++strayPops;
                }
                break;
            default:
                break;
        }
    }
    if (!moves) return text;
    QString result;
    result.reserve(text.size() + strayPops + openIsolates + openEmbeddings + 2);
    result += kLeftToRightIsolate;
    for (int i = 0; i < strayPops; ++i) result += kLeftToRightIsolate;
    result += text;
    for (int i = 0; i < openEmbeddings; ++i) result += kPopDirectionalFormatting;
    for (int i = 0; i < openIsolates; ++i) result += kPopDirectionalIsolate;
    result += kPopDirectionalIsolate;
    return result;
}

QString shownPath(const std::filesystem::path& path) { return isolated(QDir::toNativeSeparators(pathText(path))); }

}  // namespace vardolin::ui
