/*
 * Converts coordinates to scene positions relative to a movable origin, and to view points through
 * the camera. Camera signals drive the state: a new centre may move the origin, a tilt change
 * re-evaluates the flat view, and pose, viewport and elevation changes are passed on as
 * viewChanged. Positions and heights depend on the origin, so those computed earlier are out of
 * date after sceneOriginChanged.
 */
#include "GeoScene.h"

#include "GeoMapCamera.h"
#include "GeoMapNodePacer.h"
#include "TileMath.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(GeoSceneLog, "GeoMap.GeoScene")

GeoScene::GeoScene(QObject *parent)
    : QObject(parent)
    , _nodePacer(new GeoMapNodePacer(this))
{
}

void GeoScene::setCamera(GeoMapCamera *camera)
{
    if (camera == _camera) {
        return;
    }
    qCDebug(GeoSceneLog) << "camera" << (camera ? "set" : "cleared");
    QObject::disconnect(_cameraCenterConnection);
    QObject::disconnect(_cameraDestroyedConnection);
    QObject::disconnect(_cameraTiltConnection);
    for (const QMetaObject::Connection &connection : std::as_const(_cameraViewConnections)) {
        QObject::disconnect(connection);
    }
    _cameraViewConnections.clear();
    _camera = camera;
    // Makes _maybeReanchor take the new camera's centre even if it lies within 50 km of the old
    // origin.
    _originValid = false;
    if (_camera) {
        _cameraCenterConnection = connect(_camera, &GeoMapCamera::centerChanged, this, &GeoScene::_maybeReanchor);
        _cameraDestroyedConnection = connect(_camera, &QObject::destroyed, this, [this] {
            _camera = nullptr;
            _originValid = false;
            emit cameraChanged();
            _updateFlatTopDown();
        });
        _cameraTiltConnection = connect(_camera, &GeoMapCamera::tiltChanged, this, &GeoScene::_updateFlatTopDown);
        _cameraViewConnections = {connect(_camera, &GeoMapCamera::scenePoseChanged, this, &GeoScene::viewChanged),
                                  connect(_camera, &GeoMapCamera::viewportSizeChanged, this, &GeoScene::viewChanged),
                                  connect(_camera, &GeoMapCamera::centerElevationChanged, this, &GeoScene::viewChanged)};
    }
    // The origin is settled before cameraChanged, so its receivers already see one that fits the
    // new camera.
    _maybeReanchor();
    emit cameraChanged();
    emit viewChanged();
    _updateFlatTopDown();
}

// Mercator stretches lengths by 1 / cos(latitude), and heights must grow alike: at 60 degrees the
// factor is 2. The latitude is the origin's, so all points share one factor. The clamp keeps the
// cosine away from zero at the poles.
double GeoScene::verticalScale() const
{
    const double latitude = std::clamp(TileMath::mercatorToCoordinate(sceneOrigin()).latitude(), -TileMath::kMaxLatitude,
                                       TileMath::kMaxLatitude);
    return 1.0 / std::cos(latitude * M_PI / 180.0);
}

void GeoScene::setTerrainScale(double scale)
{
    // The fuzzy comparison is relative, so a step from a tiny factor to exactly 0 still counts as
    // a change. The exact test for 0 in _updateFlatTopDown relies on that.
    if (!std::isfinite(scale) || qFuzzyCompare(scale, _terrainScale)) {
        return;
    }
    _terrainScale = scale;
    emit terrainScaleChanged();
    emit viewChanged();
    _updateFlatTopDown();
}

void GeoScene::_updateFlatTopDown()
{
    const bool flat = _terrainScale == 0.0 && _camera && _camera->isTopDown();
    if (flat != _flatTopDown) {
        _flatTopDown = flat;
        emit flatTopDownChanged();
    }
}

void GeoScene::setContent2D(QObject *item)
{
    if (item == _content2D) {
        return;
    }
    _content2D = item;
    emit content2DChanged();
}

void GeoScene::setContent3D(QObject *node)
{
    if (node == _content3D) {
        return;
    }
    qCDebug(GeoSceneLog) << "content3D" << (node ? "set" : "cleared");
    QObject::disconnect(_contentDestroyedConnection);
    _content3D = node;
    if (_content3D) {
        // The pointer is raw, so it is cleared before receivers of the signal can read it.
        _contentDestroyedConnection = connect(_content3D, &QObject::destroyed, this, [this] {
            _content3D = nullptr;
            emit content3DChanged();
        });
    }
    emit content3DChanged();
}

void GeoScene::_maybeReanchor()
{
    if (!_camera) {
        return;
    }
    // The round trip through a coordinate gives the origin the same form as the points
    // scenePositionFor subtracts it from.
    const QPointF candidate = TileMath::coordinateToMercator(TileMath::mercatorToCoordinate(_camera->centerMercator()));
    if (_originValid) {
        const double dx = candidate.x() - _originX;
        const double dy = candidate.y() - _originY;
        // Offsets of 30,000 on both axes give 1.8e9 and keep the origin; 40,000 on both give 3.2e9
        // and move it.
        if (dx * dx + dy * dy < kReanchorDistanceSquared) {
            return;
        }
    }
    _originX = candidate.x();
    _originY = candidate.y();
    _originValid = true;
    qCDebug(GeoSceneLog) << "scene origin re-anchored to" << sceneOrigin();
    emit sceneOriginChanged();
}

// A coordinate without altitude counts as height 0. With a vertical scale of 2, an altitude of 100
// and the terrain half raised (0.5), the result is 100.
double GeoScene::_sceneHeight(const QGeoCoordinate &coordinate) const
{
    const double altitude = std::isfinite(coordinate.altitude()) ? coordinate.altitude() : 0.0;
    return verticalScale() * altitude * _terrainScale;
}

// The subtraction is done in double before narrowing: near 20,000,000 a float has steps of 2,
// while within 50,000 of the origin they are below 0.01. The height here does not depend on the
// terrain factor.
QVector3D GeoScene::scenePositionFor(const QGeoCoordinate &coordinate) const
{
    const QPointF point = TileMath::coordinateToMercator(coordinate);
    const double altitude = std::isfinite(coordinate.altitude()) ? coordinate.altitude() : 0.0;
    return QVector3D(float(point.x() - _originX), float(point.y() - _originY), float(verticalScale() * altitude));
}

// An invalid variant stands for a point without a view position.
QVariant GeoScene::screenPositionFor(const QGeoCoordinate &coordinate) const
{
    const std::optional<QPointF> screen = viewPointOf(coordinate);
    return screen ? QVariant::fromValue(*screen) : QVariant();
}

std::optional<QPointF> GeoScene::viewPointOf(const QGeoCoordinate &coordinate) const
{
    if (!_camera || !_camera->hasValidViewport() || !coordinate.isValid()) {
        return std::nullopt;
    }
    return _camera->projectToScreen(TileMath::coordinateToMercator(coordinate), _sceneHeight(coordinate));
}

QSizeF GeoScene::viewSize() const
{
    return _camera ? _camera->viewportSize() : QSizeF();
}

QGeoCoordinate GeoScene::centerForCoordinateAtScreenPoint(const QGeoCoordinate &coordinate, const QPointF &screenPos,
                                                          double centerElevation) const
{
    if (!_camera) {
        return QGeoCoordinate();
    }
    // The elevation gets the same scaling as _sceneHeight, so both heights passed on are
    // comparable. A non-finite one is passed on as NaN, not as 0.
    const double elevation = std::isfinite(centerElevation) ? centerElevation * verticalScale() * _terrainScale : qQNaN();
    return _camera->centerForCoordinateAtScreenPoint(coordinate, screenPos, _sceneHeight(coordinate), elevation);
}
