#pragma once
// The main window's client area: the frame rectangle behind the folder tree and
// the decoration lines, drawn under every control.

#include <QWidget>

namespace vardolin::ui {

class ClientArea : public QWidget {
public:
    // A fixed area of the design's size.
    explicit ClientArea(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vardolin::ui
