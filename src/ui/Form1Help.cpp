// The Help menu: the update check and the About window.
#include "ui/Dialog.h"
#include "ui/Dialog1.h"
#include "ui/Form1.h"

namespace vardolin::ui {

// The windows keep this forwarder, so a later setUrlOpener reaches windows already made.
UrlOpener Form1::forwardToUrlOpener() {
    return [this](const QUrl& address) { return urlOpener_ ? urlOpener_(address) : false; };
}

UpdateCheck& Form1::updateCheck() {
    if (!updateCheck_) updateCheck_ = new UpdateCheck(this, forwardToUrlOpener());
    return *updateCheck_;
}

// The download runs in the background; the update window appears at once saying so
// and shows the answer when it comes. Choosing the command again meanwhile shows the
// waiting window again and starts no second download.
void Form1::checkForUpdate() { updateCheck().run(); }

Dialog1* Form1::aboutWindow() const { return aboutWindow_.data(); }

void Form1::showAbout() {
    if (!aboutWindow_) aboutWindow_ = new Dialog1(this, forwardToUrlOpener());
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

}  // namespace vardolin::ui
