/*
 * Each argv entry after the program's name becomes a path of its unchanged bytes, and the toolkit
 * gets those same bytes back.
 */
#include "app/CommandLine.h"

namespace vardolin::app {

std::vector<std::filesystem::path> programArguments(int argc, char** argv) {
    std::vector<std::filesystem::path> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::string toolkitArgument(const std::filesystem::path& arg) { return arg.native(); }

}  // namespace vardolin::app
