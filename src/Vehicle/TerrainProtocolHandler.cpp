/*
 * Answers the autopilot's terrain requests from the tile cache and passes its terrain reports on.
 * A request taken by handleMessage is stored in _currentRequest, whose mask doubles as the list of
 * blocks still to do. _sendNextTerrainData works that list off, called directly for the first
 * block and by _dataTimer after that, and takes the lowest set bit on each pass. _sendTerrainData
 * clears the bit once the block is finished with. Reports flow the other way, into the terrain
 * facts and the terrainReportReceived signal.
 */
#include "TerrainProtocolHandler.h"

#include "TerrainFactGroup.h"
#include "TerrainTileManager.h"
#include "Vehicle.h"

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(TerrainProtocolHandlerLog, "Vehicle.TerrainProtocolHandler")

TerrainProtocolHandler::TerrainProtocolHandler(Vehicle *vehicle, TerrainFactGroup *terrainFactGroup, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _terrainFactGroup(terrainFactGroup)
{
    _dataTimer.setSingleShot(false);
    _dataTimer.setInterval(kDataIntervalMs);
    (void) connect(&_dataTimer, &QTimer::timeout, this, &TerrainProtocolHandler::_sendNextTerrainData);
}

bool TerrainProtocolHandler::handleMessage(const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_TERRAIN_REQUEST:
        _handleTerrainRequest(message);
        return true;
    case MAVLINK_MSG_ID_TERRAIN_REPORT:
        _handleTerrainReport(message);
        return true;
    default:
        return false;
    }
}

void TerrainProtocolHandler::_handleTerrainRequest(const mavlink_message_t &message)
{
    mavlink_terrain_request_t request{};
    mavlink_msg_terrain_request_decode(&message, &request);
    // A corner of exactly 0/0 needs its own test, because isValid() below would accept it.
    if ((request.lat == 0) && (request.lon == 0)) {
        qCDebug(TerrainProtocolHandlerLog) << "Ignoring TERRAIN_REQUEST with lat=0, lon=0";
        return;
    }
    const QGeoCoordinate corner(request.lat / 1e7, request.lon / 1e7);
    // Zero spacing would put all 16 points of a block on one spot. A refused request leaves the
    // one under way untouched.
    if (!corner.isValid() || (request.grid_spacing == 0)) {
        qCDebug(TerrainProtocolHandlerLog) << "Ignoring TERRAIN_REQUEST outside the globe or without grid spacing" << corner
                                           << request.grid_spacing;
        return;
    }
    qCDebug(TerrainProtocolHandlerLog) << "TERRAIN_REQUEST" << corner << "spacing" << request.grid_spacing << "mask" << Qt::hex << request.mask;
    // A new request replaces an unfinished one, whose open blocks are dropped. The first block is
    // tried at once; a full mask of 56 then needs 55 more ticks, about 4.6 s, if all heights are
    // at hand.
    _currentRequest = request;
    _requestActive = true;
    _sendNextTerrainData();
}

QGeoCoordinate TerrainProtocolHandler::blockCorner(const QGeoCoordinate &requestCorner, int row, int column, double spacing)
{
    // A block spans four grid steps. With 100 m spacing, row 2 and column 3 lie 1200 m east and
    // 800 m north of the request corner.
    return requestCorner.atDistanceAndAzimuth(4.0 * column * spacing, 90.0).atDistanceAndAzimuth(4.0 * row * spacing, 0.0);
}

QList<QGeoCoordinate> TerrainProtocolHandler::blockPoints(const QGeoCoordinate &blockCorner, double spacing)
{
    QList<QGeoCoordinate> points;
    points.reserve(16);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Point (i, j) lands at index 4 * i + j, the order in which the heights are sent:
            // index 6 is one step north and two steps east.
            points.append(blockCorner.atDistanceAndAzimuth(j * spacing, 90.0).atDistanceAndAzimuth(i * spacing, 0.0));
        }
    }
    return points;
}

void TerrainProtocolHandler::_sendNextTerrainData()
{
    if (!_requestActive) {
        return;
    }
    const QGeoCoordinate corner(_currentRequest.lat / 1e7, _currentRequest.lon / 1e7);
    for (int row = 0; row < kBlockRows; ++row) {
        for (int column = 0; column < kBlockColumns; ++column) {
            // Row 2, column 3 is bit 19. Bits run up to 55, so the mask test must shift a 64-bit
            // one.
            const uint8_t bit = static_cast<uint8_t>((row * kBlockColumns) + column);
            if ((_currentRequest.mask & (uint64_t(1) << bit)) == 0) {
                continue;
            }
            (void) _sendTerrainData(blockCorner(corner, row, column, _currentRequest.grid_spacing), bit);
            // Starting a running timer begins its interval anew, so the next try comes a full tick
            // later. A block still waiting for its tile kept its bit and is found first again.
            _dataTimer.start();
            return;
        }
    }
    _requestActive = false;
}

bool TerrainProtocolHandler::_sendTerrainData(const QGeoCoordinate &blockCorner, uint8_t gridBit)
{
    const QList<QGeoCoordinate> points = blockPoints(blockCorner, _currentRequest.grid_spacing);
    QList<double> heights;
    bool error = false;
    if (!TerrainTileManager::instance()->getAltitudesForCoordinates(points, heights, error)) {
        return false;
    }
    // From here the block counts as done. A lookup that ended in an error clears its bit too, so
    // it is not repeated and the later blocks get their turn.
    _currentRequest.mask &= ~(uint64_t(1) << gridBit);
    if (error || (heights.count() != points.count())) {
        qCDebug(TerrainProtocolHandlerLog) << "terrain data unavailable for gridBit" << gridBit;
        return true;
    }

    int16_t data[16];
    for (int index = 0; index < 16; ++index) {
        // Whole metres, rounded to nearest (the tiles already hold whole metres).
        const double rounded = std::round(heights.at(index));
        // The clamp comes before the cast because converting a double outside the int16_t range is
        // undefined: 40000 m is sent as 32767.
        data[index] = static_cast<int16_t>(qBound(double(std::numeric_limits<int16_t>::min()), rounded,
                                                  double(std::numeric_limits<int16_t>::max())));
    }
    // The reply carries the request's own corner and spacing; gridBit alone tells which block the
    // heights belong to.
    const mavlink_terrain_request_t request = _currentRequest;
    (void) _vehicle->sendStationMessage("TERRAIN_DATA", [&](uint8_t channel, uint32_t systemId, uint8_t componentId, mavlink_message_t *message) {
        (void) mavlink_msg_terrain_data_pack_chan(systemId, componentId, channel, message, request.lat, request.lon, request.grid_spacing,
                                                  gridBit, data);
    });
    return true;
}

void TerrainProtocolHandler::_handleTerrainReport(const mavlink_message_t &message)
{
    mavlink_terrain_report_t report{};
    mavlink_msg_terrain_report_decode(&message, &report);
    if (_terrainFactGroup) {
        _terrainFactGroup->blocksPending()->setRawValue(report.pending);
        _terrainFactGroup->blocksLoaded()->setRawValue(report.loaded);
    }
    const QGeoCoordinate coordinate(report.lat / 1e7, report.lon / 1e7);
    // A spacing of 0 marks a report without terrain data, so its height field must not be taken
    // for a real 0 m.
    const double terrainHeight = (report.spacing != 0) ? double(report.terrain_height) : qQNaN();
    emit terrainReportReceived(coordinate, terrainHeight, report.current_height, report.pending, report.loaded);

    if (TerrainProtocolHandlerLog().isDebugEnabled() && coordinate.isValid()) {
        QList<double> heights;
        bool error = false;
        QString station = QStringLiteral("N/A");
        if (TerrainTileManager::instance()->getAltitudesForCoordinates({coordinate}, heights, error)) {
            station = error ? QStringLiteral("Error") : QString::number(heights.value(0));
        }
        qCDebug(TerrainProtocolHandlerLog) << "TERRAIN_REPORT" << coordinate
                                           << QStringLiteral("Vehicle(%1) MOX(%2)")
                                                  .arg(report.spacing != 0 ? QString::number(report.terrain_height) : QStringLiteral("n/a"), station);
    }
}

bool TerrainProtocolHandler::sendTerrainCheck(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        return false;
    }
    // Rounding keeps the nearest 1e-7 degree where a plain cast would cut towards zero. Even 180
    // degrees, 1800000000, fits an int32_t.
    const int32_t lat = static_cast<int32_t>(std::lround(coordinate.latitude() * 1e7));
    const int32_t lon = static_cast<int32_t>(std::lround(coordinate.longitude() * 1e7));
    return _vehicle->sendStationMessage("TERRAIN_CHECK", [&](uint8_t channel, uint32_t systemId, uint8_t componentId, mavlink_message_t *message) {
        (void) mavlink_msg_terrain_check_pack_chan(systemId, componentId, channel, message, lat, lon);
    });
}
