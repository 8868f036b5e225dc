/*
 * Holds one leg and keeps its length, terrain samples and collision state in step with its ends
 * and heights. Moving an end drops the old samples and starts a delay, after which a terrain query
 * is sent; its answer goes through setTerrainHeights, which works out the collision again.
 * Changing a height needs no query and only repeats the collision check on the samples already
 * held. Each setter emits its own signal first and then tells the watcher, if there is one.
 */
#include "FlightPathSegment.h"

#include "TerrainQuery.h"

#include <QtCore/QtNumeric>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(FlightPathSegmentLog, "PlanManager.FlightPathSegment")

bool FlightPathSegment::changeSharedlyAnnounced(const QMetaMethod &signal) const
{
    // This list has to match the signals behind ShownChange; the watcher's announcer speaks for
    // these and not for the length or the terrain samples.
    static const QMetaMethod announced[] = {
        QMetaMethod::fromSignal(&FlightPathSegment::coordinate1Changed),
        QMetaMethod::fromSignal(&FlightPathSegment::coordinate2Changed),
        QMetaMethod::fromSignal(&FlightPathSegment::specialVisualChanged),
        QMetaMethod::fromSignal(&FlightPathSegment::terrainCollisionChanged),
    };
    return std::find(std::begin(announced), std::end(announced), signal) != std::end(announced);
}

QObject *FlightPathSegment::announcerOf(const QMetaMethod &signal) const
{
    // Told to the plan as altitude changes.
    static const QMetaMethod heights[] = {
        QMetaMethod::fromSignal(&FlightPathSegment::coord1AMSLAltChanged),
        QMetaMethod::fromSignal(&FlightPathSegment::coord2AMSLAltChanged),
    };
    // Without a watcher the two height signals fall through to the base class like the others.
    if (_watcher && (std::find(std::begin(heights), std::end(heights), signal) != std::end(heights))) {
        return _watcher->heightChangeAnnouncer();
    }
    return SharedChangeAnnouncement::announcerOf(signal);
}

FlightPathSegment::FlightPathSegment(SegmentType segmentType, const QGeoCoordinate &coord1, double amslAlt1, const QGeoCoordinate &coord2,
                                     double amslAlt2, bool queryTerrainData, QObject *parent)
    : QObject(parent)
    , _segmentType(segmentType)
    , _coord1(coord1)
    , _coord2(coord2)
    , _coord1AMSLAlt(amslAlt1)
    , _coord2AMSLAlt(amslAlt2)
    , _queryTerrainData(queryTerrainData)
{
    // Nobody can be connected yet and the watcher is still null, so the signals raised from here
    // reach no one.
    _updateTotalDistance();
    _geometryChanged();
}

FlightPathSegment::~FlightPathSegment()
{
    // The pointer is a QPointer, so it reads null once the query has deleted itself. A query still
    // under way is only disconnected, not deleted, because it was created with autoDelete.
    if (_pendingQuery) {
        (void) disconnect(_pendingQuery, nullptr, this, nullptr);
    }
}

void FlightPathSegment::setCoordinate1(const QGeoCoordinate &coordinate)
{
    if (_coord1 != coordinate) {
        _coord1 = coordinate;
        // A listener to this signal still sees the old length, terrain and collision state; those
        // follow in the calls below.
        emit coordinate1Changed(coordinate);
        _tell(ShownChange);
        _updateTotalDistance();
        _geometryChanged();
    }
}

void FlightPathSegment::setCoordinate2(const QGeoCoordinate &coordinate)
{
    if (_coord2 != coordinate) {
        _coord2 = coordinate;
        emit coordinate2Changed(coordinate);
        _tell(ShownChange);
        _updateTotalDistance();
        _geometryChanged();
    }
}

static bool sameAltitude(double a, double b)
{
    // NaN stands for an unknown altitude and is not equal to itself, so a plain comparison would
    // announce a change each time an unknown altitude is set again.
    return (std::isnan(a) && std::isnan(b)) || (a == b);
}

void FlightPathSegment::setCoord1AMSLAlt(double alt)
{
    if (!sameAltitude(_coord1AMSLAlt, alt)) {
        _coord1AMSLAlt = alt;
        emit coord1AMSLAltChanged();
        _tell(AltitudeChange);
        _updateTerrainCollision();
    }
}

void FlightPathSegment::setCoord2AMSLAlt(double alt)
{
    if (!sameAltitude(_coord2AMSLAlt, alt)) {
        _coord2AMSLAlt = alt;
        emit coord2AMSLAltChanged();
        _tell(AltitudeChange);
        _updateTerrainCollision();
    }
}

void FlightPathSegment::setSpecialVisual(bool specialVisual)
{
    if (_specialVisual != specialVisual) {
        _specialVisual = specialVisual;
        emit specialVisualChanged(specialVisual);
        _tell(ShownChange);
    }
}

void FlightPathSegment::_updateTotalDistance()
{
    const double distance = (_coord1.isValid() && _coord2.isValid()) ? _coord1.distanceTo(_coord2) : 0.0;
    // qFuzzyCompare is relative and does not work against zero, hence the 1.0 added to both sides.
    if (!qFuzzyCompare(1.0 + distance, 1.0 + _totalDistance)) {
        _totalDistance = distance;
        emit totalDistanceChanged(distance);
        _tell(ProfileChange);
    }
}

void FlightPathSegment::_geometryChanged()
{
    // Heights of the old leg no longer apply.
    if (_pendingQuery) {
        (void) disconnect(_pendingQuery, nullptr, this, nullptr);
        _pendingQuery = nullptr;
    }
    if (!_terrainHeights.isEmpty()) {
        // Clearing the samples also ends a reported collision, so listeners that count collisions
        // get their false.
        setTerrainHeights({}, 0.0, 0.0);
    }
    if (_queryTerrainData && _coord1.isValid() && _coord2.isValid()) {
        _terrainQueryTimer.start();
    } else {
        _terrainQueryTimer.stop();
    }
}

void FlightPathSegment::_sendTerrainQuery()
{
    const double distance = _coord1.distanceTo(_coord2);
    const double azimuth = _coord1.azimuthTo(_coord2);
    // Whole steps of at least the sample spacing, and a shorter last step to the far end.
    const int wholeSteps = std::min(maxTerrainSamples - 2, static_cast<int>(std::floor(distance / terrainSampleSpacing)));
    // A 100 m leg has 3 whole steps of 30 m, samples at 0, 30, 60, 90 and 100 m, and a final step
    // of 10 m. A 3000 m leg is held to 48 whole steps, so the step stretches to 3000 / 49, about
    // 61.2 m, and the final step is as long. A leg under 30 m is sampled at its two ends only.
    const double step = (wholeSteps > 0) ? std::max(terrainSampleSpacing, distance / (wholeSteps + 1)) : distance;
    QList<QGeoCoordinate> samples{_coord1};
    for (int i = 1; i <= wholeSteps; i++) {
        samples.append(_coord1.atDistanceAndAzimuth(step * i, azimuth));
    }
    samples.append(_coord2);
    const double finalStep = distance - (step * wholeSteps);

    auto *query = new TerrainAtCoordinateQuery(true /* autoDelete */);
    // Remembered before the request goes out, so that moving an end can cut off an answer that
    // belongs to the old leg.
    _pendingQuery = query;
    (void) connect(query, &TerrainAtCoordinateQuery::terrainDataReceived, this,
                   [this, step, finalStep, wholeSteps](bool success, const QList<double> &heights) {
                       _pendingQuery = nullptr;
                       if (success) {
                           setTerrainHeights(heights, (wholeSteps > 0) ? step : finalStep, finalStep);
                       } else {
                           qCDebug(FlightPathSegmentLog) << "terrain query failed";
                       }
                   });
    query->requestData(samples);
}

void FlightPathSegment::setTerrainHeights(const QList<double> &heights, double distanceBetween, double finalDistanceBetween)
{
    _terrainHeights = heights;
    _amslTerrainHeights.clear();
    for (double height : heights) {
        _amslTerrainHeights.append(height);
    }
    emit amslTerrainHeightsChanged();
    _tell(ProfileChange);
    if (!qFuzzyCompare(1.0 + distanceBetween, 1.0 + _distanceBetween)) {
        _distanceBetween = distanceBetween;
        emit distanceBetweenChanged(distanceBetween);
    }
    if (!qFuzzyCompare(1.0 + finalDistanceBetween, 1.0 + _finalDistanceBetween)) {
        _finalDistanceBetween = finalDistanceBetween;
        emit finalDistanceBetweenChanged(finalDistanceBetween);
    }
    // Comes last because the check places the samples by the new spacing.
    _updateTerrainCollision();
}

bool FlightPathSegment::collides(double alt1, double alt2, double totalDistance, const QList<double> &heights, double distanceBetween,
                                 double finalDistanceBetween)
{
    Q_UNUSED(finalDistanceBetween); // the last sample is the far end itself
    if (heights.isEmpty() || std::isnan(alt1) || std::isnan(alt2)) {
        return false;
    }
    const qsizetype last = heights.count() - 1;
    for (qsizetype i = 0; i <= last; i++) {
        const double height = heights[i];
        if (std::isnan(height)) {
            continue;
        }
        const double along = (i == last) ? totalDistance : (distanceBetween * static_cast<double>(i));
        // The last sample is placed at the full length because the final step is usually shorter
        // than the others. A leg without length uses its first altitude for every sample.
        const double fraction = (totalDistance > 0.0) ? std::clamp(along / totalDistance, 0.0, 1.0) : 0.0;
        const double flightAlt = alt1 + ((alt2 - alt1) * fraction);
        // Flying from 100 m down to 50 m over 100 m with samples every 30 m, the third sample lies
        // at 60 m, where the flight altitude is 70 m: ground at 71 m collides, ground at 70 m does
        // not.
        if (flightAlt < height) {
            return true;
        }
    }
    return false;
}

void FlightPathSegment::_updateTerrainCollision()
{
    const bool collision = collides(_coord1AMSLAlt, _coord2AMSLAlt, _totalDistance, _terrainHeights, _distanceBetween, _finalDistanceBetween);
    // Only a real change is announced; ComplexMissionItem adds or subtracts one for each report
    // and would miscount repeated ones.
    if (collision != _terrainCollision) {
        _terrainCollision = collision;
        emit terrainCollisionChanged(collision);
        _tell(ProfileChange);
        _tell(ShownChange);
    }
}
