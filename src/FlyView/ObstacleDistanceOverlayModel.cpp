/*
 * Turns an avoidance object's raw distances into ranges in metres and answers which range looks in
 * which screen direction. Changes to the source run through _update, which rebuilds the whole
 * cached state and then announces it; the query methods only read that state. The heading is held
 * apart from the ranges and enters only when a direction is worked out, so turning the vehicle
 * never rebuilds them. Map and video share the same lookups and differ only in the rotation
 * applied.
 */
#include "ObstacleDistanceOverlayModel.h"

#include "VehicleObjectAvoidance.h"

#include <QtCore/QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// std::fmod keeps the sign of its input, so negative angles need one more turn: -30 becomes 330,
// while 370 becomes 10.
double wrapDegrees(double degrees)
{
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    return wrapped;
}

} // namespace

ObstacleDistanceOverlayModel::ObstacleDistanceOverlayModel(QObject *parent)
    : QObject(parent)
{
}

void ObstacleDistanceOverlayModel::setObjectAvoidance(VehicleObjectAvoidance *objectAvoidance)
{
    if (_objectAvoidance == objectAvoidance) {
        return;
    }
    // Drops the signals of the previous source, which would otherwise keep triggering _update
    // after the switch.
    if (_objectAvoidance) {
        (void) disconnect(_objectAvoidance, nullptr, this, nullptr);
    }
    _objectAvoidance = objectAvoidance;
    // Qt clears a QPointer before destroyed is emitted, so the _update run by that signal sees
    // null and empties the model.
    if (_objectAvoidance) {
        (void) connect(_objectAvoidance, &VehicleObjectAvoidance::objectAvoidanceChanged, this, &ObstacleDistanceOverlayModel::_update);
        (void) connect(_objectAvoidance, &QObject::destroyed, this, &ObstacleDistanceOverlayModel::_update);
    }
    emit objectAvoidanceChanged();
    _update();
}

void ObstacleDistanceOverlayModel::setHeading(double heading)
{
    // Replacing non-finite values before the comparison matters: NaN never equals itself, so a
    // stored NaN would emit headingChanged on every call.
    const double value = std::isfinite(heading) ? heading : 0.0;
    if (value == _heading) {
        return;
    }
    _heading = value;
    emit headingChanged();
}

void ObstacleDistanceOverlayModel::_update()
{
    // Everything is reset first, so a missing, unavailable or unusable source leaves an empty
    // model instead of stale ranges.
    _ranges.clear();
    _count = 0;
    _increment = 0.0;
    _angleOffset = 0.0;
    _maxDistance = 0.0;
    _bodyFrame = true;
    if (_objectAvoidance && _objectAvoidance->available()) {
        const QList<int> distances = _objectAvoidance->distances();
        const double increment = _objectAvoidance->increment();
        // The increment is a divisor here and in rangeIndexForDirection, so zero, negative, NaN
        // and infinite values must not get past this test.
        if ((increment > 0.0) && std::isfinite(increment) && !distances.isEmpty() && (_objectAvoidance->maxDistance() > 0)) {
            _increment = increment;
            _angleOffset = _objectAvoidance->angleOffset();
            _bodyFrame = _objectAvoidance->bodyFrame();
            _maxDistance = _objectAvoidance->maxDistance() / 100.0;
            // At least one range even for an increment above 360 degrees.
            _count = std::clamp(static_cast<int>(std::floor(360.0 / increment)), 1, static_cast<int>(distances.size()));
            // With an increment of 5 degrees 72 ranges fill the circle, so 72 of 100 received
            // distances are used; if only 40 arrive, the count is 40.
            _ranges.reserve(_count);
            for (int i = 0; i < _count; ++i) {
                const int raw = distances.at(i);
                // The unknown marker has to be tested before the cap below, which would otherwise
                // turn it into the maximum distance and show it as a free sector.
                if (raw == VehicleObjectAvoidance::kUnknownDistance) {
                    _ranges.append(qQNaN());
                } else {
                    // Raw values are centimetres: with a maximum of 1500, a raw 1501 gives 15.01
                    // and is capped to 15.0.
                    _ranges.append(std::min(raw / 100.0, _maxDistance));
                }
            }
        }
    }
    emit rangesChanged();
}

double ObstacleDistanceOverlayModel::range(int index) const
{
    if (_count <= 0) {
        return qQNaN();
    }
    // The remainder of a negative index is negative in C++, hence the second step: with 72 ranges,
    // -1 gives 71 and 72 gives 0.
    return _ranges.at(((index % _count) + _count) % _count);
}

double ObstacleDistanceOverlayModel::bandRange(int index) const
{
    const double value = range(index);
    return std::isnan(value) ? _maxDistance : value;
}

double ObstacleDistanceOverlayModel::_referenceRotation(bool northUp) const
{
    // Body-frame sectors turn with the vehicle on a north-up map; north-aligned sectors turn
    // against it on the forward-looking video.
    if (northUp) {
        return _bodyFrame ? _heading : 0.0;
    }
    // Example: at heading 90 a north-aligned sector at 90 degrees lies straight ahead, and 90 - 90
    // puts it at 0, the top of the video.
    return _bodyFrame ? 0.0 : -_heading;
}

double ObstacleDistanceOverlayModel::directionOfIndex(int index, bool northUp) const
{
    return wrapDegrees(_angleOffset + (index * _increment) + _referenceRotation(northUp));
}

// Inverse of directionOfIndex: it takes the rotation and offset off again and rounds to the
// nearest sector. With 72 sectors of 5 degrees and no offset or rotation, 358 / 5 = 71.6 rounds to
// 72, which wraps to index 0.
int ObstacleDistanceOverlayModel::rangeIndexForDirection(double direction, bool northUp) const
{
    if ((_count <= 0) || !std::isfinite(direction)) {
        return -1;
    }
    const double sectorAngle = wrapDegrees(direction - _referenceRotation(northUp) - _angleOffset);
    const int index = static_cast<int>(std::lround(sectorAngle / _increment));
    return ((index % _count) + _count) % _count;
}

QVariantList ObstacleDistanceOverlayModel::mapLabels() const
{
    QVariantList labels;
    double lastWritten = qQNaN();
    for (int step = 0; step < bandStepCount(); ++step) {
        const int index = step * 3;
        const double first = range(index);
        const double second = range(index + 1);
        double smaller = std::fmin(first, second); // an unknown range loses to a known one
        if (std::isnan(smaller) || (smaller >= _maxDistance)) {
            continue;
        }
        // The comparison is with the last label written, not with the previous step, so slow
        // drifts still get a label: after 10.0, a step at 11.5 is skipped and one at 12.5 is
        // written.
        if (!std::isnan(lastWritten) && (std::fabs(smaller - lastWritten) <= kLabelChangeMeters)) {
            continue;
        }
        lastWritten = smaller;
        labels.append(QVariantMap{{QStringLiteral("index"), index}, {QStringLiteral("range"), smaller}});
    }
    return labels;
}

QList<double> ObstacleDistanceOverlayModel::videoSectorRanges() const
{
    QList<double> sectors(kVideoSectorCount, qQNaN());
    constexpr double sectorWidth = 360.0 / kVideoSectorCount;
    for (int i = 0; i < _count; ++i) {
        const double value = _ranges.at(i);
        if (std::isnan(value)) {
            continue;
        }
        const double direction = directionOfIndex(i, false);
        // Adding half a sector centres sector 0 on straight ahead: 350 + 11.25 wraps to 1.25 and
        // lands in sector 0, as does a direction of 10.
        const int sector = static_cast<int>(std::floor(wrapDegrees(direction + (sectorWidth / 2.0)) / sectorWidth)) % kVideoSectorCount;
        // std::fmin ignores a NaN operand, so the first known range replaces the initial NaN and
        // later ones can only lower it.
        sectors[sector] = std::fmin(sectors.at(sector), value);
    }
    return sectors;
}
