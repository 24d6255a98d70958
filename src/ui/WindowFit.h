#pragma once
// Keeps the editor's fixed-size window within the screen it stands on. Where the
// design's size fits the screen's available area (the screen without its
// taskbar), the window has that size and its client area scrolls nothing; where
// it does not, the window takes the available area, frame included, and the
// client's body scrolls. Placed on the first show, and fitted and placed again
// when the window goes to another screen, that screen's available area or scale
// changes, or the window's frame becomes known (a window manager frames a window
// only once it is shown).

#include <QMargins>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QScreen;
class QWidget;

namespace vardolin::ui {

class ScrolledClient;

class WindowFit : public QObject {
public:
    // WINDOW: a top-level window with a layout of fixed size; CLIENT: its client area.
    WindowFit(QWidget* window, ScrolledClient* client);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fits the window to its screen now, then moves it within that screen's available area.
    void fit();
    // Fits once the events under way are handled: the platform reports a new
    // screen in the middle of a move, which is no time to resize.
    void fitSoon();
    void follow(QScreen* screen);

    QWidget* window_;
    ScrolledClient* client_;
    QPointer<QScreen> screen_;
    QList<QMetaObject::Connection> screenWatch_;
    QMargins frame_;
    bool shown_ = false;
    bool fitPending_ = false;
};

}  // namespace vardolin::ui
