#include "ImageView.h"

#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>

#include "Twips.h"

namespace vardolin::ui {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageView::setPicture(const QImage& picture) {
    picture_ = picture;
    picturePath_.clear();
    update();
}

bool ImageView::loadPicture(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    picturePath_ = path;
    picture_ = image;
    update();
    return !image.isNull();
}

void ImageView::setOpacity(int percent) {
    opacity_ = std::clamp(percent, 0, 100);
    update();
}

void ImageView::setRotation(double degrees) {
    rotation_ = degrees;
    update();
}

void ImageView::setMirror(int setting) {
    mirror_ = setting;
    update();
}

void ImageView::setHighQuality(bool on) {
    highQuality_ = on;
    update();
}

void ImageView::setLeftTwips(double twips) {
    left_ = twips;
    applyGeometry();
}
void ImageView::setTopTwips(double twips) {
    top_ = twips;
    applyGeometry();
}
void ImageView::setWidthTwips(double twips) {
    width_ = twips;
    applyGeometry();
}
void ImageView::setHeightTwips(double twips) {
    height_ = twips;
    applyGeometry();
}

void ImageView::setTwipGeometry(double left, double top, double width, double height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    applyGeometry();
}

void ImageView::applyGeometry() {
    // Negative sizes collapse to nothing rather than flipping the view.
    setGeometry(TwipRect(left_, top_, std::max(0.0, width_), std::max(0.0, height_)));
}

void ImageView::paintEvent(QPaintEvent*) {
    if (picture_.isNull() || opacity_ == 0 || width() <= 0 || height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(opacity_ / 100.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, highQuality_);
    painter.setRenderHint(QPainter::Antialiasing, highQuality_);

    QImage shown = picture_;
    if (mirror_ == MirrorHorizontal) {
        shown = shown.mirrored(true, false);
    } else if (mirror_ == MirrorVertical) {
        shown = shown.mirrored(false, true);
    }

    // Rotate about the picture's centre; the rotated picture's bounding box is
    // what gets stretched over the view.
    const QRectF source(0, 0, shown.width(), shown.height());
    QTransform spin;
    spin.rotate(rotation_);
    const QRectF spun = spin.mapRect(source.translated(-source.center()));
    if (spun.width() <= 0 || spun.height() <= 0) {
        return;
    }
    const QRectF target = rect();
    painter.translate(target.center());
    painter.scale(target.width() / spun.width(), target.height() / spun.height());
    painter.rotate(rotation_);
    painter.drawImage(source.translated(-source.center()), shown);
}

}  // namespace vardolin::ui
