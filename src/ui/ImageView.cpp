#include "ui/ImageView.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/fileio.h"
#include "ui/PathText.h"
#include "ui/Twips.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vardolin::ui {

namespace {

// Opens a picture file for reading: only a regular file (a pipe or a device
// named like a picture is never waited on), and none larger than any reader of
// this program takes from one file. The decoder then reads it as it goes.
bool openPictureFile(const std::filesystem::path& path, QFile& file) {
#ifdef _WIN32
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > vardolin::kMaxReadBytes) return false;
    file.setFileName(pathText(path));
    return file.open(QIODevice::ReadOnly);
#else
    // By the name's bytes, UTF-8 or not.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > vardolin::kMaxReadBytes ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#endif
}

}  // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageView::setPicture(const QImage& picture) {
    picture_ = picture;
    draw_ = nullptr;
    shownCache_ = QImage();
    picturePath_.clear();
    update();
}

void ImageView::setDrawnPicture(QSize size, std::function<QImage(QSize)> draw,
                                std::function<void(QPainter&, QSizeF)> paint) {
    picture_ = QImage();
    draw_ = std::move(draw);
    paint_ = std::move(paint);
    paintedStraight_ = false;
    drawnSize_ = size;
    shownCache_ = QImage();
    picturePath_.clear();
    update();
}

const QImage& ImageView::picture() const {
    if (draw_ && picture_.isNull()) {
        picture_ = draw_(drawnSize_);
    }
    return picture_;
}

bool ImageView::loadPicture(const std::filesystem::path& path) {
    QFile file;
    if (!openPictureFile(path, file)) return showLoaded(QImage(), pathText(path));
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return showLoaded(reader.read(), pathText(path));
}

bool ImageView::loadPicture(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return showLoaded(reader.read(), path);
}

bool ImageView::showLoaded(const QImage& image, const QString& path) {
    picturePath_ = path;
    picture_ = image;
    draw_ = nullptr;
    shownCache_ = QImage();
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
    if (on != highQuality_) shownCache_ = QImage();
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
    setGeometry(twipRect(left_, top_, std::max(0.0, width_), std::max(0.0, height_)));
}

QImage ImageView::scaledPicture(QSize pixels) const {
    QImage scaled(pixels, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, highQuality_);
    painter.setRenderHint(QPainter::Antialiasing, highQuality_);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), picture_);
    return scaled;
}

void ImageView::paintEvent(QPaintEvent*) {
    if ((picture_.isNull() && !draw_) || opacity_ == 0 || width() <= 0 || height() <= 0) {
        return;
    }
    if (draw_ && paint_ && !paintedStraight_ && opacity_ == 100 && mirror_ == MirrorNone &&
        std::fmod(rotation_, 360.0) == 0.0) {
        // Straight into the window the first time: no picture the size of the
        // view to make (and to fill fresh memory with) before the window shows.
        paintedStraight_ = true;
        QPainter painter(this);
        paint_(painter, QSizeF(size()));
        return;
    }
    QPainter painter(this);
    painter.setOpacity(opacity_ / 100.0);
    if (mirror_ == MirrorNone && std::fmod(rotation_, 360.0) == 0.0) {
        // The picture is made at the size shown once, and a paint only copies it:
        // the view is painted again whenever anything over it changes, and
        // scaling a large picture down is most of what painting it costs. A
        // picture the program draws is drawn straight at that size.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (shownCache_.size() != pixels) {
            shownCache_ = draw_ ? draw_(pixels) : scaledPicture(pixels);
            shownCache_.setDevicePixelRatio(ratio);
        }
        painter.drawImage(QPointF(0, 0), shownCache_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, highQuality_);
    painter.setRenderHint(QPainter::Antialiasing, highQuality_);

    QImage shown = picture();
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
