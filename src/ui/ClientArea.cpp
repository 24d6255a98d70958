#include "ui/ClientArea.h"

#include <QPainter>

#include "ui/Twips.h"

namespace vardolin::ui {

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Client"));
    setFixedSize(twipsToPixels(12615), twipsToPixels(10095));
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor lightGrey(0xE0, 0xE0, 0xE0);
    auto line = [&](double x1, double y1, double x2, double y2, const QColor& colour, int width = 1) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(twipPoint(x1, y1), twipPoint(x2, y2));
    };
    painter.setPen(QPen(text, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(twipRect(-240, 0, 5295, 4695).adjusted(0, 0, -1, -1));  // Shape1
    line(0, 0, 12600, 0, Qt::black);                                         // Line4
    line(0, 0, 0, 10200, text);                                              // Line6
    line(12600, -480, 12600, 10320, Qt::black);                              // Line5
    line(5040, 0, 5040, 9720, text);                                         // Line7
    line(0, 4640, 5000, 4640, text, 5);                                      // Line9
    line(-240, 9720, 12600, 9720, text);                                     // Line1
    line(0, 10080, 12600, 10080, text);                                      // Line8
    line(960, 9720, 960, 10080, lightGrey);                                  // Line2
    line(9000, 9720, 9000, 10080, lightGrey);                                // Line3
}

}  // namespace vardolin::ui
