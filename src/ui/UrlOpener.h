#pragma once
// How the help windows hand a web or mail address to the desktop: through the
// desktop's own URL handler, never through a command line that an address could
// change. Windows take the opener as a value so tests can record what would open.

#include <QUrl>

#include <functional>

namespace vardolin::ui {

// Returns whether the desktop accepted the address; the help windows ignore it,
// as a link that leads nowhere is not worth a message.
using UrlOpener = std::function<bool(const QUrl& address)>;

// QDesktopServices::openUrl: the user's web browser or mail program.
bool openUrlOnDesktop(const QUrl& address);

}  // namespace vardolin::ui
