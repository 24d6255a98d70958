/*
 * Builds the About window and the clickable label it uses for its links. ClickLabel turns a left
 * press released inside it, or Enter or Space while it has the focus, into clicked, and draws a
 * focus frame around its text. Dialog1 builds five labels from one table and two ImageViews from
 * another, and stores each under its design number, so slot 0 of both arrays stays empty. Label2
 * and Label3 are ClickLabels whose clicks hand mailLink and websiteLink to the opener.
 */
#include "ui/Dialog1.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "core/version.h"
#include "net/MakerAddresses.h"
#include "ui/AboutLogos.h"
#include "ui/ArialFont.h"
#include "ui/ImageView.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

namespace vardolin::ui {

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms a click; a press of any other button clears one that is pending.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// A click is a press and a release on the label: a press dragged off it is no click.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The state is read before pressed_ is reset, and the base handler runs before clicked is
    // emitted, so a slot connected to clicked runs after the label has finished with the event.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

// A link reached by Tab is followed with Enter or Space, as a button is pressed.
void ClickLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Exactly no modifier: with any modifier held, the key goes on to QLabel unchanged.
    if (event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    // The frame hugs the text, so the keyboard's place shows without moving anything.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The text's box as laid out in the contents rectangle with the label's alignment. It is
    // widened by one pixel on each side and clipped to the label: text spanning x 0 to 80 in a
    // 100-pixel label gives a frame from 0 to 81.
    const QRect text = fontMetrics().boundingRect(contentsRect(), static_cast<int>(alignment()), this->text());
    option.rect = text.adjusted(-1, 0, 1, 0).intersected(rect());
    // The style receives the background colour for frames it draws in contrast to it.
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

Dialog1::Dialog1(QWidget* parent, UrlOpener opener) : QDialog(parent), opener_(std::move(opener)) {
    setObjectName(QStringLiteral("Dialog1"));
    setWindowTitle(
        QString::fromUtf8(vardolin::kWindowTitle.data(), static_cast<qsizetype>(vardolin::kWindowTitle.size())));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont font = arialFont();
    font.setPointSizeF(12);
    setFont(font);
    // The design's 6765 by 3480 twips.
    setFixedSize(twipsToPixels(6765), twipsToPixels(3480));
    // Closed, it is gone; the next About builds it again.
    setAttribute(Qt::WA_DeleteOnClose);

    // number is the design's LabelN suffix and the index into labels_; top and width are in twips.
    // Every line sits at left 120 and is 375 twips high; clickable picks a ClickLabel.
    struct Line {
        int number;
        int top;
        int width;
        QString text;
        bool clickable;
    };
    // The tops step by 615 twips from 240 to 2700: Label5 with the name comes first and Label4
    // with the version line comes last.
    const Line lines[] = {
        {5, 240, 2295, QStringLiteral("Vardolin"), false},
        {1, 855, 2295, net::makerNotice(), false},
        {2, 1470, 3735, QStringLiteral(" Email: ") + net::makerEmail(), true},
        {3, 2085, 2655, QStringLiteral("Website: ") + net::makerWebsiteWithoutScheme(), true},
        {4, 2700, 2295,
         QString::fromUtf8(vardolin::kVersionLine.data(), static_cast<qsizetype>(vardolin::kVersionLine.size())),
         false},
    };
    for (const Line& line : lines) {
        QLabel* label = line.clickable ? new ClickLabel(this) : new QLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(line.number));
        // Plain text, so the notice, the address and the version show as given, with no markup
        // read from them.
        label->setTextFormat(Qt::PlainText);
        label->setText(line.text);
        label->setGeometry(twipRect(120, line.top, line.width, 375));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // labels_ has six slots, so numbers 1 to 5 index it directly.
        labels_[line.number] = label;
    }
    // The two links are stops of the Tab order and say where they lead.
    labels_[2]->setFocusPolicy(Qt::StrongFocus);
    labels_[2]->setAccessibleName(QStringLiteral("Email ") + net::makerEmail());
    labels_[2]->setAccessibleDescription(QStringLiteral("Link: writes a new message to the maker"));
    labels_[3]->setFocusPolicy(Qt::StrongFocus);
    labels_[3]->setAccessibleName(QStringLiteral("Website ") + net::makerWebsiteWithoutScheme());
    labels_[3]->setAccessibleDescription(QStringLiteral("Link: opens the maker's website in the web browser"));
    setTabOrder(labels_[2], labels_[3]);
    // These casts rest on Label2 and Label3 being the two rows marked clickable in the table, and
    // so built as ClickLabel. Changing those flags means changing these lines too.
    connect(static_cast<ClickLabel*>(labels_[2]), &ClickLabel::clicked, this, [this] {
        // The link is built at the moment of the click; with an empty opener, the click does
        // nothing.
        if (opener_) opener_(mailLink());
    });
    connect(static_cast<ClickLabel*>(labels_[3]), &ClickLabel::clicked, this, [this] {
        if (opener_) opener_(websiteLink());
    });

    // twips is where the picture is shown; size and draw go together to the ImageView, which draws
    // the picture itself.
    struct Picture {
        int number;
        QRect twips;
        QSize size;
        QImage (*draw)(QSize);
    };
    const Picture pictures[] = {
        {1, QRect(4440, 120, 1950, 1395), kMakerLogoSize, makerLogo},
        {2, QRect(4080, 1800, 2580, 1335), kProgramLogoSize, programLogo},
    };
    for (const Picture& picture : pictures) {
        auto* view = new ImageView(this);
        view->setObjectName(QStringLiteral("Logo%1").arg(picture.number));
        view->setHighQuality(true);
        // Drawn at the size it is shown in device pixels, so it is sharp at any scale.
        view->setDrawnPicture(picture.size, picture.draw);
        view->setTwipGeometry(picture.twips.x(), picture.twips.y(), picture.twips.width(), picture.twips.height());
        logos_[picture.number] = view;
    }
}

// label(0) and logo(3) both give nullptr: the checks keep callers off the empty slot 0 and inside
// the arrays.
QLabel* Dialog1::label(int number) const { return number >= 1 && number <= 5 ? labels_[number] : nullptr; }
ImageView* Dialog1::logo(int number) const { return number == 1 || number == 2 ? logos_[number] : nullptr; }

// In StrictMode, an address holding characters a URL does not allow gives an invalid QUrl rather
// than one Qt has repaired.
QUrl Dialog1::mailLink() { return QUrl(QStringLiteral("mailto:") + net::makerEmail(), QUrl::StrictMode); }
QUrl Dialog1::websiteLink() { return QUrl(net::makerWebsite(), QUrl::StrictMode); }

}  // namespace vardolin::ui
