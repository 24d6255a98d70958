// The floor for the editor's start-up: a Qt main window with a menu bar, ended
// once it has first been painted.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "bench/quit_on_paint.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Open GDB"));
    file->addAction(QStringLiteral("Exit"));
    window.menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About"));
    window.resize(800, 600);
    new vardolin::bench::QuitOnFirstPaint(&window);
    window.show();
    return QApplication::exec();
}
