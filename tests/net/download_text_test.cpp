// The update check's download against a real HTTP server on loopback.

#include "net/DownloadText.h"
#include "net/MakerAddresses.h"
#include "tests/net/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <QFile>
#include <QTimer>

#if defined(_WIN32)
#define PSAPI_VERSION 2  // GetProcessMemoryInfo from kernel32, no extra library
#include <windows.h>
#include <psapi.h>
#elif defined(__linux__)
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace vardolin::net {
namespace {

using test::LoopbackHttpServer;
using test::Pattern;
using Framing = LoopbackHttpServer::Framing;

// Runs one download to its end and returns what finished() reported.
DownloadTextResult Download(const DownloadTextRequest& request) {
    TextDownloader downloader;
    QSignalSpy finished(&downloader, &TextDownloader::finished);
    EXPECT_TRUE(downloader.DownloadText(request));
    EXPECT_TRUE(finished.wait(10'000)) << "no end for " << request.address.toString().toStdString();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(downloader.isRunning());
    return finished.isEmpty() ? DownloadTextResult{} : finished.first().first().value<DownloadTextResult>();
}

DownloadTextRequest Quick(const QUrl& address) {
    DownloadTextRequest request;
    request.address = address;
    request.timeLimit = 300ms;
    return request;
}

struct BodyCase {
    const char* name;
    QByteArray body;
    Framing framing;
    QByteArray status;
};

// Whatever the server sends as the body comes back unchanged, whichever way the body
// is framed and whatever the status.
TEST(DownloadText, ReturnsTheBodyExactly) {
    const BodyCase cases[] = {
        {"three characters", "1.0", Framing::Length, "200 OK"},
        {"empty body", "", Framing::Length, "200 OK"},
        {"ends in a line break", "1.0\r\n", Framing::Length, "200 OK"},
        {"bare line feeds and blank lines", "0.9\n\nnotes\n", Framing::Close, "200 OK"},
        {"longer than 256 bytes, every byte value", Pattern(70'000), Framing::Length, "200 OK"},
        {"longer than 256 bytes, ended by the connection", Pattern(3'000), Framing::Close, "200 OK"},
        {"longer than 256 bytes, in chunks", Pattern(3'000), Framing::Chunked, "200 OK"},
        {"error page of a 404", "<html>Not Found</html>\r\n", Framing::Length, "404 Not Found"},
        {"error page of a 500", "down for maintenance", Framing::Close, "500 Internal Server Error"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](QTcpSocket& socket, const QByteArray&) {
            LoopbackHttpServer::Answer(socket, c.body, c.framing, c.status);
        });
        ASSERT_TRUE(server.listening());
        const DownloadTextResult result = Download(Quick(server.Url()));
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.timedOut);
        EXPECT_FALSE(result.truncated);
        EXPECT_TRUE(result.body == c.body) << "body changed on the way";
    }
}

TEST(DownloadText, ThreeCharactersAreThoseThreeCharacters) {
    LoopbackHttpServer server([](QTcpSocket& socket, const QByteArray&) { LoopbackHttpServer::Answer(socket, "1.0"); });
    EXPECT_EQ(Download(Quick(server.Url())).text, QStringLiteral("1.0"));
}

// The request goes straight to the server, says who asks and leaves no cache behind.
TEST(DownloadText, AsksDirectlyAsTheOldClient) {
    LoopbackHttpServer server([](QTcpSocket& socket, const QByteArray&) { LoopbackHttpServer::Answer(socket, "1.0"); });
    // A proxy for the whole application that refuses every connection: used, it would fail the download.
    QTcpServer closedProxy;
    ASSERT_TRUE(closedProxy.listen(QHostAddress::LocalHost, 0));
    const quint16 proxyPort = closedProxy.serverPort();
    closedProxy.close();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
    const DownloadTextResult result = Download(Quick(server.Url()));
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    EXPECT_EQ(result.text, QStringLiteral("1.0"));
    ASSERT_EQ(server.requestHeads().size(), 1);
    const QByteArray head = server.requestHeads().first();
    EXPECT_TRUE(head.startsWith("GET /Apps/Vardolin.txt HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nUser-Agent: vb wininet\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nAccept-Encoding: identity\r\n")) << head.toStdString();
}

TEST(DownloadText, ConnectionClosedMidBodyKeepsWhatArrived) {
    const QByteArray arrived = Pattern(600);
    LoopbackHttpServer server([&](QTcpSocket& socket, const QByteArray&) {
        LoopbackHttpServer::AnswerInPart(socket, arrived, 5'000);
        socket.disconnectFromHost();
    });
    const DownloadTextResult result = Download(Quick(server.Url()));
    EXPECT_TRUE(result.body == arrived) << "got " << result.body.size() << " bytes";
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.failure.isEmpty());
}

// A server that goes silent cannot hold the check: it ends at the time limit with
// what has arrived, the empty text if nothing.
TEST(DownloadText, SilentServerEndsAtTheTimeLimit) {
    struct SilentCase {
        const char* name;
        QByteArray sentBeforeSilence;
        bool answersAtAll;
    };
    const SilentCase cases[] = {
        {"accepts and never answers", "", false},
        {"sends part of the body, then nothing", "1.0 and mo", true},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](QTcpSocket& socket, const QByteArray&) {
            if (c.answersAtAll) LoopbackHttpServer::AnswerInPart(socket, c.sentBeforeSilence, 1'000);
        });
        QElapsedTimer clock;
        clock.start();
        const DownloadTextResult result = Download(Quick(server.Url()));
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_TRUE(result.timedOut);
        EXPECT_EQ(result.body, c.sentBeforeSilence);
        EXPECT_EQ(server.connections(), 1);
    }
}

TEST(DownloadText, AddressThatCannotBeOpenedGivesTheEmptyText) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    const QUrl addresses[] = {
        QUrl(QStringLiteral("http://127.0.0.1:%1/Apps/Vardolin.txt").arg(refusedPort)),
        QUrl(QStringLiteral("http://host.invalid/Apps/Vardolin.txt")),
        // Not web addresses: these must not read anything local.
        QUrl(QStringLiteral("file:///etc/hostname")),
        QUrl(QStringLiteral("data:text/plain,1.0")),
        QUrl(),
    };
    for (const QUrl& address : addresses) {
        SCOPED_TRACE(address.toString().toStdString());
        const DownloadTextResult result = Download(Quick(address));
        EXPECT_TRUE(result.text.isEmpty());
        EXPECT_FALSE(result.opened);
        EXPECT_FALSE(result.failure.isEmpty());
    }
}

TEST(DownloadText, BodyIsCutAtTheSizeLimit) {
    struct SizeCase {
        qsizetype bodySize;
        bool cut;
    };
    for (const SizeCase c : {SizeCase{1'000, false}, SizeCase{1'001, true}, SizeCase{300'000, true}}) {
        SCOPED_TRACE(c.bodySize);
        const QByteArray body = Pattern(c.bodySize);
        LoopbackHttpServer server(
            [&](QTcpSocket& socket, const QByteArray&) { LoopbackHttpServer::Answer(socket, body, Framing::Close); });
        DownloadTextRequest request = Quick(server.Url());
        request.sizeLimit = 1'000;
        const DownloadTextResult result = Download(request);
        EXPECT_EQ(result.truncated, c.cut);
        EXPECT_TRUE(result.body == body.left(1'000));
    }
}

// A server that never stops sending is cut at the limit too, not read forever.
TEST(DownloadText, EndlessBodyIsCutAtTheSizeLimit) {
    LoopbackHttpServer server([](QTcpSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
        auto feed = [&socket] {
            if (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() < 65'536)
                socket.write(QByteArray(16'384, 'x'));
        };
        QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, feed);
        feed();
    });
    DownloadTextRequest request = Quick(server.Url());
    request.timeLimit = 10s;
    request.sizeLimit = 200'000;
    const DownloadTextResult result = Download(request);
    EXPECT_TRUE(result.truncated);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.text, QString(200'000, u'x'));
}

// A server on a thread of its own that answers with an endless body, sending as
// fast as the client takes it, until the client hangs up.
class EndlessServer {
public:
    EndlessServer() {
        std::promise<quint16> listening;
        port_ = listening.get_future();
        thread_ = std::thread([this, ready = std::move(listening)]() mutable { Serve(ready); });
    }
    ~EndlessServer() {
        stop_ = true;
        thread_.join();
    }
    QUrl Url() { return QUrl(QStringLiteral("http://127.0.0.1:%1/Apps/Vardolin.txt").arg(port_.get())); }
    qint64 Sent() const { return sent_; }

private:
    void Serve(std::promise<quint16>& listening) {
        QTcpServer server;
        listening.set_value(server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0);
        if (!server.waitForNewConnection(10'000)) return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray head;
        while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(10'000)) head += socket->readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n");
        const QByteArray piece(64 * 1024, 'x');
        while (!stop_ && socket->state() == QAbstractSocket::ConnectedState) {
            if (socket->bytesToWrite() < 4 * piece.size()) sent_ += socket->write(piece);
            socket->waitForBytesWritten(50);
        }
    }

    std::future<quint16> port_;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

// What the process holds in memory now, in bytes.
std::optional<qint64> ResidentBytes() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return std::nullopt;
    return static_cast<qint64>(counters.WorkingSetSize);
#elif defined(__linux__)
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return std::nullopt;
    return fields[1].toLongLong() * static_cast<qint64>(sysconf(_SC_PAGESIZE));
#else
    return std::nullopt;
#endif
}

// The size limit bounds memory, not only the text kept: the download stops taking
// bytes from the network at the limit, however fast the server sends.
TEST(DownloadText, EndlessFastBodyCostsNoMoreMemoryThanTheLimit) {
    const std::optional<qint64> before = ResidentBytes();
    if (!before) GTEST_SKIP() << "this platform gives no resident size to measure";
    EndlessServer server;
    DownloadTextRequest request;
    request.address = server.Url();
    request.timeLimit = 10s;  // far more than the limit needs: it must be the size that ends it
    request.sizeLimit = 1024 * 1024;

    TextDownloader downloader;
    QSignalSpy finished(&downloader, &TextDownloader::finished);
    qint64 peak = *before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, ResidentBytes().value_or(0)); });
    sampler.start(2);
    ASSERT_TRUE(downloader.DownloadText(request));
    // A window busy drawing while the body streams in: whatever the network takes
    // meanwhile is held for the download.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sent() > 0; }, 10'000));
    std::this_thread::sleep_for(600ms);
    peak = std::max(peak, ResidentBytes().value_or(0));
    ASSERT_TRUE(finished.wait(20'000));
    peak = std::max(peak, ResidentBytes().value_or(0));
    const auto result = finished.first().first().value<DownloadTextResult>();
    EXPECT_TRUE(result.truncated);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.body.size(), request.sizeLimit);
    // The body kept, its text (two bytes a character), the server's and the network's
    // buffers, and what a sanitizer build holds back of freed memory: a bound that does
    // not grow with the time the window was busy. Taking whatever arrives meanwhile
    // grows by tens of megabytes here.
    EXPECT_LT(peak - *before, 3 * request.sizeLimit + 16 * 1024 * 1024)
        << "grew by " << (peak - *before) / 1024 << " KiB for a " << request.sizeLimit / 1024 << " KiB limit";
}

TEST(DownloadText, SecondCheckWhileOneRunsStartsNoOther) {
    LoopbackHttpServer server([](QTcpSocket& socket, const QByteArray&) {
        LoopbackHttpServer::AnswerInPart(socket, "0.9", 1'000);  // then silent until the limit
    });
    TextDownloader downloader;
    QSignalSpy finished(&downloader, &TextDownloader::finished);
    ASSERT_TRUE(downloader.DownloadText(Quick(server.Url())));
    EXPECT_TRUE(downloader.isRunning());
    EXPECT_FALSE(downloader.DownloadText(Quick(server.Url(QStringLiteral("/other")))));
    ASSERT_TRUE(finished.wait(10'000));
    QTest::qWait(100);  // room for a second answer that must not come
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().value<DownloadTextResult>().text, QStringLiteral("0.9"));
    EXPECT_EQ(server.connections(), 1);
    ASSERT_EQ(server.requestHeads().size(), 1);
    EXPECT_TRUE(server.requestHeads().first().startsWith("GET /Apps/Vardolin.txt "));

    // Once it has ended, the next check runs.
    EXPECT_TRUE(downloader.DownloadText(Quick(server.Url())));
    EXPECT_TRUE(finished.wait(10'000));
}

TEST(MakerAddresses, UpdateAddressesAreTheServerAndTheTwoPaths) {
    const QString server = QStringLiteral(VARDOLIN_UPDATE_SERVER);
    EXPECT_EQ(updateTextAddress().toString(QUrl::FullyEncoded), server + QStringLiteral("/Apps/Vardolin.txt"));
    EXPECT_EQ(updatePageAddress().toString(QUrl::FullyEncoded),
              server + QStringLiteral("/Apps/Vardolin%20Update.html"));
    EXPECT_EQ(updatePageAddress().path(), QStringLiteral("/Apps/Vardolin Update.html"));
}

}  // namespace
}  // namespace vardolin::net
