#pragma once

// Values the vehicle computes from its own state: distance and headings to home, distance and
// heading from the ground station, and the heading to the next waypoint. Headings are not a
// number when the two positions are too close for a direction (home within 1 m, waypoint within
// 5 m) or when a position is unknown.

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

class Vehicle;

class VehicleDerivedTelemetry : public QObject
{
    Q_OBJECT

public:
    static constexpr double minimumHomeDistance = 1.0;
    static constexpr double minimumWaypointDistance = 5.0;

    explicit VehicleDerivedTelemetry(Vehicle *vehicle);

public slots:
    void updateDistanceHeadingHome();
    /// The ground station's own position (invalid when unknown).
    void setGcsPosition(const QGeoCoordinate &gcsPosition);
    void updateDistanceHeadingGCS();
    /// The current mission item's coordinate (invalid when there is none).
    void updateHeadingToNextWP(const QGeoCoordinate &itemCoordinate);

private:
    Vehicle *_vehicle = nullptr;
    QGeoCoordinate _gcsPosition;
};
