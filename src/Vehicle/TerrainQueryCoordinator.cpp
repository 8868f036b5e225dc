/*
 * Runs two independent terrain lookups for a vehicle, one to set home and one for its altitude
 * above terrain. Each creates a TerrainAtCoordinateQuery, connects to its answer and only then
 * requests the data, so that even an immediate answer is heard. A newer lookup abandons the older
 * one of its kind, which keeps a late answer from being paired with the wrong position. The
 * altitude lookups share a clock, a failure streak and the position of the last lookup, which
 * together decide when the next may run.
 */
#include "TerrainQueryCoordinator.h"

#include "MOXAppMessage.h"
#include "TerrainQuery.h"
#include "Vehicle.h"

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(TerrainQueryCoordinatorLog, "Vehicle.TerrainQueryCoordinator")

TerrainQueryCoordinator::TerrainQueryCoordinator(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
    // elapsed() is only defined on a started timer. Starting it here also holds back the first
    // altitude lookup for 500 ms.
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
    // The answer brings heights only, so the position is kept here until _doSetHomeTerrainReceived
    // builds the command from it.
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
            // The range test is written as a negation so that a NaN height, for which both
            // comparisons are false, is refused too.
            qCDebug(TerrainQueryCoordinatorLog) << "_doSetHomeTerrainReceived: elevation data out of limits";
        } else if (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
            _vehicle->sendCommandInt(_vehicle->defaultComponentId(), MAV_CMD_DO_SET_HOME, MAV_FRAME_GLOBAL, true, 0.0f, 0.0f, 0.0f,
                                     static_cast<float>(qQNaN()), _setHomeCoordinate.latitude(), _setHomeCoordinate.longitude(),
                                     static_cast<float>(height));
        } else {
            // COMMAND_LONG carries the position as floats, which near 47 degrees are about 0.4 m
            // apart in latitude; COMMAND_INT above is therefore preferred where the vehicle
            // supports it.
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

int TerrainQueryCoordinator::altitudeQueryIntervalMs(int failureStreak)
{
    int interval = kAltitudeQueryIntervalMs; // doubled per failure, stopping at the cap (no overflow)
    for (int failure = 0; (failure < failureStreak) && (interval < kAltitudeQueryMaxIntervalMs); ++failure) {
        interval *= 2;
    }
    // No failures give 500 ms, one gives 1000 ms and five give 16000 ms; six would give 32000 ms
    // and are cut to 30000 ms.
    return std::min(interval, kAltitudeQueryMaxIntervalMs);
}

void TerrainQueryCoordinator::updateAltitudeAboveTerrain()
{
    const qint64 elapsed = _altitudeQueryTimer.elapsed();
    const int interval = altitudeQueryIntervalMs(_altitudeFailureStreak);
    if (elapsed < interval) {
        // Held back by the throttle: look again when it allows, so the last position of a burst
        // (or of a vehicle that then holds still) still gets its terrain height.
        if (!_altitudeRetryTimer.isActive()) {
            // With a 500 ms interval and 120 ms gone, the timer is set to 380 ms. A timer already
            // running is left alone, so a stream of updates cannot keep pushing the lookup back.
            _altitudeRetryTimer.start(static_cast<int>(interval - elapsed));
        }
        return;
    }
    const QGeoCoordinate coordinate = _vehicle->coordinate();
    if (!coordinate.isValid()) {
        return;
    }
    const float relative = _vehicle->altitudeRelative()->rawValue().toFloat();
    // Distances are measured from the last lookup, not the last update, so a slow drift adds up
    // until it counts. NaN needs its own test because any comparison with it is false.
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
    // Only a lookup that was really sent restarts the throttle; the early returns above leave it
    // expired, so the next useful position is looked up without delay.
    _altitudeQueryTimer.restart();
}

void TerrainQueryCoordinator::_altitudeAboveTerrainReceived(bool success, const QList<double> &heights)
{
    if (success && !heights.isEmpty()) {
        const double amsl = _vehicle->altitudeAMSL()->rawValue().toDouble();
        // The altitude is read when the answer arrives, not when it was asked for: 520 m AMSL over
        // 488 m terrain gives 32 m. After a failed lookup the fact keeps its last value.
        _vehicle->altitudeAboveTerr()->setRawValue(amsl - heights.first());
        if (_altitudeFailureStreak > 0) {
            qCDebug(TerrainQueryCoordinatorLog) << "altitude above terrain available again after" << _altitudeFailureStreak << "failed lookups";
        }
        _altitudeFailureStreak = 0;
    } else {
        ++_altitudeFailureStreak;
        if (_altitudeFailureStreak == 1) {
            qCWarning(TerrainQueryCoordinatorLog) << "altitude above terrain unavailable: no terrain data; looking again less often";
        } else {
            qCDebug(TerrainQueryCoordinatorLog) << "altitude above terrain still unavailable, failures in a row:" << _altitudeFailureStreak;
        }
        // Look again (after the longer interval) even when the vehicle holds still.
        _lastAltitudeCoordinate = QGeoCoordinate();
    }
    _altitudeQuery.clear();
}
