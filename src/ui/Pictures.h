#pragma once
// The pictures the editor carries, drawn at run time so that no binary artwork
// has to be kept in the repository.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QSizeF>

class QPainter;

namespace vardolin::ui {

// The shirt logo and the program's title in dark blue capitals on light blue,
// framed by a darker blue border. Designed at 1024 x 1024; any other size is the
// same picture stretched to it, drawn at that size.
QImage titlePicture(QSize size = QSize(1024, 1024));
// The same picture painted by PAINTER over the rectangle from (0, 0) to SIZE.
void paintTitlePicture(QPainter& painter, QSizeF size);

// A black digit 5 on a transparent background, filling a picture of the given size
// (128 x 208 for the back number, 64 x 104 for the front and short numbers).
QImage sampleDigit(QSize size);

// The football shirt: light grey with an orange collar and orange cuffs.
QImage shirtPicture(int size);
// The window icon in six sizes: 16 (256 colours), 24 and 32 (true colour),
// 48, 64 and 128 (with alpha). The pictures are drawn when first asked for.
QIcon programIcon();

// The small colour sample a colour picker button shows: the colour framed in grey,
// drawn at the size and scale it is shown.
inline constexpr QSize kSwatchSize{24, 14};
QIcon colourSwatch(const QColor& colour);

}  // namespace vardolin::ui
