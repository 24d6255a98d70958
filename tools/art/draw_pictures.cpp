// Draws the placeholder pictures of Temp/ and the kit textures of the sample GDB.
// Usage: vardolin_draw_pictures SOURCE_DIR

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// A shirt outline in a 100 x 100 box, scaled by the caller.
QPainterPath ShirtPath() {
    // Coordinates lie in a 100 by 100 box. There is a curved neckline from x 35 to 65, sleeves out
    // to x 8 and 92, and a body from x 26 to 74 down to y 94.
    QPainterPath p;
    p.moveTo(35, 8);
    p.cubicTo(40, 16, 60, 16, 65, 8);
    p.lineTo(92, 22);
    p.lineTo(84, 42);
    p.lineTo(74, 37);
    p.lineTo(74, 94);
    p.lineTo(26, 94);
    p.lineTo(26, 37);
    p.lineTo(16, 42);
    p.lineTo(8, 22);
    p.closeSubpath();
    return p;
}

QImage Placeholder(const QString& caption, bool folder) {
    // The 6-pixel border stroke is centred on a rectangle inset by 3, so it reaches exactly the
    // image edges, 0 to 674 across and 0 to 668 down.
    QImage image(674, 668, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xEE, 0xF2, 0xF7));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9A, 0xA8, 0xBA), 6));
    p.drawRect(QRectF(3, 3, 668, 662));
    if (folder) {
        QPainterPath path;
        path.moveTo(187, 200);
        path.lineTo(287, 200);
        path.lineTo(317, 235);
        path.lineTo(487, 235);
        path.lineTo(487, 440);
        path.lineTo(187, 440);
        path.closeSubpath();
        p.setBrush(QColor(0xC9, 0xD6, 0xE6));
        p.setPen(QPen(QColor(0x6B, 0x7F, 0x99), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    } else {
        p.save();
        // At scale 3 the 100 box spans 300 pixels, so from x 187 it covers 187 to 487, the same
        // span as the folder outline.
        p.translate(187, 150);
        p.scale(3.0, 3.0);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x6B, 0x7F, 0x99), 2.5, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(ShirtPath());
        p.restore();
    }
    // The caption sits in a 60-pixel band from y 500, below both outlines, which end above y 440.
    QFont font("Liberation Sans");
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x3C, 0x4D, 0x66));
    p.drawText(QRectF(0, 500, 674, 60), Qt::AlignCenter, caption);
    return image;
}

// main's brace initialisers fill the fields in this order. Any pattern value other than 1 to 3
// draws a plain shirt.
struct KitLook {
    QColor shirt, second, trim, shorts, socks;
    int pattern;  // 0 plain, 1 vertical stripes, 2 hoops, 3 sash
};

// A game-style texture sheet: shirt front and back, shorts and socks.
QImage KitTexture(const KitLook& look) {
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xD9, 0xDE, 0xE4));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int side = 0; side < 2; ++side) {
        p.save();
        // Front and back each get a 250-pixel box at scale 2.5, at x 3 and 259, in the upper half
        // of the 512 sheet.
        p.translate(side * 256 + 3, 3);
        p.scale(2.5, 2.5);
        QPainterPath shirt = ShirtPath();
        p.setPen(Qt::NoPen);
        p.setBrush(look.shirt);
        p.drawPath(shirt);
        // Clipping to the outline keeps stripes, hoops and sash inside the shirt. It is switched
        // off again before the trim lines are drawn.
        p.setClipPath(shirt);
        p.setBrush(look.second);
        if (look.pattern == 1) {
            for (int x = 0; x < 100; x += 16) p.drawRect(QRectF(x, 0, 8, 100));
        } else if (look.pattern == 2) {
            for (int y = 20; y < 100; y += 18) p.drawRect(QRectF(0, y, 100, 9));
        } else if (look.pattern == 3) {
            QPolygonF sash;
            sash << QPointF(20, 10) << QPointF(36, 10) << QPointF(84, 94) << QPointF(68, 94);
            p.drawPolygon(sash);
        }
        p.setClipping(false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.trim, 3.5));
        // Qt angles are in sixteenths of a degree. Starting at 180 and sweeping 180
        // counter-clockwise draws the lower half of the ellipse.
        p.drawArc(QRectF(36, 0, 28, 18), 180 * 16, 180 * 16);  // collar
        p.drawLine(QPointF(10, 23), QPointF(17, 40));          // cuffs
        p.drawLine(QPointF(90, 23), QPointF(83, 40));
        p.restore();
    }
    // Shorts and socks are drawn unscaled, below the shirts, which end at y 3 + 94 * 2.5 = 238.
    p.setPen(Qt::NoPen);
    p.setBrush(look.shorts);
    p.drawRoundedRect(QRectF(40, 280, 180, 120), 12, 12);
    p.setBrush(look.trim);
    p.drawRect(QRectF(40, 390, 180, 10));
    p.setBrush(look.socks);
    p.drawRoundedRect(QRectF(300, 280, 60, 200), 10, 10);
    p.drawRoundedRect(QRectF(400, 280, 60, 200), 10, 10);
    p.setBrush(look.trim);
    p.drawRect(QRectF(300, 300, 60, 14));
    p.drawRect(QRectF(400, 300, 60, 14));
    return image;
}

bool Save(const QImage& image, const QString& file) {
    // Creates the parent folder first, because image.save does not create folders.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication is built, so drawing and text rendering run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vardolin_draw_pictures SOURCE_DIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = Save(Placeholder("No kit texture", false), root + "/Temp/No Kit.dle");
    // Save comes before && ok, so an earlier failure does not skip the later pictures. ok only
    // records whether any write failed.
    ok = Save(Placeholder("Select a kit folder", true), root + "/Temp/Login.dle") && ok;
    const QString gdb = root + "/samples/GDB/";
    ok = Save(KitTexture({QColor(0xC8102E), QColor(0xFFFFFF), QColor(0xFFFFFF), QColor(0xFFFFFF), QColor(0xC8102E), 0}),
              gdb + "Northbridge FC/Home/kit.png") &&
         ok;
    ok = Save(KitTexture({QColor(0x1D3C78), QColor(0x6CABDD), QColor(0xF2C94C), QColor(0x1D3C78), QColor(0x1D3C78), 1}),
              gdb + "Northbridge FC/Away/kit.png") &&
         ok;
    ok = Save(KitTexture({QColor(0xFFFFFF), QColor(0x0B6E4F), QColor(0x0B6E4F), QColor(0x111111), QColor(0xFFFFFF), 2}),
              gdb + "Harbour City/Home/kit.png") &&
         ok;
    ok = Save(KitTexture({QColor(0xF28C28), QColor(0x222222), QColor(0x222222), QColor(0x222222), QColor(0xF28C28), 3}),
              gdb + "Eastvale Rovers/Home/kit.png") &&
         ok;
    // Exit code 1 means at least one picture could not be written. Code 2 is kept for the usage
    // error.
    return ok ? 0 : 1;
}
