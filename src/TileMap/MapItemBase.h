#pragma once

#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>

class TileMapItem;

/// The base of everything placed on the tile map by coordinate. An item finds its map by
/// itself (its nearest TileMapItem ancestor: directly, inside a MapItemGroup or created by a
/// MapItemView) and repositions itself whenever the map's camera changes, in C++ and once per
/// frame at most.
class MapItemBase : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *map READ mapItem NOTIFY mapChanged)

public:
    explicit MapItemBase(QQuickItem *parent = nullptr);
    ~MapItemBase() override;

    TileMapItem *map() const { return _map; }
    QQuickItem *mapItem() const;

    /// Places the item for the map's current camera (called by the map during its polish).
    virtual void updateMapGeometry() {}
    /// The coordinates the item covers (for fitting the view to items).
    virtual QList<QGeoCoordinate> geoPoints() const { return {}; }

    void _detachFromMap();
    /// The nearest map among the ancestors.
    void findMap();
    /// Repositions now when the map can (after a change of the item's own properties).
    void refresh();

signals:
    void mapChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    /// A point in map coordinates expressed in this item's parent's coordinates.
    QPointF mapPointToParent(const QPointF &mapPoint) const;
    virtual void mapAttached() {}

private:
    QPointer<TileMapItem> _map;
};

/// A plain container of map items (QML type MapItemGroup); it covers the map so that its
/// children use the map's coordinates.
class MapItemGroup : public MapItemBase
{
    Q_OBJECT

public:
    explicit MapItemGroup(QQuickItem *parent = nullptr);
    void updateMapGeometry() override;
    QList<QGeoCoordinate> geoPoints() const override;

protected:
    void mapAttached() override;
};
