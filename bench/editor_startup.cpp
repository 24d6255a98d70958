// The editor exactly as it starts, ending once its window has first been painted.
#include "app/Shell.h"
#include "bench/quit_on_paint.h"
#include "ui/Form1.h"

int main(int argc, char** argv) {
    return vardolin::app::runEditor(
        argc, argv, [](vardolin::app::Shell& shell) { new vardolin::bench::QuitOnFirstPaint(&shell.window()); });
}
