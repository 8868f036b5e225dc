/*
 * Keeps a Qt Quick item at a coordinate of the map. The setters and the source item's size signals
 * end in refresh(), which runs updateMapGeometry() once a map is there; that method computes scale
 * and position from the camera.
 */
#include "MapQuickItem.h"
#include "TileMapItem.h"

#include <cmath>

MapQuickItem::MapQuickItem(QQuickItem *parent)
    : MapItemBase(parent)
{
    // Scaling about the top left corner leaves that corner at position(), which the anchor
    // arithmetic in updateMapGeometry() relies on.
    setTransformOrigin(QQuickItem::TopLeft);
    setPosition(QPointF(kOffScreen, kOffScreen));
}

void MapQuickItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (_coordinate == coordinate) {
        return;
    }
    _coordinate = coordinate;
    refresh();
    emit coordinateChanged();
}

void MapQuickItem::setAnchorPoint(const QPointF &anchorPoint)
{
    if (_anchorPoint == anchorPoint) {
        return;
    }
    _anchorPoint = anchorPoint;
    refresh();
    emit anchorPointChanged();
}

void MapQuickItem::setZoomLevel(double zoomLevel)
{
    if (_zoomLevel == zoomLevel) {
        return;
    }
    _zoomLevel = zoomLevel;
    refresh();
    emit zoomLevelChanged();
}

void MapQuickItem::setSourceItem(QQuickItem *item)
{
    if (_sourceItem == item) {
        return;
    }
    if (_sourceItem) {
        (void) _sourceItem->disconnect(this);
    }
    _sourceItem = item;
    if (item) {
        item->setParentItem(this);
        item->setPosition(QPointF(0, 0));
        (void) connect(item, &QQuickItem::widthChanged, this, &MapQuickItem::_sourceSizeChanged);
        (void) connect(item, &QQuickItem::heightChanged, this, &MapQuickItem::_sourceSizeChanged);
    }
    _sourceSizeChanged();
    emit sourceItemChanged();
}

void MapQuickItem::_sourceSizeChanged()
{
    if (_sourceItem) {
        setImplicitSize(_sourceItem->width(), _sourceItem->height());
        setSize(QSizeF(_sourceItem->width(), _sourceItem->height()));
    }
    refresh();
}

void MapQuickItem::updateMapGeometry()
{
    TileMapItem *tileMap = map();
    if (!tileMap) {
        return;
    }
    if (!_coordinate.isValid()) {
        setPosition(QPointF(kOffScreen, kOffScreen));
        return;
    }
    // Each zoom level doubles the size: with _zoomLevel 15 and the map at 17 the scale is 4.
    const double itemScale = (_zoomLevel > 0.0) ? std::exp2(tileMap->zoomLevel() - _zoomLevel) : 1.0;
    if (scale() != itemScale) {
        setScale(itemScale);
    }
    const QPointF point = tileMap->camera().coordinateToScreen(_coordinate);
    // The anchor is in unscaled pixels, so it grows with the item: at scale 4 an anchor of (16,
    // 32) shifts the corner by (64, 128).
    setPosition(mapPointToParent(point - (_anchorPoint * itemScale)));
}

QList<QGeoCoordinate> MapQuickItem::geoPoints() const
{
    return _coordinate.isValid() ? QList<QGeoCoordinate>{_coordinate} : QList<QGeoCoordinate>();
}
