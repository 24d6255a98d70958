#include "ui/AboutLogos.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "ui/ArialFont.h"
#include "ui/Pictures.h"

namespace vardolin::ui {
namespace {

const QColor kNavy(0x10, 0x2A, 0x6B);
const QColor kNavyLight(0x2B, 0x4F, 0x9E);
const QColor kOrange(0xF2, 0x7A, 0x12);
const QColor kInk(0x22, 0x22, 0x22);

QImage transparent(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Paints in the design's coordinates onto IMAGE of whatever size it has.
void scaleToDesign(QPainter& painter, const QImage& image, QSize design) {
    painter.scale(image.width() / double(design.width()), image.height() / double(design.height()));
}

// The largest bold Arial of at most MAX_PIXELS in which TEXT fits WIDTH.
QFont fittingFont(const QString& text, double width, int maxPixels) {
    QFont font = arialFont();
    font.setBold(true);
    for (int pixels = maxPixels; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) break;
    }
    return font;
}

}  // namespace

QImage makerLogo(QSize size) {
    QImage image = transparent(size);
    if (size.isEmpty()) return image;
    QPainter painter(&image);
    scaleToDesign(painter, image, kMakerLogoSize);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // A shield: flat top with rounded corners, sides curving to a point.
    QPainterPath shield;
    shield.moveTo(47, 4);
    shield.lineTo(103, 4);
    shield.quadTo(109, 4, 109, 10);
    shield.lineTo(109, 34);
    shield.cubicTo(109, 56, 92, 68, 75, 76);
    shield.cubicTo(58, 68, 41, 56, 41, 34);
    shield.lineTo(41, 10);
    shield.quadTo(41, 4, 47, 4);
    shield.closeSubpath();
    QLinearGradient fill(0, 4, 0, 76);
    fill.setColorAt(0.0, kNavyLight);
    fill.setColorAt(1.0, kNavy);
    painter.setPen(QPen(kOrange, 2.5));
    painter.setBrush(fill);
    painter.drawPath(shield);

    // The monogram: an orange ring with a white bar through it, like a ball in flight.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kOrange, 6));
    painter.drawEllipse(QPointF(75, 35), 17, 17);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(52, 44), QPointF(98, 26));

    const QString name = QStringLiteral("OSTREVIK");
    painter.setFont(fittingFont(name, 140, 22));
    painter.setPen(kNavy);
    painter.drawText(QRectF(0, 78, 150, 28), Qt::AlignCenter, name);
    return image;
}

QImage programLogo(QSize size) {
    QImage image = transparent(size);
    if (size.isEmpty()) return image;
    QPainter painter(&image);
    scaleToDesign(painter, image, kProgramLogoSize);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The shirt, on an orange disc.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOrange);
    painter.drawEllipse(QRectF(6, 14, 94, 94));
    // The shirt drawn at twice its shown size at any scale, then shrunk smoothly.
    const double scale = image.width() / double(kProgramLogoSize.width());
    painter.drawImage(QRectF(14, 22, 78, 78), shirtPicture(std::max(1, qRound(156 * scale))));

    const QString name = QStringLiteral("Vardolin");
    const QFont nameFont = fittingFont(name, 124, 36);
    painter.setFont(nameFont);
    painter.setPen(kNavy);
    painter.drawText(QRectF(106, 24, 128, 44), Qt::AlignLeft | Qt::AlignVCenter, name);

    painter.setPen(QPen(kOrange, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(108, 72), QPointF(226, 72));

    QFont caption = arialFont();
    caption.setPixelSize(14);
    painter.setFont(caption);
    painter.setPen(kInk);
    painter.drawText(QRectF(108, 78, 126, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("kit editor"));
    return image;
}

}  // namespace vardolin::ui
