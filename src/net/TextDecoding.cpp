#include "net/TextDecoding.h"

#include <QStringDecoder>

#include <array>

namespace vardolin::net {

namespace {

// Bytes 0x80 to 0x9F; the rest of Windows-1252 is Latin-1. The unassigned bytes
// keep their own number, as Windows itself reads them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

QString decodeWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = (value >= 0x80 && value < 0xA0) ? QChar(kHighControls[value - 0x80]) : QChar(value);
    }
    return text;
}

QString decodeText(QByteArrayView bytes) {
    // Stateless: each text stands alone. A byte order mark is kept as a character,
    // like every other byte of the text.
    QStringDecoder system(QStringConverter::System,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = system.decode(bytes);
    if (!system.hasError()) {
        return text;
    }
    return decodeWindows1252(bytes);
}

}  // namespace vardolin::net
