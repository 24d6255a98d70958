#include "ui/ClientArea.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/ScreenFit.h"
#include "ui/Twips.h"

namespace vardolin::ui {

namespace {

constexpr int kClientWidth = 12615;
constexpr int kClientHeight = 10095;
// What reveal keeps in view around a control: the gap between two rows of a group.
constexpr int kRevealMargin = 105;

// The body's scroll area. Tab reaches it through the window's own order, and
// every move of the focus is revealed in one place, so it adds no scrolling of
// its own to Tab.
class BodyScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

}  // namespace

ClientArea::ClientArea(Part part, QWidget* parent) : QWidget(parent), part_(part) {
    if (part == Part::Body) {
        setObjectName(QStringLiteral("Client"));
        setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(kStatusStripTop));
    } else {
        setObjectName(QStringLiteral("StatusStrip"));
        setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight) - twipsToPixels(kStatusStripTop));
    }
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Both parts draw the whole design, each from its own top; the drawing ends at the part's edge.
    if (part_ == Part::StatusStrip) {
        painter.translate(0, -twipsToPixels(kStatusStripTop));
    }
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

ScrolledClient::ScrolledClient(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ClientFrame"));
    area_ = new BodyScrollArea(this);
    area_->setObjectName(QStringLiteral("ClientScroll"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus);
    body_ = new ClientArea(ClientArea::Part::Body);
    area_->setWidget(body_);

    // The strip's own width is the design's; what the window shows of it is as
    // wide as the scroll area, and lies under the body's columns shown.
    stripView_ = new QWidget(this);
    stripView_->setObjectName(QStringLiteral("StatusStripView"));
    strip_ = new ClientArea(ClientArea::Part::StatusStrip, stripView_);
    connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, strip_,
            [this](int value) { strip_->move(-value, 0); });

    fitTo(body_->size());

    // The focus moves by Tab, a click, an access key, a group's paging or the
    // program itself: wherever it lands in the body, it is brought into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && body_->isAncestorOf(now)) reveal(now);
    });
}

void ScrolledClient::fitTo(QSize room) {
    const Extent bars{area_->verticalScrollBar()->sizeHint().width(),
                      area_->horizontalScrollBar()->sizeHint().height()};
    const ScrollFit fit = fitScrolling({body_->width(), body_->height()}, {room.width(), room.height()}, bars);
    // The bars are set, not left to the scroll area, so that the window's size and the bars agree.
    area_->setHorizontalScrollBarPolicy(fit.horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(fit.verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Placed here rather than by a layout, so that every control stands at its
    // place from the start, before the window is first shown.
    area_->setGeometry(0, 0, fit.view.width, fit.view.height);
    stripView_->setGeometry(0, fit.view.height, fit.view.width, strip_->height());
    setFixedSize(fit.view.width, fit.view.height + strip_->height());
}

void ScrolledClient::reveal(const QWidget* widget) {
    QRect target(widget->mapTo(body_, QPoint(0, 0)), widget->size());
    const QSize view = area_->viewport()->size();
    if (const QWidget* parent = widget->parentWidget()) {
        for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            const QRect row = target | QRect(label->mapTo(body_, QPoint(0, 0)), label->size());
            if (label->buddy() == widget && row.width() <= view.width() && row.height() <= view.height()) {
                target = row;
            }
        }
    }
    const int margin = twipsToPixels(kRevealMargin);
    QScrollBar* across = area_->horizontalScrollBar();
    QScrollBar* down = area_->verticalScrollBar();
    across->setValue(revealScroll(across->value(), view.width(), target.left(), target.width(), margin));
    down->setValue(revealScroll(down->value(), view.height(), target.top(), target.height(), margin));
}

}  // namespace vardolin::ui
