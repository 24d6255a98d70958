#include "ui/UrlOpener.h"

#include <QDesktopServices>

namespace vardolin::ui {

bool openUrlOnDesktop(const QUrl& address) {
    // Only links of the kinds the help windows show: anything else could start a
    // local program through the desktop's file associations.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return false;
    return QDesktopServices::openUrl(address);
}

}  // namespace vardolin::ui
