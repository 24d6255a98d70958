#pragma once
// Counts the paint events of one widget: a benchmark waits on it for what the
// user would see, not for the code that asked for it.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vardolin::bench {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace vardolin::bench
