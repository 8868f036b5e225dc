#pragma once

// An elevation query service on loopback for the terrain tests. It answers
// "/api/v1/carpet?points=swLat,swLon,neLat,neLon" with the service's JSON envelope over a
// synthetic landscape, or with a scripted fault. The landscape is a bounded wave pattern with a
// ridge, so neighbouring cells and tiles have distinct heights anywhere on the globe:
//
//     height(lat, lon) = 500 + 300 * sin(300 * lat) + 200 * cos(200 * lon) + ridge
//     ridge            = 150 where |lon - 8.0075| < 0.001, else 0
//
// Each 0.01 degree tile is served as a carpet of kCells x kCells cells (37: inside a tile, cell
// edges never fall on the whole arc-seconds where a carpet's points lie); a cell's height is
// the landscape at the cell's centre in whole metres, sent with a fraction (.4) that the
// station must round away.

#include "HttpTestServer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

namespace TerrainTestSupport {

constexpr int kCells = 37;
constexpr double kTileDegrees = 0.01;

inline double landscape(double latitude, double longitude)
{
    const double ridge = (std::fabs(longitude - 8.0075) < 0.001) ? 150.0 : 0.0;
    return 500.0 + (300.0 * std::sin(300.0 * latitude)) + (200.0 * std::cos(200.0 * longitude)) + ridge;
}

/// The height the station must report for a coordinate: that of the centre of its cell, in
/// the tile that holds it, rounded to the nearest metre.
inline double expectedHeight(const QGeoCoordinate &coordinate)
{
    const double tileSouth = (std::floor((coordinate.latitude() + 90.0) / kTileDegrees) * kTileDegrees) - 90.0;
    const double tileWest = (std::floor((coordinate.longitude() + 180.0) / kTileDegrees) * kTileDegrees) - 180.0;
    const double cell = kTileDegrees / kCells;
    const int row = std::min(kCells - 1, static_cast<int>(std::floor((coordinate.latitude() - tileSouth) / cell)));
    const int column = std::min(kCells - 1, static_cast<int>(std::floor((coordinate.longitude() - tileWest) / cell)));
    return std::round(landscape(tileSouth + ((row + 0.5) * cell), tileWest + ((column + 0.5) * cell)));
}

/// The service's carpet reply for one tile.
inline QByteArray carpetReply(double swLat, double swLon, double neLat, double neLon, int cells = kCells)
{
    QJsonArray carpet;
    double minHeight = 1e9;
    double maxHeight = -1e9;
    double sum = 0.0;
    const double latCell = (neLat - swLat) / cells;
    const double lonCell = (neLon - swLon) / cells;
    for (int row = 0; row < cells; ++row) {
        QJsonArray heights;
        for (int column = 0; column < cells; ++column) {
            const double height = std::round(landscape(swLat + ((row + 0.5) * latCell), swLon + ((column + 0.5) * lonCell))) + 0.4;
            heights.append(height);
            minHeight = std::min(minHeight, height);
            maxHeight = std::max(maxHeight, height);
            sum += height;
        }
        carpet.append(heights);
    }
    const QJsonObject data{
        {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("sw"), QJsonArray{swLat, swLon}}, {QStringLiteral("ne"), QJsonArray{neLat, neLon}}}},
        {QStringLiteral("stats"), QJsonObject{{QStringLiteral("min"), minHeight}, {QStringLiteral("max"), maxHeight},
                                              {QStringLiteral("avg"), sum / (cells * cells)}}},
        {QStringLiteral("carpet"), carpet},
    };
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}, {QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

/// Serves the landscape; `fault` (when set) answers instead for every request.
class ElevationService
{
public:
    explicit ElevationService(HttpTestServer &server)
        : _server(server)
    {
        _server.setRoute(QStringLiteral("/api/v1/carpet"), [this](const HttpTestServer::Request &request) { return _answer(request); });
    }

    std::function<HttpTestServer::Response(const HttpTestServer::Request &)> fault;

    int requestCount() const { return _server.requestCount(QStringLiteral("/api/v1/carpet")); }

private:
    HttpTestServer::Response _answer(const HttpTestServer::Request &request)
    {
        if (fault) {
            return fault(request);
        }
        const QUrlQuery query(QUrl(request.target).query());
        const QStringList points = query.queryItemValue(QStringLiteral("points")).split(QLatin1Char(','));
        if (points.count() != 4) {
            return HttpTestServer::Response::withStatus(400);
        }
        return HttpTestServer::Response::ok(carpetReply(points[0].toDouble(), points[1].toDouble(), points[2].toDouble(), points[3].toDouble()),
                                            QByteArrayLiteral("application/json"));
    }

    HttpTestServer &_server;
};

} // namespace TerrainTestSupport
