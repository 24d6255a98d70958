#pragma once
// How the program turns the bytes of its text files and of the update text into
// characters: one rule, so a text reads the same wherever it comes from.
//
// The files are single-byte text in the code page of the machine that wrote them,
// nearly always a Western Windows machine (Windows-1252: 0x80 is the euro sign,
// 0x91 to 0x97 quotes and dashes). The rule:
// - the bytes are read in the system's code page (on Windows its ANSI code page,
//   so a machine set to any other code page reads its own files);
// - where the system's code page is UTF-8 (Linux, macOS, Windows set to UTF-8)
//   and the bytes are not valid UTF-8, they are read as Windows-1252 instead of
//   turning into replacement characters. Plain ASCII and real UTF-8 text read
//   the same either way.
// Nothing is dropped: every byte becomes a character (NUL, line breaks and the
// five bytes Windows-1252 leaves unassigned included).

#include <QByteArrayView>
#include <QString>

namespace vardolin::net {

QString decodeText(QByteArrayView bytes);

// The Windows-1252 reading alone.
QString decodeWindows1252(QByteArrayView bytes);

}  // namespace vardolin::net
