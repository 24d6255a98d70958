#pragma once

#include <QFont>

namespace vardolin::ui {

// Arial, the font the window is laid out in. Where a system has no Arial (Linux,
// a Wine prefix as it comes), a font of Arial's widths stands in before the
// system's own fallback, which may be far wider or taller: a caption would be cut
// and a colour field could not show its text at all.
QFont ArialFont();

}  // namespace vardolin::ui
