#include "FlightPathGeometry.h"

#include "GeoMapSceneBinding.h"
#include "GeoScene.h"
#include "TileMath.h"

#include <QtCore/QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kDegenerateLengthSquared = 1e-5f;

struct PathVertex
{
    float position[3];
    float normal[3];
    float side;
    float highlight;
};
static_assert(sizeof(PathVertex) == FlightPathGeometry::kStride);

} // namespace

FlightPathGeometry::FlightPathGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    _setEmptyMesh();
}

void FlightPathGeometry::setScene(GeoScene *scene)
{
    if (scene == _scene) {
        return;
    }
    GeoMapSceneBinding::disconnectAll(_sceneConnections);
    _scene = scene;
    if (_scene) {
        _sceneConnections << connect(_scene, &GeoScene::sceneOriginChanged, this, &FlightPathGeometry::_rebuild)
                          << connect(_scene, &QObject::destroyed, this, [this] {
                                 GeoMapSceneBinding::disconnectAll(_sceneConnections);
                                 _scene = nullptr;
                                 _rebuild();
                                 emit sceneChanged();
                             });
    }
    _rebuild();
    emit sceneChanged();
}

// A flag (true: full highlight) or a weight in 0…1, kept as a byte; anything else is no highlight.
int FlightPathGeometry::_highlightLevel(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? kFullHighlight : 0;
    }
    bool ok = false;
    const double weight = value.toDouble(&ok);
    if (!ok || !std::isfinite(weight)) {
        return 0;
    }
    return int(std::lround(std::clamp(weight, 0.0, 1.0) * kFullHighlight));
}

void FlightPathGeometry::setPath(const QVariantList &coordinates, const QVariantList &highlights)
{
    _points.clear();
    _highlights.clear();
    for (qsizetype i = 0; i < coordinates.size(); ++i) {
        const QGeoCoordinate coordinate = coordinates.at(i).value<QGeoCoordinate>();
        if (!coordinate.isValid()) {
            continue;
        }
        _points.append(coordinate);
        _highlights.append(char(_highlightLevel(i < highlights.size() ? highlights.at(i) : QVariant())));
    }
    emit anchorCoordinateChanged();
    emit pointCountChanged();
    emit pathChanged();
    _rebuild();
}

void FlightPathGeometry::appendPoint(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        return;
    }
    _points.append(coordinate);
    _highlights.append(char(0));
    if (_points.size() == 1) {
        emit anchorCoordinateChanged();
    }
    emit pointCountChanged();
    emit pathChanged();

    if (!_scene || _points.size() <= 2) {
        _rebuild();
        return;
    }
    const qsizetype last = _points.size() - 1;
    _positions.append(_positionOf(coordinate));
    _directions.append(_segmentDirection(last - 1));
    _vertexBytes.resize(_points.size() * kBytesPerPoint);
    _writePair(last - 1);
    _writePair(last);
    _growBounds(_positions.constLast());
    setVertexData(_vertexBytes);
    setBounds(_boundsMin, _boundsMax);
    update();
}

void FlightPathGeometry::updateLastPoint(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid() || _points.isEmpty()) {
        return;
    }
    _points.last() = coordinate;
    if (_points.size() == 1) {
        emit anchorCoordinateChanged();
    }
    emit pathChanged();
    if (!_scene || _points.size() < 2) {
        _rebuild();
        return;
    }
    const qsizetype last = _points.size() - 1;
    _positions.last() = _positionOf(coordinate);
    _directions.last() = _segmentDirection(last - 1);
    _writePair(last - 1);
    _writePair(last);
    _growBounds(_positions.constLast());
    const qsizetype offset = (last - 1) * kBytesPerPoint;
    setVertexData(int(offset), _vertexBytes.mid(offset, 2 * kBytesPerPoint));
    setBounds(_boundsMin, _boundsMax);
    update();
}

void FlightPathGeometry::clearPath()
{
    if (_points.isEmpty()) {
        return;
    }
    _points.clear();
    _highlights.clear();
    emit anchorCoordinateChanged();
    emit pointCountChanged();
    emit pathChanged();
    _rebuild();
}

QVector3D FlightPathGeometry::_positionOf(const QGeoCoordinate &coordinate) const
{
    const QGeoCoordinate &anchor = _points.constFirst();
    const QPointF mercator = TileMath::coordinateToMercator(coordinate);
    const QPointF anchorMercator = TileMath::coordinateToMercator(anchor);
    const auto altitudeOf = [](const QGeoCoordinate &c) { return std::isfinite(c.altitude()) ? c.altitude() : 0.0; };
    const double verticalScale = _scene ? _scene->verticalScale() : 1.0;
    return QVector3D(float(mercator.x() - anchorMercator.x()), float(mercator.y() - anchorMercator.y()),
                     float(verticalScale * (altitudeOf(coordinate) - altitudeOf(anchor))));
}

QVector3D FlightPathGeometry::_segmentDirection(qsizetype segment) const
{
    const QVector3D delta = _positions.at(segment + 1) - _positions.at(segment);
    if (delta.lengthSquared() <= kDegenerateLengthSquared) {
        return segment > 0 ? _directions.at(segment - 1) : QVector3D(0.0f, 1.0f, 0.0f);
    }
    return delta.normalized();
}

QVector3D FlightPathGeometry::_tangentAt(qsizetype point) const
{
    if (point == 0) {
        return _directions.constFirst().normalized();
    }
    if (point == _positions.size() - 1) {
        return _directions.constLast().normalized();
    }
    const QVector3D sum = _directions.at(point - 1) + _directions.at(point);
    return (sum.lengthSquared() <= kDegenerateLengthSquared ? _directions.at(point - 1) : sum).normalized();
}

void FlightPathGeometry::_writePair(qsizetype point)
{
    const QVector3D position = _positions.at(point);
    const QVector3D tangent = _tangentAt(point);
    const float highlight = float(uchar(_highlights.at(point))) / kFullHighlight;
    PathVertex pair[2];
    for (int side = 0; side < 2; ++side) {
        pair[side] = {{position.x(), position.y(), position.z()},
                      {tangent.x(), tangent.y(), tangent.z()},
                      side == 0 ? -1.0f : 1.0f,
                      highlight};
    }
    std::memcpy(_vertexBytes.data() + point * kBytesPerPoint, pair, sizeof(pair));
}

void FlightPathGeometry::_growBounds(const QVector3D &position)
{
    _boundsMin = QVector3D(std::min(_boundsMin.x(), position.x()), std::min(_boundsMin.y(), position.y()),
                           std::min(_boundsMin.z(), position.z()));
    _boundsMax = QVector3D(std::max(_boundsMax.x(), position.x()), std::max(_boundsMax.y(), position.y()),
                           std::max(_boundsMax.z(), position.z()));
}

void FlightPathGeometry::_setEmptyMesh()
{
    clear();
    setStride(kStride);
    setPrimitiveType(PrimitiveType::TriangleStrip);
    setBounds(QVector3D(), QVector3D());
    _meshRebuilt = true;
    update();
}

void FlightPathGeometry::_submit()
{
    clear();
    setStride(kStride);
    setVertexData(_vertexBytes);
    setPrimitiveType(PrimitiveType::TriangleStrip);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 12, Attribute::F32Type);
    addAttribute(Attribute::TexCoord0Semantic, 24, Attribute::F32Type);
    setBounds(_boundsMin, _boundsMax);
    _meshRebuilt = true;
    update();
}

// Points added or moved in place change the mesh's bytes and bounds only: the renderer sees the
// new generation of the mesh and loads it in this frame, so the model, which would only pick up
// the same mesh again (and its bounds, which nothing here reads) and ask for another frame, is
// not told.
QSSGRenderGraphObject *FlightPathGeometry::updateSpatialNode(QSSGRenderGraphObject *node)
{
    if (!node || _meshRebuilt) {
        _meshRebuilt = false;
        return QQuick3DGeometry::updateSpatialNode(node);
    }
    const QSignalBlocker inPlace(this);
    return QQuick3DGeometry::updateSpatialNode(node);
}

void FlightPathGeometry::_rebuild()
{
    ++_fullRebuilds;
    _positions.clear();
    _directions.clear();
    _vertexBytes.clear();
    if (!_scene || _points.size() < 2) {
        _boundsMin = _boundsMax = QVector3D();
        _setEmptyMesh();
        return;
    }
    _positions.reserve(_points.size());
    for (const QGeoCoordinate &point : std::as_const(_points)) {
        _positions.append(_positionOf(point));
    }
    _directions.reserve(_points.size() - 1);
    for (qsizetype segment = 0; segment + 1 < _positions.size(); ++segment) {
        _directions.append(_segmentDirection(segment));
    }
    _boundsMin = _boundsMax = _positions.constFirst();
    _vertexBytes.resize(_points.size() * kBytesPerPoint);
    for (qsizetype point = 0; point < _positions.size(); ++point) {
        _writePair(point);
        _growBounds(_positions.at(point));
    }
    _submit();
}
