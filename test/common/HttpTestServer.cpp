/*
 * Serves scripted HTTP answers over loopback TCP or TLS, driven by Qt socket signals on the
 * thread's event loop. Bytes from a connection collect in a buffer keyed by socket until a whole
 * request is there; it is then recorded, announced by a signal and matched to a handler, whose
 * response is written at once or after a delay. An answer normally closes its connection, while a
 * stalled one is kept in a list until it is released or everything is closed. Routes and recorded
 * requests outlive a restart; sockets and buffers do not.
 */
#include "HttpTestServer.h"

#include <array>
#include <utility>

#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace HttpTestServerDetail {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Table-driven CRC-32 as the gzip trailer wants it: bits reflected, register started at all ones
// and inverted at the end. The nine bytes "123456789" give 0xCBF43926, and empty data gives 0.
quint32 crc32(const QByteArray &data)
{
    static const auto table = []() {
        std::array<quint32, 256> values{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            }
            values[i] = c;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFFu] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// Lowest byte first, whatever the host's byte order: 0x12345678 is appended as 78 56 34 12.
void appendLittleEndian32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

} // namespace HttpTestServerDetail

HttpTestServer::Response HttpTestServer::Response::ok(const QByteArray &body, const QByteArray &contentType)
{
    Response response;
    response.body = body;
    response.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return response;
}

HttpTestServer::Response HttpTestServer::Response::withStatus(int code, const QByteArray &body)
{
    Response response;
    response.status = code;
    response.body = body;
    return response;
}

HttpTestServer::Response HttpTestServer::Response::redirect(int code, const QUrl &location)
{
    Response response;
    response.status = code;
    response.headers.append({QByteArrayLiteral("Location"), location.toEncoded()});
    return response;
}

HttpTestServer::HttpTestServer(QObject *parent)
    : QObject(parent)
{
}

HttpTestServer::~HttpTestServer()
{
    // Aborting the sockets here runs their disconnected handlers while _buffers still exists.
    close();
}

bool HttpTestServer::listen()
{
    close();
    _tls = false;
    _server = std::make_unique<QTcpServer>();
    (void) connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpTestServer::_onNewConnection);
    // Port 0 lets the system pick a free port, so the real number can be read only once listening
    // has succeeded. On failure _port keeps its earlier value.
    if (!_server->listen(QHostAddress::LocalHost, 0)) {
        return false;
    }
    _port = _server->serverPort();
    return true;
}

bool HttpTestServer::listenTls(const QSslCertificate &certificate, const QSslKey &key)
{
    close();
    _tls = true;
    // Held as a QSslServer first because the TLS configuration cannot be set through the
    // QTcpServer pointer the class stores.
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // The client is not asked for a certificate; whether it accepts this server's one is its own
    // decision.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    _server = std::move(server);
    (void) connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpTestServer::_onNewConnection);
    if (!_server->listen(QHostAddress::LocalHost, 0)) {
        return false;
    }
    _port = _server->serverPort();
    return true;
}

void HttpTestServer::close()
{
    if (_server) {
        _server->close();
    }
    // The entries are guarded pointers because a socket deletes itself after disconnecting and its
    // entry stays in the list, then null.
    for (const QPointer<QTcpSocket> &socket : std::as_const(_sockets)) {
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
    _sockets.clear();
    // The keys are raw addresses, so a leftover entry could hand old bytes to a new socket
    // allocated at the same place.
    _buffers.clear();
}

bool HttpTestServer::isListening() const
{
    return _server && _server->isListening();
}

QUrl HttpTestServer::url(const QString &pathAndQuery) const
{
    // The path goes in last, so an escape such as %20 in it is not mistaken for a place marker.
    // Scheme and port come from the latest listen call, so ask for a URL only after that has
    // succeeded.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(_port).arg(pathAndQuery));
}

void HttpTestServer::releaseStalled()
{
    // The list is emptied before any abort, since abort can emit signals that run other code; a
    // stall added meanwhile waits for the next release.
    const QList<QPointer<QTcpSocket>> stalled = std::exchange(_stalled, {});
    for (const QPointer<QTcpSocket> &socket : stalled) {
        if (socket) {
            socket->abort();
        }
    }
}

void HttpTestServer::setRoute(const QString &path, const Response &response)
{
    // The handler keeps its own copy of the response, so later changes to the caller's object have
    // no effect. An existing route for the path is replaced.
    _routes.insert(path, [response](const Request &) { return response; });
}

void HttpTestServer::setPrefixRoute(const QString &prefix, Handler handler)
{
    _prefixRoutes.insert(prefix, std::move(handler));
}

void HttpTestServer::setRoute(const QString &path, Handler handler)
{
    _routes.insert(path, std::move(handler));
}

void HttpTestServer::removeRoute(const QString &path)
{
    (void) _routes.remove(path);
}

int HttpTestServer::requestCount(const QString &path) const
{
    int count = 0;
    for (const Request &request : _requests) {
        // The query is ignored: requests for /a and /a?x=1 both count towards /a.
        if (request.path == path) {
            ++count;
        }
    }
    return count;
}

void HttpTestServer::_onNewConnection()
{
    while (_server && _server->hasPendingConnections()) {
        QTcpSocket *const socket = _server->nextPendingConnection();
        if (!socket) {
            continue;
        }
        // A pending socket belongs to the QTcpServer that accepted it; with this parent it is not
        // destroyed when _server is replaced.
        socket->setParent(this);
        _sockets.append(socket);
        (void) connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { _onReadyRead(socket); });
        (void) connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            (void) _buffers.remove(socket);
            // Deletion is deferred because this runs inside a signal of the same socket.
            socket->deleteLater();
        });
        // Data that arrived before readyRead was connected would otherwise sit unread until more
        // came.
        if (socket->bytesAvailable() > 0) {
            _onReadyRead(socket);
        }
    }
}

void HttpTestServer::_onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();

    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        // "GET /a?x=1 HTTP/1.1" gives method GET, target /a?x=1 and path /a. Trimming takes off
        // the carriage return left by splitting at the line feed, and missing parts come out
        // empty.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = QString::fromUtf8(requestLine.value(1));
        request.path = request.target.section(QLatin1Char('?'), 0, 0);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) {
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
        }
        // A request without this header yields 0 and so has no body.
        const qsizetype bodyLength = request.headers.value(QByteArrayLiteral("content-length")).toLongLong();
        // The buffer is left untouched when the body is incomplete; the next readyRead parses the
        // head again from the start.
        if (buffer.size() < (headerEnd + 4 + bodyLength)) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, bodyLength);
        buffer.remove(0, headerEnd + 4 + bodyLength);

        // Recorded before answering, so a handler that asks for the request count already finds
        // this request in it.
        _requests.append(request);
        emit requestReceived(request.path);
        _answer(socket, request);
    }
}

void HttpTestServer::_answer(QTcpSocket *socket, const Request &request)
{
    const auto route = _routes.constFind(request.path);
    Handler prefixHandler;
    // Starting at -1 lets even an empty prefix match. For /a/b/c, the prefix /a/b (4) beats /a (2)
    // in whatever order the hash yields them.
    qsizetype prefixLength = -1;
    for (auto it = _prefixRoutes.cbegin(); it != _prefixRoutes.cend(); ++it) {
        if (request.path.startsWith(it.key()) && (it.key().size() > prefixLength)) {
            prefixLength = it.key().size();
            prefixHandler = it.value();
        }
    }
    const Response response = (route != _routes.cend()) ? route.value()(request)
                              : prefixHandler           ? prefixHandler(request)
                                                        : Response::withStatus(404, QByteArrayLiteral("not found"));

    if (response.delayMs > 0) {
        // The client may leave during the delay, so the socket can be closed or deleted by the
        // time the timer fires. With the server as context, the timer's call is dropped if the
        // server is destroyed first.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response]() {
            if (guard && (guard->state() == QAbstractSocket::ConnectedState)) {
                _send(guard, response);
            }
        });
    } else {
        _send(socket, response);
    }
}

void HttpTestServer::_send(QTcpSocket *socket, const Response &response)
{
    if (response.dropConnection) {
        socket->abort();
        return;
    }

    const QByteArray body = response.gzipEncoded ? gzip(response.body) : response.body;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                      + (response.reason.isEmpty() ? HttpTestServerDetail::reasonPhrase(response.status) : response.reason) + "\r\n";
    for (const auto &header : response.headers) {
        head += header.first + ": " + header.second + "\r\n";
    }
    if (response.gzipEncoded) {
        head += "Content-Encoding: gzip\r\n";
    }
    // The length is that of the whole body as sent, after compression, even for a stalled answer:
    // the client then knows that bytes are still due and keeps waiting.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";

    (void) socket->write(head);
    // The limit counts bytes of the encoded body; 0 sends the head alone.
    if (response.stallAfterBytes >= 0) {
        (void) socket->write(body.left(response.stallAfterBytes));
        socket->flush();
        _stalled.append(socket);
        return; // the rest never comes; the connection stays open
    }
    (void) socket->write(body);
    // Closes only after the pending bytes are written, whereas abort would discard them.
    socket->disconnectFromHost();
}

QByteArray HttpTestServer::gzip(const QByteArray &data)
{
    QByteArray out;
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    qsizetype offset = 0;
    // A stored block's length field has 16 bits, hence the 65535 limit. 70000 bytes become a block
    // of 65535 and a final one of 4465 (length bytes 71 11, complement 8E EE). The test comes at
    // the end so that empty data still gets the final block the format requires.
    do {
        const qsizetype length = std::min<qsizetype>(65535, data.size() - offset);
        const bool last = (offset + length) >= data.size();
        out.append(static_cast<char>(last ? 0x01 : 0x00));
        const quint16 len = static_cast<quint16>(length);
        const quint16 nlen = static_cast<quint16>(~len);
        out.append(static_cast<char>(len & 0xFF));
        out.append(static_cast<char>(len >> 8));
        out.append(static_cast<char>(nlen & 0xFF));
        out.append(static_cast<char>(nlen >> 8));
        out.append(data.mid(offset, length));
        offset += length;
    } while (offset < data.size());
    HttpTestServerDetail::appendLittleEndian32(out, HttpTestServerDetail::crc32(data));
    // Trailer order is fixed: checksum first, then the uncompressed size modulo 2^32.
    HttpTestServerDetail::appendLittleEndian32(out, static_cast<quint32>(data.size()));
    return out;
}
