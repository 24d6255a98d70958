#include "net/DownloadText.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "net/TextDecoding.h"

namespace vardolin::net {
namespace {

// Bytes the network may hold for us beyond those taken: small against the size limit.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Only web addresses: anything else (file:, data:, qrc:...) would let the build setting
// or a redirect read local data into the window.
bool isWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Failures of the transfer itself. HTTP status errors (404, 500...) are not failures
// here: their body is the answer.
bool isTransferFailure(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

}  // namespace

TextDownloader::TextDownloader(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), deadline_(new QTimer(this)) {
    qRegisterMetaType<DownloadTextResult>();
    // Straight to the server: a proxy configured elsewhere on the machine is not asked.
    network_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        takeArrivedBytes();
        finish(QStringLiteral("The server did not complete the answer in time."));
    });
}

TextDownloader::~TextDownloader() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool TextDownloader::DownloadText(const DownloadTextRequest& request) {
    if (running_) return false;
    running_ = true;
    request_ = request;
    body_.clear();
    timedOut_ = false;
    truncated_ = false;

    if (!isWebAddress(request.address)) {
        // Reported later, like every other outcome, so callers see one way of finishing.
        QMetaObject::invokeMethod(
            this, [this] { finish(QStringLiteral("The address cannot be opened.")); }, Qt::QueuedConnection);
        return true;
    }

    QNetworkRequest get(request.address);
    get.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    // The body is wanted as the server stores it: no compression to undo, and no
    // small compressed answer that unpacks into a huge one.
    get.setRawHeader("Accept-Encoding", "identity");
    // Always ask the server, and leave nothing of the answer behind on disk.
    get.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    get.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    get.setMaximumRedirectsAllowed(5);

    reply_ = network_->get(get);
    // The network stops taking bytes from the server while this many wait unread,
    // so what is held never grows far beyond the size limit, whatever the server sends.
    reply_->setReadBufferSize(std::min<qint64>(request.sizeLimit + 1, kReadBufferBytes));
    connect(reply_, &QNetworkReply::readyRead, this, &TextDownloader::takeArrivedBytes);
    connect(reply_, &QNetworkReply::finished, this, [this] {
        takeArrivedBytes();
        const QNetworkReply::NetworkError error = reply_ ? reply_->error() : QNetworkReply::NoError;
        finish(isTransferFailure(error) && reply_ ? reply_->errorString() : QString());
    });
    deadline_->start(request.timeLimit);
    return true;
}

void TextDownloader::takeArrivedBytes() {
    if (!reply_ || !running_) return;
    const qint64 room = request_.sizeLimit - body_.size();
    if (room > 0) body_ += reply_->read(room);
    if (body_.size() >= request_.sizeLimit && reply_->bytesAvailable() > 0) {
        truncated_ = true;
        finish(QStringLiteral("The answer is larger than %1 bytes; the rest was not read.").arg(request_.sizeLimit));
    }
}

void TextDownloader::finish(const QString& failure) {
    if (!running_) return;
    running_ = false;
    deadline_->stop();

    DownloadTextResult result;
    result.address = request_.address;
    result.timedOut = timedOut_;
    result.truncated = truncated_;
    result.failure = failure;
    if (QNetworkReply* reply = reply_.data()) {
        reply_ = nullptr;
        result.opened = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // Nothing more of this answer is wanted, whatever it still sends.
        reply->disconnect(this);
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    }
    result.body = std::exchange(body_, QByteArray());
    result.text = decodeText(result.body);
    emit finished(result);
}

}  // namespace vardolin::net
