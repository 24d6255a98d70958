// Draws the program's icon for the desktop's icon theme:
//   vardolin_draw_icons DIR SIZE...
// writes DIR/<SIZE>x<SIZE>/apps/vardolin.png for each size, with the window
// icon's own drawing, so that the launcher and the window show the same shirt.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "ui/Pictures.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vardolin_draw_icons DIR SIZE...\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "vardolin_draw_icons: not a size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(dir).arg(size);
        const QString file = folder + QStringLiteral("/vardolin.png");
        if (!QDir().mkpath(folder) || !vardolin::ui::shirtPicture(size).save(file, "PNG")) {
            std::fprintf(stderr, "vardolin_draw_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
