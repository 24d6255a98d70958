#pragma once
// The About window: the program's name and version, the maker's notice, mail address
// and website, and two logos. Clicking the mail line starts a new message to the
// maker; clicking the website line opens the website.

#include <QDialog>
#include <QLabel>

#include "ui/UrlOpener.h"

namespace vardolin::ui {

class ImageView;

// A label that reports a click of the left button (pressed and released on it), or
// Enter or Space while it has the focus, and otherwise looks and behaves like any label.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
};

class Dialog1 : public QDialog {
    Q_OBJECT
public:
    explicit Dialog1(QWidget* parent = nullptr, UrlOpener opener = openUrlOnDesktop);

    // Label1 ... Label5 by number; nullptr for any other number.
    QLabel* label(int number) const;
    ImageView* logo(int number) const;  // 1: the maker's badge, 2: the program's mark

    // The mail link and the website link, as they are opened.
    static QUrl mailLink();
    static QUrl websiteLink();

private:
    UrlOpener opener_;
    QLabel* labels_[6] = {};
    ImageView* logos_[3] = {};
};

}  // namespace vardolin::ui
