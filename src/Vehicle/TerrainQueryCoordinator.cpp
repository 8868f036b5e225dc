#include "TerrainQueryCoordinator.h"

#include "MOXApplication.h"
#include "TerrainQuery.h"
#include "Vehicle.h"

#include <cmath>

MOX_LOGGING_CATEGORY(TerrainQueryCoordinatorLog, "Vehicle.TerrainQueryCoordinator")

TerrainQueryCoordinator::TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
    _altitudeQueryTimer.start();
    _altitudeRetryTimer.setSingleShot(true);
    (void) connect(&_altitudeRetryTimer, &QTimer::timeout, this, &TerrainQueryCoordinator::updateAltitudeAboveTerrain);
}

void TerrainQueryCoordinator::_abandon(QPointer<TerrainAtCoordinateQuery> &query)
{
    if (query) {
        // The query still deletes itself once it has answered; nobody listens any more.
        (void) disconnect(query, nullptr, this, nullptr);
    }
    query.clear();
}

void TerrainQueryCoordinator::doSetHome(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        return;
    }
    _abandon(_setHomeQuery);
    _setHomeCoordinate = coordinate;
    _setHomeQuery = new TerrainAtCoordinateQuery(true);
    (void) connect(_setHomeQuery, &TerrainAtCoordinateQuery::terrainDataReceived, this, &TerrainQueryCoordinator::_doSetHomeTerrainReceived);
    _setHomeQuery->requestData({coordinate});
}

void TerrainQueryCoordinator::_doSetHomeTerrainReceived(bool success, const QList<double> &heights)
{
    if (success && !heights.isEmpty()) {
        const double height = heights.first();
        if (!_setHomeCoordinate.isValid()) {
            qCDebug(TerrainQueryCoordinatorLog) << "_doSetHomeTerrainReceived: cached home coordinate not valid";
        } else if (!(height >= kMinHomeHeight && height <= kMaxHomeHeight)) {
            qCDebug(TerrainQueryCoordinatorLog) << "_doSetHomeTerrainReceived: elevation data out of limits";
        } else if (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
            _vehicle->sendCommandInt(_vehicle->defaultComponentId(), MAV_CMD_DO_SET_HOME, MAV_FRAME_GLOBAL, true, 0.0f, 0.0f, 0.0f,
                                     static_cast<float>(qQNaN()), _setHomeCoordinate.latitude(), _setHomeCoordinate.longitude(),
                                     static_cast<float>(height));
        } else {
            _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_DO_SET_HOME, true, 0.0f, 0.0f, 0.0f, static_cast<float>(qQNaN()),
                                      static_cast<float>(_setHomeCoordinate.latitude()), static_cast<float>(_setHomeCoordinate.longitude()),
                                      static_cast<float>(height));
        }
    } else {
        MOX::showAppMessage(tr("Set Home failed, terrain data not available for selected coordinate"));
    }
    _setHomeQuery.clear();
    _setHomeCoordinate = QGeoCoordinate();
}

void TerrainQueryCoordinator::updateAltitudeAboveTerrain()
{
    const qint64 elapsed = _altitudeQueryTimer.elapsed();
    if (elapsed < kAltitudeQueryIntervalMs) {
        // Held back by the throttle: look again when it allows, so the last position of a burst
        // (or of a vehicle that then holds still) still gets its terrain height.
        if (!_altitudeRetryTimer.isActive()) {
            _altitudeRetryTimer.start(static_cast<int>(kAltitudeQueryIntervalMs - elapsed));
        }
        return;
    }
    const QGeoCoordinate coordinate = _vehicle->coordinate();
    if (!coordinate.isValid()) {
        return;
    }
    const float relative = _vehicle->altitudeRelative()->rawValue().toFloat();
    const bool needed = !_lastAltitudeCoordinate.isValid() || std::isnan(_lastRelativeAltitude)
                        || (coordinate.distanceTo(_lastAltitudeCoordinate) >= kAltitudeQueryMoveMeters)
                        || (std::fabs(relative - _lastRelativeAltitude) >= kAltitudeQueryClimbMeters);
    if (!needed) {
        return;
    }
    _lastAltitudeCoordinate = coordinate;
    _lastRelativeAltitude = relative;
    _abandon(_altitudeQuery);
    _altitudeQuery = new TerrainAtCoordinateQuery(true);
    (void) connect(_altitudeQuery, &TerrainAtCoordinateQuery::terrainDataReceived, this,
                   &TerrainQueryCoordinator::_altitudeAboveTerrainReceived);
    ++_altitudeQueryCount;
    _altitudeQuery->requestData({coordinate});
    _altitudeQueryTimer.restart();
}

void TerrainQueryCoordinator::_altitudeAboveTerrainReceived(bool success, const QList<double> &heights)
{
    if (success && !heights.isEmpty()) {
        const double amsl = _vehicle->altitudeAMSL()->rawValue().toDouble();
        _vehicle->altitudeAboveTerr()->setRawValue(amsl - heights.first());
    } else {
        qCDebug(TerrainQueryCoordinatorLog) << "_altitudeAboveTerrainReceived: terrain data not available";
    }
    _altitudeQuery.clear();
}
