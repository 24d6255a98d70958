#pragma once
// The two logos of the About window, drawn at run time on transparent backgrounds.

#include <QImage>

namespace vardolin::ui {

// 150 x 107: the maker's badge, an orange ring on a dark blue shield above the
// maker's name.
QImage MakerLogo();

// 236 x 122: the program's mark, the grey shirt of the window icon beside the
// program's name.
QImage ProgramLogo();

}  // namespace vardolin::ui
