#pragma once

// A small HTTP/1.1 server for tests, listening on 127.0.0.1 on a port of its own choosing. Each
// path answers with a scripted response: status, headers, body, a delay before the answer, a
// redirect, a gzip-encoded body, a stalled body or a dropped connection. Plain HTTP, or HTTPS
// with a certificate the test supplies. Requests are recorded for the test to inspect.
//
//     HttpTestServer server;
//     QVERIFY(server.listen());
//     server.setRoute("/file.json", HttpTestServer::Response::ok("{}"));
//     server.setRoute("/old", HttpTestServer::Response::redirect(301, server.url("/file.json")));
//     download.start(server.url("/file.json").toString());

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QString target;                       ///< path with query, as sent
        QString path;                         ///< path only
        QHash<QByteArray, QByteArray> headers; ///< names in lower case
        QByteArray body;
    };

    struct Response {
        int status = 200;
        QByteArray reason;                               ///< empty: a standard text
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;                 ///< wait before answering
        bool gzipEncoded = false;        ///< send the body gzip-compressed with Content-Encoding: gzip
        int stallAfterBytes = -1;        ///< >= 0: send this much of the body, then hold the connection
        bool dropConnection = false;     ///< close the connection without any answer

        static Response ok(const QByteArray &body, const QByteArray &contentType = QByteArrayLiteral("application/octet-stream"));
        static Response withStatus(int code, const QByteArray &body = QByteArray());
        static Response redirect(int code, const QUrl &location);
    };

    using Handler = std::function<Response(const Request &)>;

    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    /// Starts plain HTTP on 127.0.0.1 with an ephemeral port.
    bool listen();
    /// Starts HTTPS on 127.0.0.1 with an ephemeral port and the given certificate and key.
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key);
    /// Stops listening and drops every open connection.
    void close();
    bool isListening() const;

    quint16 port() const { return _port; }
    /// "http://127.0.0.1:<port><path>" (https when listening with TLS).
    QUrl url(const QString &pathAndQuery) const;

    void setRoute(const QString &path, const Response &response);
    void setRoute(const QString &path, Handler handler);
    /// Answers every path that starts with the prefix and has no route of its own (the longest
    /// matching prefix wins).
    void setPrefixRoute(const QString &prefix, Handler handler);
    void removeRoute(const QString &path);
    /// Closes every connection held by a stalled answer (`stallAfterBytes`): the client sees
    /// its request end with an error.
    void releaseStalled();

    int requestCount(const QString &path) const;
    QList<Request> requests() const { return _requests; }
    Request lastRequest() const { return _requests.isEmpty() ? Request() : _requests.last(); }

    /// A valid gzip stream (stored deflate blocks) holding the data.
    static QByteArray gzip(const QByteArray &data);

signals:
    void requestReceived(const QString &path);

private:
    void _onNewConnection();
    void _onReadyRead(QTcpSocket *socket);
    void _answer(QTcpSocket *socket, const Request &request);
    void _send(QTcpSocket *socket, const Response &response);

    std::unique_ptr<QTcpServer> _server;
    bool _tls = false;
    quint16 _port = 0;
    QHash<QString, Handler> _routes;
    QHash<QString, Handler> _prefixRoutes;
    QList<Request> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QList<QPointer<QTcpSocket>> _sockets;
    QList<QPointer<QTcpSocket>> _stalled;
};
