#include "GeoMapCamera.h"

#include "TileMath.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaEnum>
#include <QtCore/QRectF>
#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(GeoMapCameraLog, "GeoMap.GeoMapCamera")

namespace {

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

double wrapHeading(double degrees)
{
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    // fmod of a tiny negative value plus 360 can round to exactly 360.
    return wrapped >= 360.0 ? 0.0 : wrapped;
}

QPointF clampToWorld(const QPointF &point)
{
    return QPointF(std::clamp(point.x(), -TileMath::kWorldHalfSize, TileMath::kWorldHalfSize),
                   std::clamp(point.y(), -TileMath::kWorldHalfSize, TileMath::kWorldHalfSize));
}

double verticalFieldOfViewFor(const QSizeF &viewport, double fieldOfView)
{
    if (viewport.width() > 0 && viewport.height() > 0 && viewport.width() > viewport.height()) {
        const double aspect = viewport.width() / viewport.height();
        return 2.0 * std::atan(std::tan(radians(fieldOfView) / 2.0) / aspect) * 180.0 / M_PI;
    }
    return fieldOfView;
}

std::optional<QPointF> rayOnPlane(const GeoMapCamera::Ray &ray, double worldZ)
{
    if (ray.dz >= 0.0) {
        return std::nullopt;
    }
    const double tau = (worldZ - ray.ez) / ray.dz;
    if (!(tau > 0.0)) {
        return std::nullopt;
    }
    return QPointF(ray.ex + tau * ray.dx, ray.ey + tau * ray.dy);
}

} // namespace

GeoMapCamera::GeoMapCamera(QObject *parent)
    : QObject(parent)
{
}

QGeoCoordinate GeoMapCamera::center() const
{
    return TileMath::mercatorToCoordinate(_center);
}

void GeoMapCamera::setCenter(const QGeoCoordinate &center)
{
    if (!center.isValid()) {
        return;
    }
    setCenterMercator(TileMath::coordinateToMercator(center));
}

void GeoMapCamera::setCenterMercator(const QPointF &center)
{
    if (!std::isfinite(center.x()) || !std::isfinite(center.y())) {
        return;
    }
    const QPointF clamped = clampToWorld(center);
    if (_positioned && clamped == _center) {
        return;
    }
    _center = clamped;
    _positioned = true;
    emit centerChanged();
    emit scenePoseChanged();
}

void GeoMapCamera::setHeading(double heading)
{
    if (!std::isfinite(heading)) {
        return;
    }
    const double wrapped = wrapHeading(heading);
    if (qFuzzyCompare(wrapped, _heading)) {
        return;
    }
    _heading = wrapped;
    emit headingChanged();
    emit scenePoseChanged();
}

void GeoMapCamera::setTilt(double tilt)
{
    if (!std::isfinite(tilt)) {
        return;
    }
    const double clamped = std::clamp(tilt, kMinTilt, kMaxTilt);
    if (qFuzzyCompare(clamped, _tilt)) {
        return;
    }
    _tilt = clamped;
    emit tiltChanged();
    emit scenePoseChanged();
}

void GeoMapCamera::setDistance(double distance)
{
    if (std::isnan(distance)) {
        return;
    }
    const double clamped = std::clamp(distance, kMinDistance, kMaxDistance);
    if (qFuzzyCompare(clamped, _distance)) {
        return;
    }
    _distance = clamped;
    emit distanceChanged();
    emit scenePoseChanged();
}

void GeoMapCamera::setCenterElevation(double elevation)
{
    if (!std::isfinite(elevation) || elevation == _centerElevation) {
        return;
    }
    _centerElevation = elevation;
    emit centerElevationChanged();
    emit scenePoseChanged();
}

void GeoMapCamera::setViewportSize(const QSizeF &size)
{
    if (size == _viewportSize) {
        return;
    }
    const double oldVertical = verticalFieldOfView();
    _viewportSize = size;
    emit viewportSizeChanged();
    if (!qFuzzyCompare(oldVertical, verticalFieldOfView())) {
        emit verticalFieldOfViewChanged();
    }
    emit unitsPerPixelAtUnitDistanceChanged();
}

void GeoMapCamera::setFieldOfView(double degrees)
{
    if (!std::isfinite(degrees)) {
        return;
    }
    const double clamped = std::clamp(degrees, kMinFieldOfView, kMaxFieldOfView);
    if (qFuzzyCompare(clamped, _fieldOfView)) {
        return;
    }
    _fieldOfView = clamped;
    emit fieldOfViewChanged();
    emit verticalFieldOfViewChanged();
    emit unitsPerPixelAtUnitDistanceChanged();
}

double GeoMapCamera::verticalFieldOfView() const
{
    return verticalFieldOfViewFor(_viewportSize, _fieldOfView);
}

double GeoMapCamera::unitsPerPixelAtUnitDistance() const
{
    if (!(_viewportSize.height() > 0)) {
        return 0.0;
    }
    return 2.0 * std::tan(radians(verticalFieldOfView()) / 2.0) / _viewportSize.height();
}

bool GeoMapCamera::isTopDown() const
{
    return std::abs(_tilt) <= 1e-12;
}

void GeoMapCamera::setMode(Mode mode)
{
    if (mode == _mode) {
        return;
    }
    const QMetaEnum names = QMetaEnum::fromType<Mode>();
    qCDebug(GeoMapCameraLog).noquote() << "mode" << QStringLiteral("%1->%2").arg(QString::fromLatin1(names.valueToKey(_mode)),
                                                                                 QString::fromLatin1(names.valueToKey(mode)));
    _mode = mode;
    emit modeChanged();
}

void GeoMapCamera::setSceneOrigin(const QPointF &origin)
{
    if (origin == _sceneOrigin) {
        return;
    }
    _sceneOrigin = origin;
    emit scenePoseChanged();
}

GeoMapCamera::Pose GeoMapCamera::pose() const
{
    return Pose{_center, _heading, _tilt, _distance, _centerElevation, _viewportSize, verticalFieldOfView()};
}

QVector3D GeoMapCamera::eyePosition(const Pose &pose)
{
    const double h = radians(pose.heading);
    const double t = radians(pose.tilt);
    return QVector3D(float(pose.center.x() + pose.distance * std::sin(t) * std::sin(h)),
                     float(pose.center.y() - pose.distance * std::sin(t) * std::cos(h)),
                     float(pose.centerElevation + pose.distance * std::cos(t)));
}

QVector3D GeoMapCamera::scenePosition() const
{
    const Ray ray = screenRay(pose(), QPointF());
    return QVector3D(float(ray.ex - _sceneOrigin.x()), float(ray.ey - _sceneOrigin.y()), float(ray.ez));
}

QQuaternion GeoMapCamera::sceneRotation() const
{
    return QQuaternion::fromAxisAndAngle(0.0f, 0.0f, 1.0f, float(_heading))
         * QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, float(_tilt));
}

GeoMapCamera::Ray GeoMapCamera::screenRay(const Pose &pose, const QPointF &screenPos)
{
    const double h = radians(pose.heading);
    const double t = radians(pose.tilt);
    Ray ray;
    ray.ex = pose.center.x() + pose.distance * std::sin(t) * std::sin(h);
    ray.ey = pose.center.y() - pose.distance * std::sin(t) * std::cos(h);
    ray.ez = pose.centerElevation + pose.distance * std::cos(t);
    const double width = pose.viewportSize.width();
    const double height = pose.viewportSize.height();
    if (!(width > 0 && height > 0)) {
        return ray;
    }
    const double k = std::tan(radians(pose.verticalFieldOfView) / 2.0);
    const double aspect = width / height;
    const double nx = (2.0 * screenPos.x() / width - 1.0) * k * aspect;
    const double ny = (1.0 - 2.0 * screenPos.y() / height) * k;
    const double u = ny * std::cos(t) + std::sin(t);
    ray.dx = nx * std::cos(h) - u * std::sin(h);
    ray.dy = u * std::cos(h) + nx * std::sin(h);
    ray.dz = ny * std::sin(t) - std::cos(t);
    return ray;
}

std::optional<QPointF> GeoMapCamera::projectToScreen(const Pose &pose, const QPointF &mercatorXY, double z)
{
    const double width = pose.viewportSize.width();
    const double height = pose.viewportSize.height();
    if (!(width > 0 && height > 0)) {
        return std::nullopt;
    }
    const Ray eye = screenRay(pose, QPointF());
    const double h = radians(pose.heading);
    const double t = radians(pose.tilt);
    const double dx = mercatorXY.x() - eye.ex;
    const double dy = mercatorXY.y() - eye.ey;
    const double dz = z - eye.ez;
    const double r = dx * std::cos(h) + dy * std::sin(h);
    const double f = dy * std::cos(h) - dx * std::sin(h);
    const double depth = f * std::sin(t) - dz * std::cos(t);
    if (!(depth > 1e-9)) {
        return std::nullopt;
    }
    const double k = std::tan(radians(pose.verticalFieldOfView) / 2.0);
    const double aspect = width / height;
    const double up = f * std::cos(t) + dz * std::sin(t);
    return QPointF((r / (aspect * k * depth) + 1.0) * 0.5 * width, (1.0 - up / (k * depth)) * 0.5 * height);
}

std::optional<QPointF> GeoMapCamera::groundPointAt(const QPointF &screenPos, double worldZ) const
{
    if (!hasValidViewport()) {
        return std::nullopt;
    }
    return rayOnPlane(screenRay(pose(), screenPos), worldZ);
}

std::optional<QPointF> GeoMapCamera::groundPointWithinRange(const QPointF &screenPos, double maxRange) const
{
    if (!hasValidViewport()) {
        return std::nullopt;
    }
    const Ray ray = screenRay(pose(), screenPos);
    const QPointF eye(ray.ex, ray.ey);
    if (ray.dz < 0.0) {
        const double tau = -ray.ez / ray.dz;
        QPointF hit(ray.ex + tau * ray.dx, ray.ey + tau * ray.dy);
        const QPointF offset = hit - eye;
        const double rho = std::hypot(offset.x(), offset.y());
        if (rho > maxRange) {
            hit = eye + offset * (maxRange / rho);
        }
        return hit;
    }
    const double m = std::hypot(ray.dx, ray.dy);
    if (m < 1e-12) {
        return eye;
    }
    return QPointF(ray.ex + ray.dx * maxRange / m, ray.ey + ray.dy * maxRange / m);
}

// --- Gestures --------------------------------------------------------------------------------

void GeoMapCamera::reset()
{
    setHeading(0.0);
    setTilt(0.0);
    setDistance(kDefaultDistance);
}

void GeoMapCamera::lookAt(const QGeoCoordinate &center, double heading, double tilt, double distance)
{
    setCenter(center);
    setHeading(heading);
    setTilt(tilt);
    setDistance(distance);
}

void GeoMapCamera::goTo2D()
{
    setMode(Mode2D);
    setTilt(0.0);
}

void GeoMapCamera::goTo3D()
{
    setMode(Mode3D);
    setTilt(kDefault3DTilt);
}

void GeoMapCamera::beginPan(const QPointF &screenPos, double anchorZ)
{
    _panAnchorZ = anchorZ;
    const std::optional<QPointF> anchor = groundPointAt(screenPos, anchorZ);
    _panAnchorValid = anchor.has_value();
    _panAnchor = anchor.value_or(QPointF());
}

void GeoMapCamera::panTo(const QPointF &screenPos)
{
    if (!_panAnchorValid) {
        return;
    }
    if (const std::optional<QPointF> q = groundPointAt(screenPos, _panAnchorZ)) {
        setCenterMercator(_center + (_panAnchor - *q));
    }
}

QPointF GeoMapCamera::_rotateAround(const QPointF &point, const QPointF &pivot, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = point.x() - pivot.x();
    const double y = point.y() - pivot.y();
    return QPointF(pivot.x() + c * x - s * y, pivot.y() + s * x + c * y);
}

void GeoMapCamera::beginOrbit(const QPointF &screenPos, double anchorZ)
{
    _orbitAnchorZ = anchorZ;
    const std::optional<QPointF> pivot = groundPointAt(screenPos, anchorZ);
    _orbitPivotValid = pivot.has_value();
    _orbitPivot = pivot.value_or(QPointF());
    _orbitPress = screenPos;
    _orbitStartHeading = _heading;
    _orbitStartTilt = _tilt;
}

void GeoMapCamera::orbitTo(const QPointF &screenPos)
{
    if (!_orbitPivotValid || !hasValidViewport()) {
        return;
    }
    const double newHeading = wrapHeading(_orbitStartHeading + (screenPos.x() - _orbitPress.x()) / _viewportSize.width() * 360.0);
    const double delta = radians(std::remainder(newHeading - _heading, 360.0));
    setCenterMercator(_rotateAround(_center, _orbitPivot, delta));
    setHeading(newHeading);
    if (_mode == Mode3D) {
        setTilt(_orbitStartTilt - (screenPos.y() - _orbitPress.y()) / _viewportSize.height() * 180.0);
    }
    if (const std::optional<QPointF> q = groundPointAt(_orbitPress, _orbitAnchorZ)) {
        setCenterMercator(_center + (_orbitPivot - *q));
    }
}

void GeoMapCamera::beginLook(const QPointF &screenPos)
{
    const Ray eye = screenRay(pose(), QPointF());
    _lookEyeX = eye.ex;
    _lookEyeY = eye.ey;
    _lookEyeZ = eye.ez;
    _lookPress = screenPos;
    _lookStartHeading = _heading;
    _lookStartTilt = _tilt;
    _lookActive = true;
}

void GeoMapCamera::lookTo(const QPointF &screenPos)
{
    if (!_lookActive || !hasValidViewport()) {
        return;
    }
    const double newHeading = wrapHeading(_lookStartHeading + (screenPos.x() - _lookPress.x()) / _viewportSize.width() * 360.0);
    const double newTilt = _mode == Mode3D
        ? std::clamp(_lookStartTilt - (screenPos.y() - _lookPress.y()) / _viewportSize.height() * 180.0, kMinTilt, kMaxTilt)
        : _tilt;
    const double height = _lookEyeZ - _centerElevation;
    if (!(height > 0.0)) {
        return;
    }
    const double t = radians(newTilt);
    const double h = radians(newHeading);
    const double newDistance = std::clamp(height / std::cos(t), kMinDistance, kMaxDistance);
    setCenterMercator(QPointF(_lookEyeX - std::sin(h) * std::sin(t) * newDistance, _lookEyeY + std::cos(h) * std::sin(t) * newDistance));
    setHeading(newHeading);
    setTilt(newTilt);
    setDistance(newDistance);
}

void GeoMapCamera::rotateBy(double degrees, const QPointF &screenPos)
{
    const std::optional<QPointF> q = groundPointAt(screenPos, 0.0);
    if (!q) {
        return;
    }
    setCenterMercator(_rotateAround(_center, *q, radians(degrees)));
    setHeading(_heading + degrees);
}

void GeoMapCamera::tiltBy(double degrees, const QPointF &screenPos)
{
    if (_mode != Mode3D) {
        return;
    }
    const std::optional<QPointF> before = groundPointAt(screenPos, 0.0);
    setTilt(_tilt + degrees);
    if (!before) {
        return;
    }
    if (const std::optional<QPointF> after = groundPointAt(screenPos, 0.0)) {
        setCenterMercator(_center + (*before - *after));
    }
}

void GeoMapCamera::zoom(double amount, const QPointF &screenPos)
{
    zoomBy(std::pow(0.8, amount / 120.0), screenPos);
}

void GeoMapCamera::zoomBy(double factor, const QPointF &screenPos)
{
    if (!(factor > 0.0) || !std::isfinite(factor)) {
        return;
    }
    const std::optional<QPointF> before = groundPointAt(screenPos, 0.0);
    setDistance(_distance * factor);
    if (!before) {
        return;
    }
    if (const std::optional<QPointF> after = groundPointAt(screenPos, 0.0)) {
        setCenterMercator(_center + (*before - *after));
    }
}

// --- Conversions -----------------------------------------------------------------------------

double GeoMapCamera::sceneUnitsPerPixel() const
{
    if (!hasValidViewport()) {
        return 0.0;
    }
    const QPointF middle(_viewportSize.width() / 2.0, _viewportSize.height() / 2.0);
    const std::optional<QPointF> a = groundPointAt(middle, 0.0);
    const std::optional<QPointF> b = groundPointAt(middle + QPointF(1.0, 0.0), 0.0);
    if (!a || !b) {
        return 0.0;
    }
    return std::hypot(b->x() - a->x(), b->y() - a->y());
}

double GeoMapCamera::distanceForZoomLevel(double zoomLevel) const
{
    if (!hasValidViewport()) {
        return kDefaultDistance;
    }
    const double metresPerPixel = TileMath::kWorldSize / (std::exp2(zoomLevel) * 256.0);
    const double distance = metresPerPixel * _viewportSize.height() / (2.0 * std::tan(radians(verticalFieldOfView()) / 2.0));
    return std::clamp(distance, kMinDistance, kMaxDistance);
}

double GeoMapCamera::zoomLevelForDistance(double distance) const
{
    if (!hasValidViewport()) {
        return 0.0;
    }
    const double metresPerPixel = 2.0 * std::tan(radians(verticalFieldOfView()) / 2.0) * std::clamp(distance, kMinDistance, kMaxDistance)
        / _viewportSize.height();
    return std::log2(TileMath::kWorldSize / (metresPerPixel * 256.0));
}

QGeoCoordinate GeoMapCamera::centerForCoordinateAtScreenPoint(const QGeoCoordinate &coordinate, const QPointF &screenPos,
                                                              double worldZ, double centerElevation) const
{
    if (!hasValidViewport() || !coordinate.isValid()) {
        return center();
    }
    Pose cast = pose();
    if (std::isfinite(centerElevation)) {
        cast.centerElevation = centerElevation;
    }
    const std::optional<QPointF> hit = rayOnPlane(screenRay(cast, screenPos), worldZ);
    if (!hit) {
        return center();
    }
    return TileMath::mercatorToCoordinate(TileMath::coordinateToMercator(coordinate) - *hit + _center);
}

QGeoCoordinate GeoMapCamera::coordinateAtScreenPoint(const QPointF &screenPos, double worldZ) const
{
    const std::optional<QPointF> point = groundPointAt(screenPos, worldZ);
    return point ? TileMath::mercatorToCoordinate(*point) : QGeoCoordinate();
}

bool GeoMapCamera::_distanceFits(double distance, const QPointF corners[4]) const
{
    Pose candidate = pose();
    candidate.distance = distance;
    const QRectF viewport(QPointF(0.0, 0.0), _viewportSize);
    for (int i = 0; i < 4; ++i) {
        const std::optional<QPointF> screen = projectToScreen(candidate, corners[i], _centerElevation);
        if (!screen || screen->x() < 0.0 || screen->y() < 0.0 || screen->x() > viewport.width() || screen->y() > viewport.height()) {
            return false;
        }
    }
    return true;
}

void GeoMapCamera::fitToRegion(const QGeoRectangle &region)
{
    if (!hasValidViewport() || !region.isValid()) {
        return;
    }
    // A region across the antimeridian has its east edge west of its west edge: unwrap the east
    // edge past 180° so the midpoint lies inside the region, then bring the midpoint back into
    // the world. The scene itself does not wrap, so the far part of such a region is fitted but
    // lies beyond the world's edge.
    double west = region.topLeft().longitude();
    double east = region.bottomRight().longitude();
    if (east < west) {
        east += 360.0;
    }
    double middle = (west + east) / 2.0;
    if (middle > 180.0) {
        middle -= 360.0;
        west -= 360.0;
        east -= 360.0;
    }
    const double north = region.topLeft().latitude();
    const double south = region.bottomRight().latitude();
    // Unwrapped longitudes lie outside a coordinate's range; project them directly.
    const auto project = [](double latitude, double longitude) {
        return QPointF(longitude * M_PI / 180.0 * TileMath::kEarthRadius, TileMath::coordinateToMercator(QGeoCoordinate(latitude, 0.0)).y());
    };
    const QPointF northWest = project(north, west);
    const QPointF southEast = project(south, east);
    setCenterMercator((northWest + southEast) / 2.0);

    const QPointF corners[4] = {northWest, southEast, QPointF(northWest.x(), southEast.y()), QPointF(southEast.x(), northWest.y())};
    if (_distanceFits(kMinDistance, corners)) {
        setDistance(kMinDistance);
        return;
    }
    double lo = kMinDistance;
    double hi = kMaxDistance;
    while (hi / lo > 1.000001) {
        const double mid = std::sqrt(lo * hi);
        if (_distanceFits(mid, corners)) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    setDistance(hi);
}
