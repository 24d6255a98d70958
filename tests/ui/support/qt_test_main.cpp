// GoogleTest main for widget tests: one QApplication for the whole run, on the
// offscreen platform unless the caller chose another.
//
// The offscreen platform's screen is 800 x 800 pixels unless told otherwise,
// narrower than the editor's window, which would then scroll. The tests get a
// desktop's screen instead, 1920 x 1080 at 100 %, or the screens that
// VARDOLIN_TEST_SCREEN names: "1366x768@125" is 1366 x 768 pixels at a scale of
// 125 %, and screens separated by commas stand side by side, left to right.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <gmock/gmock.h>

#include <memory>

namespace {

// The platform's configuration for SCREENS, or "" when they are not understood.
QByteArray screenConfiguration(const QString& screens) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)(?:@(\\d+))?$"));
    QStringList entries;
    int left = 0;
    for (const QString& screen : screens.split(u',')) {
        const QRegularExpressionMatch match = pattern.match(screen.trimmed());
        if (!match.hasMatch()) return QByteArray();
        const int width = match.captured(1).toInt();
        const int percent = match.hasCaptured(3) ? match.captured(3).toInt() : 100;
        entries
            << QStringLiteral(
                   R"({"name": "screen%1", "x": %2, "y": 0, "width": %3, "height": %4, "logicalDpi": %5, "logicalBaseDpi": 96})")
                   .arg(entries.size())
                   .arg(left)
                   .arg(width)
                   .arg(match.captured(2).toInt())
                   .arg(96 * percent / 100);
        left += width;
    }
    return QStringLiteral(R"({"screens": [%1]})").arg(entries.join(QStringLiteral(", "))).toUtf8();
}

// Writes the configuration where the platform reads it at start. The file is
// named relative to the working folder where it can be written there: the
// platform's arguments are separated by colons, so a drive letter would cut its path.
std::unique_ptr<QTemporaryFile> configureScreens() {
    const QByteArray wanted = qgetenv("QT_QPA_PLATFORM");
    if (!wanted.isEmpty() && wanted != "offscreen") return nullptr;
    const QString screens = qEnvironmentVariableIsSet("VARDOLIN_TEST_SCREEN")
                                ? qEnvironmentVariable("VARDOLIN_TEST_SCREEN")
                                : QStringLiteral("1920x1080");
    const QByteArray configuration = screenConfiguration(screens);
    if (configuration.isEmpty()) {
        qFatal("VARDOLIN_TEST_SCREEN \"%s\" names no screens such as 1366x768@125", qPrintable(screens));
    }
    auto file = std::make_unique<QTemporaryFile>(QStringLiteral("vardolin-test-screen-XXXXXX.json"));
    if (!file->open()) {
        file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vardolin-test-screen-XXXXXX.json"));
    }
    if (!file->isOpen() && !file->open()) qFatal("cannot write the offscreen platform's screens");
    if (file->write(configuration) != configuration.size()) qFatal("cannot write the offscreen platform's screens");
    file->close();  // kept until the platform has read it
    // QTemporaryFile names its file in full, drive letter included: the
    // platform gets the name from the working folder where there is one.
    QString name = file->fileName();
    const QString relative = QDir::current().relativeFilePath(name);
    if (!relative.contains(u':')) name = relative;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + name.toLocal8Bit());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleMock(&argc, argv);
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    std::unique_ptr<QTemporaryFile> screens = configureScreens();
    QApplication application(argc, argv);
    // Read when the platform started; the programs a test starts choose their own screens.
    screens.reset();
    qputenv("QT_QPA_PLATFORM", platform);
    return RUN_ALL_TESTS();
}
