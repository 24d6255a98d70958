#pragma once
// A real HTTP server on the loopback interface for the download tests. Each test
// scripts what the server does once a request's headers have arrived: answer fully,
// answer in part and hang up, answer in part and go silent, or never answer.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace vardolin::test {

class LoopbackHttpServer : public QObject {
public:
    using Script = std::function<void(QTcpSocket& socket, const QByteArray& requestHead)>;

    explicit LoopbackHttpServer(Script script) : script_(std::move(script)) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return listening_; }
    QUrl Url(const QString& path = QStringLiteral("/Apps/Vardolin.txt")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    int connections() const { return connections_; }
    const QList<QByteArray>& requestHeads() const { return heads_; }

    // A full response. With framing "length" the size is announced, with "close" the
    // end of the connection ends the body, with "chunked" the body goes in chunks of 100.
    enum class Framing { Length, Close, Chunked };
    static void Answer(QTcpSocket& socket, const QByteArray& body, Framing framing = Framing::Length,
                       const QByteArray& status = "200 OK") {
        QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\n";
        if (framing == Framing::Length) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (framing == Framing::Chunked) head += "Transfer-Encoding: chunked\r\n";
        head += "Connection: close\r\n\r\n";
        socket.write(head);
        if (framing == Framing::Chunked) {
            for (qsizetype at = 0; at < body.size(); at += 100) {
                const QByteArray piece = body.mid(at, 100);
                socket.write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            }
            socket.write("0\r\n\r\n");
        } else {
            socket.write(body);
        }
        socket.disconnectFromHost();
    }

    // Announces announcedSize bytes but sends only `sent`, leaving the connection open.
    static void AnswerInPart(QTcpSocket& socket, const QByteArray& sent, qsizetype announcedSize) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announcedSize) + "\r\n\r\n" + sent);
        socket.flush();
    }

private:
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            socket->setParent(this);
            auto* head = new QByteArray;
            QObject::connect(socket, &QObject::destroyed, [head] { delete head; });
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
                if (head->endsWith("\r\n\r\n")) return;  // body of a request or a second request: ignored
                *head += socket->readAll();
                if (head->contains("\r\n\r\n")) {
                    *head = head->left(head->indexOf("\r\n\r\n") + 4);
                    heads_.append(*head);
                    script_(*socket, *head);
                }
            });
        }
    }

    Script script_;
    QTcpServer server_;
    bool listening_ = false;
    int connections_ = 0;
    QList<QByteArray> heads_;
};

// Every byte value, over and over, offset so that a lost or doubled piece shows.
inline QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

}  // namespace vardolin::test
