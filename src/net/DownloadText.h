#pragma once
// Fetches the body of a web address as text, without touching any window: the update
// check starts it, keeps the windows responsive while it runs and is told the outcome
// through finished().
//
// The body is kept byte for byte and read as text by the program's one rule for text
// bytes (TextDecoding.h), as the kit files are: nothing is dropped or merged whatever
// the server sends, line breaks and NUL bytes included. The status code is not
// examined: an error page's body is returned like any other. An address that cannot
// be opened yields the empty text.
//
// Because the server is outside our control, a download is bounded in time and size:
// when the time limit passes, the download ends with what has arrived; a body larger
// than the size limit is cut there, and nothing beyond the limit is read from the
// network, so an endless answer costs no more memory than a full one.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace vardolin::net {

struct DownloadTextRequest {
    QUrl address;
    // From the start of the download to its end, whatever arrives meanwhile.
    std::chrono::milliseconds timeLimit{15'000};
    // Bytes of the body kept at most.
    qint64 sizeLimit = 1024 * 1024;
};

struct DownloadTextResult {
    QUrl address;
    QByteArray body;         // the bytes that arrived, as sent; empty when nothing arrived
    QString text;            // the body read as text
    bool opened = false;     // the server answered with a response (any status)
    bool timedOut = false;   // ended by the time limit
    bool truncated = false;  // cut at the size limit
    QString failure;         // why the transfer ended early, empty when it ended normally

    // The answer stopped at the time or size limit: the body is only its beginning.
    bool incomplete() const { return timedOut || truncated; }
};

class TextDownloader : public QObject {
    Q_OBJECT
public:
    explicit TextDownloader(QObject* parent = nullptr);
    ~TextDownloader() override;

    // Starts downloading request.address and returns true; finished() follows exactly
    // once, never from inside this call. While a download runs, another request is
    // refused (false) and the running one goes on untouched.
    bool DownloadText(const DownloadTextRequest& request);

    bool isRunning() const { return running_; }

    // What the network stack calls the client: kept from the first version of the program.
    static constexpr char kUserAgent[] = "vb wininet";

signals:
    void finished(const vardolin::net::DownloadTextResult& result);

private:
    void takeArrivedBytes();
    void finish(const QString& failure);

    QNetworkAccessManager* network_ = nullptr;
    QTimer* deadline_ = nullptr;
    QPointer<QNetworkReply> reply_;
    DownloadTextRequest request_;
    QByteArray body_;
    bool running_ = false;
    bool timedOut_ = false;
    bool truncated_ = false;
};

}  // namespace vardolin::net

Q_DECLARE_METATYPE(vardolin::net::DownloadTextResult)
