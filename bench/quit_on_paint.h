#pragma once
// Ends the application once WIDGET has been painted for the first time, so a
// start-up can be timed up to the first shown window. A start that never
// paints ends after ten seconds with exit status 3 instead of hanging the run.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace vardolin::bench {

class QuitOnFirstPaint : public QObject {
public:
    explicit QuitOnFirstPaint(QWidget* widget) : QObject(widget) {
        widget->installEventFilter(this);
        QTimer::singleShot(10000, this, [] { QCoreApplication::exit(3); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // After this paint has reached the screen.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

}  // namespace vardolin::bench
