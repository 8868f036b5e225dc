/*
 * Ties an item to the tile map it sits in and keeps that tie right while the item tree changes.
 * Completion and each change of parent or scene lead to findMap(), which registers with the
 * nearest map, and then to refresh(), which places the item. A group passes a new map on to its
 * children.
 */
#include "MapItemBase.h"
#include "TileMapItem.h"

MapItemBase::MapItemBase(QQuickItem *parent)
    : QQuickItem(parent)
{
}

MapItemBase::~MapItemBase()
{
    if (_map) {
        _map->unregisterMapItem(this);
    }
}

QQuickItem *MapItemBase::mapItem() const
{
    return _map.data();
}

void MapItemBase::_detachFromMap()
{
    _map.clear();
    emit mapChanged();
}

void MapItemBase::componentComplete()
{
    QQuickItem::componentComplete();
    findMap();
    refresh();
}

void MapItemBase::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if ((change == ItemParentHasChanged) || (change == ItemSceneChange)) {
        findMap();
        refresh();
    }
}

void MapItemBase::findMap()
{
    TileMapItem *found = nullptr;
    for (QQuickItem *ancestor = parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (auto *map = qobject_cast<TileMapItem *>(ancestor)) {
            found = map;
            break;
        }
    }
    // Also ends the search when there was no map and still is none. A refused registration leaves
    // _map null, so the next call tries again.
    if (found == _map) {
        return;
    }
    if (_map) {
        _map->unregisterMapItem(this);
    }
    _map = (found && found->registerMapItem(this)) ? found : nullptr;
    // Runs before the signal, so that a group's children have their map when listeners of
    // mapChanged() react.
    mapAttached();
    emit mapChanged();
}

QPointF MapItemBase::mapPointToParent(const QPointF &mapPoint) const
{
    QQuickItem *parent = parentItem();
    if (!parent || (parent == _map)) {
        return mapPoint;
    }
    return parent->mapFromItem(_map, mapPoint);
}

void MapItemBase::refresh()
{
    if (_map && isComponentComplete()) {
        updateMapGeometry();
    }
}

// ---------------------------------------------------------------------------------------------

MapItemGroup::MapItemGroup(QQuickItem *parent)
    : MapItemBase(parent)
{
}

void MapItemGroup::mapAttached()
{
    // Children that were already in place look for the (new) map again.
    const QList<QQuickItem *> children = childItems();
    for (QQuickItem *child : children) {
        if (auto *item = qobject_cast<MapItemBase *>(child)) {
            // The children's own parent did not change when the group moved, so itemChange() does
            // not tell them.
            item->findMap();
            item->refresh();
        }
    }
}

void MapItemGroup::updateMapGeometry()
{
    if (!map()) {
        return;
    }
    const QPointF origin = mapPointToParent(QPointF(0, 0));
    setPosition(origin);
    setSize(map()->size());
}

QList<QGeoCoordinate> MapItemGroup::geoPoints() const
{
    QList<QGeoCoordinate> points;
    for (QQuickItem *child : childItems()) {
        if (auto *item = qobject_cast<MapItemBase *>(child)) {
            points.append(item->geoPoints());
        }
    }
    return points;
}
