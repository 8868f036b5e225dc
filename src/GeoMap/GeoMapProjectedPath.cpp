/*
 * Keeps a list of screen points in step with a list of coordinates. The scene binding reports
 * changes of scene, camera and terrain, the setters report changes of input, and both lead to
 * _rebuild(), which projects the whole list again and signals only results that differ.
 */
#include "GeoMapProjectedPath.h"

#include "GeoMapSceneBinding.h"
#include "GeoScene.h"
#include "TileMath.h"

#include <cmath>

GeoMapProjectedPath::GeoMapProjectedPath(QObject *parent)
    : QObject(parent)
    , _binding(new GeoMapSceneBinding(this))
{
    connect(_binding, &GeoMapSceneBinding::refreshNeeded, this, &GeoMapProjectedPath::_rebuild);
    connect(_binding, &GeoMapSceneBinding::terrainHeightsChanged, this, &GeoMapProjectedPath::_terrainHeightsChanged);
    // By the time this arrives the binding has dropped the scene, so scene() already returns null
    // to whoever reacts to the change.
    connect(_binding, &GeoMapSceneBinding::sceneLost, this, &GeoMapProjectedPath::sceneChanged);
    connect(_binding, &GeoMapSceneBinding::surfaceModelLost, this, &GeoMapProjectedPath::surfaceModelChanged);
}

GeoScene *GeoMapProjectedPath::scene() const
{
    return _binding->scene();
}

SurfacePatchModel *GeoMapProjectedPath::surfaceModel() const
{
    return _binding->surfaceModel();
}

void GeoMapProjectedPath::setCoordinates(const QVariantList &coordinates)
{
    if (coordinates == _coordinates) {
        return;
    }
    _coordinates = coordinates;
    // Rebuilt before the signal, so that a handler of coordinatesChanged reads screen points that
    // belong to the new list.
    _rebuild();
    emit coordinatesChanged();
}

void GeoMapProjectedPath::setScene(GeoScene *scene)
{
    // The binding asks for a refresh inside this call, so the points are already rebuilt when
    // sceneChanged goes out.
    if (_binding->setScene(scene)) {
        emit sceneChanged();
    }
}

void GeoMapProjectedPath::setSurfaceModel(SurfacePatchModel *model)
{
    if (_binding->setSurfaceModel(model)) {
        emit surfaceModelChanged();
    }
}

void GeoMapProjectedPath::setAltitudeMode(GeoMapItem::AltitudeMode mode)
{
    if (mode == _altitudeMode) {
        return;
    }
    _altitudeMode = mode;
    _rebuild();
    emit altitudeModeChanged();
}

void GeoMapProjectedPath::_rebuild()
{
    QVariantList points;
    points.reserve(_coordinates.size());
    // An empty list counts as not projected. One missing point is enough to turn this false, and
    // the remaining points then no longer match the coordinates index for index.
    bool projected = !_coordinates.isEmpty();
    const bool clampToGround = _altitudeMode == GeoMapItem::ClampToGround;
    for (const QVariant &entry : std::as_const(_coordinates)) {
        const QGeoCoordinate coordinate = entry.value<QGeoCoordinate>();
        std::optional<QPointF> screen;
        if (_binding->scene() && coordinate.isValid()) {
            screen = _binding->project(TileMath::coordinateToMercator(coordinate), _binding->heightFor(coordinate, clampToGround));
        }
        if (screen) {
            points.append(QVariant::fromValue(*screen));
        } else {
            projected = false;
        }
    }
    if (points != _screenPoints) {
        _screenPoints = points;
        emit screenPointsChanged();
    }
    if (projected != _projected) {
        _projected = projected;
        emit projectedChanged();
    }
}

void GeoMapProjectedPath::_terrainHeightsChanged()
{
    // With other altitude modes the heights come from the coordinates themselves, so new terrain
    // moves nothing.
    if (_altitudeMode == GeoMapItem::ClampToGround) {
        _rebuild();
    }
}

QVariantList GeoMapProjectedPath::circleCoordinates(const QGeoCoordinate &center, double radiusMeters, int segments) const
{
    QVariantList ring;
    // The negated comparison also turns away NaN, which would pass a test for radiusMeters <= 0.
    if (!center.isValid() || !(radiusMeters > 0.0) || !std::isfinite(radiusMeters) || segments < 3) {
        return ring;
    }
    ring.reserve(segments + 1);
    // The end is included to close the ring: 4 segments give azimuths 0, 90, 180, 270 and 360,
    // five points with the last back at north.
    for (int i = 0; i <= segments; ++i) {
        const double azimuth = i * 360.0 / segments;
        ring.append(QVariant::fromValue(center.atDistanceAndAzimuth(radiusMeters, azimuth)));
    }
    return ring;
}
