/*
 * Hands the command line to runEditor and returns its exit code.
 */
#include "app/Shell.h"

int main(int argc, char** argv) { return vardolin::app::runEditor(argc, argv); }
