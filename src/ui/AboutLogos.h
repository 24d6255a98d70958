#pragma once
// The two logos of the About window, drawn at run time on transparent backgrounds.

#include <QImage>
#include <QSize>

namespace vardolin::ui {

// Each is designed at the size given and drawn at any size asked for, so the
// About window shows it sharp on every screen scale.

// 150 x 107: the maker's badge, an orange ring on a dark blue shield above the
// maker's name.
inline constexpr QSize kMakerLogoSize{150, 107};
QImage makerLogo(QSize size = kMakerLogoSize);

// 236 x 122: the program's mark, the grey shirt of the window icon beside the
// program's name.
inline constexpr QSize kProgramLogoSize{236, 122};
QImage programLogo(QSize size = kProgramLogoSize);

}  // namespace vardolin::ui
