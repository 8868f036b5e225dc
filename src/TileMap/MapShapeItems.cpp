/*
 * Draws lines and areas given by coordinates as coloured triangles over the tile map. A shape
 * projects its outline once into unwrapped world coordinates, moves it to the screen for the
 * current camera, and copies fill and stroke into a scene-graph node when painted. MapSegmentLines
 * draws many lines from the objects of a model instead: changes set dirty flags and ask for a
 * polish, a walk then reads the rows in steps, and its result replaces the old lines in one go.
 * The stages hand over through member buffers, so their order matters.
 */
#include "MapShapeItems.h"

#include "SharedChangeAnnouncement.h"
#include "TileMapCamera.h"
#include "TileMapItem.h"
#include "MapItemGeometry.h"

#include <QtCore/QAbstractItemModel>

#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGVertexColorMaterial>

#include <cmath>
#include <type_traits>

namespace MapShapeItemsDetail {

QList<QGeoCoordinate> coordinatesFrom(const QVariantList &list)
{
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(list.size());
    for (const QVariant &entry : list) {
        const QGeoCoordinate coordinate = entry.value<QGeoCoordinate>();
        // Invalid entries are dropped, so indices into a path count the kept ones: of three
        // entries with a bad second one, the third ends up at index 1.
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

// The node of a shape: one geometry of coloured vertices, the fill's triangles first, then the
// stroke's. Every shape on a map has the same material and, below 65536 vertices, 16-bit
// indices, so that the renderer can merge all of them into a few draw calls.
class ShapeNode : public QSGGeometryNode
{
public:
    ShapeNode()
    {
        setMaterial(new QSGVertexColorMaterial());
        // The node deletes its material and geometry when it goes. With OwnsGeometry set,
        // setGeometry() also deletes the geometry it replaces, which resize() relies on.
        setFlag(QSGNode::OwnsMaterial);
        setFlag(QSGNode::OwnsGeometry);
        setGeometry(makeGeometry(0, 0, QSGGeometry::UnsignedShortType));
    }

    static QSGGeometry *makeGeometry(int vertices, int indices, QSGGeometry::Type indexType)
    {
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), vertices, indices, indexType);
        // The default mode is a triangle strip, but the index lists built here hold three separate
        // indices per triangle.
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        return geometry;
    }

    // Makes room for the given counts and does not preserve the contents, so the caller must write
    // all vertices and indices afterwards.
    void resize(int vertices, int indices)
    {
        // With 65535 vertices the highest index is 65534, which still fits in 16 bits; one vertex
        // more switches to 32.
        const QSGGeometry::Type indexType = (vertices <= 0xffff) ? QSGGeometry::UnsignedShortType : QSGGeometry::UnsignedIntType;
        QSGGeometry *current = geometry();
        if (current->indexType() != indexType) {
            // The index type is fixed when a geometry is constructed, so another type needs a new
            // object.
            setGeometry(makeGeometry(vertices, indices, indexType));
        } else if ((current->vertexCount() != vertices) || (current->indexCount() != indices)) {
            current->allocate(vertices, indices);
        }
    }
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
    // NaN and infinity are ignored, and a negative width becomes 0, which draws no line.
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
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

void MapShapeItem::styleChanged()
{
    // The width enters the item's size and the colour is baked into the stroke vertices, so both
    // need the geometry placed anew. The update() after it asks for a repaint also when refresh()
    // has no map to work with.
    refresh();
    update();
}

// Replaces the outline. _coordinates and _world stay parallel, with one world point per
// coordinate, and appendOutlinePoint() and replaceLastOutlinePoint() keep them so.
void MapShapeItem::setOutline(const QList<QGeoCoordinate> &coordinates, bool closed, bool filled)
{
    _coordinates = coordinates;
    _closed = closed;
    _filled = filled;
    _world.clear();
    _world.reserve(coordinates.size());
    for (const QGeoCoordinate &coordinate : coordinates) {
        _world.append(_worldPoint(coordinate, _world.isEmpty() ? nullptr : &_world.last()));
    }
    // Triangulated once here and not per camera change: the indices only name points by their
    // position in the list, and that order is the same on the screen.
    _fillIndices = (filled && (_world.size() >= 3)) ? MapShapeGeometry::triangulate(_world) : QList<quint32>();
    refresh();
}

QPointF MapShapeItem::_worldPoint(const QGeoCoordinate &coordinate, const QPointF *previous)
{
    QPointF world = TileMapCamera::coordinateToWorld(coordinate);
    if (previous) {
        // Unwrapped: each point within half a world of the previous one.
        double dx = world.x() - previous->x();
        // The world is 1 wide, so rounding removes whole turns. From x = 0.99 to 0.02 the
        // difference is -0.97, which becomes 0.03, and the point is stored at 1.02 instead of
        // jumping back across the map.
        dx -= std::round(dx);
        world.setX(previous->x() + dx);
    }
    return world;
}

void MapShapeItem::appendOutlinePoint(const QGeoCoordinate &coordinate)
{
    // A new point changes the triangulation of an area, so the whole outline is set again. An
    // open, unfilled line only needs the one point added, which keeps a growing track cheap.
    if (_closed || _filled) {
        QList<QGeoCoordinate> coordinates = _coordinates;
        coordinates.append(coordinate);
        setOutline(coordinates, _closed, _filled);
        return;
    }
    _world.append(_worldPoint(coordinate, _world.isEmpty() ? nullptr : &_world.last()));
    _coordinates.append(coordinate);
    refresh();
}

void MapShapeItem::replaceLastOutlinePoint(const QGeoCoordinate &coordinate)
{
    // With nothing to replace, the point becomes the first one.
    if (_world.isEmpty()) {
        appendOutlinePoint(coordinate);
        return;
    }
    if (_closed || _filled) {
        QList<QGeoCoordinate> coordinates = _coordinates;
        coordinates.last() = coordinate;
        setOutline(coordinates, _closed, _filled);
        return;
    }
    const qsizetype last = _world.size() - 1;
    // Unwrapped against the point before it, not against the value being replaced. No later point
    // depends on the last one, so the rest of the outline stays valid.
    _world[last] = _worldPoint(coordinate, (last > 0) ? &_world.at(last - 1) : nullptr);
    _coordinates[last] = coordinate;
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
    _strokeDirty = false;
    if (_world.isEmpty()) {
        // The buffers are already empty, so the repaint removes what was drawn before.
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
    // World x may lie outside 0 to 1 after unwrapping. An outline centred at 1.02 with the camera
    // at 0.05 gives round(-0.97) = -1 and is drawn around 0.02. One shift for all points keeps the
    // shape in one piece.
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
    // Half of the stroke lies outside the outline, and the rest leaves room for its soft edge: a
    // width of 4 gives a margin of 4 pixels.
    const double margin = ((style ? style->width() : 0.0) / 2.0) + 2.0;
    const QPointF origin(left - margin, top - margin);
    for (const QPointF &p : std::as_const(screen)) {
        // Vertices are relative to the item's top left corner, because the scene graph draws a
        // node in its item's coordinates.
        _local.append(p - origin);
    }
    setPosition(mapPointToParent(origin));
    setSize(QSizeF((right - left) + (2.0 * margin), (bottom - top) + (2.0 * margin)));

    // The stroke is built when it is drawn (the software renderer draws none).
    _strokeDirty = true;
    update();
}

// Builds the stroke from _local on first need after updateMapGeometry() has marked it dirty.
// Painting and strokeVertexCount() both come through here, so whichever is first does the work and
// the other reuses it.
void MapShapeItem::_ensureStroke() const
{
    if (!_strokeDirty) {
        return;
    }
    // Cleared before the style is looked at, so that a shape with no visible line is settled as an
    // empty stroke and not tried again.
    _strokeDirty = false;
    _strokeVertices.clear();
    _strokeIndices.clear();
    const MapLineStyle *style = strokeStyle();
    if (style && (style->width() > 0.0) && (style->color().alpha() > 0)) {
        MapShapeGeometry::buildStroke(_local, _closed, style->width(), style->color(), _strokeVertices, _strokeIndices);
    }
}

int MapShapeItem::strokeVertexCount() const
{
    _ensureStroke();
    return int(_strokeVertices.size());
}

QSGNode *MapShapeItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    if (window() && (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)) {
        // The software renderer draws no custom geometry.
        delete oldNode;
        // Returning null tells the scene graph that the item has no node any more; the old one had
        // to be deleted first.
        return nullptr;
    }
    auto *node = static_cast<ShapeNode *>(oldNode);
    if (!node) {
        node = new ShapeNode();
    }
    _ensureStroke();

    const QColor fill = fillColor();
    // _fillIndices number the points of _world but are applied to _local. When an outline was set
    // while no map could place it, the counts can differ, and the fill is left out until they
    // match.
    const bool drawFill = _filled && (fill.alpha() > 0) && !_fillIndices.isEmpty() && (_local.size() == _world.size());
    const int fillVertices = drawFill ? int(_local.size()) : 0;
    const int fillIndices = drawFill ? int(_fillIndices.size()) : 0;
    const int strokeVertices = int(_strokeVertices.size());
    const int strokeIndices = int(_strokeIndices.size());
    node->resize(fillVertices + strokeVertices, fillIndices + strokeIndices);
    QSGGeometry *geometry = node->geometry();

    QSGGeometry::ColoredPoint2D *vertices = geometry->vertexDataAsColoredPoint2D();
    if (drawFill) {
        // Premultiplied, as the material expects.
        const int alpha = fill.alpha();
        const auto r = static_cast<unsigned char>(fill.red() * alpha / 255);
        const auto g = static_cast<unsigned char>(fill.green() * alpha / 255);
        const auto b = static_cast<unsigned char>(fill.blue() * alpha / 255);
        for (int i = 0; i < fillVertices; ++i) {
            vertices[i].set(float(_local.at(i).x()), float(_local.at(i).y()), r, g, b, static_cast<unsigned char>(alpha));
        }
    }
    for (int i = 0; i < strokeVertices; ++i) {
        const MapShapeGeometry::StrokeVertex &v = _strokeVertices.at(i);
        vertices[fillVertices + i].set(v.x, v.y, v.r, v.g, v.b, v.a);
    }
    // The same copy serves both index widths; Index is the element type of the array passed in.
    auto copyIndices = [&](auto *indices) {
        using Index = std::remove_pointer_t<decltype(indices)>;
        for (int i = 0; i < fillIndices; ++i) {
            indices[i] = static_cast<Index>(_fillIndices.at(i));
        }
        for (int i = 0; i < strokeIndices; ++i) {
            // Stroke indices count from 0, but the stroke's vertices lie behind the fill's: after
            // a fill of 5 vertices, stroke index 3 becomes 8.
            indices[fillIndices + i] = static_cast<Index>(_strokeIndices.at(i) + quint32(fillVertices));
        }
    };
    if (geometry->indexType() == QSGGeometry::UnsignedShortType) {
        copyIndices(geometry->indexDataAsUShort());
    } else {
        copyIndices(geometry->indexDataAsUInt());
    }
    // The vertex data was changed in place, which the renderer does not notice by itself.
    node->markDirty(QSGNode::DirtyGeometry);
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
    // There is no comparison with the old path: each assignment rebuilds the outline and emits
    // pathChanged().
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

// Derives the outline from _path. In geodesic mode the outline has extra points, so its indices no
// longer match those of _path.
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
                // Rounded up, so that no part is longer than the step. A segment of 2.5 steps is
                // cut into 3 parts, which adds points at one and two thirds of it. Both ends stay
                // the exact coordinates of the path.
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
    // A geodesic segment may need points in between, which only _rebuild() makes; a straight one
    // can be extended by its end point.
    if (_geodesic) {
        _rebuild();
    } else {
        appendOutlinePoint(coordinate);
    }
    emit pathChanged();
}

void MapPolyline::insertCoordinate(int index, const QGeoCoordinate &coordinate)
{
    // An index equal to the size is allowed and appends. Other indices outside the path and
    // invalid coordinates change nothing and emit nothing.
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
    // Only the last point of a straight line can be exchanged alone. An earlier one is the
    // reference for unwrapping its successor, and a geodesic one also moves the points around it.
    if (!_geodesic && (index == _path.size() - 1)) {
        replaceLastOutlinePoint(coordinate);
    } else {
        _rebuild();
    }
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
    // Outside the path the answer is an invalid coordinate, which callers can test with isValid().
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
    // Closed and filled: setOutline() triangulates the area again after each change of the path.
    setOutline(_path, true, true);
    emit pathChanged();
}

void MapPolygon::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        // The fill colour is read in updatePaintNode() and is not part of the cached geometry, so
        // a repaint is enough.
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
    // Zero and negative radii are accepted here and make the circle disappear, as _rebuild() then
    // passes an empty outline.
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
            // The bearing runs from 0 up to one step before 360. The point at 360 would repeat the
            // first, and the triangulation expects no repeated closing vertex.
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
        // The corners go round the edge, starting at the top left. Unwrapping takes the shorter
        // way between neighbours, so longitudes 170 and -170 give a rectangle 20 degrees wide
        // across the date line, not one of 340.
        points = {_topLeft, QGeoCoordinate(_topLeft.latitude(), _bottomRight.longitude()), _bottomRight,
                  QGeoCoordinate(_bottomRight.latitude(), _topLeft.longitude())};
    }
    setOutline(points, true, true);
}

// ---------------------------------------------------------------------------------------------
// MapSegmentLines

MapSegmentLines::MapSegmentLines(QQuickItem *parent)
    : MapItemBase(parent)
    , _walkTimer(new QTimer(this))
{
    setFlag(ItemHasContents, true);
    _walkTimer->setSingleShot(true);
    // With an interval of 0 the next step runs from the event loop, which can handle input and
    // other events between two steps.
    _walkTimer->setInterval(0);
    connect(_walkTimer, &QTimer::timeout, this, &MapSegmentLines::_onWalkTimer);
}

MapSegmentLines::~MapSegmentLines()
{
    // Followed objects may outlive this item, and none of them may reach _objectChanged() while
    // its members are being destroyed.
    _unfollowAll();
}

void MapSegmentLines::setModel(QAbstractItemModel *model)
{
    if (_model == model) {
        return;
    }
    // The row handler is a lambda and cannot be named when disconnecting, so the connection
    // handles are kept.
    for (const QMetaObject::Connection &connection : std::as_const(_modelConnections)) {
        (void) disconnect(connection);
    }
    _modelConnections.clear();
    _model = model;
    // Looked up again when the next walk starts.
    _objectRole = -1;
    if (_model) {
        // All of the model's changes are treated alike: they mark the rows dirty, and one new walk
        // covers however many came in before it.
        const auto rows = [this]() { _rowsChanged(); };
        _modelConnections = {
            connect(_model, &QAbstractItemModel::rowsInserted, this, rows),
            connect(_model, &QAbstractItemModel::rowsRemoved, this, rows),
            connect(_model, &QAbstractItemModel::rowsMoved, this, rows),
            connect(_model, &QAbstractItemModel::modelReset, this, rows),
            connect(_model, &QAbstractItemModel::layoutChanged, this, rows),
            connect(_model, &QAbstractItemModel::dataChanged, this, rows),
            connect(_model, &QObject::destroyed, this, [this]() {
                // The model is already being destroyed when this arrives, so it must not be asked
                // for rows again. The walk that follows finds no model and ends with no lines.
                _model = nullptr;
                _modelConnections.clear();
                _rowsChanged();
                emit modelChanged();
            }),
        };
    }
    _rowsChanged();
    emit modelChanged();
}

void MapSegmentLines::setLineWidth(double width)
{
    if ((_lineWidth != width) && std::isfinite(width)) {
        _lineWidth = std::max(0.0, width);
        emit styleChanged();
        // Width is not stored per line, so the strokes are rebuilt from the lines at hand without
        // reading the model.
        refresh();
    }
}

void MapSegmentLines::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        emit styleChanged();
        // Each line stores its colour when it is read, so a new colour takes a new walk. The rows
        // are the same, and the connections to their objects stay.
        _linesDirty = true;
        _schedule();
    }
}

void MapSegmentLines::setAlertColor(const QColor &color)
{
    if (_alertColor != color) {
        _alertColor = color;
        emit styleChanged();
        _linesDirty = true;
        _schedule();
    }
}

void MapSegmentLines::setAlertProperty(const QString &name)
{
    if (_alertProperty != name) {
        _alertProperty = name;
        emit styleChanged();
        // The property's name decides which change signals are connected. Everything is let go of,
        // and the dirty rows make the next walk connect the objects again under the new name.
        _unfollowAll();
        _rowsChanged();
    }
}

void MapSegmentLines::setHighlightColor(const QColor &color)
{
    if (_highlightColor != color) {
        _highlightColor = color;
        emit styleChanged();
        _linesDirty = true;
        _schedule();
    }
}

void MapSegmentLines::setHighlightProperty(const QString &name)
{
    if (_highlightProperty != name) {
        _highlightProperty = name;
        emit styleChanged();
        _unfollowAll();
        _rowsChanged();
    }
}

void MapSegmentLines::setGreatCircle(bool greatCircle)
{
    if (_greatCircle != greatCircle) {
        _greatCircle = greatCircle;
        emit styleChanged();
        _linesDirty = true;
        _schedule();
    }
}

void MapSegmentLines::_rowsChanged()
{
    // Dirty rows mean that the set of objects may differ, so the next walk also renews what is
    // followed. _objectChanged() marks only the lines, which leaves the connections alone.
    _rowsDirty = true;
    _linesDirty = true;
    _schedule();
}

// _follow() finds this slot by its name as a string, so renaming it must be done there too.
void MapSegmentLines::_objectChanged()
{
    _linesDirty = true;
    _schedule();
}

void MapSegmentLines::_schedule()
{
    // Several calls before a frame lead to one updatePolish(). Without a window or while hidden
    // nothing is asked for, and the dirty flags keep the work for later.
    if (window() && isVisible()) {
        polish();
    }
}

void MapSegmentLines::itemChange(ItemChange change, const ItemChangeData &value)
{
    MapItemBase::itemChange(change, value);
    // Takes up what piled up while the item was hidden, including a walk that stopped half way.
    if ((change == ItemVisibleHasChanged) && value.boolValue && (_rowsDirty || _linesDirty || (_walkRow >= 0))) {
        _schedule();
    }
}

void MapSegmentLines::updatePolish()
{
    takeUpStep();
}

// Does one step of at most pacedRows rows and reports when it began to EventLoopShare. Both the
// polish and the timer come through here.
void MapSegmentLines::takeUpStep()
{
    const qint64 startNs = EventLoopShare::nowNs();
    _startWalkIfDirty();
    if (_walkRow >= 0) {
        _walkRows(pacedRows);
    }
    EventLoopShare::noteWork(startNs);
}

void MapSegmentLines::componentComplete()
{
    MapItemBase::componentComplete();
    _schedule();
}

QObject *MapSegmentLines::_objectAt(int row) const
{
    return (_model && (_objectRole >= 0)) ? _model->data(_model->index(row, 0), _objectRole).value<QObject *>() : nullptr;
}

void MapSegmentLines::_unfollowAll()
{
    // Those a walk under way follows too (it starts again with the rows' objects).
    for (auto it = _walkWanted.cbegin(); it != _walkWanted.cend(); ++it) {
        _followed.insert(it.key(), it.value());
    }
    _walkWanted.clear();
    // The values are QPointers, so objects that have been deleted meanwhile read as null and are
    // skipped.
    for (const QPointer<QObject> &object : std::as_const(_followed)) {
        if (object) {
            (void) disconnect(object, nullptr, this, nullptr);
        }
    }
    _followed.clear();
    // Forgetting the type makes _follow() look up the change signals again, which matters when a
    // property name has changed.
    _followedType = nullptr;
    (void) disconnect(_announcerConnection);
    _announcer = nullptr;
}

// Makes changes of the object reach _objectChanged() and moves it from _followed to the wanted
// set. What remains in _followed when the walk ends has lost its row, and _followOnly()
// disconnects it. An object shown in two rows is taken once.
void MapSegmentLines::_follow(QObject *object, QHash<QObject *, QPointer<QObject>> &wanted)
{
    if (!object || wanted.contains(object)) {
        return;
    }
    auto known = _followed.find(object);
    // The key is a bare address. A null QPointer under it means that the old object is gone and a
    // new one was made at the same place, so it has to be connected afresh.
    if ((known != _followed.end()) && known.value()) {
        wanted.insert(object, known.value());
        _followed.erase(known);
        return;
    }
    const QMetaObject *type = object->metaObject();
    // Signal indices belong to a class, so a run of rows with the same class looks them up once.
    if (type != _followedType) {
        _followedType = type;
        _followedSignals.clear();
        for (const QString &name : {QStringLiteral("coordinate1"), QStringLiteral("coordinate2"), _alertProperty, _highlightProperty}) {
            const int property = name.isEmpty() ? -1 : type->indexOfProperty(name.toLatin1().constData());
            // Unnamed or undeclared properties and those without a notify signal give -1 and are
            // not followed.
            const int notify = (property >= 0) ? type->property(property).notifySignalIndex() : -1;
            if (notify >= 0) {
                _followedSignals.append(notify);
            }
        }
    }
    const int slot = metaObject()->indexOfSlot("_objectChanged()");
    // A segment whose changes its plan announces for all of them is followed through that
    // announcement, once, not through connections of its own.
    const auto *shared = dynamic_cast<const SharedChangeAnnouncement *>(object);
    QObject *announcer = shared ? shared->sharedChangeAnnouncer() : nullptr;
    if (announcer) {
        if (_announcer != announcer) {
            (void) disconnect(_announcerConnection);
            _announcer = announcer;
            _announcerConnection = QMetaObject::connect(announcer, announcer->metaObject()->indexOfSignal("objectsChanged()"), this, slot);
        }
        bool allAnnounced = true;
        for (const int signal : std::as_const(_followedSignals)) {
            allAnnounced = allAnnounced && shared->changeSharedlyAnnounced(type->method(signal));
        }
        // Nothing was connected to this object itself, so it needs no entry in the wanted set and
        // no disconnecting later.
        if (allAnnounced) {
            return;
        }
    }
    // Connects what the announcer does not cover, or everything when there is none. Two properties
    // may share one notify signal; the unique connection then keeps a change from arriving twice.
    for (const int signal : std::as_const(_followedSignals)) {
        if (!announcer || !shared->changeSharedlyAnnounced(type->method(signal))) {
            (void) QMetaObject::connect(object, signal, this, slot, Qt::UniqueConnection);
        }
    }
    wanted.insert(object, QPointer<QObject>(object));
}

void MapSegmentLines::_followOnly(QHash<QObject *, QPointer<QObject>> &&wanted)
{
    // What is left was followed before and no longer has a row.
    for (const QPointer<QObject> &object : std::as_const(_followed)) {
        if (object) {
            (void) disconnect(object, nullptr, this, nullptr);
        }
    }
    _followed = std::move(wanted);
}

// Finds the property indices for the object's class and remembers the latest class only. The
// returned reference is to a member and changes with the next object of another class.
const MapSegmentLines::RowProperties &MapSegmentLines::_rowProperties(const QObject *object)
{
    const QMetaObject *type = object->metaObject();
    if (_rowPropertiesSeen.type != type) {
        const auto indexOf = [type](const QString &name) { return name.isEmpty() ? -1 : type->indexOfProperty(name.toLatin1().constData()); };
        _rowPropertiesSeen = RowProperties{type, type->indexOfProperty("coordinate1"), type->indexOfProperty("coordinate2"), indexOf(_alertProperty),
                                           indexOf(_highlightProperty)};
    }
    return _rowPropertiesSeen;
}

QVariant MapSegmentLines::_read(const QObject *object, int index, const QString &name) const
{
    if (index >= 0) {
        return object->metaObject()->property(index).read(object);
    }
    // Not declared by the class: perhaps a dynamic property.
    return name.isEmpty() ? QVariant() : object->property(name.toLatin1().constData());
}

QColor MapSegmentLines::_colorOf(const QObject *object, const RowProperties &properties) const
{
    // The alert is tested first, so it wins when both properties are true. A missing property
    // reads as an invalid variant, which counts as false.
    if (_read(object, properties.alert, _alertProperty).toBool()) {
        return _alertColor;
    }
    if (_read(object, properties.highlight, _highlightProperty).toBool()) {
        return _highlightColor;
    }
    return _color;
}

// Reads one row into the line. On false the line stays empty but keeps its place in the list, so
// that line numbers go on matching model rows.
bool MapSegmentLines::_takeLine(const QObject *object, Line &line)
{
    line.path.clear();
    line.world.clear();
    if (!object) {
        return false;
    }
    const RowProperties &properties = _rowProperties(object);
    const QGeoCoordinate from = _read(object, properties.coordinate1, QStringLiteral("coordinate1")).value<QGeoCoordinate>();
    const QGeoCoordinate to = _read(object, properties.coordinate2, QStringLiteral("coordinate2")).value<QGeoCoordinate>();
    if (!MapItemGeometry::isUsableCoordinate(from) || !MapItemGeometry::isUsableCoordinate(to)) {
        return false;
    }
    line.path = _greatCircle ? MapItemGeometry::segmentPath(from, to) : QList<QGeoCoordinate>{from, to};
    line.color = _colorOf(object, properties);
    line.world.reserve(line.path.size());
    for (const QGeoCoordinate &coordinate : std::as_const(line.path)) {
        QPointF world = TileMapCamera::coordinateToWorld(coordinate);
        if (!line.world.isEmpty()) {
            // Unwrapped: each point within half a world of the previous one.
            double dx = world.x() - line.world.last().x();
            dx -= std::round(dx);
            world.setX(line.world.last().x() + dx);
        }
        line.world.append(world);
    }
    return true;
}

void MapSegmentLines::_startWalkIfDirty()
{
    // Rows that changed under a walk move its rows: it starts again. Objects that changed
    // under it are walked again once it is through.
    const bool restart = (_walkRow >= 0) && _rowsDirty;
    // A running walk goes on when only objects changed; changed rows make it start again from row
    // 0. With no walk and nothing dirty there is nothing to do.
    if (((_walkRow >= 0) && !restart) || (!_rowsDirty && !_linesDirty)) {
        return;
    }
    if (restart) {
        // Followed while walked: still followed, and let go of only if the new walk has no row for them.
        for (auto it = _walkWanted.cbegin(); it != _walkWanted.cend(); ++it) {
            _followed.insert(it.key(), it.value());
        }
    }
    if (_rowsDirty) {
        // A proxy may name its roles only once it has a source.
        _objectRole = _model ? _model->roleNames().key(QByteArrayLiteral("object"), -1) : -1;
    }
    // Only changed rows can bring new objects or drop old ones, so a walk for changed properties
    // leaves the connections as they are.
    _walkFollows = _rowsDirty || (restart && _walkFollows);
    // Cleared before the first row is read. A change that arrives during the walk sets the flags
    // again and is seen by _finishWalk() or the next step, where clearing at the end would lose
    // it.
    _rowsDirty = false;
    _linesDirty = false;
    _walkRow = 0;
    _walkRowCount = _model ? _model->rowCount() : 0;
    _walkLines.clear();
    // One empty line per row, filled by index as the steps come to it.
    _walkLines.resize(_walkRowCount);
    _walkWanted.clear();
    if (_walkFollows) {
        _walkWanted.reserve(_walkRowCount);
    }
}

void MapSegmentLines::_walkRows(int rows)
{
    // Classes made at run time (QML types) may be freed between two passes and another one made
    // at the same address: the look-ups are made anew each time.
    _rowPropertiesSeen = RowProperties();
    // With 250 rows and steps of 100 the walk covers 0 to 99, 100 to 199 and 200 to 249. An empty
    // model has its end at 0 and finishes at once, which also clears the old lines.
    const int end = std::min(_walkRowCount, _walkRow + rows);
    for (int row = _walkRow; row < end; ++row) {
        QObject *object = _objectAt(row);
        if (_walkFollows) {
            _follow(object, _walkWanted);
        }
        (void) _takeLine(object, _walkLines[row]);
    }
    _walkRow = end;
    if (_walkRow >= _walkRowCount) {
        _finishWalk();
    } else {
        _walkTimer->start();
    }
}

void MapSegmentLines::_onWalkTimer()
{
    // A timeout may come after the walk has ended. When putOff() returns true, this turn is given
    // up without reading a row.
    if ((_walkRow < 0) || _walkGiveWay.putOff(*_walkTimer)) {
        return;
    }
    // Hidden meanwhile: the walk goes on when shown again.
    if (window() && isVisible()) {
        takeUpStep();
    }
}

void MapSegmentLines::_finishWalk()
{
    // Marked as over first, because refresh() and the listeners of linesChanged() run below and
    // may cause a new walk.
    _walkRow = -1;
    _walkTimer->stop();
    _walkGiveWay.reset();
    if (_walkFollows) {
        _followOnly(std::move(_walkWanted));
        _walkWanted.clear();
        _walkFollows = false;
    }
    // The former lines stay in use until this point, so a view never shows a half-read model.
    _lines = std::move(_walkLines);
    _walkLines.clear();
    int count = 0;
    for (const Line &line : std::as_const(_lines)) {
        // Rows without a usable line keep an empty path and are not counted.
        count += line.path.isEmpty() ? 0 : 1;
    }
    _lineCount = count;
    refresh();
    emit linesChanged();
    // Objects that changed while it was walked are taken up again.
    if (_linesDirty || _rowsDirty) {
        _schedule();
    }
}

// Brings the lines up to date in one call instead of in steps. The full row count is passed as the
// step; at row 60 of 100 the end is the smaller of 100 and 160, so the rest is read and the walk
// finishes here.
void MapSegmentLines::takeUpChanges()
{
    _startWalkIfDirty();
    if (_walkRow >= 0) {
        _walkRows(_walkRowCount);
    }
}

void MapSegmentLines::updateMapGeometry()
{
    TileMapItem *tileMap = map();
    if (!tileMap) {
        return;
    }
    if ((_rowsDirty || _linesDirty) && isVisible()) {
        polish();  // newly in a window: what changed meanwhile is taken up before the frame
    }
    const TileMapCamera &camera = tileMap->camera();
    // The item covers the whole map, so its vertices are the map's screen points without any
    // further offset.
    setPosition(mapPointToParent(QPointF(0, 0)));
    setSize(tileMap->size());
    _strokeVertices.clear();
    _strokeIndices.clear();

    // Lines entirely outside the view (with a margin of the line width) are not drawn.
    const double margin = _lineWidth + 2.0;
    const QRectF visible = QRectF(QPointF(0, 0), tileMap->size()).adjusted(-margin, -margin, margin, margin);
    QList<QPointF> screen;
    QList<MapShapeGeometry::StrokeVertex> vertices;
    QList<quint32> indices;
    for (const Line &line : std::as_const(_lines)) {
        if (line.world.size() < 2) {
            continue;
        }
        double minX = line.world.first().x();
        double maxX = minX;
        for (const QPointF &point : line.world) {
            minX = std::min(minX, point.x());
            maxX = std::max(maxX, point.x());
        }
        // The copy of the world nearest to the view.
        const double shift = std::round(camera.centerWorld().x() - ((minX + maxX) / 2.0));
        screen.clear();
        QRectF bounds;
        for (const QPointF &point : line.world) {
            const QPointF p = camera.worldToScreenUnwrapped(QPointF(point.x() + shift, point.y()));
            bounds = screen.isEmpty() ? QRectF(p, QSizeF(0, 0)) : bounds.united(QRectF(p, QSizeF(0, 0)));
            screen.append(p);
        }
        if (!visible.intersects(bounds.adjusted(-0.5, -0.5, 0.5, 0.5)) || (_lineWidth <= 0.0) || (line.color.alpha() == 0)) {
            continue;
        }
        vertices.clear();
        indices.clear();
        MapShapeGeometry::buildStroke(screen, false, _lineWidth, line.color, vertices, indices);
        // Taken before the vertices are appended: each stroke counts its indices from 0. Behind a
        // first line of two points, which has 8 vertices, index 3 of the second becomes 11.
        const auto base = quint32(_strokeVertices.size());
        _strokeVertices.append(vertices);
        for (const quint32 index : std::as_const(indices)) {
            _strokeIndices.append(index + base);
        }
    }
    update();
}

QList<QGeoCoordinate> MapSegmentLines::geoPoints() const
{
    QList<QGeoCoordinate> points;
    for (const Line &line : _lines) {
        // Includes the points in between of a great circle, so that fitting the view takes in its
        // bend.
        points.append(line.path);
    }
    return points;
}

QVariantList MapSegmentLines::linePath(int row) const
{
    // The row is that of the model at the last finished walk; a row without a line gives an empty
    // list.
    return ((row >= 0) && (row < _lines.size())) ? variantsFrom(_lines.at(row).path) : QVariantList();
}

QColor MapSegmentLines::lineColor(int row) const
{
    return ((row >= 0) && (row < _lines.size()) && !_lines.at(row).path.isEmpty()) ? _lines.at(row).color : QColor();
}

QSGNode *MapSegmentLines::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    if ((window() && (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)) || _strokeIndices.isEmpty()) {
        delete oldNode;
        // With no strokes the node is dropped altogether; a later call with strokes makes a new
        // one.
        return nullptr;
    }
    auto *node = static_cast<ShapeNode *>(oldNode);
    if (!node) {
        node = new ShapeNode();
    }
    node->resize(int(_strokeVertices.size()), int(_strokeIndices.size()));
    QSGGeometry *geometry = node->geometry();
    QSGGeometry::ColoredPoint2D *vertices = geometry->vertexDataAsColoredPoint2D();
    for (qsizetype i = 0; i < _strokeVertices.size(); ++i) {
        const MapShapeGeometry::StrokeVertex &v = _strokeVertices.at(i);
        vertices[i].set(v.x, v.y, v.r, v.g, v.b, v.a);
    }
    if (geometry->indexType() == QSGGeometry::UnsignedShortType) {
        quint16 *indices = geometry->indexDataAsUShort();
        for (qsizetype i = 0; i < _strokeIndices.size(); ++i) {
            // The narrowing loses nothing, because resize() chooses 16-bit indices only up to
            // 65535 vertices.
            indices[i] = static_cast<quint16>(_strokeIndices.at(i));
        }
    } else {
        std::copy(_strokeIndices.cbegin(), _strokeIndices.cend(), geometry->indexDataAsUInt());
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
