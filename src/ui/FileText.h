#pragma once
// The texts of the files the editor reads and writes (settings, kit files) are
// single-byte text of the system's code page; the window shows them as text.

#include <QByteArrayView>
#include <QString>

#include <string>

#include "net/TextDecoding.h"

namespace vardolin::ui {

inline QString fromFileText(const std::string& text) {
    return net::decodeText(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

inline std::string toFileText(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace vardolin::ui
