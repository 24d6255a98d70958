// The picture view under the sample digits: twip geometry and what it draws.
#include <QElapsedTimer>
#include <QPainter>

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/tempdir.h"
#include "ui/ImageView.h"
#include "ui/Pictures.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vardolin::test {
namespace {

using ui::ImageView;

// What the view draws over a white background.
QImage Render(ImageView& view) {
    QImage canvas(view.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    return canvas;
}

int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

TEST(ImageView, KeepsFractionalTwipsAndSitsOnTheNearestPixel) {
    ImageView view;
    view.setTwipGeometry(2040, 5160, 960, 1440);
    EXPECT_EQ(view.geometry(), QRect(136, 344, 64, 96));
    // Growing about the centre in small steps must not drift by rounding.
    for (int step = 0; step < 3; ++step) {
        view.setLeftTwips(view.leftTwips() - 7.5);
        view.setWidthTwips(view.widthTwips() + 15);
    }
    EXPECT_DOUBLE_EQ(view.leftTwips(), 2017.5);
    EXPECT_DOUBLE_EQ(view.widthTwips(), 1005);
    EXPECT_EQ(view.geometry().left(), 135);  // 2017.5 twips = 134.5 pixels, rounded away from zero
    EXPECT_EQ(view.geometry().right(), 135 + 67 - 1);
    view.setHeightTwips(-30);
    EXPECT_EQ(view.geometry().height(), 0) << "a negative size collapses instead of flipping";
}

TEST(ImageView, OpacityIsAPercentageFromNothingToFull) {
    ImageView view;
    view.setTwipGeometry(0, 0, 960, 1440);
    view.setPicture(ui::sampleDigit(QSize(128, 208)));
    view.setOpacity(0);
    EXPECT_EQ(DarkPixels(Render(view), view.rect()), 0);
    view.setOpacity(100);
    const int full = DarkPixels(Render(view), view.rect());
    EXPECT_GT(full, 64 * 96 / 5) << "the digit is drawn large and black";
    view.setOpacity(250);
    EXPECT_EQ(view.opacity(), 100);
    view.setOpacity(-3);
    EXPECT_EQ(view.opacity(), 0);
}

TEST(ImageView, RotationTurnsThePictureAboutItsCentre) {
    // A picture dark in its top half only.
    QImage halves(40, 40, QImage::Format_ARGB32);
    halves.fill(Qt::transparent);
    QPainter(&halves).fillRect(0, 0, 40, 20, Qt::black);
    ImageView view;
    view.setTwipGeometry(0, 0, 600, 600);
    view.setPicture(halves);

    const QRect left(0, 0, 20, 40), right(20, 0, 20, 40), top(0, 0, 40, 20);
    EXPECT_GT(DarkPixels(Render(view), top), 700);
    view.setRotation(90);  // clockwise: the top half ends up on the right
    QImage turned = Render(view);
    EXPECT_GT(DarkPixels(turned, right), 700);
    EXPECT_LT(DarkPixels(turned, left), 50);
    view.setRotation(270);
    turned = Render(view);
    EXPECT_GT(DarkPixels(turned, left), 700);
    EXPECT_LT(DarkPixels(turned, right), 50);
}

TEST(ImageView, MirrorSettingTwoShowsThePictureAsItIs) {
    QImage halves(40, 40, QImage::Format_ARGB32);
    halves.fill(Qt::transparent);
    QPainter(&halves).fillRect(0, 0, 20, 40, Qt::black);  // dark on the left
    ImageView view;
    view.setTwipGeometry(0, 0, 600, 600);
    view.setPicture(halves);
    const QRect left(0, 0, 20, 40);
    view.setMirror(2);
    EXPECT_GT(DarkPixels(Render(view), left), 700);
    view.setMirror(ImageView::MirrorHorizontal);
    EXPECT_LT(DarkPixels(Render(view), left), 50);
}

TEST(ImageView, UnreadablePictureFileLeavesTheViewEmpty) {
    ImageView view;
    view.setPicture(ui::sampleDigit(QSize(64, 104)));
    EXPECT_FALSE(view.loadPicture(QStringLiteral("/nonexistent/No Kit.dle")));
    EXPECT_TRUE(view.picture().isNull());
}

#ifndef _WIN32
// A kit folder's picture name can be given to something that is no file: the
// view shows nothing and never waits for a writer that may never come.
TEST(ImageView, PictureNameOfAPipeOrFolderShowsNothingWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "kit.png").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.png");
    // Should the view wait on the pipe, a writer comes after two seconds and
    // leaves at once, so that the test ends (and fails on the time taken).
    std::jthread writer([&dir](std::stop_token stop) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        while (!stop.stop_requested()) {
            const int fd = ::open((dir / "kit.png").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (const char* name : {"kit.png", "folder.png"}) {
        ImageView view;
        view.setPicture(ui::sampleDigit(QSize(64, 104)));
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(view.loadPicture(dir / name)) << name;
        EXPECT_LT(timer.elapsed(), 1000) << name;
        EXPECT_TRUE(view.picture().isNull()) << name;
    }
}
#endif

}  // namespace
}  // namespace vardolin::test
