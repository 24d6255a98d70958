/*
 * Builds the update window and runs the update check that fills it. UpdateCheck owns one
 * TextDownloader, a child of it, whose finished signal leads to show. run starts a download and
 * then presents the window in its waiting state; show presents it again and puts into Label1
 * either the text or the not-completed notice. The window is held in a QPointer, so once its own
 * close button has deleted it, the next present builds a new one. Dialog keeps the opener it is
 * given and hands it the update page address from "Download".
 */
#include "ui/Dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "core/version.h"
#include "net/MakerAddresses.h"
#include "ui/ArialFont.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

namespace vardolin::ui {
namespace {

// Each call returns its own copy of the program's Arial face at the given point size, so setting
// one control's size never changes another's.
QFont arial(double points) {
    QFont font = arialFont();
    font.setPointSizeF(points);
    return font;
}

}  // namespace

Dialog::Dialog(QWidget* parent, UrlOpener opener) : QDialog(parent), opener_(std::move(opener)) {
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(
        QString::fromUtf8(vardolin::kWindowTitle.data(), static_cast<qsizetype>(vardolin::kWindowTitle.size())));
    setWindowIcon(programIcon());
    // A plain dialog frame: no help button, and no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(arial(12));
    // The design's 4950 by 1095 twips, converted to pixels by twipsToPixels.
    setFixedSize(twipsToPixels(4950), twipsToPixels(1095));
    // The close button ends the window; "Close" only hides it.
    setAttribute(Qt::WA_DeleteOnClose);

    label1_ = new QLabel(QStringLiteral("Label1"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    // Label1 takes the left part; the two buttons stand in a column to its right at 3240 twips,
    // 120 and 600 twips from the top.
    label1_->setGeometry(twipRect(120, 120, 3015, 855));
    label1_->setFont(arial(14.25));
    // The text comes from a server: shown as text, never read as markup or links.
    label1_->setTextFormat(Qt::PlainText);
    label1_->setTextInteractionFlags(Qt::NoTextInteraction);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_->setWordWrap(true);

    pushButton1_ = new QPushButton(QStringLiteral("Download"), this);
    pushButton1_->setObjectName(QStringLiteral("PushButton1"));
    pushButton1_->setGeometry(twipRect(3240, 120, 1575, 375));
    pushButton1_->setFont(arial(8.25));

    pushButton2_ = new QPushButton(QStringLiteral("Close"), this);
    pushButton2_->setObjectName(QStringLiteral("PushButton2"));
    pushButton2_->setGeometry(twipRect(3240, 600, 1575, 375));
    pushButton2_->setFont(arial(8.25));

    pushButton1_->setAccessibleDescription(QStringLiteral("Link: opens the update page in the web browser"));
    setTabOrder(pushButton1_, pushButton2_);
    pushButton1_->setFocus();

    connect(pushButton1_, &QPushButton::clicked, this, [this] {
        // With an empty opener, Download does nothing.
        if (opener_) opener_(net::updatePageAddress());
    });
    connect(pushButton2_, &QPushButton::clicked, this, &QWidget::hide);
}

void Dialog::reject() { hide(); }

void Dialog::showLatestVersion(const QString& text) {
    // Clearing the tip drops a reason left by an earlier check that did not complete.
    label1_->setToolTip(QString());
    label1_->setText(kVersionPrefix + text);
}

void Dialog::showChecking() {
    label1_->setToolTip(QString());
    label1_->setText(kChecking);
}

void Dialog::showCheckNotCompleted(const QString& why) {
    label1_->setToolTip(why);
    label1_->setText(kNotCompleted);
}

UpdateCheck::UpdateCheck(QWidget* mainWindow, UrlOpener opener)
    : QObject(mainWindow),
      mainWindow_(mainWindow),
      opener_(std::move(opener)),
      downloader_(new net::TextDownloader(this)) {
    // The request starts out with the update text address; setRequest may replace it before run.
    request_.address = net::updateTextAddress();
    connect(downloader_, &net::TextDownloader::finished, this, &UpdateCheck::show);
}

bool UpdateCheck::run() {
    // The window is presented whether or not the download started. When a check is already
    // running, false comes back and the window keeps waiting for that check's answer.
    const bool started = downloader_->DownloadText(request_);
    // The answer comes later, never from inside the call above.
    present()->showChecking();
    return started;
}

Dialog* UpdateCheck::present() {
    // Made only when missing, with the main window as its parent; the QPointer is null again once
    // the window has been deleted.
    if (!window_) window_ = new Dialog(mainWindow_, opener_);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_;
}

void UpdateCheck::show(const net::DownloadTextResult& result) {
    Dialog* window = present();
    if (result.incomplete()) {
        // A beginning of the text could pass for a whole version ("0.9" of "0.9.2").
        window->showCheckNotCompleted(result.failure);
    } else {
        window->showLatestVersion(result.text);
    }
    // Emitted after the window holds the result, so receivers find Label1 already filled.
    emit shown(result);
}

}  // namespace vardolin::ui
