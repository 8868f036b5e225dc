#pragma once

// The vehicle's obstacle picture from OBSTACLE_DISTANCE: the raw ranges with their geometry
// (increment, offset, limits, frame), and a polar grid of the sectors that see an obstacle (x, y
// relative to the maximum distance, north-up). Collision prevention is switched on and off through
// the autopilot's "CP_DIST" parameter.
//
// Ranges follow the message's conventions: UINT16_MAX means no information for the sector, a value
// above max_distance (max_distance + 1 by convention) means no obstacle within the sensor's range.
// Messages that cannot be drawn (no increment, a zero maximum distance, a frame other than body or
// north-aligned) are dropped and the last picture stays.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtQml/qqmlregistration.h>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(VehicleObjectAvoidanceLog)

class VehicleObjectAvoidance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool available READ available NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(QList<int> distances READ distances NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(double increment READ increment NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(int minDistance READ minDistance NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(int maxDistance READ maxDistance NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(double angleOffset READ angleOffset NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(bool bodyFrame READ bodyFrame NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(int gridSize READ gridSize NOTIFY objectAvoidanceChanged)

public:
    static constexpr uint16_t kUnknownDistance = UINT16_MAX;
    static constexpr int kSectorCount = 72;

    /// The vehicle may be null (tests): the grid is then drawn for a heading of 0 and the
    /// collision-prevention switch does nothing.
    explicit VehicleObjectAvoidance(Vehicle *vehicle, QObject *parent = nullptr);

    bool available() const { return _available; }
    bool enabled() const;
    QList<int> distances() const { return _distances; }
    double increment() const { return _increment; }
    int minDistance() const { return _minDistance; }
    int maxDistance() const { return _maxDistance; }
    double angleOffset() const { return _angleOffset; }
    /// True when the sectors are measured from the vehicle's nose (MAV_FRAME_BODY_FRD), false when
    /// from north (MAV_FRAME_GLOBAL, MAV_FRAME_LOCAL_NED).
    bool bodyFrame() const { return _bodyFrame; }
    int gridSize() const { return static_cast<int>(_grid.size()); }

    /// Rebuilds the picture; false (and nothing changes) for a message that cannot be drawn.
    bool handleObstacleDistance(const mavlink_obstacle_distance_t &message, double vehicleHeadingDegrees);
    /// A message of the vehicle; only OBSTACLE_DISTANCE is looked at (the vehicle hands over no
    /// other).
    void mavlinkMessageReceived(const mavlink_message_t &message);

    Q_INVOKABLE void start(int minDistance);
    Q_INVOKABLE void stop();
    Q_INVOKABLE QPointF grid(int index) const;
    Q_INVOKABLE double distance(int index) const;

signals:
    void objectAvoidanceChanged();

private:
    void _setCollisionPrevention(int value);

    Vehicle *_vehicle = nullptr;
    bool _available = false;
    QList<int> _distances;
    double _increment = 0.0;
    int _minDistance = 0;
    int _maxDistance = 0;
    double _angleOffset = 0.0;
    bool _bodyFrame = true;
    QList<QPointF> _grid;
    QList<double> _relativeDistances;
};
