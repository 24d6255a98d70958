#pragma once

#include <QFont>

namespace vardolin::ui {

// Arial, the font the window is laid out in. Where a system has no Arial (Linux,
// a Wine prefix as it comes), a font of Arial's widths stands in before the
// system's own fallback, which may be far wider or taller: a caption would be cut
// and a colour field could not show its text at all.
QFont arialFont();

// The window's font: Arial 11.25 pt, regular. Sizes are designed in points at 96
// dots per inch, like the twip layout; given in pixels they keep their size to
// the controls whatever DPI the desktop reports.
QFont windowFont();
// The captions of the setting groups: Arial 9.75 pt, bold.
QFont groupCaptionFont();

}  // namespace vardolin::ui
