#pragma once

// The track a vehicle flies while armed, thinned as it grows: steps of 2 m or less are ignored
// until the vehicle is further from the last accepted point, and a step that continues the
// current straight segment (within 1.5 degrees of its first step) moves the last point instead of
// adding one. Each accepted step adds its length to the vehicle's flightDistance fact. Views follow
// the track through pointAdded, updateLastPoint and pointsCleared instead of reloading the list.

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <array>

class VehicleFactGroup;

class TrajectoryPoints : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    /// vehicle: the vehicle (its own fact group) whose flightDistance the track adds up.
    TrajectoryPoints(VehicleFactGroup *vehicle, QObject *parent = nullptr);

    Q_INVOKABLE QVariantList list() const { return _points; }
    int count() const { return static_cast<int>(_points.count()); }

public slots:
    void clear();
    /// The track rule for one new vehicle position; connected while the vehicle is armed.
    void _vehicleCoordinateChanged(const QGeoCoordinate &coordinate);

signals:
    void pointAdded(const QGeoCoordinate &coordinate);
    void updateLastPoint(const QGeoCoordinate &coordinate);
    void pointsCleared();

private:
    VehicleFactGroup *_vehicle = nullptr;
    QVariantList _points;
    QGeoCoordinate _lastPoint;
    std::array<float, 3> _lastDirection{ 0.0f, 0.0f, 0.0f }; // east, north, up
};
