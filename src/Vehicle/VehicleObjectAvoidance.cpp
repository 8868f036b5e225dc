/*
 * Turns obstacle ranges into points on a north-up grid scaled to the maximum distance, and
 * switches collision prevention through a parameter. A received message is decoded and joined with
 * the vehicle's heading, then checked completely before any member changes. The grid points and
 * relative distances are filled together, so one index fits both. One signal announces changes of
 * the picture and of the switch.
 */
#include "VehicleObjectAvoidance.h"

#include "Fact.h"
#include "ParameterManager.h"
#include "Vehicle.h"

#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(VehicleObjectAvoidanceLog, "Vehicle.VehicleObjectAvoidance")

namespace {
const QString kCollisionPreventionParam = QStringLiteral("CP_DIST");
}

VehicleObjectAvoidance::VehicleObjectAvoidance(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void VehicleObjectAvoidance::mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_OBSTACLE_DISTANCE) {
        return;
    }
    mavlink_obstacle_distance_t obstacles{};
    mavlink_msg_obstacle_distance_decode(&message, &obstacles);
    // A heading that is not finite counts as north; otherwise NaN would spread through the sine
    // and cosine into every point of a body-frame picture.
    const double heading = _vehicle->heading()->rawValue().toDouble();
    (void) handleObstacleDistance(obstacles, std::isfinite(heading) ? heading : 0.0);
}

bool VehicleObjectAvoidance::handleObstacleDistance(const mavlink_obstacle_distance_t &message, double vehicleHeadingDegrees)
{
    // The float increment wins when it is usable; 0 there means "use the integer one".
    double increment = 0.0;
    if (std::isfinite(message.increment_f) && (message.increment_f > 0.0f)) {
        increment = message.increment_f;
    } else if (message.increment > 0) {
        increment = message.increment;
    }
    // Without an increment all sectors would share one bearing, and the sector count below would
    // divide by zero.
    if (increment <= 0.0) {
        qCDebug(VehicleObjectAvoidanceLog) << "OBSTACLE_DISTANCE dropped: no angular increment";
        return false;
    }
    // The maximum is the divisor for the relative distances.
    if (message.max_distance == 0) {
        qCDebug(VehicleObjectAvoidanceLog) << "OBSTACLE_DISTANCE dropped: maximum distance 0";
        return false;
    }
    bool bodyFrame = true;
    switch (message.frame) {
    case MAV_FRAME_BODY_FRD:
        bodyFrame = true;
        break;
    case MAV_FRAME_GLOBAL:
    case MAV_FRAME_LOCAL_NED:
        bodyFrame = false;
        break;
    default:
        qCDebug(VehicleObjectAvoidanceLog) << "OBSTACLE_DISTANCE dropped: unsupported frame" << message.frame;
        return false;
    }
    const double angleOffset = std::isfinite(message.angle_offset) ? message.angle_offset : 0.0;

    _increment = increment;
    _minDistance = message.min_distance;
    _maxDistance = message.max_distance;
    _angleOffset = angleOffset;
    _bodyFrame = bodyFrame;
    // The raw list keeps all sectors, including unknown ones and those left out of the grid.
    _distances.resize(kSectorCount);
    for (int i = 0; i < kSectorCount; ++i) {
        _distances[i] = message.distances[i];
    }

    // Sector i looks at angle_offset + i * increment, clockwise from the nose (body frame) or
    // from north; the grid is north-up.
    _grid.clear();
    _relativeDistances.clear();
    const double reference = angleOffset + (bodyFrame ? vehicleHeadingDegrees : 0.0);
    // Sectors past a full turn would overlap earlier ones. An increment of 10 uses 36 sectors; an
    // increment of 2 would allow 180 but is capped at 72, which cover 144 degrees. Above 360 the
    // result is 0, and the loop still takes sector 0.
    const int usable = std::min(kSectorCount, static_cast<int>(std::floor(360.0 / increment)));
    for (int i = 0; i < std::max(usable, 1); ++i) {
        const int distance = _distances.at(i);
        // A reading equal to the maximum also counts as no obstacle. Skipped sectors leave no gap,
        // so a grid index is not a sector number.
        if ((distance == kUnknownDistance) || (distance >= _maxDistance)) {
            continue;
        }
        // fmod keeps the sign of its first argument, so -90 stays -90 and becomes 270 below. A
        // range of 500 out of 1000 there gives the point (-0.5, 0), due west.
        double bearing = std::fmod(reference + (i * increment), 360.0);
        if (bearing < 0.0) {
            bearing += 360.0;
        }
        const double radians = qDegreesToRadians(bearing);
        const double relative = static_cast<double>(distance) / _maxDistance;
        // x east, y north
        _grid.append(QPointF(std::sin(radians) * relative, std::cos(radians) * relative));
        _relativeDistances.append(relative);
    }
    _available = true;
    emit objectAvoidanceChanged();
    return true;
}

bool VehicleObjectAvoidance::enabled() const
{
    if (!_vehicle || !_vehicle->parameterManager()) {
        return false;
    }
    ParameterManager *parameters = _vehicle->parameterManager();
    const int component = _vehicle->defaultComponentId();
    if (!parameters->parameterExists(component, kCollisionPreventionParam)) {
        return false;
    }
    Fact *fact = parameters->getParameter(component, kCollisionPreventionParam);
    // Zero counts as enabled; only negative values, such as the -1 written by stop(), mean off.
    return fact && (fact->rawValue().toDouble() >= 0.0);
}

void VehicleObjectAvoidance::_setCollisionPrevention(int value)
{
    if (!_vehicle || !_vehicle->parameterManager()) {
        return;
    }
    ParameterManager *parameters = _vehicle->parameterManager();
    const int component = _vehicle->defaultComponentId();
    if (!parameters->parameterExists(component, kCollisionPreventionParam)) {
        return;
    }
    if (Fact *fact = parameters->getParameter(component, kCollisionPreventionParam)) {
        fact->setRawValue(value);
        // enabled() reads the parameter afresh on each call, so this signal is what makes bindings
        // ask again.
        emit objectAvoidanceChanged();
    }
}

void VehicleObjectAvoidance::start(int minDistance)
{
    _setCollisionPrevention(minDistance);
}

void VehicleObjectAvoidance::stop()
{
    _setCollisionPrevention(-1);
}

QPointF VehicleObjectAvoidance::grid(int index) const
{
    // An index out of range gives the origin, which a range of 0 would also give, so callers
    // should stay below gridSize().
    return ((index >= 0) && (index < _grid.size())) ? _grid.at(index) : QPointF();
}

double VehicleObjectAvoidance::distance(int index) const
{
    return ((index >= 0) && (index < _relativeDistances.size())) ? _relativeDistances.at(index) : 0.0;
}
