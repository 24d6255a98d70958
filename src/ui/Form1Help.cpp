// The Help menu: the update check and the About window.
#include "Form1.h"

namespace vardolin::ui {

void Form1::CheckForUpdate() {}

void Form1::ShowAbout() {}

}  // namespace vardolin::ui
