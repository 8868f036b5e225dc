#pragma once

// The ground station's side of the MAVLink terrain protocol for one vehicle.
//
// An autopilot that follows terrain asks for heights with TERRAIN_REQUEST: the south-west
// corner of a grid of 7 x 8 blocks (rows northwards, columns eastwards), the grid spacing in
// metres and a 56-bit mask of the blocks it wants (bit = 8 * row + column). The station answers
// every requested block with one TERRAIN_DATA of 4 x 4 heights, one block per 83 ms tick, from
// the terrain tile cache; a block whose tile is still downloading is tried again on the next
// tick. TERRAIN_REPORT from the vehicle updates its "terrain" facts; the station can ask for
// one with TERRAIN_CHECK.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>

MOX_DECLARE_LOGGING_CATEGORY(TerrainProtocolHandlerLog)

class Vehicle;
class TerrainFactGroup;

class TerrainProtocolHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDataIntervalMs = 83;
    static constexpr int kBlockRows = 7;
    static constexpr int kBlockColumns = 8;

    TerrainProtocolHandler(Vehicle *vehicle, TerrainFactGroup *terrainFactGroup, QObject *parent = nullptr);

    /// Takes TERRAIN_REQUEST and TERRAIN_REPORT (true: consumed, no other handler sees them).
    bool handleMessage(const mavlink_message_t &message);

    /// Asks the vehicle for a TERRAIN_REPORT at the coordinate (TERRAIN_CHECK). False without a
    /// link or for an invalid coordinate.
    Q_INVOKABLE bool sendTerrainCheck(const QGeoCoordinate &coordinate);

    bool requestActive() const { return _requestActive; }

    /// The south-west point of one block of a request (row northwards, column eastwards).
    static QGeoCoordinate blockCorner(const QGeoCoordinate &requestCorner, int row, int column, double spacing);
    /// The 16 points of a block, in TERRAIN_DATA order (rows south to north, each west to east).
    static QList<QGeoCoordinate> blockPoints(const QGeoCoordinate &blockCorner, double spacing);

signals:
    /// A TERRAIN_REPORT: the vehicle's terrain height at a position (NaN when it has none) and
    /// its block counts.
    void terrainReportReceived(const QGeoCoordinate &coordinate, double terrainHeight, double currentHeight, int pending, int loaded);

private slots:
    void _sendNextTerrainData();

private:
    void _handleTerrainRequest(const mavlink_message_t &message);
    void _handleTerrainReport(const mavlink_message_t &message);
    /// Looks up and sends one block; false when its tile is still on its way (bit left set).
    bool _sendTerrainData(const QGeoCoordinate &blockCorner, uint8_t gridBit);

    Vehicle *_vehicle = nullptr;
    TerrainFactGroup *_terrainFactGroup = nullptr;
    QTimer _dataTimer;
    bool _requestActive = false;
    mavlink_terrain_request_t _currentRequest{};
};
