#pragma once
// The main window's client area: the frame rectangle behind the folder tree and
// the decoration lines, drawn under every control, in two parts. The body holds
// the folder tree, the kit preview and the setting groups; it sits in a scroll
// area, which scrolls only where the window is cut down to a small screen. The
// status strip below it stays in view whatever the body shows, and follows the
// body's sideways scrolling so that its labels stay under the columns they belong to.

#include <QWidget>

class QScrollArea;

namespace vardolin::ui {

class ClientArea : public QWidget {
public:
    enum class Part { Body, StatusStrip };
    // Where the status strip starts, in twips from the client area's top: the
    // strip's controls are placed from there.
    static constexpr int kStatusStripTop = 9720;

    // A fixed area of PART's size, the design's width.
    explicit ClientArea(Part part, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Part part_;
};

class ScrolledClient : public QWidget {
public:
    // The body in a scroll area of the body's size, without scroll bars, and the strip below it.
    explicit ScrolledClient(QWidget* parent = nullptr);

    ClientArea* body() const { return body_; }
    ClientArea* statusStrip() const { return strip_; }
    QScrollArea* scrollArea() const { return area_; }

    // Lets the scroll area take at most ROOM: the body's size where that fits,
    // otherwise ROOM, with the scroll bars that reach every part of the body.
    void fitTo(QSize room);
    // Scrolls the body so that WIDGET, one of its controls, is in view, with the
    // caption of a row's field beside it when both fit.
    void reveal(const QWidget* widget);

private:
    ClientArea* body_ = nullptr;
    ClientArea* strip_ = nullptr;
    QWidget* stripView_ = nullptr;
    QScrollArea* area_ = nullptr;
};

}  // namespace vardolin::ui
