#pragma once
// Builds, in a temporary folder, what the editor works on: a program folder with
// its Temp folder (template, settings file, placeholder pictures) and a GDB with
// kit folders. Nothing of the repository's own samples is ever touched.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/keytable.h"
#include "tests/support/tempdir.h"
#include "tests/support/template_text.h"
#include "ui/PathText.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace vardolin::test {

inline std::filesystem::path ToPath(const QString& text) { return ui::textPath(text); }

// Hides a file or folder whose name starts with a dot as the platform hides it:
// on Linux the dot is enough, Windows goes by the hidden attribute.
inline void MarkHidden(const QString& path) {
#ifdef _WIN32
    const std::wstring name = ToPath(path).wstring();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN)) {
        throw std::runtime_error("cannot hide " + path.toStdString());
    }
#else
    if (!QFileInfo::exists(path)) {
        throw std::runtime_error("cannot hide " + path.toStdString() + ": it does not exist");
    }
#endif
}

// The window's tests name files as QString; the bytes go through the shared helpers.
inline void WriteBytes(const QString& file, const std::string& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        throw std::runtime_error("cannot write " + file.toStdString());
    }
    WriteBytes(ToPath(file), bytes);
}

inline std::string ReadBytes(const QString& file) {
    if (!QFileInfo(file).isReadable() || !QFileInfo(file).isFile()) {
        return "<missing>";
    }
    return ReadBytes(ToPath(file));
}

inline void WritePicture(const QString& file, const QColor& colour, const char* format = "PNG") {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    if (!image.save(file, format)) {
        throw std::runtime_error("cannot write " + file.toStdString());
    }
}

inline std::string TemplateText() { return TemplateText("# kit settings\r\n"); }

class KitFixture {
public:
    KitFixture() {
        if (!dir_.isValid()) {
            throw std::runtime_error("no temporary folder");
        }
        QDir().mkpath(TempFolder());
        QDir().mkpath(Gdb());
        WriteBytes(TempFolder() + "/config.txt", TemplateText());
        WriteBytes(TempFolder() + "/Setting.ini", "dir.input = '  '\r\n");
        WritePicture(TempFolder() + "/No Kit.dle", Qt::yellow);
        WritePicture(TempFolder() + "/Login.dle", Qt::cyan);
    }

    QString Root() const { return dir_.path(); }
    QString ProgramFolder() const { return dir_.path() + "/program"; }
    QString TempFolder() const { return ProgramFolder() + "/Temp"; }
    QString Gdb() const { return dir_.path() + "/GDB"; }
    QString Kit(const QString& name) const { return Gdb() + "/" + name; }

    void PointSettingsAtGdb() const {
        WriteBytes(TempFolder() + "/Setting.ini", "dir.input = '" + QDir::toNativeSeparators(Gdb()).toStdString() +
                                                      QDir::separator().toLatin1() + "'\r\n");
    }

    // A kit folder with the given config.txt (none when empty) and picture files.
    QString MakeKit(const QString& name, const std::string& config, bool kitPng = false, bool kitDds = false,
                    bool backPng = false) const {
        const QString folder = Kit(name);
        QDir().mkpath(folder);
        if (!config.empty()) {
            WriteBytes(folder + "/config.txt", config);
        }
        if (kitPng) {
            WritePicture(folder + "/kit.png", Qt::red);
        }
        if (kitDds) {
            WriteBytes(folder + "/kit.dds", "DDS ");
        }
        if (backPng) {
            WritePicture(folder + "/back.png", Qt::blue);
        }
        return folder;
    }

private:
    QTemporaryDir dir_;
};

// A config.txt as a modder keeps it: every key, CR LF line ends.
inline std::string SampleConfig() {
    return "\r\n"
           "shirt.model = 123\r\n"
           "short.model = 7\r\n"
           "collar = 42\r\n"
           "short.number.x = 3\r\n"
           "short.number.y = 12\r\n"
           "short.number.size = 5\r\n"
           "back.number.y = 9\r\n"
           "back.number.size = 10\r\n"
           "back.number.style = 2\r\n"
           "front.number.x = 4\r\n"
           "front.number.y = 6\r\n"
           "tight = 1\r\n"
           "tightness = 11\r\n"
           "name.y = 8\r\n"
           "name.size = 2\r\n"
           "name.style = 14\r\n"
           "name.layout = 13\r\n"
           "icon.type = 15\r\n"
           "back.number.spacing = 1\r\n"
           "front.number.size = 12\r\n"
           "short.number.side = 1\r\n"
           "short.number.enable = 1\r\n"
           "back.number.enable = 1\r\n"
           "front.number.enable = 0\r\n"
           "name.enable = 1\r\n"
           "name.shape = 3\r\n"
           "shirt.color1 = FF0000\r\n"
           "shirt.color2 = 00FF00\r\n"
           "shirt.color3 = 0000FF\r\n"
           "short.color = 123456\r\n"
           "socks.color = ABCDEF\r\n"
           "team.color1 = 0A0B0C\r\n"
           "team.color2 = FFFFFF\r\n";
}

}  // namespace vardolin::test
