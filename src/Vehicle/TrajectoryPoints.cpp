/*
 * Turns a stream of vehicle positions into a thinned track and a flown distance. Each position is
 * measured against _lastPoint, the last accepted one, and its direction against _lastDirection,
 * the first step of the current straight segment. clear() resets both along with the list, so the
 * next position starts a new track.
 */
#include "TrajectoryPoints.h"

#include "VehicleFactGroup.h"

#include <cmath>

namespace TrajectoryPointsDetail {

constexpr double minimumStepMeters = 2.0;
// cos(1.5 degrees), in single precision as the direction components are.
const float sameDirectionCosine = std::cos(0.026179938779914945f);

} // namespace TrajectoryPointsDetail

TrajectoryPoints::TrajectoryPoints(VehicleFactGroup *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void TrajectoryPoints::clear()
{
    _points.clear();
    _lastPoint = QGeoCoordinate();
    _lastDirection = { 0.0f, 0.0f, 0.0f };
    emit pointsCleared();
}

void TrajectoryPoints::_vehicleCoordinateChanged(const QGeoCoordinate &coordinate)
{
    if (!_lastPoint.isValid()) {
        _lastPoint = coordinate;
        _points.append(QVariant::fromValue(coordinate));
        emit pointAdded(coordinate);
        return;
    }

    const double horizontal = _lastPoint.distanceTo(coordinate);
    double vertical = coordinate.altitude() - _lastPoint.altitude();
    // A position without an altitude yields NaN here; such a step is measured as purely
    // horizontal.
    if (!std::isfinite(vertical)) {
        vertical = 0.0;
    }
    const double step = std::sqrt((horizontal * horizontal) + (vertical * vertical));
    if (!(step > TrajectoryPointsDetail::minimumStepMeters)) {
        return;
    }

    if (_vehicle) {
        Fact *flightDistance = _vehicle->flightDistance();
        flightDistance->setRawValue(flightDistance->rawValue().toDouble() + step);
    }

    std::array<float, 3> direction{ 0.0f, 0.0f, static_cast<float>(vertical / step) };
    if (horizontal > 0.0) {
        const double azimuth = _lastPoint.azimuthTo(coordinate) * 0.017453292519943295;
        direction[0] = static_cast<float>(std::sin(azimuth) * horizontal / step);
        direction[1] = static_cast<float>(std::cos(azimuth) * horizontal / step);
    }

    const bool segmentStarted = (_lastDirection[0] != 0.0f) || (_lastDirection[1] != 0.0f) || (_lastDirection[2] != 0.0f);
    const float dot = (direction[0] * _lastDirection[0]) + (direction[1] * _lastDirection[1]) + (direction[2] * _lastDirection[2]);
    _lastPoint = coordinate;
    if (segmentStarted && (dot >= TrajectoryPointsDetail::sameDirectionCosine)) {
        _points.last() = QVariant::fromValue(coordinate);
        emit updateLastPoint(coordinate);
    } else {
        // The direction is stored only when a segment starts. In a curve of 1 degree per step, the
        // second step is merged, but the third is 2 degrees off the first and gets a new point;
        // comparing neighbouring steps would flatten the whole curve.
        _lastDirection = direction;
        _points.append(QVariant::fromValue(coordinate));
        emit pointAdded(coordinate);
    }
}
