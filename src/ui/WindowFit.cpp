#include "ui/WindowFit.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "ui/ClientArea.h"
#include "ui/ScreenFit.h"

namespace vardolin::ui {

namespace {

Box box(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// The frame as the system reports it.
QMargins systemFrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// The frame as the fit counts it: a frame never lies inside the window, whatever
// the system says (Wine reports the sides one pixel inside, which would leave
// the window's bottom row off the screen).
QMargins frameMargins(const QWidget* window) {
    const QMargins frame = systemFrameMargins(window);
    return QMargins(std::max(0, frame.left()), std::max(0, frame.top()), std::max(0, frame.right()),
                    std::max(0, frame.bottom()));
}

}  // namespace

WindowFit::WindowFit(QWidget* window, ScrolledClient* client) : QObject(window), window_(window), client_(client) {
    window->installEventFilter(this);
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::Show:
            // The first show places the window; later ones leave it where the user had it.
            if (!shown_ && !event->spontaneous()) {
                shown_ = true;
                if (QWindow* handle = window_->windowHandle()) {
                    connect(handle, &QWindow::screenChanged, this, [this](QScreen*) { fitSoon(); });
                }
                fit();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (shown_ && frameMargins(window_) != frame_) fitSoon();
            break;
        default:
            break;
    }
    return false;
}

void WindowFit::follow(QScreen* screen) {
    if (screen == screen_) return;
    for (const QMetaObject::Connection& connection : screenWatch_) disconnect(connection);
    screenWatch_.clear();
    screen_ = screen;
    if (screen == nullptr) return;
    screenWatch_ << connect(screen, &QScreen::availableGeometryChanged, this, [this] { fitSoon(); })
                 << connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { fitSoon(); });
}

void WindowFit::fitSoon() {
    if (fitPending_) return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        fitPending_ = false;
        fit();
    });
}

void WindowFit::fit() {
    QScreen* screen = window_->screen();
    follow(screen);
    if (screen == nullptr) return;
    QLayout* layout = window_->layout();
    if (layout != nullptr) layout->activate();
    frame_ = frameMargins(window_);
    const QRect available = screen->availableGeometry();
    // Beside the scrolling part the window holds its menu bar and the status
    // strip, and its frame goes round all of them.
    const QSize besides = window_->size() - client_->scrollArea()->size() +
                          QSize(frame_.left() + frame_.right(), frame_.top() + frame_.bottom());
    client_->fitTo(available.size() - besides);
    if (layout != nullptr) {
        // The window's layout fixes its size: it takes the new size now, not
        // after the events under way, so that the place below is computed for it.
        layout->invalidate();
        layout->activate();
    }
    const QRect frame = window_->geometry().marginsAdded(frame_);
    const Point at = placeWithin(box(frame), box(available));
    if (QPoint(at.x, at.y) != frame.topLeft()) {
        // move() places the frame as the system reports it.
        const QMargins system = systemFrameMargins(window_);
        window_->move(at.x + frame_.left() - system.left(), at.y + frame_.top() - system.top());
    }
}

}  // namespace vardolin::ui
