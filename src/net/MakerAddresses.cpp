#include "net/MakerAddresses.h"

#include "core/version.h"

#ifndef VARDOLIN_UPDATE_SERVER
#error "VARDOLIN_UPDATE_SERVER is set by src/net/CMakeLists.txt"
#endif

namespace vardolin::net {
namespace {

// A server given with a trailing slash must not yield "//Apps/...".
QString updateServer() {
    QString server = QStringLiteral(VARDOLIN_UPDATE_SERVER);
    while (server.endsWith(u'/')) server.chop(1);
    return server;
}

}  // namespace

// The page path keeps its "%20" as written: the server knows the page by that encoded name.
QUrl updateTextAddress() { return QUrl(updateServer() + QStringLiteral("/Apps/Vardolin.txt"), QUrl::StrictMode); }
QUrl updatePageAddress() {
    return QUrl(updateServer() + QStringLiteral("/Apps/Vardolin%20Update.html"), QUrl::StrictMode);
}

QString makerNotice() {
    return QString::fromUtf8(vardolin::kMakerNotice.data(), static_cast<qsizetype>(vardolin::kMakerNotice.size()));
}
QString makerEmail() { return QString::fromUtf16(kMakerEmail); }
QString makerWebsite() { return QString::fromUtf16(kMakerWebsite); }

QString makerWebsiteWithoutScheme() {
    const QUrl site(makerWebsite());
    QString shown = makerWebsite();
    const QString scheme = site.scheme() + QStringLiteral("://");
    if (!site.scheme().isEmpty() && shown.startsWith(scheme, Qt::CaseInsensitive)) shown.remove(0, scheme.size());
    return shown;
}

}  // namespace vardolin::net
