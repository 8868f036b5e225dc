/*
 * Setters store what the view reports, emit a change signal only when the value differs, then test
 * whether the map should move. One-time centring on the vehicle is tried before the ground
 * station's, and a successful vehicle centring rules the other out. Continuous following passes
 * through one shared test that a running pause timer or user interaction blocks. Nothing here
 * moves a camera: decisions leave as centerMap() or recenterVehicleTo().
 */
#include "MapPositionTracker.h"

MOX_LOGGING_CATEGORY(MapPositionTrackerLog, "QMLControls.MapPositionTracker")

namespace MapPositionTrackerRects {

// QML hands rectangles over as rect values or as plain objects with x, y, width and height.
QRectF toRect(const QVariant &value)
{
    if (value.canConvert<QRectF>()) {
        return value.toRectF();
    }
    // A key missing from the object reads as 0, so one without a width gives an empty rectangle,
    // which contains no point and hides nothing.
    const QVariantMap map = value.toMap();
    return QRectF(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble(),
                  map.value(QStringLiteral("width")).toDouble(), map.value(QStringLiteral("height")).toDouble());
}

} // namespace MapPositionTrackerRects

MapPositionTracker::MapPositionTracker(QObject *parent)
    : QObject(parent)
{
    _followPauseTimer.setSingleShot(true);
    _followPauseTimer.setInterval(kFollowPauseMs);
    (void)connect(&_followPauseTimer, &QTimer::timeout, this, &MapPositionTracker::_followPauseEnded);
}

MapPositionTracker::~MapPositionTracker() = default;

bool MapPositionTracker::_followingAllowed() const
{
    return _active && _keepVehicleCentered && _vehicleCoordinate.isValid() && !_userInteracting && !_followPauseTimer.isActive();
}

// Returns true when it has centred the map, so that callers don't emit a second centerMap() for
// the same change.
bool MapPositionTracker::_evaluateVehicleOneShot()
{
    if (!_active || _firstVehiclePositionReceived || !_allowVehicleLocationCenter || !_vehicleCoordinate.isValid()) {
        return false;
    }
    // Set before centerMap() goes out, so a handler that changes a property here cannot trigger
    // the first centring again.
    setFirstVehiclePositionReceived(true);
    qCDebug(MapPositionTrackerLog) << "centering on first vehicle position";
    emit centerMap(_vehicleCoordinate, true);
    return true;
}

void MapPositionTracker::_evaluateGCSOneShot()
{
    if (!_active || _gcsOneShotDone || _firstVehiclePositionReceived || !_allowGCSLocationCenter || !_gcsPosition.isValid()) {
        return;
    }
    // Spent even when the test below decides against moving: a valid vehicle position can use up
    // the ground station's turn without any centring.
    _gcsOneShotDone = true;
    if (_keepVehicleCentered || _centerGCSWhenVehicleValid || !_vehicleCoordinate.isValid()) {
        qCDebug(MapPositionTrackerLog) << "centering on first GCS position";
        emit centerMap(_gcsPosition, false);
    }
}

void MapPositionTracker::_followPauseEnded()
{
    // The single-shot timer is already inactive when it fires, so _followingAllowed() no longer
    // sees a pause. Centring now catches up with movement during the pause instead of waiting for
    // the next coordinate.
    qCDebug(MapPositionTrackerLog) << "following resumed after pause";
    emit followPausedChanged();
    if (_followingAllowed()) {
        emit centerMap(_vehicleCoordinate, false);
    }
}

void MapPositionTracker::setActive(bool active)
{
    if (active == _active) {
        return;
    }
    _active = active;
    emit activeChanged();
    if (_active && !_evaluateVehicleOneShot()) {
        _evaluateGCSOneShot();
    }
}

void MapPositionTracker::setGcsPosition(const QGeoCoordinate &position)
{
    if (position == _gcsPosition) {
        return;
    }
    _gcsPosition = position;
    emit gcsPositionChanged();
    _evaluateGCSOneShot();
}

void MapPositionTracker::setVehicleCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _vehicleCoordinate) {
        return;
    }
    _vehicleCoordinate = coordinate;
    emit vehicleCoordinateChanged();
    // A coordinate that has become invalid fails both tests, so losing the position leaves the map
    // where it is.
    if (!_evaluateVehicleOneShot() && _followingAllowed()) {
        emit centerMap(_vehicleCoordinate, false);
    }
}

void MapPositionTracker::setAllowGCSLocationCenter(bool allow)
{
    if (allow == _allowGCSLocationCenter) {
        return;
    }
    _allowGCSLocationCenter = allow;
    emit allowGCSLocationCenterChanged();
    // A position that arrived while this was off is used now; switching it off moves nothing.
    if (_allowGCSLocationCenter) {
        _evaluateGCSOneShot();
    }
}

void MapPositionTracker::setAllowVehicleLocationCenter(bool allow)
{
    if (allow == _allowVehicleLocationCenter) {
        return;
    }
    _allowVehicleLocationCenter = allow;
    emit allowVehicleLocationCenterChanged();
    if (_allowVehicleLocationCenter) {
        (void)_evaluateVehicleOneShot();
    }
}

// Moves nothing by itself; the value is read when the ground station's one-time centring is next
// evaluated.
void MapPositionTracker::setCenterGCSWhenVehicleValid(bool center)
{
    if (center == _centerGCSWhenVehicleValid) {
        return;
    }
    _centerGCSWhenVehicleValid = center;
    emit centerGCSWhenVehicleValidChanged();
}

void MapPositionTracker::setKeepVehicleCentered(bool keep)
{
    if (keep == _keepVehicleCentered) {
        return;
    }
    _keepVehicleCentered = keep;
    emit keepVehicleCenteredChanged();
    if (_followingAllowed()) {
        emit centerMap(_vehicleCoordinate, false);
    }
}

void MapPositionTracker::setUserInteracting(bool interacting)
{
    if (interacting == _userInteracting) {
        return;
    }
    _userInteracting = interacting;
    emit userInteractingChanged();
    if (_userInteracting) {
        // Interaction itself blocks following, so the running pause is dropped. A pan starting 4 s
        // into a 10 s pause discards the remaining 6 s, and its end starts a full 10 s. Stopping a
        // timer fires no timeout, hence the signal here.
        if (_followPauseTimer.isActive()) {
            _followPauseTimer.stop();
            emit followPausedChanged();
        }
        qCDebug(MapPositionTrackerLog) << "user interaction started, following paused";
    } else {
        _startFollowPause();
    }
}

void MapPositionTracker::setAnimating(bool animating)
{
    if (animating == _animating) {
        return;
    }
    _animating = animating;
    emit animatingChanged();
}

// Clearing the flag rearms the first centring but doesn't run it; that waits for a later setter
// that evaluates it, such as a changed vehicle coordinate.
void MapPositionTracker::setFirstVehiclePositionReceived(bool received)
{
    if (received == _firstVehiclePositionReceived) {
        return;
    }
    _firstVehiclePositionReceived = received;
    emit firstVehiclePositionReceivedChanged();
}

void MapPositionTracker::pauseFollowing()
{
    _startFollowPause();
}

void MapPositionTracker::_startFollowPause()
{
    // Read before start(), which makes the timer active; a restart extends the pause without
    // announcing a change.
    const bool wasPaused = _followPauseTimer.isActive();
    _followPauseTimer.start();
    if (!wasPaused) {
        emit followPausedChanged();
    }
}

void MapPositionTracker::evaluateOccluderFollow(const QPointF &vehicleScreenPoint, const QRectF &viewportRect, const QVariantList &occluderRects)
{
    if (!_active || _keepVehicleCentered || !_firstVehiclePositionReceived || !_vehicleCoordinate.isValid() || _userInteracting) {
        return;
    }
    // During an animation the vehicle's screen point is still moving, and judging it could request
    // another move before the current one ends.
    if (_followPauseTimer.isActive() || _animating) {
        return;
    }
    bool visible = viewportRect.contains(vehicleScreenPoint);
    if (visible) {
        for (const QVariant &occluder : occluderRects) {
            // With an 800 by 600 viewport at the origin and a panel covering x 600 to 800, a
            // vehicle at (650, 300) is inside the viewport but hidden, so the view is asked to
            // bring it to (400, 300).
            if (MapPositionTrackerRects::toRect(occluder).contains(vehicleScreenPoint)) {
                visible = false;
                break;
            }
        }
    }
    if (!visible) {
        emit recenterVehicleTo(viewportRect.center());
    }
}
