#pragma once
// Text the editor prints for --version, --help and a misused command line.
//
// On Windows the editor is a GUI program: the console it was started from does
// not wait for it and gives it no standard output. Output that was redirected
// (to a file or a pipe) is written there; otherwise the text goes to the parent's
// console when there is one, and into a message box when there is none (the
// program was started from Explorer or a shortcut).

#include <string>

namespace vardolin::app {

enum class TextStream { Output, Error };

// Writes TEXT (UTF-8) where the user who started the program sees it. False
// when it could not be written (a full disk, a closed pipe).
bool ShowCommandText(const std::string& text, TextStream stream);

}  // namespace vardolin::app
