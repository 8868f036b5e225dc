#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

/// Groups map markers that lie too close together on screen to be clicked apart. Stateless QML
/// singleton.
class MapMarkerGrouping : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MapMarkerGrouping(QObject *parent = nullptr);

    /// For every point, the index of the point that represents it. Greedy, in the order given:
    /// a point within `distance` pixels of an earlier representative joins the first such
    /// representative; otherwise it represents itself. Points that are not finite always
    /// represent themselves; a negative or non-finite distance groups nothing.
    static QList<int> representatives(const QList<QPointF> &points, double distance);

    /// The same for QML: `points` holds QPointF values (or objects with x and y); the result
    /// is a list of indices as numbers.
    Q_INVOKABLE QVariantList representatives(const QVariantList &points, double distance) const;

    /// The marker groups of a mission's items on a map, in one pass (thousands of items would
    /// take the QML engine long): the simple items of the list model `items` that show a marker
    /// (a coordinate of their own or, for a takeoff item, its launch coordinate), placed with
    /// the map's fromCoordinate, the current item (or the parent of the current child) first
    /// and then by sequence number. Result: "groups", a list of {"items" (by sequence number),
    /// "representative"}, and "sequences" with "groupIndex" and "sequenceItems", parallel lists
    /// naming each marked item's group and the item itself, and "representatives", the item
    /// standing for each group.
    Q_INVOKABLE QVariantMap groupMissionMarkers(QObject *map, QAbstractItemModel *items, double distance) const;
};
