#include "ui/Pictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

#include "ui/ArialFont.h"

namespace vardolin::ui {

namespace {

const QColor kDarkBlue(0x10, 0x2A, 0x6B);
const QColor kLightBlue(0xCF, 0xE4, 0xF7);
const QColor kBorderBlue(0x5C, 0x8F, 0xC7);
const QColor kShirtGrey(0xD6, 0xD6, 0xD6);
const QColor kShirtOutline(0x6E, 0x6E, 0x6E);
const QColor kOrange(0xF2, 0x7A, 0x12);

// The shirt outline on a 100 x 100 design grid.
QPainterPath shirtBody() {
    QPainterPath body;
    body.moveTo(34, 8);                   // left shoulder at the collar
    body.lineTo(8, 22);                   // out along the left sleeve
    body.lineTo(2, 44);                   // left cuff, outer corner
    body.lineTo(18, 49);                  // left cuff, inner corner
    body.lineTo(22, 38);                  // armpit
    body.lineTo(22, 94);                  // down the left side
    body.lineTo(78, 94);                  // hem
    body.lineTo(78, 38);                  // up the right side
    body.lineTo(82, 49);                  // right cuff, inner corner
    body.lineTo(98, 44);                  // right cuff, outer corner
    body.lineTo(92, 22);                  // along the right sleeve
    body.lineTo(66, 8);                   // right shoulder at the collar
    body.cubicTo(60, 18, 40, 18, 34, 8);  // the neck line
    body.closeSubpath();
    return body;
}

QPainterPath collar() {
    QPainterPath collar;
    collar.moveTo(34, 8);
    collar.cubicTo(40, 18, 60, 18, 66, 8);
    collar.lineTo(71, 11);
    collar.cubicTo(63, 27, 37, 27, 29, 11);
    collar.closeSubpath();
    return collar;
}

QPainterPath cuffs() {
    QPainterPath cuffs;
    cuffs.moveTo(2, 44);
    cuffs.lineTo(18, 49);
    cuffs.lineTo(20.5, 42);
    cuffs.lineTo(4, 37);
    cuffs.closeSubpath();
    cuffs.moveTo(98, 44);
    cuffs.lineTo(82, 49);
    cuffs.lineTo(79.5, 42);
    cuffs.lineTo(96, 37);
    cuffs.closeSubpath();
    return cuffs;
}

void paintShirt(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 100.0, box.height() / 100.0);
    painter.setRenderHint(QPainter::Antialiasing);
    const double outline = box.width() < 40 ? 100.0 / box.width() : 2.0;
    painter.setPen(QPen(kShirtOutline, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(kShirtGrey);
    painter.drawPath(shirtBody());
    painter.setBrush(kOrange);
    painter.drawPath(collar());
    painter.drawPath(cuffs());
    painter.restore();
}

// An exact palette picture of a picture with at most 256 colours; pixels
// less than half opaque become the transparent slot.
QImage toPalette(const QImage& source) {
    QImage indexed(source.size(), QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int y = 0; y < source.height(); ++y) {
        uchar* line = indexed.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            const QRgb colour =
                qAlpha(pixel) < 128 ? qRgba(0, 0, 0, 0) : qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
            qsizetype slot = palette.indexOf(colour);
            if (slot < 0 && palette.size() < 256) {
                palette.append(colour);
                slot = palette.size() - 1;
            }
            line[x] = static_cast<uchar>(slot < 0 ? 0 : slot);  // more than 256 colours cannot occur at 16 x 16
        }
    }
    indexed.setColorTable(palette);
    return indexed;
}

}  // namespace

QImage shirtPicture(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintShirt(painter, QRectF(0, 0, size, size));
    return image;
}

namespace {

QIcon drawProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QImage image = shirtPicture(size);
        if (size == 16) {
            // 256 colours: 16 x 16 pixels cannot hold more, so the palette is exact.
            image = toPalette(image);
        } else if (size <= 32) {
            // True colour: every pixel either shirt or background, no partial alpha.
            image = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
            const QImage mask = shirtPicture(size).createAlphaMask(Qt::ThresholdAlphaDither);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    if (mask.pixelIndex(x, y) == 0) {
                        image.setPixelColor(x, y, Qt::transparent);
                    }
                }
            }
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Hands out the icon's sizes at once and draws the pictures only when one of
// them is first wanted: many platforms never ask, and start-up need not wait.
class WindowIconEngine : public QIconEngine {
public:
    WindowIconEngine() = default;
    WindowIconEngine(const WindowIconEngine& other) : QIconEngine(other), icon_(other.icon_) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (mode != QIcon::Normal || state != QIcon::Off) {
            return {};
        }
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128)};
    }
    QString key() const override { return QStringLiteral("VardolinWindowIcon"); }
    QIconEngine* clone() const override { return new WindowIconEngine(*this); }

private:
    QIcon& icon() {
        if (icon_.isNull()) {
            icon_ = drawProgramIcon();
        }
        return icon_;
    }

    QIcon icon_;
};

}  // namespace

QIcon programIcon() { return QIcon(new WindowIconEngine); }

QImage titlePicture(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (size.isEmpty()) {
        return image;
    }
    QPainter painter(&image);
    paintTitlePicture(painter, QSizeF(size));
    return image;
}

void paintTitlePicture(QPainter& painter, QSizeF size) {
    constexpr int kSide = 1024;
    if (size.isEmpty()) {
        return;
    }
    painter.save();
    painter.scale(size.width() / double(kSide), size.height() / double(kSide));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.fillRect(QRect(0, 0, kSide, kSide), kBorderBlue);
    const QRectF inner(40, 40, kSide - 80, kSide - 80);
    QLinearGradient sky(inner.topLeft(), inner.bottomLeft());
    sky.setColorAt(0.0, kLightBlue.lighter(106));
    sky.setColorAt(1.0, kLightBlue);
    painter.fillRect(inner, sky);

    // The logo: the shirt inside a ring.
    const QRectF ring(312, 150, 400, 400);
    painter.setPen(QPen(kDarkBlue, 18));
    painter.setBrush(Qt::white);
    painter.drawEllipse(ring);
    paintShirt(painter, ring.adjusted(70, 70, -70, -70));

    // Grey-scale smoothing whatever the screen's: the letters look the same
    // drawn into a picture or straight into the window.
    QFont title = arialFont();
    title.setBold(true);
    title.setPixelSize(150);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    title.setStyleStrategy(QFont::NoSubpixelAntialias);
    painter.setFont(title);
    painter.setPen(kDarkBlue);
    painter.drawText(QRectF(0, 600, kSide, 200), Qt::AlignCenter, QStringLiteral("VARDOLIN"));

    QFont subtitle = arialFont();
    subtitle.setBold(true);
    subtitle.setPixelSize(54);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    subtitle.setStyleStrategy(QFont::NoSubpixelAntialias);
    painter.setFont(subtitle);
    painter.drawText(QRectF(0, 790, kSide, 90), Qt::AlignCenter, QStringLiteral("KIT EDITOR"));
    painter.restore();
}

QImage sampleDigit(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size.isEmpty()) {
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = arialFont();
    font.setBold(true);
    font.setPixelSize(100);
    const QString digit = QStringLiteral("5");
    QPainterPath path;
    path.addText(0, 0, font, digit);
    // Stretch the glyph's ink to the picture, as a number printed on a kit is.
    const QRectF ink = path.boundingRect();
    const double margin = size.width() * 0.06;
    const QRectF target(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin);
    painter.translate(target.topLeft());
    painter.scale(target.width() / ink.width(), target.height() / ink.height());
    painter.translate(-ink.topLeft());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(path);
    return image;
}

namespace {

// The swatch is drawn at whatever size it is asked for in device pixels, so its
// edges stay sharp at every screen scale instead of a small picture being stretched.
class SwatchEngine : public QIconEngine {
public:
    explicit SwatchEngine(const QColor& colour) : colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap swatch = pixmap((QSizeF(rect.size()) * scale).toSize(), mode, state);
        swatch.setDevicePixelRatio(scale);
        painter->drawPixmap(rect.topLeft(), swatch);
    }
    QPixmap pixmap(const QSize& pixels, QIcon::Mode mode, QIcon::State) override {
        QPixmap swatch(pixels);
        if (pixels.isEmpty()) {
            return swatch;
        }
        QColor shown = colour_;
        if (mode == QIcon::Disabled) {
            // Greyed out like the rest of a disabled group, but still telling light from dark.
            const int grey = qGray(colour_.rgb());
            shown = QColor(grey, grey, grey, 96);
        }
        swatch.fill(Qt::transparent);
        QPainter painter(&swatch);
        // A frame of whole pixels, as thick as one pixel of the designed size.
        const int frame = std::max(1, qRound(pixels.height() / double(kSwatchSize.height())));
        painter.fillRect(swatch.rect(), Qt::gray);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(swatch.rect().adjusted(frame, frame, -frame, -frame), shown);
        return swatch;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QString key() const override { return QStringLiteral("VardolinColourSwatch"); }
    QIconEngine* clone() const override { return new SwatchEngine(colour_); }

private:
    QColor colour_;
};

}  // namespace

QIcon colourSwatch(const QColor& colour) { return QIcon(new SwatchEngine(colour)); }

}  // namespace vardolin::ui
