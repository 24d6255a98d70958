// How text bytes become characters, for the kit files and the update text alike.

#include "net/TextDecoding.h"

#include <QString>

#include <gtest/gtest.h>

namespace vardolin::net {
namespace {

// Whether this system reads its own text as UTF-8 (Linux and macOS always do).
bool SystemReadsUtf8() { return QString::fromLocal8Bit("\xC3\xA9") == QStringLiteral("\u00E9"); }

TEST(decodeText, BytesOfWesternWindowsTextReadAsOnWindows) {
    if (!SystemReadsUtf8() && QString::fromLocal8Bit("\x80") != QStringLiteral("\u20AC")) {
        GTEST_SKIP() << "this system's code page is neither UTF-8 nor Windows-1252";
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"plain ASCII", "1.0", QStringLiteral("1.0")},
        {"euro sign", "\x80 2.0", QStringLiteral("\u20AC 2.0")},
        {"quotes and dashes", "\x93new\x94 \x96 \x97", QStringLiteral("\u201Cnew\u201D \u2013 \u2014")},
        {"Latin-1 letters", "caf\xE9 M\xFCnchen", QStringLiteral("caf\u00E9 M\u00FCnchen")},
        {"bytes Windows-1252 leaves unassigned keep their number", "\x81\x8D\x8F\x90\x9D",
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
        {"NUL and line breaks kept", QByteArray("a\0b\r\n", 5), QString(QStringLiteral("a")) + QChar(0) + "b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeText(c.bytes), c.text);
        EXPECT_EQ(decodeText(c.bytes).size(), c.bytes.size()) << "one character for each byte";
    }
}

TEST(decodeText, ValidUtf8IsReadAsUtf8WhereTheSystemReadsUtf8) {
    if (!SystemReadsUtf8()) GTEST_SKIP() << "this system reads its own code page, as its files are written";
    EXPECT_EQ(decodeText("2.0 \xE2\x80\x94 caf\xC3\xA9"), QStringLiteral("2.0 \u2014 caf\u00E9"));
    // A byte order mark stays, like every other part of the text.
    EXPECT_EQ(decodeText("\xEF\xBB\xBF"
                         "1.0"),
              QStringLiteral("\uFEFF1.0"));
    // One byte that breaks UTF-8 makes the whole text single-byte, not a mix.
    EXPECT_EQ(decodeText("caf\xC3\xA9 \x80"), QStringLiteral("caf\u00C3\u00A9 \u20AC"));
}

TEST(decodeWindows1252, EveryByteHasItsCharacter) {
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    const QString text = decodeWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    for (int i = 0; i < 256; ++i) {
        if (i < 0x80 || i >= 0xA0) {
            EXPECT_EQ(text[i].unicode(), i) << i;
        }
    }
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
}

}  // namespace
}  // namespace vardolin::net
