// Starts the editor exactly as the program does, then selects the kit folder
// given as the only argument, as a user's click in the folder tree would.
// The program itself takes no arguments; this aid exists for screenshots.
#include <QDir>
#include <QTimer>

#include <cstdio>

#include "ui/FolderTree.h"
#include "ui/Form1.h"
#include "app/Shell.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s KIT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    return vardolin::app::runEditor(1, argv, [folder](vardolin::app::Shell& shell) {
        // Let the tree list the GDB first, then select the folder and show it.
        QTimer::singleShot(500, [&shell, folder] {
            vardolin::ui::FolderTree* tree = shell.window().folderTree();
            if (!tree->selectFolder(QDir::cleanPath(QDir(folder).absolutePath()))) {
                std::fprintf(stderr, "not below the GDB root: %s\n", qPrintable(folder));
                return;
            }
            tree->scrollTo(tree->currentIndex());
        });
    });
}
