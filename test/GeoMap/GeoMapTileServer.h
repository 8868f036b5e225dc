#pragma once

// The loopback tile server of the GeoMap tile source tests (geomap_tile_server.py, PNGs made with
// Pillow): Terrarium tiles of a tilted plane plus a cone, imagery with one colour per tile, and
// faults per request path. Also the analytic surface and colours it serves, and the sqlite3 tool
// as an independent reader of the tile cache.

#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProvider.h"
#include "QGeoFileTileCacheMOX.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtTest/QTest>

#include <atomic>
#include <cmath>
#include <memory>

class GeoMapTileServer
{
public:
    ~GeoMapTileServer() { stop(); }

    // Starts the server and points the Terrarium, "Street Map" and "Bing Road" addresses at it.
    bool start()
    {
        stop();
        if (!_root.isValid()) {
            return false;
        }
        const QString script = qEnvironmentVariable("MOX_TEST_SOURCE_DIR")
                               + QStringLiteral("/test/GeoMap/geomap_tile_server.py");
        // Debian's interpreter carries Pillow; a python3 earlier on the PATH may not.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStandardPaths::findExecutable(QStringLiteral("python3"));
        _process = std::make_unique<QProcess>();
        _process->setProcessChannelMode(QProcess::SeparateChannels);
        _process->start(python, {script, _root.path()});
        if (!_process->waitForStarted(10000)) {
            return false;
        }
        QByteArray line;
        QDeadlineTimer deadline(30000);
        while (!line.contains('\n') && !deadline.hasExpired()) {
            if (!_process->waitForReadyRead(1000) && (_process->state() != QProcess::Running)) {
                qWarning() << "tile server:" << _process->readAllStandardError();
                return false;
            }
            line += _process->readAllStandardOutput();
        }
        if (!line.startsWith("PORT ")) {
            return false;
        }
        _port = line.mid(5).trimmed().toInt();
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(_port);
        MapProvider::setEndpointOverride(QStringLiteral("https://s3.amazonaws.com/elevation-tiles-prod"), base + QStringLiteral("/elev"));
        MapProvider::setEndpointOverride(QStringLiteral("https://tile.openstreetmap.org"), base + QStringLiteral("/img"));
        for (int server = 0; server < 4; ++server) {
            MapProvider::setEndpointOverride(QStringLiteral("https://ecn.t%1.tiles.virtualearth.net").arg(server), base + QStringLiteral("/bing"));
        }
        // The test programs run with downloads off; this server is local, so they may fetch.
        MOXTileNetworkAvailability::setForced(true);
        return _port > 0;
    }

    void stop()
    {
        MOXTileNetworkAvailability::setForced(std::nullopt);
        if (_process) {
            _process->kill();
            (void) _process->waitForFinished(10000);
            _process.reset();
        }
    }

    int port() const { return _port; }

    // Faults by request path ("/elev/terrarium/15/1/2.png" -> "404"); replaces the earlier set.
    void setFaults(const QMap<QString, QString> &faults)
    {
        QJsonObject object;
        for (auto it = faults.constBegin(); it != faults.constEnd(); ++it) {
            object.insert(it.key(), it.value());
        }
        QFile file(_root.filePath(QStringLiteral("faults.json.new")));
        (void) file.open(QIODevice::WriteOnly);
        (void) file.write(QJsonDocument(object).toJson());
        file.close();
        (void) QFile::remove(_root.filePath(QStringLiteral("faults.json")));
        (void) QFile::rename(file.fileName(), _root.filePath(QStringLiteral("faults.json")));
    }

    void setPlaceholder(const QByteArray &bytes)
    {
        QFile file(_root.filePath(QStringLiteral("placeholder.png")));
        (void) file.open(QIODevice::WriteOnly);
        (void) file.write(bytes);
    }

    // How often the path was asked for.
    int requestCount(const QString &path) const
    {
        QFile file(_root.filePath(QStringLiteral("requests.log")));
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        int count = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (QString::fromUtf8(line) == path) {
                ++count;
            }
        }
        return count;
    }

    // The path the station asks for when it wants this provider's tile.
    static QString pathOf(const QString &type, int z, int x, int y)
    {
        const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(type);
        return provider ? QUrl(provider->tileUrl(x, y, z)).path() : QString();
    }

    // The surface the server encodes, in Mercator metres (x east, y north).
    static constexpr double kCentreLongitude = 8.54;
    static constexpr double kCentreLatitude = 47.37;

    static QPointF centre()
    {
        constexpr double radius = 6378137.0;
        return QPointF(radius * qDegreesToRadians(kCentreLongitude),
                       radius * std::log(std::tan(M_PI / 4.0 + qDegreesToRadians(kCentreLatitude) / 2.0)));
    }

    static double heightAt(const QPointF &point)
    {
        const QPointF d = point - centre();
        const double cone = std::max(0.0, 300.0 * (1.0 - std::hypot(d.x(), d.y()) / 3000.0));
        return 400.0 + 0.01 * d.x() + 0.02 * d.y() + cone;
    }

    static QColor tileColour(int z, int x, int y)
    {
        return QColor((x * 67 + z * 13) % 256, (y * 101 + z * 29) % 256, ((x + y) * 37 + z * 71) % 256);
    }

private:
    QTemporaryDir _root;
    std::unique_ptr<QProcess> _process;
    int _port = 0;
};

namespace GeoMapTileCache {

// Runs the sqlite3 command-line tool on the cache database; its output, trimmed.
inline QString sqlite(const QString &database, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), database, sql});
    if (!process.waitForFinished(60000)) {
        return QStringLiteral("<sqlite3 did not finish>");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline QString hash(const QString &type, int x, int y, int z)
{
    return MOXMapUrlEngine::tileHash(MOXMapUrlEngine::getMapIdFromProviderType(type), x, y, z);
}

// "format|size" of the cached tile, or empty when the cache has none. Waits first until the cache
// worker has run every task queued before (its queue is first in, first out).
inline QString cachedTile(const QString &database, const QString &type, int x, int y, int z)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto *task = QGeoFileTileCacheMOX::createFetchTileTask(type, x, y, z);
    QObject::connect(task, &MOXFetchTileTask::tileFetched, [done](MOXCacheTile *tile) {
        delete tile;
        *done = true;
    });
    QObject::connect(task, &MOXMapTask::error, [done](MOXMapTask::TaskType, const QString &) { *done = true; });
    if (MOXMapEngine::instance()->addTask(task)) {
        (void) QTest::qWaitFor([done] { return done->load(); }, 30000);
    } else {
        delete task;
    }
    return sqlite(database, QStringLiteral("SELECT format || '|' || size FROM Tiles WHERE hash = '%1';").arg(hash(type, x, y, z)));
}

} // namespace GeoMapTileCache
