#pragma once
// A picture view for PNG pictures with alpha, drawn over whatever lies below it.
//
// Geometry in twips: leftTwips(), topTwips(), widthTwips(), heightTwips() and
// their setters (setLeftTwips()...) work in twips as floating-point values,
// relative to the parent widget, so that a sample can be resized about its
// centre step by step without rounding drift. The widget itself sits at the
// nearest whole pixel (15 twips = 1 pixel). QWidget's own geometry() stays in
// pixels; move or resize a view only through the twip setters.
//
// Drawing: the picture is rotated by rotation() degrees about its centre,
// mirrored as mirror() says, then stretched to fill the view. opacity() is in
// percent: 0 draws nothing, 100 draws the picture fully. A view at opacity 0 is
// still "visible" in the widget sense; setVisible() hides it altogether.

#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>

class QPainter;

namespace vardolin::ui {

class ImageView : public QWidget {
    Q_OBJECT
public:
    // Mirror settings. 2 is the view's neutral setting: the picture as it is.
    enum Mirror { MirrorHorizontal = 0, MirrorVertical = 1, MirrorNone = 2 };

    explicit ImageView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    // A picture the program draws itself, of SIZE at its full size. It is drawn
    // only when needed: at the view's own size in device pixels when shown
    // without rotation or mirroring, at SIZE when picture() asks for it.
    // PAINT, when given, paints the same picture straight into the view over the
    // rectangle it is given. The first paint then uses it: the window's first
    // paint need not make a picture as large as the view first, and a view shown
    // once never does. Later paints draw the picture once and copy it.
    void setDrawnPicture(QSize size, std::function<QImage(QSize)> draw,
                         std::function<void(QPainter&, QSizeF)> paint = {});
    // Loads a picture file by full path; the format is recognised from the
    // content, so placeholder files with other extensions load too. A file that
    // cannot be read leaves the view empty and returns false.
    bool loadPicture(const QString& path);
    // The same for a path that need not be representable as text (a folder name
    // that is no UTF-8); picturePath() then holds the path as shown.
    bool loadPicture(const std::filesystem::path& path);
    const QImage& picture() const;
    QString picturePath() const { return picturePath_; }

    int opacity() const { return opacity_; }
    void setOpacity(int percent);  // clamped to 0..100

    double rotation() const { return rotation_; }
    void setRotation(double degrees);

    int mirror() const { return mirror_; }
    void setMirror(int setting);

    // Smooth, high-quality scaling of the picture (off: fast nearest-pixel scaling).
    bool highQuality() const { return highQuality_; }
    void setHighQuality(bool on);

    double leftTwips() const { return left_; }
    double topTwips() const { return top_; }
    double widthTwips() const { return width_; }
    double heightTwips() const { return height_; }
    void setLeftTwips(double twips);
    void setTopTwips(double twips);
    void setWidthTwips(double twips);
    void setHeightTwips(double twips);
    void setTwipGeometry(double left, double top, double width, double height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyGeometry();
    bool showLoaded(const QImage& image, const QString& path);
    // The picture stretched over PIXELS, at the quality set.
    QImage scaledPicture(QSize pixels) const;

    mutable QImage picture_;
    std::function<QImage(QSize)> draw_;  // set while picture_ is still to be drawn
    QSize drawnSize_;
    QImage shownCache_;  // the picture as last shown unturned: at the view's size in device pixels
    QString picturePath_;
    int opacity_ = 100;
    double rotation_ = 0.0;
    int mirror_ = MirrorNone;
    bool highQuality_ = false;
    double left_ = 0.0;
    double top_ = 0.0;
    double width_ = 0.0;
    double height_ = 0.0;
    std::function<void(QPainter&, QSizeF)> paint_;  // with draw_: the same picture painted in place
    bool paintedStraight_ = false;                  // paint_ was used since the picture was set
};

}  // namespace vardolin::ui
