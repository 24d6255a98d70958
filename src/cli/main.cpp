#include <iostream>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vardolin::cli::Run(args, std::cout, std::cerr, vardolin::cli::ProgramDirectory(argc > 0 ? argv[0] : ""));
}
