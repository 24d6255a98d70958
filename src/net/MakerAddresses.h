#pragma once
// Every address of the maker the program knows, in one place: the update server's two
// pages (from the build setting VARDOLIN_UPDATE_SERVER) and the mail and website links
// of the About window.

#include <QString>
#include <QUrl>

namespace vardolin::net {

// The plain text naming the newest version.
QUrl UpdateTextAddress();
// The web page from which the newest version is downloaded.
QUrl UpdatePageAddress();

// The maker's mail address and website. Placeholders under ".example", the domain
// reserved for documentation, until the maker publishes real ones: they must stay
// short enough to fit the About window's lines after " Email: " and "Website: ".
inline constexpr char16_t kMakerEmail[] = u"ostrevik@vardolin.example";
inline constexpr char16_t kMakerWebsite[] = u"http://www.vardolin.example";

QString MakerEmail();
// The website with its scheme, as it is opened.
QString MakerWebsite();
// The website as people write it: without "http://" or "https://".
QString MakerWebsiteWithoutScheme();

}  // namespace vardolin::net
