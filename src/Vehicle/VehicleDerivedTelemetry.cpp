#include "VehicleDerivedTelemetry.h"

#include "Vehicle.h"

#include <cmath>
#include <limits>

VehicleDerivedTelemetry::VehicleDerivedTelemetry(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    // Position updates reach it directly from the vehicle's intake.
    (void) connect(_vehicle, &Vehicle::homePositionChanged, this, &VehicleDerivedTelemetry::updateDistanceHeadingHome);
}

namespace {

// An unknown value set again is no change for a fact: nothing is announced.
void setUnknown(Fact *fact)
{
    fact->setRawValue(std::numeric_limits<double>::quiet_NaN());
}

} // namespace

void VehicleDerivedTelemetry::updateDistanceHeadingHome()
{
    const QGeoCoordinate coordinate = _vehicle->coordinate();
    const QGeoCoordinate home = _vehicle->homePosition();
    if (!coordinate.isValid() || !home.isValid()) {
        setUnknown(_vehicle->distanceToHome());
        setUnknown(_vehicle->headingToHome());
        setUnknown(_vehicle->headingFromHome());
        return;
    }
    // With every position: the typed setters, and the distance compared as computed.
    const double distance = coordinate.distanceTo(home);
    _vehicle->distanceToHome()->setRawValue(distance);
    if (distance > minimumHomeDistance) {
        _vehicle->headingToHome()->setRawValue(coordinate.azimuthTo(home));
        _vehicle->headingFromHome()->setRawValue(home.azimuthTo(coordinate));
    } else {
        setUnknown(_vehicle->headingToHome());
        setUnknown(_vehicle->headingFromHome());
    }
}

void VehicleDerivedTelemetry::setGcsPosition(const QGeoCoordinate &gcsPosition)
{
    _gcsPosition = gcsPosition;
    updateDistanceHeadingGCS();
}

void VehicleDerivedTelemetry::updateDistanceHeadingGCS()
{
    const QGeoCoordinate coordinate = _vehicle->coordinate();
    if (coordinate.isValid() && _gcsPosition.isValid()) {
        _vehicle->distanceToGCS()->setRawValue(coordinate.distanceTo(_gcsPosition));
        _vehicle->headingFromGCS()->setRawValue(_gcsPosition.azimuthTo(coordinate));
    } else {
        setUnknown(_vehicle->distanceToGCS());
        setUnknown(_vehicle->headingFromGCS());
    }
}

void VehicleDerivedTelemetry::updateHeadingToNextWP(const QGeoCoordinate &itemCoordinate)
{
    const QGeoCoordinate coordinate = _vehicle->coordinate();
    // A longitude of exactly 0 marks an item without a position (NaN counts as a position here,
    // and the distance test below then fails).
    if (coordinate.isValid() && (itemCoordinate.longitude() != 0.0) && (coordinate.distanceTo(itemCoordinate) > minimumWaypointDistance)) {
        _vehicle->headingToNextWP()->setRawValue(coordinate.azimuthTo(itemCoordinate));
    } else {
        setUnknown(_vehicle->headingToNextWP());
    }
}
