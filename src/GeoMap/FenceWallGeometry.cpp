/*
 * Builds an upright wall along a closed ring of coordinates as one triangle strip whose foot
 * follows the terrain. Setters and the signals of the scene and surface model only call
 * _scheduleRebuild(); the work happens later in a single queued _rebuild(). That divides the ring
 * with densifyRing(), samples the terrain at each point and writes positions relative to the first
 * corner. This corner, with its terrain height, is published as the anchor coordinate, and the
 * mesh is right only when placed there.
 */
#include "FenceWallGeometry.h"

#include "GeoMapSceneBinding.h"
#include "GeoScene.h"
#include "SurfacePatchModel.h"
#include "TileMath.h"

#include <QtGui/QVector3D>

#include <algorithm>
#include <cmath>
#include <limits>

FenceWallGeometry::FenceWallGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    _setEmptyMesh();
}

void FenceWallGeometry::setScene(GeoScene *scene)
{
    if (scene == _scene) {
        return;
    }
    // Without this a replaced scene would still trigger rebuilds, and its destruction would reset
    // _scene although that points to the new one by then.
    GeoMapSceneBinding::disconnectAll(_sceneConnections);
    _scene = scene;
    if (_scene) {
        _sceneConnections << connect(_scene, &GeoScene::sceneOriginChanged, this, &FenceWallGeometry::_scheduleRebuild)
                          << connect(_scene, &QObject::destroyed, this, [this] {
                                 GeoMapSceneBinding::disconnectAll(_sceneConnections);
                                 _scene = nullptr;
                                 emit sceneChanged();
                                 _scheduleRebuild();
                             });
    }
    emit sceneChanged();
    _scheduleRebuild();
}

void FenceWallGeometry::setSurfaceModel(SurfacePatchModel *model)
{
    if (model == _surfaceModel) {
        return;
    }
    GeoMapSceneBinding::disconnectAll(_surfaceModelConnections);
    _surfaceModel = model;
    if (_surfaceModel) {
        _surfaceModelConnections << connect(_surfaceModel, &SurfacePatchModel::terrainHeightsChanged, this,
                                            &FenceWallGeometry::_scheduleRebuild)
                                 << connect(_surfaceModel, &QObject::destroyed, this, [this] {
                                        GeoMapSceneBinding::disconnectAll(_surfaceModelConnections);
                                        _surfaceModel = nullptr;
                                        emit surfaceModelChanged();
                                        _scheduleRebuild();
                                    });
    }
    emit surfaceModelChanged();
    _scheduleRebuild();
}

void FenceWallGeometry::setCoordinates(const QVariantList &coordinates)
{
    if (coordinates == _coordinates) {
        return;
    }
    _coordinates = coordinates;
    _ring.clear();
    for (const QVariant &entry : coordinates) {
        const QGeoCoordinate coordinate = entry.value<QGeoCoordinate>();
        // Invalid entries stay in _coordinates but never reach the ring, so the ring can have
        // fewer corners than the property.
        if (coordinate.isValid()) {
            _ring.append(coordinate);
        }
    }
    // The ring is kept open because densifyRing() closes it. A repeated first corner at the end
    // would add an edge of almost no length and count towards the three corners _rebuild() asks
    // for.
    if (_ring.size() > 1 && _ring.constLast().distanceTo(_ring.constFirst()) <= kClosingToleranceMeters) {
        _ring.removeLast();
    }
    emit coordinatesChanged();
    _scheduleRebuild();
}

void FenceWallGeometry::setHeightAglMeters(double meters)
{
    // Zero and negative heights are accepted here and give an empty mesh in _rebuild().
    if (!std::isfinite(meters) || qFuzzyCompare(meters, _heightAglMeters)) {
        return;
    }
    _heightAglMeters = meters;
    emit heightAglMetersChanged();
    _scheduleRebuild();
}

void FenceWallGeometry::_scheduleRebuild()
{
    if (_rebuildPending) {
        return;
    }
    _rebuildPending = true;
    QMetaObject::invokeMethod(this, &FenceWallGeometry::_rebuild, Qt::QueuedConnection);
}

QList<QGeoCoordinate> FenceWallGeometry::densifyRing(const QList<QGeoCoordinate> &ring)
{
    QList<QGeoCoordinate> points;
    if (ring.isEmpty()) {
        return points;
    }
    for (qsizetype k = 0; k < ring.size(); ++k) {
        const QGeoCoordinate &from = ring.at(k);
        // The modulo joins the last corner back to the first.
        const QGeoCoordinate &to = ring.at((k + 1) % ring.size());
        points.append(from);
        const double length = from.distanceTo(to);
        const double azimuth = from.azimuthTo(to);
        // An edge 2.5 times kMaxPieceMeters long gets 3 pieces and so 2 points in between.
        // Coinciding corners still give 1 piece, and on very long edges kMaxPiecesPerEdge wins, so
        // their pieces exceed the length limit.
        const int pieces = std::max(1, std::min(int(std::ceil(length / kMaxPieceMeters)), kMaxPiecesPerEdge));
        for (int i = 1; i < pieces; ++i) {
            points.append(from.atDistanceAndAzimuth(i * length / pieces, azimuth));
        }
    }
    // The first corner is repeated so that the strip ends where it began; without it the last edge
    // would have a gap.
    points.append(ring.constFirst());
    return points;
}

double FenceWallGeometry::_terrainHeightAt(const QGeoCoordinate &coordinate) const
{
    return GeoMapSceneBinding::terrainHeightAt(_surfaceModel, coordinate);
}

void FenceWallGeometry::_setAnchor(const QGeoCoordinate &anchor)
{
    if (anchor == _anchorCoordinate) {
        return;
    }
    _anchorCoordinate = anchor;
    emit anchorCoordinateChanged();
}

void FenceWallGeometry::_setEmptyMesh()
{
    clear();
    setStride(kStride);
    setPrimitiveType(PrimitiveType::TriangleStrip);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    setBounds(QVector3D(), QVector3D());
    update();
}

void FenceWallGeometry::_rebuild()
{
    // Cleared first, so that a change made by a slot of anchorCoordinateChanged queues another
    // rebuild.
    _rebuildPending = false;
    // Fewer than three corners enclose no area. The negated comparison catches NaN as well as zero
    // and negative heights.
    if (!_scene || _ring.size() < 3 || !(_heightAglMeters > 0.0)) {
        _setAnchor(QGeoCoordinate());
        _setEmptyMesh();
        return;
    }

    const QList<QGeoCoordinate> points = densifyRing(_ring);
    const double verticalScale = _scene->verticalScale();
    const QGeoCoordinate &first = _ring.constFirst();
    const double anchorHeight = _terrainHeightAt(first);
    const QPointF anchorMercator = TileMath::coordinateToMercator(first);
    _setAnchor(QGeoCoordinate(first.latitude(), first.longitude(), anchorHeight));

    // Two vertices per point, foot and top. Four corners with undivided edges give 5 points, 10
    // vertices and 8 triangles. The loop writes three floats per vertex, so kStride has to equal
    // their size.
    QByteArray vertices(points.size() * 2 * kStride, Qt::Uninitialized);
    auto *out = reinterpret_cast<float *>(vertices.data());
    const float wallHeight = float(verticalScale * _heightAglMeters);
    QVector3D lower(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    QVector3D upper(std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                    std::numeric_limits<float>::lowest());
    for (const QGeoCoordinate &point : points) {
        const QPointF mercator = TileMath::coordinateToMercator(point);
        // Subtracted in double and narrowed afterwards, so that large Mercator values do not cost
        // the small differences their precision.
        const float x = float(mercator.x() - anchorMercator.x());
        const float y = float(mercator.y() - anchorMercator.y());
        // Heights are relative to the anchor and scaled. With the anchor at 100 m, the terrain
        // here at 112 m, a scale of 1.5 and a 10 m wall, the foot is at 18 and the top at 33.
        const float bottom = float((_terrainHeightAt(point) - anchorHeight) * verticalScale);
        const float top = bottom + wallHeight;
        *out++ = x;
        *out++ = y;
        *out++ = bottom;
        *out++ = x;
        *out++ = y;
        *out++ = top;
        // The foot alone can lower the box and the top alone can raise it, because wallHeight is
        // positive here.
        lower = QVector3D(std::min(lower.x(), x), std::min(lower.y(), y), std::min(lower.z(), bottom));
        upper = QVector3D(std::max(upper.x(), x), std::max(upper.y(), y), std::max(upper.z(), top));
    }

    clear();
    setStride(kStride);
    setVertexData(vertices);
    setPrimitiveType(PrimitiveType::TriangleStrip);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    setBounds(lower, upper);
    update();
}
