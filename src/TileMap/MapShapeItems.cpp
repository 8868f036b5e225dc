#include "MapShapeItems.h"
#include "TileMapCamera.h"
#include "TileMapItem.h"

#include <QtQuick/QSGFlatColorMaterial>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGVertexColorMaterial>

#include <cmath>

namespace MapShapeItemsDetail {

QList<QGeoCoordinate> coordinatesFrom(const QVariantList &list)
{
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(list.size());
    for (const QVariant &entry : list) {
        const QGeoCoordinate coordinate = entry.value<QGeoCoordinate>();
        if (coordinate.isValid()) {
            coordinates.append(coordinate);
        }
    }
    return coordinates;
}

QVariantList variantsFrom(const QList<QGeoCoordinate> &coordinates)
{
    QVariantList list;
    list.reserve(coordinates.size());
    for (const QGeoCoordinate &coordinate : coordinates) {
        list.append(QVariant::fromValue(coordinate));
    }
    return list;
}

// The node of a shape: child 0 the fill, child 1 the stroke.
class ShapeNode : public QSGNode
{
public:
    ShapeNode()
    {
        fill = new QSGGeometryNode();
        fill->setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0, 0, QSGGeometry::UnsignedIntType));
        fill->geometry()->setDrawingMode(QSGGeometry::DrawTriangles);
        fill->setFlag(QSGNode::OwnsGeometry);
        fillMaterial = new QSGFlatColorMaterial();
        fill->setMaterial(fillMaterial);
        fill->setFlag(QSGNode::OwnsMaterial);
        appendChildNode(fill);

        stroke = new QSGGeometryNode();
        stroke->setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType));
        stroke->geometry()->setDrawingMode(QSGGeometry::DrawTriangles);
        stroke->setFlag(QSGNode::OwnsGeometry);
        stroke->setMaterial(new QSGVertexColorMaterial());
        stroke->setFlag(QSGNode::OwnsMaterial);
        appendChildNode(stroke);
    }

    QSGGeometryNode *fill = nullptr;
    QSGFlatColorMaterial *fillMaterial = nullptr;
    QSGGeometryNode *stroke = nullptr;
};

} // namespace MapShapeItemsDetail

using namespace MapShapeItemsDetail;

// ---------------------------------------------------------------------------------------------

MapLineStyle::MapLineStyle(QObject *parent)
    : QObject(parent)
{
}

void MapLineStyle::setWidth(double width)
{
    if ((_width != width) && std::isfinite(width)) {
        _width = std::max(0.0, width);
        emit widthChanged();
    }
}

void MapLineStyle::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        emit colorChanged();
    }
}

// ---------------------------------------------------------------------------------------------

MapShapeItem::MapShapeItem(QQuickItem *parent)
    : MapItemBase(parent)
{
    setFlag(ItemHasContents, true);
}

void MapShapeItem::styleChanged()
{
    refresh();
    update();
}

void MapShapeItem::setOutline(const QList<QGeoCoordinate> &coordinates, bool closed, bool filled)
{
    _coordinates = coordinates;
    _closed = closed;
    _filled = filled;
    _world.clear();
    _world.reserve(coordinates.size());
    for (const QGeoCoordinate &coordinate : coordinates) {
        QPointF world = TileMapCamera::coordinateToWorld(coordinate);
        if (!_world.isEmpty()) {
            // Unwrapped: each point within half a world of the previous one.
            double dx = world.x() - _world.last().x();
            dx -= std::round(dx);
            world.setX(_world.last().x() + dx);
        }
        _world.append(world);
    }
    _fillIndices = (filled && (_world.size() >= 3)) ? MapShapeGeometry::triangulate(_world) : QList<quint32>();
    refresh();
}

void MapShapeItem::updateMapGeometry()
{
    TileMapItem *tileMap = map();
    if (!tileMap) {
        return;
    }
    const TileMapCamera &camera = tileMap->camera();
    _local.clear();
    _strokeVertices.clear();
    _strokeIndices.clear();
    if (_world.isEmpty()) {
        setSize(QSizeF(0, 0));
        update();
        return;
    }

    // The copy of the world nearest to the view.
    double minX = _world.first().x();
    double maxX = minX;
    for (const QPointF &point : std::as_const(_world)) {
        minX = std::min(minX, point.x());
        maxX = std::max(maxX, point.x());
    }
    const double shift = std::round(camera.centerWorld().x() - ((minX + maxX) / 2.0));

    QList<QPointF> screen;
    screen.reserve(_world.size());
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QPointF &point : std::as_const(_world)) {
        const QPointF p = camera.worldToScreenUnwrapped(QPointF(point.x() + shift, point.y()));
        screen.append(p);
        left = std::min(left, p.x());
        top = std::min(top, p.y());
        right = std::max(right, p.x());
        bottom = std::max(bottom, p.y());
    }
    MapLineStyle *style = strokeStyle();
    const double margin = ((style ? style->width() : 0.0) / 2.0) + 2.0;
    const QPointF origin(left - margin, top - margin);
    for (const QPointF &p : std::as_const(screen)) {
        _local.append(p - origin);
    }
    setPosition(mapPointToParent(origin));
    setSize(QSizeF((right - left) + (2.0 * margin), (bottom - top) + (2.0 * margin)));

    if (style && (style->width() > 0.0) && (style->color().alpha() > 0)) {
        MapShapeGeometry::buildStroke(_local, _closed, style->width(), style->color(), _strokeVertices, _strokeIndices);
    }
    update();
}

QSGNode *MapShapeItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    if (window() && (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)) {
        // The software renderer draws no custom geometry.
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<ShapeNode *>(oldNode);
    if (!node) {
        node = new ShapeNode();
    }

    const QColor fill = fillColor();
    const bool drawFill = _filled && (fill.alpha() > 0) && !_fillIndices.isEmpty() && (_local.size() == _world.size());
    QSGGeometry *fillGeometry = node->fill->geometry();
    const int fillVertices = drawFill ? int(_local.size()) : 0;
    const int fillIndexCount = drawFill ? int(_fillIndices.size()) : 0;
    if ((fillGeometry->vertexCount() != fillVertices) || (fillGeometry->indexCount() != fillIndexCount)) {
        fillGeometry->allocate(fillVertices, fillIndexCount);
    }
    if (drawFill) {
        QSGGeometry::Point2D *vertices = fillGeometry->vertexDataAsPoint2D();
        for (int i = 0; i < fillVertices; ++i) {
            vertices[i].set(float(_local.at(i).x()), float(_local.at(i).y()));
        }
        quint32 *indices = fillGeometry->indexDataAsUInt();
        std::copy(_fillIndices.cbegin(), _fillIndices.cend(), indices);
        if (node->fillMaterial->color() != fill) {
            node->fillMaterial->setColor(fill);
            node->fill->markDirty(QSGNode::DirtyMaterial);
        }
    }
    node->fill->markDirty(QSGNode::DirtyGeometry);

    QSGGeometry *strokeGeometry = node->stroke->geometry();
    const int strokeVertices = int(_strokeVertices.size());
    const int strokeIndices = int(_strokeIndices.size());
    if ((strokeGeometry->vertexCount() != strokeVertices) || (strokeGeometry->indexCount() != strokeIndices)) {
        strokeGeometry->allocate(strokeVertices, strokeIndices);
    }
    if (strokeVertices > 0) {
        QSGGeometry::ColoredPoint2D *vertices = strokeGeometry->vertexDataAsColoredPoint2D();
        for (int i = 0; i < strokeVertices; ++i) {
            const MapShapeGeometry::StrokeVertex &v = _strokeVertices.at(i);
            vertices[i].set(v.x, v.y, v.r, v.g, v.b, v.a);
        }
        std::copy(_strokeIndices.cbegin(), _strokeIndices.cend(), strokeGeometry->indexDataAsUInt());
    }
    node->stroke->markDirty(QSGNode::DirtyGeometry);
    return node;
}

// ---------------------------------------------------------------------------------------------
// MapPolyline

MapPolyline::MapPolyline(QQuickItem *parent)
    : MapShapeItem(parent)
    , _line(new MapLineStyle(this))
{
    (void) connect(_line, &MapLineStyle::widthChanged, this, &MapPolyline::styleChanged);
    (void) connect(_line, &MapLineStyle::colorChanged, this, &MapPolyline::styleChanged);
}

QVariantList MapPolyline::path() const
{
    return variantsFrom(_path);
}

void MapPolyline::setPath(const QVariantList &path)
{
    _path = coordinatesFrom(path);
    _rebuild();
    emit pathChanged();
}

void MapPolyline::setPath(const QGeoPath &path)
{
    _path = path.path();
    _rebuild();
    emit pathChanged();
}

void MapPolyline::setGeodesic(bool geodesic)
{
    if (_geodesic != geodesic) {
        _geodesic = geodesic;
        _rebuild();
        emit geodesicChanged();
    }
}

void MapPolyline::_rebuild()
{
    if (!_geodesic) {
        setOutline(_path, false, false);
        return;
    }
    QList<QGeoCoordinate> points;
    for (qsizetype i = 0; i < _path.size(); ++i) {
        if (i > 0) {
            const QGeoCoordinate &from = _path.at(i - 1);
            const QGeoCoordinate &to = _path.at(i);
            const double distance = from.distanceTo(to);
            if (distance > kGeodesicStepMeters) {
                const int parts = static_cast<int>(std::ceil(distance / kGeodesicStepMeters));
                const double azimuth = from.azimuthTo(to);
                for (int k = 1; k < parts; ++k) {
                    points.append(from.atDistanceAndAzimuth(distance * k / parts, azimuth));
                }
            }
        }
        points.append(_path.at(i));
    }
    setOutline(points, false, false);
}

void MapPolyline::addCoordinate(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        return;
    }
    _path.append(coordinate);
    _rebuild();
    emit pathChanged();
}

void MapPolyline::insertCoordinate(int index, const QGeoCoordinate &coordinate)
{
    if ((index < 0) || (index > _path.size()) || !coordinate.isValid()) {
        return;
    }
    _path.insert(index, coordinate);
    _rebuild();
    emit pathChanged();
}

void MapPolyline::replaceCoordinate(int index, const QGeoCoordinate &coordinate)
{
    if ((index < 0) || (index >= _path.size()) || !coordinate.isValid()) {
        return;
    }
    _path[index] = coordinate;
    _rebuild();
    emit pathChanged();
}

void MapPolyline::removeCoordinate(int index)
{
    if ((index < 0) || (index >= _path.size())) {
        return;
    }
    _path.removeAt(index);
    _rebuild();
    emit pathChanged();
}

QGeoCoordinate MapPolyline::coordinateAt(int index) const
{
    return ((index >= 0) && (index < _path.size())) ? _path.at(index) : QGeoCoordinate();
}

bool MapPolyline::containsCoordinate(const QGeoCoordinate &coordinate) const
{
    return _path.contains(coordinate);
}

// ---------------------------------------------------------------------------------------------
// MapPolygon

MapPolygon::MapPolygon(QQuickItem *parent)
    : MapShapeItem(parent)
    , _border(new MapLineStyle(this))
{
    (void) connect(_border, &MapLineStyle::widthChanged, this, &MapPolygon::styleChanged);
    (void) connect(_border, &MapLineStyle::colorChanged, this, &MapPolygon::styleChanged);
}

QVariantList MapPolygon::path() const
{
    return variantsFrom(_path);
}

void MapPolygon::setPath(const QVariantList &path)
{
    _path = coordinatesFrom(path);
    setOutline(_path, true, true);
    emit pathChanged();
}

void MapPolygon::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        update();
        emit colorChanged();
    }
}

void MapPolygon::addCoordinate(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        return;
    }
    _path.append(coordinate);
    setOutline(_path, true, true);
    emit pathChanged();
}

void MapPolygon::removeCoordinate(int index)
{
    if ((index < 0) || (index >= _path.size())) {
        return;
    }
    _path.removeAt(index);
    setOutline(_path, true, true);
    emit pathChanged();
}

QGeoCoordinate MapPolygon::coordinateAt(int index) const
{
    return ((index >= 0) && (index < _path.size())) ? _path.at(index) : QGeoCoordinate();
}

// ---------------------------------------------------------------------------------------------
// MapCircle

MapCircle::MapCircle(QQuickItem *parent)
    : MapShapeItem(parent)
    , _border(new MapLineStyle(this))
{
    (void) connect(_border, &MapLineStyle::widthChanged, this, &MapCircle::styleChanged);
    (void) connect(_border, &MapLineStyle::colorChanged, this, &MapCircle::styleChanged);
}

void MapCircle::setCenter(const QGeoCoordinate &center)
{
    if (_center != center) {
        _center = center;
        _rebuild();
        emit centerChanged();
    }
}

void MapCircle::setRadius(double radius)
{
    if ((_radius != radius) && std::isfinite(radius)) {
        _radius = radius;
        _rebuild();
        emit radiusChanged();
    }
}

void MapCircle::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        update();
        emit colorChanged();
    }
}

void MapCircle::_rebuild()
{
    QList<QGeoCoordinate> points;
    if (_center.isValid() && (_radius > 0.0)) {
        points.reserve(kSegments);
        for (int i = 0; i < kSegments; ++i) {
            points.append(_center.atDistanceAndAzimuth(_radius, (360.0 * i) / kSegments));
        }
    }
    setOutline(points, true, true);
}

// ---------------------------------------------------------------------------------------------
// MapRectangle

MapRectangle::MapRectangle(QQuickItem *parent)
    : MapShapeItem(parent)
    , _border(new MapLineStyle(this))
{
    (void) connect(_border, &MapLineStyle::widthChanged, this, &MapRectangle::styleChanged);
    (void) connect(_border, &MapLineStyle::colorChanged, this, &MapRectangle::styleChanged);
}

void MapRectangle::setTopLeft(const QGeoCoordinate &coordinate)
{
    if (_topLeft != coordinate) {
        _topLeft = coordinate;
        _rebuild();
        emit topLeftChanged();
    }
}

void MapRectangle::setBottomRight(const QGeoCoordinate &coordinate)
{
    if (_bottomRight != coordinate) {
        _bottomRight = coordinate;
        _rebuild();
        emit bottomRightChanged();
    }
}

void MapRectangle::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        update();
        emit colorChanged();
    }
}

void MapRectangle::_rebuild()
{
    QList<QGeoCoordinate> points;
    if (_topLeft.isValid() && _bottomRight.isValid()) {
        points = {_topLeft, QGeoCoordinate(_topLeft.latitude(), _bottomRight.longitude()), _bottomRight,
                  QGeoCoordinate(_bottomRight.latitude(), _topLeft.longitude())};
    }
    setOutline(points, true, true);
}
