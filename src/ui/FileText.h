#pragma once
// The texts of the files the editor reads and writes (settings, kit files) are
// single-byte text of the system's code page; the window shows them as text.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <string>

#include "core/result.h"
#include "net/TextDecoding.h"
#include "ui/PathText.h"

namespace vardolin::ui {

inline QString fromFileText(const std::string& text) {
    return net::decodeText(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// A text core composed: its paths are UTF-8 on every system, the lines of a
// file it quotes are the file's own bytes.
inline QString fromCoreText(const std::string& text) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return utf8.hasError() ? fromFileText(text) : decoded;
}

// An error as a message tells it: the file or folder concerned, isolated so that
// its name cannot reorder the cause after it, then the cause.
inline QString errorText(const Error& error) {
    const QString cause = fromCoreText(error.cause);
    return error.file.empty() ? cause : isolated(fromCoreText(error.file)) + QStringLiteral(": ") + cause;
}

inline std::string toFileText(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace vardolin::ui
