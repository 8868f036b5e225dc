/*
 * Holds an orbit camera as centre, heading, tilt and distance and derives position and axes from
 * them whenever they are needed. Mouse actions first find the ground point under the cursor, on
 * the plane z = 0, then move the centre so that this point stays where it is on screen. Changes go
 * through the setters, which limit tilt and distance and signal only a value that differs.
 */
#include "Viewer3DCameraController.h"

#include <QtCore/QtMath>
#include <QtGui/QQuaternion>

#include <algorithm>
#include <cmath>

namespace {

struct CameraFrame
{
    QVector3D position;
    QVector3D forward;
    QVector3D right;
    QVector3D up;
};

// Angles are in degrees, z is up. At heading 0 and tilt 0 the camera sits `distance` above the
// centre looking straight down, with +y at the top of the screen; tilt 90 looks level. Heading
// grows counter-clockwise seen from above. The three axes are unit vectors at right angles, and
// position equals center - distance * forward.
CameraFrame cameraFrame(const QVector3D &center, double headingDeg, double tiltDeg, double distance)
{
    const double h = qDegreesToRadians(headingDeg);
    const double t = qDegreesToRadians(tiltDeg);
    const double sh = std::sin(h);
    const double ch = std::cos(h);
    const double st = std::sin(t);
    const double ct = std::cos(t);
    CameraFrame frame;
    frame.position = center + QVector3D(float(distance * sh * st), float(-distance * ch * st), float(distance * ct));
    frame.forward = QVector3D(float(-sh * st), float(ch * st), float(-ct));
    frame.right = QVector3D(float(ch), float(sh), 0.0f);
    frame.up = QVector3D(float(-sh * ct), float(ch * ct), float(st));
    return frame;
}

} // namespace

Viewer3DCameraController::Viewer3DCameraController(QObject *parent)
    : QObject(parent)
{
}

void Viewer3DCameraController::setOrbitCenter(const QVector3D &center)
{
    if ((center.x() == _orbitCenter.x()) && (center.y() == _orbitCenter.y()) && (center.z() == _orbitCenter.z())) {
        return;
    }
    _orbitCenter = center;
    emit orbitCenterChanged();
}

void Viewer3DCameraController::setHeading(double heading)
{
    // Heading is not wrapped: 350 turned by 20 is kept as 370.
    if (heading == _heading) {
        return;
    }
    _heading = heading;
    emit headingChanged();
}

void Viewer3DCameraController::setTilt(double tilt)
{
    // Clamped before the comparison, so pushing on against a limit signals nothing.
    const double clamped = std::clamp(tilt, kMinTilt, kMaxTilt);
    if (clamped == _tilt) {
        return;
    }
    _tilt = clamped;
    emit tiltChanged();
}

void Viewer3DCameraController::setDistance(double distance)
{
    const double clamped = std::clamp(distance, kMinDistance, kMaxDistance);
    if (clamped == _distance) {
        return;
    }
    _distance = clamped;
    emit distanceChanged();
}

void Viewer3DCameraController::setViewportSize(const QSizeF &size)
{
    if (size == _viewportSize) {
        return;
    }
    _viewportSize = size;
    emit viewportSizeChanged();
}

void Viewer3DCameraController::setFieldOfView(double fieldOfView)
{
    if (fieldOfView == _fieldOfView) {
        return;
    }
    _fieldOfView = fieldOfView;
    emit fieldOfViewChanged();
}

void Viewer3DCameraController::reset()
{
    setOrbitCenter(QVector3D());
    setHeading(0.0);
    setTilt(0.0);
    setDistance(kDefaultDistance);
}

void Viewer3DCameraController::lookAt(const QVector3D &center, double heading, double tilt, double distance)
{
    setOrbitCenter(center);
    setHeading(heading);
    setTilt(tilt);
    setDistance(distance);
}

bool Viewer3DCameraController::_viewportValid() const
{
    return (_viewportSize.width() > 0.0) && (_viewportSize.height() > 0.0);
}

QVector3D Viewer3DCameraController::cameraPosition() const
{
    return cameraFrame(_orbitCenter, _heading, _tilt, _distance).position;
}

// Casts a ray from the camera through the pixel to the plane z = 0. There is no point when the
// viewport is empty, the ray is level or rises, or the camera is not above the ground.
std::optional<QVector3D> Viewer3DCameraController::groundPointAt(const QPointF &screenPos) const
{
    if (!_viewportValid()) {
        return std::nullopt;
    }
    const double width = _viewportSize.width();
    const double height = _viewportSize.height();
    const double f = std::tan(qDegreesToRadians(_fieldOfView) / 2.0);
    // Screen y grows downwards, hence the flip. The field of view is the vertical one; the
    // horizontal extent follows from the aspect ratio.
    const double ndcY = (1.0 - 2.0 * screenPos.y() / height) * f;
    const double ndcX = (2.0 * screenPos.x() / width - 1.0) * f * (width / height);

    const CameraFrame frame = cameraFrame(_orbitCenter, _heading, _tilt, _distance);
    const QVector3D direction = frame.forward + float(ndcX) * frame.right + float(ndcY) * frame.up;
    // Written as a negation so that a NaN is turned away as well.
    if (!(direction.z() < 0.0f)) {
        return std::nullopt;
    }
    const float s = -frame.position.z() / direction.z();
    if (!(s > 0.0f)) {
        return std::nullopt;
    }
    return frame.position + s * direction;
}

QVector3D Viewer3DCameraController::groundPointAtScreen(const QPointF &screenPos) const
{
    // NaN stands for "no ground here"; it compares unequal even to itself, so test it with an
    // is-NaN check.
    return groundPointAt(screenPos).value_or(QVector3D(qQNaN(), qQNaN(), qQNaN()));
}

void Viewer3DCameraController::beginPan(const QPointF &screenPos)
{
    const std::optional<QVector3D> anchor = groundPointAt(screenPos);
    // A pan begun above the horizon stays inactive, and panTo then does nothing.
    _panActive = anchor.has_value();
    if (_panActive) {
        _panAnchor = *anchor;
    }
}

void Viewer3DCameraController::panTo(const QPointF &screenPos)
{
    if (!_panActive) {
        return;
    }
    const std::optional<QVector3D> hit = groundPointAt(screenPos);
    if (!hit) {
        return;
    }
    // Moving the centre moves every ground hit by the same amount: with the anchor at x = 10 and
    // the hit at x = 13, the centre goes 3 back and the anchor is under the cursor again.
    setOrbitCenter(_orbitCenter + (_panAnchor - *hit));
}

void Viewer3DCameraController::beginOrbit(const QPointF &screenPos)
{
    if (!_viewportValid()) {
        _orbitActive = false;
        return;
    }
    // The pivot is fixed for the whole drag; with no ground under the cursor it is the orbit
    // centre.
    _orbitPivot = groundPointAt(screenPos).value_or(_orbitCenter);
    _orbitActive = true;
    _lastOrbitPos = screenPos;
}

void Viewer3DCameraController::orbitTo(const QPointF &screenPos)
{
    if (!_orbitActive) {
        return;
    }
    // A drag over the full width turns 360 degrees and over the full height tilts 180: 80 of 800
    // pixels give 36 degrees. Dragging up raises the tilt.
    const double headingDelta = (screenPos.x() - _lastOrbitPos.x()) / _viewportSize.width() * 360.0;
    const double tiltDelta = -(screenPos.y() - _lastOrbitPos.y()) / _viewportSize.height() * 180.0;
    _lastOrbitPos = screenPos;
    _rotateAroundPivot(_orbitPivot, headingDelta, tiltDelta);
}

void Viewer3DCameraController::rotateBy(double degrees, const QPointF &screenPos)
{
    if (!_viewportValid()) {
        return;
    }
    _rotateAroundPivot(groundPointAt(screenPos).value_or(_orbitCenter), degrees, 0.0);
}

void Viewer3DCameraController::tiltBy(double degrees, const QPointF &screenPos)
{
    if (!_viewportValid()) {
        return;
    }
    _rotateAroundPivot(groundPointAt(screenPos).value_or(_orbitCenter), 0.0, degrees);
}

void Viewer3DCameraController::_rotateAroundPivot(const QVector3D &pivot, double headingDelta, double tiltDelta)
{
    const double newTilt = std::clamp(_tilt + tiltDelta, kMinTilt, kMaxTilt);
    // The centre must turn by the tilt that is really applied: 5 degrees short of the limit, a
    // delta of 20 counts as 5, or the pivot would slip on screen.
    const double effectiveTiltDelta = newTilt - _tilt;
    QVector3D center = _orbitCenter;

    if (headingDelta != 0.0) {
        const QQuaternion turn = QQuaternion::fromAxisAndAngle(QVector3D(0.0f, 0.0f, 1.0f), float(headingDelta));
        center = pivot + turn.rotatedVector(center - pivot);
        setHeading(_heading + headingDelta);
    }
    if (effectiveTiltDelta != 0.0) {
        // Reads the heading already updated above, because the tilt axis is the camera's
        // right-hand direction after the turn.
        const double h = qDegreesToRadians(_heading);
        const QVector3D axis(float(std::cos(h)), float(std::sin(h)), 0.0f);
        const QQuaternion turn = QQuaternion::fromAxisAndAngle(axis, float(effectiveTiltDelta));
        center = pivot + turn.rotatedVector(center - pivot);
        setTilt(newTilt);
    }
    setOrbitCenter(center);
}

void Viewer3DCameraController::zoom(double amount, const QPointF &screenPos)
{
    if (!_viewportValid()) {
        return;
    }
    // A positive amount zooms in: 120 gives a factor of about 0.887, -120 about 1.127. The lower
    // bound keeps the factor above zero, which zoomBy requires, even where exp() underflows.
    zoomBy(std::max(0.001, std::exp(-0.001 * amount)), screenPos);
}

void Viewer3DCameraController::zoomBy(double factor, const QPointF &screenPos)
{
    if (!(factor > 0.0) || !_viewportValid()) {
        return;
    }
    const double newDistance = std::clamp(_distance * factor, kMinDistance, kMaxDistance);
    // Taken from the clamped distance, not from `factor`, so the centre stops moving when the
    // distance reaches its limit.
    const double ratio = newDistance / _distance;
    if (ratio == 1.0) {
        return;
    }
    if (const std::optional<QVector3D> hit = groundPointAt(screenPos)) {
        // Centre and distance shrink by the same ratio about the hit, which keeps it under the
        // cursor: hit at x = 100, centre at 0 and ratio 0.5 put the centre at 50. Without a hit
        // only the distance changes.
        setOrbitCenter(*hit + (_orbitCenter - *hit) * float(ratio));
    }
    setDistance(newDistance);
}

double Viewer3DCameraController::sceneUnitsPerPixel() const
{
    if (!_viewportValid()) {
        return 0.0;
    }
    // Holds at the orbit centre's depth: a 90 degree field of view, distance 300 and height 600
    // give 1 unit per pixel. An empty viewport gives 0, so check before dividing by the result.
    return 2.0 * _distance * std::tan(qDegreesToRadians(_fieldOfView) / 2.0) / _viewportSize.height();
}
