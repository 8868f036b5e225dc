#pragma once

// Shared pieces of the map tile engine tests: tile images, the sqlite3 command-line tool as an
// independent reader of cache files, and a tile server on loopback.

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "HttpTestServer.h"

namespace MapTileTestSupport {

/// A 256-pixel PNG tile: a colour with a white frame and a diagonal, and a small mark whose place
/// depends on the tile address (distinct bytes per tile). No fonts: usable without a GUI.
inline QByteArray pngTile(int x = 0, int y = 0, int z = 0, const QColor &color = QColor(90, 140, 200))
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawRect(1, 1, 253, 253);
    painter.drawLine(0, 0, 255, 255);
    painter.fillRect(QRect(16 + ((x * 37 + z * 11) % 200), 16 + ((y * 53 + z * 7) % 200), 24, 24), QColor(240, 200, 60));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Runs the sqlite3 command-line tool on a database file; its standard output, trimmed. While
/// the cache worker writes, the tool waits for the file (up to ten seconds) instead of failing
/// with "database is locked" and printing nothing.
inline QString sqlite(const QString &database, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), database, sql});
    if (!process.waitForFinished(60000)) {
        return QStringLiteral("<sqlite3 did not finish>");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

/// Serves "/tiles/{z}/{x}/{y}.png" with a PNG per tile; the handler counts requests per path.
inline void serveTiles(HttpTestServer &server, const QColor &color = QColor(90, 140, 200))
{
    server.setPrefixRoute(QStringLiteral("/tiles/"), [color](const HttpTestServer::Request &request) {
        static const QRegularExpression pattern(QStringLiteral("^/tiles/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const QRegularExpressionMatch match = pattern.match(request.path);
        if (!match.hasMatch()) {
            return HttpTestServer::Response::withStatus(404);
        }
        return HttpTestServer::Response::ok(pngTile(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(1).toInt(), color),
                                            QByteArrayLiteral("image/png"));
    });
}

/// A custom tile address on the server with its placeholders kept as typed ({z}, {x}, {y}).
inline QString urlTemplate(const HttpTestServer &server, const QString &pathAndQuery)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(pathAndQuery);
}

/// Number of requests whose path starts with the prefix.
inline int requestsUnder(const HttpTestServer &server, const QString &prefix)
{
    int count = 0;
    for (const HttpTestServer::Request &request : server.requests()) {
        if (request.path.startsWith(prefix)) {
            ++count;
        }
    }
    return count;
}

} // namespace MapTileTestSupport
