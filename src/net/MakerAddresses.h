#pragma once
// What the program says about its maker, in one place: the update server's two pages
// (from the build setting VARDOLIN_UPDATE_SERVER), the mail and website links and the
// notice of the About window.

#include <QString>
#include <QUrl>

namespace vardolin::net {

// The plain text naming the newest version.
QUrl updateTextAddress();
// The web page from which the newest version is downloaded.
QUrl updatePageAddress();

// The maker's mail address and website. Placeholders under ".test", a top-level domain
// reserved so that it never resolves, until the maker publishes real ones. They must
// stay short enough to fit the About window's lines after " Email: " and "Website: "
// (the website line is only 177 pixels wide, too narrow for a longer ".example" name).
inline constexpr char16_t kMakerEmail[] = u"ostrevik@vardolin.test";
inline constexpr char16_t kMakerWebsite[] = u"http://vardolin.test";

// The maker's copyright notice.
QString makerNotice();

QString makerEmail();
// The website with its scheme, as it is opened.
QString makerWebsite();
// The website as people write it: without "http://" or "https://".
QString makerWebsiteWithoutScheme();

}  // namespace vardolin::net
