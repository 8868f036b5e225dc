/*
 * Runs the interactive tile map, joining camera changes, pointer gestures, map items and the tile
 * draw list. Setters and gestures work out a new camera and hand it to _applyCamera(), which
 * stores it, marks the tiles stale and sends the signals. The heavier work waits for
 * updatePolish(), which places items and builds _drawList from what the loader holds;
 * updatePaintNode() then passes that list to the TileLayerNode. A short pan shifts the items at
 * once, while zooming, turning or resizing lays them out again. Presses are told apart through the
 * shared flags _pressed, _panning, _pinching and _pressAndHoldFired.
 */
#include "TileMapItem.h"
#include "MOXMapEngine.h"
#include "MOXMapUrlEngine.h"
#include "MapItemBase.h"
#include "MapProvider.h"
#include "MapTileLoader.h"
#include "MapType.h"
#include "QGeoFileTileCacheMOX.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtNetwork/QNetworkAccessManager>
#include <QtPositioning/QGeoCircle>
#include <QtPositioning/QGeoPath>
#include <QtPositioning/QGeoPolygon>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

MOX_LOGGING_CATEGORY(TileMapItemLog, "TileMap.TileMapItem")

namespace TileMapItemDetail {

constexpr double kFlickMinimumSpeed = 250.0; // logical pixels per second
constexpr double kFlickStopSpeed = 20.0;
// Speed falls as exp(-4t), so a flick of 1000 pixels per second reaches the stop speed of 20 after
// about one second (ln 50 / 4).
constexpr double kFlickDecay = 4.0;          // per second
constexpr qint64 kVelocityWindowMs = 100;

// Gives the caller one of three results: a rectangle with isRectangle set, a list of points, or an
// empty list with isRectangle false when the value holds no usable shape. A circle is reduced to
// its bounding rectangle, while paths and polygons keep their points so that longitudeSpan() can
// find the shorter way round.
QList<QGeoCoordinate> shapePoints(const QVariant &value, bool &isRectangle, QGeoRectangle &rectangle)
{
    isRectangle = false;
    QList<QGeoCoordinate> points;
    QGeoShape shape;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QGeoRectangle>()) {
        shape = value.value<QGeoRectangle>();
    } else if (type == QMetaType::fromType<QGeoCircle>()) {
        shape = value.value<QGeoCircle>();
    } else if (type == QMetaType::fromType<QGeoPath>()) {
        shape = value.value<QGeoPath>();
    } else if (type == QMetaType::fromType<QGeoPolygon>()) {
        shape = value.value<QGeoPolygon>();
    } else if (type == QMetaType::fromType<QGeoShape>()) {
        shape = value.value<QGeoShape>();
    } else if (value.canConvert<QGeoShape>()) {
        shape = value.value<QGeoShape>();
    } else if (value.canConvert<QVariantList>()) {
        for (const QVariant &entry : value.toList()) {
            const QGeoCoordinate coordinate = entry.value<QGeoCoordinate>();
            // Entries that are not valid coordinates are dropped, so one bad element does not
            // spoil the rest of the list.
            if (coordinate.isValid()) {
                points.append(coordinate);
            }
        }
        return points;
    }
    if (!shape.isValid()) {
        return points;
    }
    switch (shape.type()) {
    case QGeoShape::RectangleType:
        isRectangle = true;
        rectangle = QGeoRectangle(shape);
        break;
    case QGeoShape::CircleType:
        isRectangle = true;
        rectangle = QGeoCircle(shape).boundingGeoRectangle();
        break;
    case QGeoShape::PathType:
        points = QGeoPath(shape).path();
        break;
    case QGeoShape::PolygonType:
        points = QGeoPolygon(shape).perimeter();
        break;
    default:
        isRectangle = true;
        rectangle = shape.boundingGeoRectangle();
        break;
    }
    return points;
}

// West edge and eastward span of a set of longitudes: the shorter way round, so a set that
// straddles the antimeridian gives a narrow span.
void longitudeSpan(QList<double> longitudes, double &west, double &span)
{
    // The list must not be empty, because first() and last() are read straight away; the caller
    // checks this. It is taken by value, so sorting leaves the caller's list alone.
    std::sort(longitudes.begin(), longitudes.end());
    west = longitudes.first();
    span = longitudes.last() - longitudes.first();
    // Starts with the gap that runs across the antimeridian, then looks for a wider one between
    // neighbours. For 170 and -170 the sorted span is 340 and this gap is 20; the inner gap of 340
    // wins, so west becomes 170 and the span 20.
    double largestGap = 360.0 - span;
    int afterGap = 0;
    for (qsizetype i = 1; i < longitudes.size(); ++i) {
        const double gap = longitudes.at(i) - longitudes.at(i - 1);
        // A tie keeps the plain order: -90 and 90 have two gaps of 180, and the result stays west
        // -90 with span 180.
        if (gap > largestGap) {
            largestGap = gap;
            afterGap = int(i);
        }
    }
    if (afterGap != 0) {
        west = longitudes.at(afterGap);
        span = 360.0 - largestGap;
    }
}

// Accepts margins, a rectangle or a single number for all four sides. Anything that cannot be read
// as one of these gives zero margins instead of an error.
QMarginsF marginsFrom(const QVariant &value)
{
    if (!value.isValid()) {
        return QMarginsF();
    }
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QMarginsF>()) {
        return value.value<QMarginsF>();
    }
    if (type == QMetaType::fromType<QMargins>()) {
        return QMarginsF(value.value<QMargins>());
    }
    if ((type == QMetaType::fromType<QRectF>()) || (type == QMetaType::fromType<QRect>())) {
        const QRectF rect = value.toRectF();
        // The rectangle is a carrier for four numbers, not an area: x is left, y is top, width is
        // right and height is bottom.
        return QMarginsF(rect.x(), rect.y(), rect.width(), rect.height());
    }
    bool ok = false;
    const double all = value.toDouble(&ok);
    return ok ? QMarginsF(all, all, all, all) : QMarginsF();
}

} // namespace TileMapItemDetail

using namespace TileMapItemDetail;

TileMapItem::TileMapItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptTouchEvents(true);

    for (const SharedMapProvider &provider : MOXMapUrlEngine::providers()) {
        // The item is the parent of each map type, so the types live exactly as long as the map
        // and the raw pointers in _mapTypes and _activeMapType stay valid.
        _mapTypes.append(new MapType(provider->providerType(), provider->mapStyle(), provider->mapId(), provider->isElevationProvider(), this));
    }

    _pressAndHoldTimer.setSingleShot(true);
    _pressAndHoldTimer.setInterval(kPressAndHoldMs);
    (void) connect(&_pressAndHoldTimer, &QTimer::timeout, this, [this] {
        // A hold counts while the press has turned into neither a pan nor a pinch. The flag set
        // here keeps the later release from being reported as a click as well.
        if (_pressed && !_panning && !_pinching) {
            _pressAndHoldFired = true;
            emit mapPressAndHold(_lastPoint);
        }
    });
    _flickTimer.setInterval(16);
    (void) connect(&_flickTimer, &QTimer::timeout, this, &TileMapItem::_flickStep);
    _gestureClock.start();
    // Replaces the camera's own default zoom, so the level lies within this item's limits from the
    // start.
    _camera.setZoomLevel(_minimumZoomLevel);
}

TileMapItem::~TileMapItem()
{
    // Items that react to losing the map may look for it again; they must not find it.
    _tearingDown = true;
    // Walks a copy, so the loop stays valid even if detaching an item changes _mapItems.
    const QList<MapItemBase *> items = _mapItems;
    for (MapItemBase *item : items) {
        item->_detachFromMap();
    }
}

// ---------------------------------------------------------------------------------------------
// Camera properties

double TileMapItem::_clampedZoom(double zoom) const
{
    // NaN would pass through std::clamp unchanged and spoil every later conversion, so a value
    // that is not finite keeps the current zoom.
    if (!std::isfinite(zoom)) {
        return _camera.zoomLevel();
    }
    return std::clamp(zoom, _minimumZoomLevel, _maximumZoomLevel);
}

// Camera moves from setters, gestures and fitting end here. The comparison uses the values the
// camera stored after wrapping and clamping, not the arguments, so asking for bearing 360 while at
// 0 sends no signal. Code that wrote to _camera directly would skip the repaint, the item
// placement and the signals.
void TileMapItem::_applyCamera(const QPointF &centerWorld, double zoom, double bearing)
{
    const double oldZoom = _camera.zoomLevel();
    const double oldBearing = _camera.bearing();
    const QPointF oldWorld = _camera.centerWorld();
    _camera.setCenterWorld(centerWorld);
    _camera.setZoomLevel(_clampedZoom(zoom));
    _camera.setBearing(bearing);
    _cameraUpdated(_camera.centerWorld() != oldWorld, _camera.zoomLevel() != oldZoom,
                   _camera.bearing() != oldBearing);
}

void TileMapItem::setCenter(const QGeoCoordinate &center)
{
    if (!center.isValid()) {
        return;
    }
    const QPointF world = TileMapCamera::coordinateToWorld(center);
    _applyCamera(world, _camera.zoomLevel(), _camera.bearing());
}

void TileMapItem::setZoomLevel(double zoomLevel)
{
    _applyCamera(_camera.centerWorld(), zoomLevel, _camera.bearing());
}

void TileMapItem::setMinimumZoomLevel(double zoomLevel)
{
    const double value = std::clamp(zoomLevel, 0.0, 23.0);
    if (!std::isfinite(zoomLevel) || (value == _minimumZoomLevel)) {
        return;
    }
    // Stored before the other limit is touched, so that the two setters, which call each other,
    // come to rest. With limits 2 and 10, a new minimum of 12 raises the maximum to 12; that call
    // finds the minimum no longer above it and does not call back.
    _minimumZoomLevel = value;
    if (_maximumZoomLevel < value) {
        setMaximumZoomLevel(value);
    }
    emit minimumZoomLevelChanged(value);
    // Sends the current zoom through the clamp again, because the new limit may have left it out
    // of range.
    setZoomLevel(_camera.zoomLevel());
}

void TileMapItem::setMaximumZoomLevel(double zoomLevel)
{
    const double value = std::clamp(zoomLevel, 0.0, 23.0);
    if (!std::isfinite(zoomLevel) || (value == _maximumZoomLevel)) {
        return;
    }
    _maximumZoomLevel = value;
    // Mirror of the minimum setter: the stored maximum pulls the minimum down with it, so the
    // minimum does not stay above the maximum, as std::clamp requires.
    if (_minimumZoomLevel > value) {
        setMinimumZoomLevel(value);
    }
    emit maximumZoomLevelChanged(value);
    setZoomLevel(_camera.zoomLevel());
}

void TileMapItem::setBearing(double bearing)
{
    if (!std::isfinite(bearing)) {
        return;
    }
    _applyCamera(_camera.centerWorld(), _camera.zoomLevel(), bearing);
}

void TileMapItem::setBearing(double bearing, const QGeoCoordinate &coordinate)
{
    if (!std::isfinite(bearing) || !coordinate.isValid()) {
        return;
    }
    const QPointF world = TileMapCamera::coordinateToWorld(coordinate);
    // The screen position is read with the old bearing; after the turn, the centre is moved until
    // the coordinate is back at this point. That makes the map turn about the coordinate instead
    // of about the view's centre.
    const QPointF point = _camera.worldToScreen(world);
    // The work is done on a copy so that _applyCamera() can still compare with the old state.
    // Changing _camera here would hide the difference and no signal would go out.
    TileMapCamera camera = _camera;
    camera.setBearing(bearing);
    camera.alignWorldToScreen(world, point);
    _applyCamera(camera.centerWorld(), camera.zoomLevel(), bearing);
}

void TileMapItem::setTilt(double tilt)
{
    // The tilt is ignored: no state changes and no signal is sent.
    Q_UNUSED(tilt)
}

void TileMapItem::_cameraUpdated(bool centerChanged, bool zoomChanged, bool bearingChanged)
{
    if (!centerChanged && !zoomChanged && !bearingChanged) {
        return;
    }
    // Tiles and items are dealt with before the signals, so handlers already read the new camera.
    // The specific signals come first, followed by visibleRegionChanged and cameraChanged, which
    // accompany every kind of change.
    _tilesDirty = true;
    polish();
    _shiftOrPlaceItems();
    if (centerChanged) {
        emit this->centerChanged(_camera.center());
    }
    if (zoomChanged) {
        emit zoomLevelChanged(_camera.zoomLevel());
    }
    if (bearingChanged) {
        emit this->bearingChanged(_camera.bearing());
    }
    emit visibleRegionChanged();
    emit cameraChanged();
}

QGeoShape TileMapItem::visibleRegion() const
{
    const QSizeF size = _camera.viewportSize();
    if (size.isEmpty()) {
        return QGeoShape();
    }
    if (_camera.bearing() == 0.0) {
        const QPointF topLeft = _camera.screenToWorld(QPointF(0, 0));
        const QPointF bottomRight = _camera.screenToWorld(QPointF(size.width(), size.height()));
        QGeoCoordinate northWest = TileMapCamera::worldToCoordinate(topLeft);
        QGeoCoordinate southEast = TileMapCamera::worldToCoordinate(bottomRight);
        // Once the view is a whole world wide, wrapped longitudes would mislead. World x from -0.2
        // to 1.2 would come out as 108 to -108, a strip of 144 degrees, so the full range is set
        // instead.
        if ((bottomRight.x() - topLeft.x()) >= 1.0) {
            northWest.setLongitude(-180.0);
            southEast.setLongitude(180.0);
        }
        return QGeoRectangle(northWest, southEast);
    }
    QGeoPolygon polygon;
    polygon.addCoordinate(toCoordinate(QPointF(0, 0), false));
    polygon.addCoordinate(toCoordinate(QPointF(size.width(), 0), false));
    polygon.addCoordinate(toCoordinate(QPointF(size.width(), size.height()), false));
    polygon.addCoordinate(toCoordinate(QPointF(0, size.height()), false));
    return polygon;
}

void TileMapItem::setVisibleRegion(const QGeoShape &shape)
{
    fitViewportToGeoShape(QVariant::fromValue(shape), QVariant());
}

QQmlListProperty<MapType> TileMapItem::supportedMapTypes()
{
    return QQmlListProperty<MapType>(this, &_mapTypes);
}

MapType *TileMapItem::mapTypeByName(const QString &name) const
{
    for (MapType *type : _mapTypes) {
        if (type->name() == name) {
            return type;
        }
    }
    return nullptr;
}

void TileMapItem::setActiveMapType(MapType *mapType)
{
    // Null is ignored, so an active type can be replaced but not cleared through this setter.
    if (!mapType || (mapType == _activeMapType)) {
        return;
    }
    _activeMapType = mapType;
    _tilesDirty = true;
    polish();
    emit activeMapTypeChanged();
}

void TileMapItem::setCopyrightsVisible(bool visible)
{
    if (_copyrightsVisible != visible) {
        _copyrightsVisible = visible;
        emit copyrightsVisibleChanged(visible);
    }
}

void TileMapItem::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        // The colour has no effect on which tiles are drawn, so a repaint is enough and the draw
        // list is kept.
        update();
        emit colorChanged(color);
    }
}

void TileMapItem::setPanEnabled(bool enabled)
{
    if (_panEnabled != enabled) {
        _panEnabled = enabled;
        emit gesturesChanged();
    }
}

void TileMapItem::setFlickEnabled(bool enabled)
{
    if (_flickEnabled != enabled) {
        _flickEnabled = enabled;
        emit gesturesChanged();
    }
}

void TileMapItem::setZoomEnabled(bool enabled)
{
    if (_zoomEnabled != enabled) {
        _zoomEnabled = enabled;
        emit gesturesChanged();
    }
}

void TileMapItem::setPinchEnabled(bool enabled)
{
    if (_pinchEnabled != enabled) {
        _pinchEnabled = enabled;
        emit gesturesChanged();
    }
}

void TileMapItem::setRotationEnabled(bool enabled)
{
    if (_rotationEnabled != enabled) {
        _rotationEnabled = enabled;
        emit gesturesChanged();
    }
}

int TileMapItem::pendingTileCount() const
{
    // The loader does not exist until tiles are first computed for a drawable map type; until then
    // nothing is pending.
    return _loader ? _loader->pendingCount() : 0;
}

QList<QObject *> TileMapItem::mapItems() const
{
    QList<QObject *> items;
    items.reserve(_mapItems.size());
    for (MapItemBase *item : _mapItems) {
        items.append(item);
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Conversions and camera operations

QPointF TileMapItem::fromCoordinate(const QGeoCoordinate &coordinate, bool clipToViewPort) const
{
    if (!coordinate.isValid()) {
        // NaN in both parts means "no such point", both for an invalid coordinate and for one that
        // falls outside the item when clipping is asked for. Callers have to test for it before
        // using the result.
        return QPointF(qQNaN(), qQNaN());
    }
    const QPointF point = _camera.coordinateToScreen(coordinate);
    if (clipToViewPort && ((point.x() < 0) || (point.y() < 0) || (point.x() > width()) || (point.y() > height()))) {
        return QPointF(qQNaN(), qQNaN());
    }
    return point;
}

QGeoCoordinate TileMapItem::toCoordinate(const QPointF &position, bool clipToViewPort) const
{
    if (!std::isfinite(position.x()) || !std::isfinite(position.y())) {
        return QGeoCoordinate();
    }
    if (clipToViewPort && ((position.x() < 0) || (position.y() < 0) || (position.x() > width()) || (position.y() > height()))) {
        return QGeoCoordinate();
    }
    const QPointF world = _camera.screenToWorld(position);
    // The world ends at the top and bottom, so points beyond those edges have no coordinate.
    // Points beyond the left or right edge are fine, since worldToCoordinate() wraps the
    // longitude.
    if ((world.y() < 0.0) || (world.y() > 1.0)) {
        return QGeoCoordinate();
    }
    return TileMapCamera::worldToCoordinate(world);
}

void TileMapItem::pan(double dx, double dy)
{
    if ((dx == 0.0 && dy == 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    // dx and dy move the view, not the map: a positive dx moves the centre to the right and the
    // map slides left. Going through screenToWorld() keeps this true on screen at any bearing.
    const QPointF center = _camera.viewportCenter();
    const QPointF world = _camera.screenToWorld(QPointF(center.x() + dx, center.y() + dy));
    _applyCamera(world, _camera.zoomLevel(), _camera.bearing());
}

void TileMapItem::alignCoordinateToPoint(const QGeoCoordinate &coordinate, const QPointF &point)
{
    if (!coordinate.isValid() || !std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return;
    }
    TileMapCamera camera = _camera;
    camera.alignWorldToScreen(TileMapCamera::coordinateToWorld(coordinate), point);
    _applyCamera(camera.centerWorld(), camera.zoomLevel(), camera.bearing());
}

// Reduces the shape to a north, south, west and span box, turns that into a size in world units,
// picks the largest zoom at which it fits and puts its middle in the middle of the area the
// margins leave free. A shape without a valid point or rectangle leaves the camera as it was.
void TileMapItem::fitViewportToGeoShape(const QVariant &shape, const QVariant &margins)
{
    bool isRectangle = false;
    QGeoRectangle rectangle;
    const QList<QGeoCoordinate> points = shapePoints(shape, isRectangle, rectangle);

    double north = 0.0;
    double south = 0.0;
    double west = 0.0;
    double span = 0.0;
    if (isRectangle) {
        if (!rectangle.isValid()) {
            return;
        }
        north = rectangle.topLeft().latitude();
        south = rectangle.bottomRight().latitude();
        west = rectangle.topLeft().longitude();
        span = rectangle.bottomRight().longitude() - west;
        // A rectangle from 170 to -170 gives -340, which becomes a span of 20 degrees.
        if (span < 0.0) {
            span += 360.0; // crosses the antimeridian
        }
    } else {
        if (points.isEmpty()) {
            return;
        }
        QList<double> longitudes;
        // Starting from the opposite extremes lets the first valid point replace both values.
        north = -90.0;
        south = 90.0;
        for (const QGeoCoordinate &point : points) {
            if (!point.isValid()) {
                continue;
            }
            north = std::max(north, point.latitude());
            south = std::min(south, point.latitude());
            longitudes.append(point.longitude());
        }
        if (longitudes.isEmpty()) {
            return;
        }
        longitudeSpan(longitudes, west, span);
    }

    const QPointF northWest = TileMapCamera::coordinateToWorld(north, west);
    const QPointF southEast = TileMapCamera::coordinateToWorld(south, west + span);
    const double worldWidth = span / 360.0;
    const double worldHeight = std::abs(southEast.y() - northWest.y());
    const QPointF centerWorld(northWest.x() + (worldWidth / 2.0), (northWest.y() + southEast.y()) / 2.0);

    const QMarginsF m = marginsFrom(margins);
    const QSizeF viewport = _camera.viewportSize();
    // At least one pixel is kept, because margins larger than the viewport would otherwise give a
    // zero or negative scale, for which the logarithm below has no usable result.
    const double availableWidth = std::max(1.0, viewport.width() - m.left() - m.right());
    const double availableHeight = std::max(1.0, viewport.height() - m.top() - m.bottom());

    double zoom = _camera.zoomLevel();
    // A single point has no extent to fit, so it keeps the current zoom and is just centred. The
    // same goes for an item that has no size yet.
    if (!viewport.isEmpty() && ((worldWidth > 0.0) || (worldHeight > 0.0))) {
        const double radians = _camera.bearing() * std::numbers::pi / 180.0;
        const double c = std::abs(std::cos(radians));
        const double s = std::abs(std::sin(radians));
        // Size of the upright box around the shape once it is turned by the bearing; at 90 degrees
        // width and height change places.
        const double extentX = (worldWidth * c) + (worldHeight * s);
        const double extentY = (worldWidth * s) + (worldHeight * c);
        double scale = std::numeric_limits<double>::max();
        if (extentX > 0.0) {
            scale = std::min(scale, availableWidth / extentX);
        }
        if (extentY > 0.0) {
            scale = std::min(scale, availableHeight / extentY);
        }
        // The tighter axis decides. A shape of 0.25 x 0.1 world units in 1024 x 768 pixels allows
        // scales of 4096 and 7680; 4096 / 256 is 16, so the zoom is 4.
        zoom = std::log2(scale / TileMapCamera::kTileSize);
    }

    TileMapCamera camera = _camera;
    // The zoom must be set before the alignment below, which converts pixels to world units at
    // this zoom. After clamping, the shape may come out smaller or larger than the free area.
    camera.setZoomLevel(_clampedZoom(zoom));
    camera.setCenterWorld(centerWorld);
    if (!viewport.isEmpty()) {
        const QPointF target(m.left() + (availableWidth / 2.0), m.top() + (availableHeight / 2.0));
        camera.alignWorldToScreen(centerWorld, target);
    }
    _applyCamera(camera.centerWorld(), camera.zoomLevel(), camera.bearing());
}

void TileMapItem::fitViewportToMapItems(const QVariantList &items)
{
    QList<MapItemBase *> chosen;
    // An empty list stands for all items on the map. In a list that is not empty, entries that are
    // not map items are skipped.
    if (items.isEmpty()) {
        chosen = _mapItems;
    } else {
        for (const QVariant &entry : items) {
            if (auto *item = qobject_cast<MapItemBase *>(entry.value<QObject *>())) {
                chosen.append(item);
            }
        }
    }
    QVariantList coordinates;
    for (MapItemBase *item : std::as_const(chosen)) {
        for (const QGeoCoordinate &coordinate : item->geoPoints()) {
            coordinates.append(QVariant::fromValue(coordinate));
        }
    }
    if (!coordinates.isEmpty()) {
        // A little room around the outermost items, so that they are not cut at the edge.
        fitViewportToGeoShape(coordinates, kFitItemsMargin);
    }
}

void TileMapItem::fitViewportToVisibleMapItems()
{
    QVariantList items;
    for (MapItemBase *item : std::as_const(_mapItems)) {
        if (item->isVisible()) {
            items.append(QVariant::fromValue<QObject *>(item));
        }
    }
    fitViewportToMapItems(items);
}

void TileMapItem::addMapItem(QQuickItem *item)
{
    // Items join the map by becoming its children, so an item that already is one is left alone.
    if (item && (item->parentItem() != this)) {
        item->setParentItem(this);
    }
}

void TileMapItem::removeMapItem(QQuickItem *item)
{
    if (item && (item->parentItem() == this)) {
        item->setParentItem(nullptr);
    }
}

void TileMapItem::clearMapItems()
{
    // Walks a copy, since an item that loses its parent may unregister itself, which reorders
    // _mapItems. Items inside a group keep their parent and leave together with the group.
    const QList<MapItemBase *> items = _mapItems;
    for (MapItemBase *item : items) {
        if (item->parentItem() == this) {
            item->setParentItem(nullptr);
        }
    }
}

namespace {

/// How many map items (groups) hold `item` between it and `map`.
int groupDepth(const QQuickItem *item, const QQuickItem *map)
{
    // Plain items in between are passed over without being counted: an item in a group inside
    // another group has depth 2, while one inside an ordinary container has depth 0.
    int depth = 0;
    for (const QQuickItem *ancestor = item->parentItem(); ancestor && (ancestor != map); ancestor = ancestor->parentItem()) {
        if (qobject_cast<const MapItemBase *>(ancestor)) {
            ++depth;
        }
    }
    return depth;
}

} // namespace

void TileMapItem::_shiftOrPlaceItems()
{
    // A pan moves every point of the view by the same amount: the items are shifted by it, in one
    // pass. Anything else (zoom, bearing, size) places every item again at the next polish; so
    // does a shift larger than the view, so that items keep using the copy of the world nearest
    // to the view.
    if (!_itemsDirty && _layoutValid && (_camera.zoomLevel() == _layoutCamera.zoomLevel()) && (_camera.bearing() == _layoutCamera.bearing())
        && (_camera.viewportSize() == _layoutCamera.viewportSize())) {
        // The shift is measured from the camera of the last full layout, and _itemShift holds the
        // part already applied. If the total is now 30 pixels and 20 were applied before, the
        // items move by the remaining 10.
        const QPointF shift = _camera.worldToScreen(_layoutCamera.centerWorld()) - _camera.viewportCenter();
        const QSizeF viewport = _camera.viewportSize();
        if ((std::abs(shift.x()) <= viewport.width()) && (std::abs(shift.y()) <= viewport.height())) {
            const QPointF delta = shift - _itemShift;
            _itemShift = shift;
            const QList<MapItemBase *> items = _mapItems;
            for (MapItemBase *item : items) {
                // Items inside another map item (a group), at any depth, move with it.
                if (item->parentItem() == this) {
                    item->setPosition(item->position() + delta);
                } else if (groupDepth(item, this) == 0) {
                    // The item sits in a plain container, whose own position is not changed here,
                    // so its place is worked out afresh instead of being shifted.
                    item->updateMapGeometry();
                }
            }
            return;
        }
    }
    _itemsDirty = true;
    polish();
}

void TileMapItem::_layoutItems()
{
    // Remembers the camera the items are placed with; later pans are measured against it, which is
    // why the shift starts again at zero. Before the map is ready the layout is not marked valid,
    // so no shortcut is taken from it.
    _layoutCamera = _camera;
    _layoutValid = _mapReady;
    _itemShift = QPointF();
    ++_itemLayouts;
    // An item inside a map item group is placed relative to the group, so every group is placed
    // before what is inside it, whatever the order the items came onto the map in (a delegate's
    // items can come before their group): placed after, an item would keep the group's place of
    // before, shifted by the pans since the last layout.
    std::vector<std::pair<int, MapItemBase *>> ordered;
    ordered.reserve(size_t(_mapItems.size()));
    for (MapItemBase *item : std::as_const(_mapItems)) {
        ordered.emplace_back(groupDepth(item, this), item);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : ordered) {
        entry.second->updateMapGeometry();
    }
}

bool TileMapItem::registerMapItem(MapItemBase *item)
{
    // False tells the item that the map is going away. Registering an item twice is harmless: it
    // returns true without a second entry or signal.
    if (_tearingDown) {
        return false;
    }
    // An index of the list, so that thousands of items (a large mission's markers) come and go
    // in constant time each; their order does not matter.
    if (!_mapItemIndex.contains(item)) {
        _mapItemIndex.insert(item, _mapItems.size());
        _mapItems.append(item);
        emit mapItemsChanged();
    }
    return true;
}

void TileMapItem::unregisterMapItem(MapItemBase *item)
{
    const auto it = _mapItemIndex.constFind(item);
    if (it == _mapItemIndex.constEnd()) {
        return;
    }
    // Copied out before the erase, which invalidates the iterator.
    const qsizetype index = it.value();
    _mapItemIndex.erase(it);
    MapItemBase *last = _mapItems.takeLast();
    // The last item fills the hole, so nothing else has to move: removing B from A, B, C, D leaves
    // A, D, C and the index of D becomes 1. When the item was itself the last, takeLast() has
    // already done the job.
    if (last != item) {
        _mapItems[index] = last;
        _mapItemIndex[last] = index;
    }
    emit mapItemsChanged();
}

// ---------------------------------------------------------------------------------------------
// Item life

void TileMapItem::componentComplete()
{
    // The base class must run first, because it makes isComponentComplete() true, which
    // _updateReady() tests.
    QQuickItem::componentComplete();
    _updateReady();
}

void TileMapItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Moving the item without resizing it changes nothing here, as the camera works in the item's
    // own coordinates.
    if (newGeometry.size() != oldGeometry.size()) {
        _camera.setViewportSize(newGeometry.size());
        _tilesDirty = true;
        _itemsDirty = true;
        polish();
        _updateReady();
        emit visibleRegionChanged();
        emit cameraChanged();
    }
}

void TileMapItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // The tile zoom depends on the window's pixel ratio, so a new window or ratio can call for
    // tiles of another level.
    if ((change == ItemSceneChange) || (change == ItemDevicePixelRatioHasChanged)) {
        _tilesDirty = true;
        polish();
    }
}

void TileMapItem::_updateReady()
{
    // Readiness can be lost again: shrinking the item to zero width or height makes this false,
    // and the next tile pass empties the draw list.
    const bool ready = isComponentComplete() && (width() > 0) && (height() > 0);
    if (ready != _mapReady) {
        _mapReady = ready;
        _tilesDirty = true;
        _itemsDirty = true;
        polish();
        emit mapReadyChanged(ready);
    }
}

void TileMapItem::_ensureLoader()
{
    if (_loader) {
        return;
    }
    MOXMapEngine::startWithDefaultCache();
    QNetworkAccessManager *networkManager = nullptr;
    // The QML engine's network manager is preferred, so its setup is shared. An item created
    // without an engine gets a manager of its own, which is freed with it.
    if (QQmlEngine *engine = qmlEngine(this)) {
        networkManager = engine->networkAccessManager();
    }
    if (!networkManager) {
        networkManager = new QNetworkAccessManager(this);
    }
    _loader = new MapTileLoader(networkManager, this);
    _loader->setMemoryLimit(QGeoFileTileCacheMOX::memoryLimit());
    (void) connect(_loader, &MapTileLoader::tileReady, this, &TileMapItem::_onTileReady);
    (void) connect(_loader, &MapTileLoader::pendingCountChanged, this, &TileMapItem::pendingTileCountChanged);
}

void TileMapItem::_onTileReady()
{
    // Just marks the tiles stale, so many tiles that arrive before the next polish cost one pass
    // of _computeTiles().
    _tilesDirty = true;
    polish();
}

int TileMapItem::_computeTileZoom() const
{
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Picks the level whose tiles come closest to one image pixel per device pixel. Zoom 10 on a
    // screen with ratio 2 uses level 11, where a tile covers 128 logical pixels. The lower bound
    // of 0.25 keeps the logarithm finite.
    const double level = _camera.zoomLevel() + std::log2(std::max(dpr, 0.25));
    return std::clamp(static_cast<int>(std::lround(level)), 0, 23);
}

void TileMapItem::updatePolish()
{
    if (_itemsDirty) {
        // Cleared before the work, so a request raised while it runs is kept for another pass. The
        // tile flag below is treated the same way, and _computeTiles() can indeed raise it by
        // choosing a map type.
        _itemsDirty = false;
        _layoutItems();
    }
    if (_tilesDirty) {
        _tilesDirty = false;
        _computeTiles();
        update();
    }
}

// Builds two lists in one pass: _drawList, with what can be shown now, and the wanted list, with
// what the loader should hold. Each visible tile is drawn from its own image if loaded, otherwise
// from a scaled ancestor, otherwise from whichever of its four children are there. The early
// returns leave an empty draw list, so that only the background shows.
void TileMapItem::_computeTiles()
{
    QList<TileDrawEntry> entries;
    QList<MOXTileSpec> wanted;
    if (!_mapReady) {
        _drawList = entries;
        return;
    }
    if (!_activeMapType && !_mapTypes.isEmpty()) {
        setActiveMapType(_mapTypes.first());
    }
    // Elevation types are not drawn. If a loader exists, it is given an empty list, which replaces
    // the tiles wanted for the previous map type.
    if (!_activeMapType || _activeMapType->elevation()) {
        _drawList = entries;
        if (_loader) {
            _loader->setWantedTiles(wanted);
        }
        return;
    }
    _ensureLoader();

    const int tileZoom = _computeTileZoom();
    if (tileZoom != _tileZoom) {
        _tileZoom = tileZoom;
        emit tileZoomLevelChanged();
    }
    const int mapId = _activeMapType->mapId();
    // Number of tiles along one side of the world at this level. The level is a whole number while
    // the zoom is not, so tilePixels is seldom exactly 256: zoom 10.4 with level 10 gives about
    // 338.
    const qint64 n = qint64(1) << tileZoom;
    const double scale = _camera.scale();
    const double tilePixels = scale / double(n);
    const QPointF centerWorld = _camera.centerWorld();
    const QPointF viewportCenter = _camera.viewportCenter();
    const QRectF bounds = _camera.visibleWorldBounds();

    // Columns may run outside 0 to n - 1, since the world repeats sideways. With n = 4 and bounds
    // from -0.1 to 0.6 they go from -1 to 2, and column -1 is later loaded as 3. Rows are cut to
    // the world instead.
    const qint64 x0 = static_cast<qint64>(std::floor(bounds.left() * n));
    // Taking ceil and subtracting 1 leaves out a tile that just touches the edge: a right bound of
    // 0.5 with n = 4 ends at column 1, not 2.
    const qint64 x1 = static_cast<qint64>(std::ceil(bounds.right() * n)) - 1;
    const qint64 y0 = std::max<qint64>(0, static_cast<qint64>(std::floor(bounds.top() * n)));
    const qint64 y1 = std::min<qint64>(n - 1, static_cast<qint64>(std::ceil(bounds.bottom() * n)) - 1);
    // Bounds the work of one pass. Above 4096 tiles nothing is drawn or asked for.
    if ((x1 < x0) || (y1 < y0) || (((x1 - x0 + 1) * (y1 - y0 + 1)) > 4096)) {
        _drawList = entries;
        _loader->setWantedTiles(wanted);
        return;
    }

    struct Position
    {
        qint64 x;
        qint64 y;
        // Squared distance from the camera centre in tile units; it serves for sorting alone, so
        // no root is needed.
        double distance;
    };
    QList<Position> positions;
    positions.reserve(int((x1 - x0 + 1) * (y1 - y0 + 1)));
    const double centerTileX = centerWorld.x() * n;
    const double centerTileY = centerWorld.y() * n;
    for (qint64 x = x0; x <= x1; ++x) {
        for (qint64 y = y0; y <= y1; ++y) {
            const double dx = (x + 0.5) - centerTileX;
            const double dy = (y + 0.5) - centerTileY;
            positions.append({x, y, (dx * dx) + (dy * dy)});
        }
    }
    // The tiles in the middle of the view come first in the wanted list.
    std::sort(positions.begin(), positions.end(), [](const Position &a, const Position &b) { return a.distance < b.distance; });

    QList<MOXTileSpec> prefetch;
    QSet<MOXTileSpec> prefetchSet;
    // The remainder of a negative number is negative in C++, so the count is added before the
    // second remainder: -1 with a count of 4 gives 3.
    auto wrapX = [](qint64 x, qint64 count) { return static_cast<int>(((x % count) + count) % count); };

    for (const Position &position : std::as_const(positions)) {
        const MOXTileSpec spec{mapId, wrapX(position.x, n), static_cast<int>(position.y), tileZoom};
        // Uses the column before wrapping, so when the world shows twice, both copies share one
        // tile image but land in different places. The bearing is left out, because TileLayerNode
        // turns the whole layer.
        const QRectF target(((double(position.x) / n) - centerWorld.x()) * scale + viewportCenter.x(),
                            ((double(position.y) / n) - centerWorld.y()) * scale + viewportCenter.y(), tilePixels, tilePixels);
        wanted.append(spec);
        if (_loader->hasImage(spec)) {
            entries.append({spec, target, QRectF()});
            continue;
        }

        // Fallback: the nearest loaded ancestor, scaled; while a tile failed its ancestors are
        // asked for too (over-zoom beyond the server's deepest level).
        bool covered = false;
        bool askParents = _loader->hasFailed(spec);
        for (int k = 1; (k <= kMaxAncestorLevels) && (tileZoom - k >= 0); ++k) {
            const MOXTileSpec parent{mapId, spec.x >> k, spec.y >> k, tileZoom - k};
            if (_loader->hasImage(parent)) {
                const QImage image = _loader->image(parent);
                // Cuts out the part of the ancestor that lies under this tile. Two levels up, a
                // 256 pixel image splits into parts of 64; column 13 has ancestor column 3 and
                // remainder 1, so its source starts at x = 64.
                const double part = double(image.width()) / double(1 << k);
                const int mask = (1 << k) - 1;
                const QRectF source((spec.x & mask) * part, (spec.y & mask) * (double(image.height()) / double(1 << k)), part,
                                    double(image.height()) / double(1 << k));
                entries.prepend({parent, target, source});
                covered = true;
                break;
            }
            if (askParents && !prefetchSet.contains(parent)) {
                prefetchSet.insert(parent);
                prefetch.append(parent);
            }
            // The search upwards goes on asking as long as each level has failed. If levels 20 and
            // 19 failed and 18 is untried, 19 and 18 are asked for but 17 is not.
            askParents = askParents && _loader->hasFailed(parent);
        }
        if (!covered && (tileZoom < 23)) {
            // Zooming out: the children that are loaded.
            for (int child = 0; child < 4; ++child) {
                // Bit 0 of child selects the right column and bit 1 the lower row, so child 3 is
                // the lower right quarter.
                const MOXTileSpec childSpec{mapId, (spec.x * 2) + (child & 1), (spec.y * 2) + (child >> 1), tileZoom + 1};
                if (_loader->hasImage(childSpec)) {
                    const QRectF childTarget(target.x() + ((child & 1) * tilePixels / 2.0), target.y() + ((child >> 1) * tilePixels / 2.0),
                                             tilePixels / 2.0, tilePixels / 2.0);
                    entries.prepend({childSpec, childTarget, QRectF()});
                }
            }
        }
        // A tile that is not loaded also asks for its direct parent, which can stand in for all
        // four of its children. The set keeps four missing siblings from adding the same parent
        // four times.
        if (tileZoom > 0) {
            const MOXTileSpec parent{mapId, spec.x >> 1, spec.y >> 1, tileZoom - 1};
            if (!prefetchSet.contains(parent)) {
                prefetchSet.insert(parent);
                prefetch.append(parent);
            }
        }
    }
    // Parents go after all visible tiles in the wanted list.
    wanted.append(prefetch);
    _drawList = entries;
    _loader->setWantedTiles(wanted);
}

// Qt Quick calls this on the render thread while the GUI thread waits, which is why the camera,
// the draw list and the loader can be read here without a lock. The node of the previous frame is
// reused, so its textures survive from frame to frame.
QSGNode *TileMapItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    auto *node = static_cast<TileLayerNode *>(oldNode);
    if (!node) {
        node = new TileLayerNode(window());
        node->setTextureBudget(QGeoFileTileCacheMOX::memoryLimit());
    }
    MapTileLoader *loader = _loader;
    if (loader) {
        // Read again for each frame, so the texture cache follows the loader's memory limit.
        node->setTextureBudget(loader->memoryLimit());
    }
    node->update(size(), _camera.bearing(), _color, _drawList, [loader](const MOXTileSpec &spec) {
        return loader ? loader->image(spec) : QImage();
    });
    _drawnQuads = node->drawnQuads();
    return node;
}

// ---------------------------------------------------------------------------------------------
// Gestures

void TileMapItem::_addVelocitySample(const QPointF &point)
{
    const qint64 now = _gestureClock.elapsed();
    _velocitySamples.append({now, point});
    // Old samples are dropped, so the flick speed reflects the end of the drag rather than all of
    // it. Two are kept whatever their age, since a speed needs a pair.
    while ((_velocitySamples.size() > 2) && ((now - _velocitySamples.first().first) > kVelocityWindowMs)) {
        _velocitySamples.removeFirst();
    }
}

void TileMapItem::_startPan(const QPointF &point)
{
    // A press catches a map that is still gliding. This sends the mapPanStop owed by the earlier
    // flick before the state of the new press is set.
    _stopFlick();
    _pressed = true;
    _panning = false;
    _pressAndHoldFired = false;
    _pressPoint = point;
    _lastPoint = point;
    _velocitySamples.clear();
    _addVelocitySample(point);
    _pressAndHoldTimer.start();
}

void TileMapItem::_movePan(const QPointF &point)
{
    if (!_pressed) {
        return;
    }
    if (!_panning) {
        const int threshold = QGuiApplication::styleHints()->startDragDistance();
        if (!_panEnabled || ((point - _pressPoint).manhattanLength() < threshold)) {
            // Follows the pointer below the threshold too, so the map does not jump by the whole
            // drag distance when the pan begins. The press-and-hold signal also reports this
            // point.
            _lastPoint = point;
            return;
        }
        _panning = true;
        _pressAndHoldTimer.stop();
        emit panningChanged();
        emit mapPanStart();
    }
    // Old minus new, because pan() moves the view: a pointer going 5 pixels right gives -5, and
    // the map follows it.
    const QPointF delta = _lastPoint - point;
    // Smaller moves are not lost, since _lastPoint stays put until a pan is made: three moves of
    // 0.4 pixels add up to 1.2 and pan on the third.
    if ((std::abs(delta.x()) >= 1.0) || (std::abs(delta.y()) >= 1.0)) {
        pan(delta.x(), delta.y());
        _lastPoint = point;
    }
    _addVelocitySample(point);
}

void TileMapItem::_endPan(bool allowFlick)
{
    _pressAndHoldTimer.stop();
    const bool wasPanning = _panning;
    _pressed = false;
    _panning = false;
    // A press that never became a pan has sent no start signal, so it ends without a stop signal.
    if (!wasPanning) {
        return;
    }
    emit panningChanged();
    if (allowFlick && _flickEnabled && (_velocitySamples.size() >= 2)) {
        const auto &first = _velocitySamples.first();
        const auto &last = _velocitySamples.last();
        // Two samples can carry the same millisecond; counting at least 1 avoids a division by
        // zero. A move of 60 pixels in 100 ms gives 600 pixels per second, enough for a flick.
        const double seconds = std::max<qint64>(1, last.first - first.first) / 1000.0;
        const QPointF velocity = (last.second - first.second) / seconds;
        if (std::hypot(velocity.x(), velocity.y()) > kFlickMinimumSpeed) {
            _flickVelocity = velocity;
            _flickClock.start();
            _flickTimer.start();
            // The gesture is not over yet, so mapPanStop is left to _flickStep() or _stopFlick().
            return;
        }
    }
    emit mapPanStop();
}

void TileMapItem::_flickStep()
{
    // Uses the time that really passed, so a late timer tick makes a longer step instead of
    // slowing the glide.
    const double seconds = _flickClock.restart() / 1000.0;
    const QPointF step = _flickVelocity * seconds;
    // The velocity is that of the pointer, and the view has to move the opposite way.
    pan(-step.x(), -step.y());
    _flickVelocity *= std::exp(-kFlickDecay * seconds);
    if (std::hypot(_flickVelocity.x(), _flickVelocity.y()) < kFlickStopSpeed) {
        _flickTimer.stop();
        emit mapPanStop();
    }
}

void TileMapItem::_stopFlick()
{
    // The check ties the stop signal to a running flick, so a flick that ended by itself is not
    // reported twice.
    if (_flickTimer.isActive()) {
        _flickTimer.stop();
        emit mapPanStop();
    }
}

void TileMapItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit mapRightClicked(event->position());
        // The signal is sent on the press, and ignoring the event leaves it free for items
        // underneath.
        event->ignore();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _startPan(event->position());
    event->accept();
}

void TileMapItem::mouseMoveEvent(QMouseEvent *event)
{
    _movePan(event->position());
    if (_panning) {
        // Once the drag is a pan, the grab is kept so that a surrounding flickable item does not
        // take it over halfway.
        setKeepMouseGrab(true);
    }
    event->accept();
}

void TileMapItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Has to be worked out before _endPan(), which clears _pressed and _panning.
    const bool clicked = _pressed && !_panning && !_pressAndHoldFired;
    _endPan(true);
    setKeepMouseGrab(false);
    if (clicked) {
        emit mapClicked(event->position());
    }
    event->accept();
}

void TileMapItem::mouseUngrabEvent()
{
    // Losing the grab ends a pan without starting a flick or reporting a click. After a normal
    // release there is no pan left to end, and a flick already under way goes on.
    _endPan(false);
    setKeepMouseGrab(false);
}

void TileMapItem::wheelEvent(QWheelEvent *event)
{
    if (!_zoomEnabled) {
        event->ignore();
        return;
    }
    // One notch of a usual wheel is 120 units and makes one zoom level; a finer device that sends
    // 30 zooms by a quarter level.
    const double delta = event->angleDelta().y() / 120.0;
    if (delta == 0.0) {
        event->ignore();
        return;
    }
    const QPointF point = event->position();
    // Read before the zoom changes; aligning it afterwards keeps the place under the pointer
    // fixed.
    const QPointF world = _camera.screenToWorld(point);
    TileMapCamera camera = _camera;
    camera.setZoomLevel(_clampedZoom(std::max(_camera.zoomLevel() + delta, 0.0)));
    camera.alignWorldToScreen(world, point);
    _applyCamera(camera.centerWorld(), camera.zoomLevel(), camera.bearing());
    event->accept();
}

void TileMapItem::touchEvent(QTouchEvent *event)
{
    const QList<QEventPoint> &points = event->points();
    QList<QEventPoint> active;
    for (const QEventPoint &point : points) {
        // The event still lists fingers that have just been lifted, and these must not count
        // towards a pinch.
        if (point.state() != QEventPoint::Released) {
            active.append(point);
        }
    }

    if (active.size() >= 2 && _zoomEnabled && _pinchEnabled) {
        const QPointF a = active.at(0).position();
        const QPointF b = active.at(1).position();
        const QPointF centroid = (a + b) / 2.0;
        // Fingers at the same spot would give 0, which breaks both the division and the logarithm
        // below.
        const double distance = std::max(1.0, std::hypot(b.x() - a.x(), b.y() - a.y()));
        const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / std::numbers::pi;
        // The first event with two fingers just records the starting state. Later ones are
        // measured against it rather than against the previous event, so rounding errors do not
        // add up.
        if (!_pinching) {
            _pressAndHoldTimer.stop();
            // A pan that grows into a pinch has already sent mapPanStart, so only a pinch without
            // one before it sends the signal here.
            if (_panning) {
                _panning = false;
                emit panningChanged();
            } else {
                emit mapPanStart();
            }
            // The press is over as far as clicks are concerned, so lifting the fingers does not
            // report one.
            _pressed = false;
            _pinching = true;
            _pinchStartDistance = distance;
            _pinchStartAngle = angle;
            _pinchStartZoom = _camera.zoomLevel();
            _pinchStartBearing = _camera.bearing();
            _pinchWorld = _camera.screenToWorld(centroid);
        } else {
            TileMapCamera camera = _camera;
            // Doubling the finger distance adds one zoom level: from 100 to 200 pixels, log2(2) =
            // 1.
            camera.setZoomLevel(_clampedZoom(std::max(_pinchStartZoom + std::log2(distance / _pinchStartDistance), 0.0)));
            if (_rotationEnabled) {
                // The angle grows clockwise on screen, so turning the fingers clockwise by 30
                // degrees lowers the bearing by 30 and the map turns with them.
                camera.setBearing(_pinchStartBearing - (angle - _pinchStartAngle));
            }
            // Comes after zoom and bearing, since both move the point under the fingers. It also
            // makes the map follow when the two fingers slide together.
            camera.alignWorldToScreen(_pinchWorld, centroid);
            _applyCamera(camera.centerWorld(), camera.zoomLevel(), camera.bearing());
        }
        event->accept();
        return;
    }

    if (_pinching) {
        // After one finger is lifted the pinch stays open and the remaining finger does not pan;
        // the gesture ends when the last one is gone.
        if (active.isEmpty()) {
            _pinching = false;
            emit mapPanStop();
        }
        event->accept();
        return;
    }

    if (points.isEmpty()) {
        event->ignore();
        return;
    }
    const QEventPoint &point = points.first();
    switch (point.state()) {
    case QEventPoint::Pressed:
        _startPan(point.position());
        break;
    case QEventPoint::Updated:
        _movePan(point.position());
        if (_panning) {
            setKeepTouchGrab(true);
        }
        break;
    case QEventPoint::Released: {
        // As with the mouse, this must be read before _endPan() resets the flags.
        const bool clicked = _pressed && !_panning && !_pressAndHoldFired;
        _endPan(true);
        setKeepTouchGrab(false);
        if (clicked) {
            emit mapClicked(point.position());
        }
        break;
    }
    default:
        break;
    }
    event->accept();
}

void TileMapItem::touchUngrabEvent()
{
    _pinching = false;
    _endPan(false);
    setKeepTouchGrab(false);
}
