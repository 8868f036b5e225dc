#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

#include "ObjectSignalWatch.h"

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

    /// Where each of a list of labels goes beside the point it annotates so that no label covers
    /// one of `markers` (rectangles in the same pixels) or a label placed before it, in the order
    /// given. A label tries, in this order: above its point, below, right, left, then the four
    /// corners, each `gap` pixels clear of the point. One that fits nowhere is not shown and is
    /// counted by the shown label whose point is nearest to its own, so that its "+n" tells of it.
    struct LabelPlacement
    {
        QPointF offset;     ///< the label's top-left corner from its point
        bool shown = false;
        int count = 0;      ///< labels this one stands for, itself included; 0 when not shown
    };
    static QList<LabelPlacement> placeLabels(const QList<QRectF> &markers, const QList<QPointF> &points,
                                             const QList<QSizeF> &sizes, double gap);

    /// The same for QML: `markers` holds rectangles, `labels` objects with "x" and "y" (the
    /// point) and "width" and "height" (the label's size); the result holds one object per label
    /// with "x" and "y" (its top-left corner from its point), "shown" and "count". Labels with a
    /// point that is not finite are not shown and not counted.
    Q_INVOKABLE QVariantList placeLabels(const QVariantList &markers, const QVariantList &labels, double gap) const;

    /// The same for labels that have one place only (a marker's name drawn below it): a label is
    /// shown where it stands when it covers none of `markers` and no label shown before it; else
    /// it is counted by the shown label whose point is nearest. `offsets` holds each label's
    /// top-left corner from its point.
    static QList<LabelPlacement> placeFixedLabels(const QList<QRectF> &markers, const QList<QPointF> &points, const QList<QSizeF> &sizes,
                                                  const QList<QPointF> &offsets);
    /// For QML: `labels` as for placeLabels, each with "dx" and "dy" (its top-left corner from its
    /// point) as well; the result as placeLabels gives it.
    Q_INVOKABLE QVariantList placeFixedLabels(const QVariantList &markers, const QVariantList &labels) const;

    /// Collapses overlapping waypoint markers in one pass, for a large mission's thousands of
    /// them on every zoom step. Each of `markers` is a marker item with the properties "item"
    /// (its mission item), "hasMarker", "projected", "anchorPoint", "groupingDistance" (how near
    /// another may lie before the two cover each other), "collapsed" and "grouped". Without
    /// `collapse` none is collapsed or grouped; with it, the shown markers (a marker and
    /// projected) whose anchors lie within the largest of their grouping distances of each other
    /// on `frame` form groups, so that no two drawn cover each other, the current item (or the parent of
    /// the current child) first and then by sequence number: the first of a group of two or more
    /// is "grouped", the rest "collapsed". A property is written only when its value changes.
    Q_INVOKABLE void regroupMarkers(const QList<QObject *> &markers, QQuickItem *frame, bool collapse) const;

    /// The marker groups of a mission's items on a map, in one pass: the simple items of the
    /// list model `items` that show a marker (a coordinate of their own or, for a takeoff item
    /// with `takeoffAtLaunch`, its launch coordinate), placed with the map's fromCoordinate (or,
    /// for a MapScreenProjection, its projection), the current item (or the parent of the current
    /// child) first and then by sequence number. Groups come in the order of their
    /// representatives.
    struct MarkerGroup
    {
        /// By sequence number.
        QList<QObject *> items;
        QObject *representative = nullptr;
    };
    static QList<MarkerGroup> missionMarkerGroups(QObject *map, QAbstractItemModel *items, double distance, bool takeoffAtLaunch = true);
};

/// The marker groups of a mission's items on a map, kept up to date: regrouped once per pass of
/// the event loop after the list, an item's place, number or currentness, the map's zoom or the
/// end of a pan changed. The groups stay native (a mission may hold thousands of items); a
/// marker asks for its own group only.
class MissionMarkerGroups : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(QAbstractItemModel *missionItems READ missionItems WRITE setMissionItems NOTIFY missionItemsChanged)
    /// How close (in pixels) two markers may lie before they are grouped.
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    /// Whether a takeoff item without a place of its own stands at the launch place (a map that
    /// draws no marker for it leaves it out).
    Q_PROPERTY(bool takeoffAtLaunch READ takeoffAtLaunch WRITE setTakeoffAtLaunch NOTIFY takeoffAtLaunchChanged)
    /// Counts the regroupings: bindings reading groupForItem() follow it.
    Q_PROPERTY(int revision READ revision NOTIFY regrouped)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY regrouped)

public:
    explicit MissionMarkerGroups(QObject *parent = nullptr);

    QObject *map() const { return _map.data(); }
    void setMap(QObject *map);
    QAbstractItemModel *missionItems() const { return _items.data(); }
    void setMissionItems(QAbstractItemModel *items);
    double distance() const { return _distance; }
    void setDistance(double distance);
    bool takeoffAtLaunch() const { return _takeoffAtLaunch; }
    void setTakeoffAtLaunch(bool takeoffAtLaunch);
    int revision() const { return _revision; }
    int groupCount() const { return int(_groups.size()); }

    /// The group of `item` as {"items" (by sequence number), "representative"}, or null when
    /// the item shows no marker.
    Q_INVOKABLE QVariant groupForItem(QObject *item) const;
    /// Whether `item` stands for its group (and so shows a marker).
    bool isRepresentative(const QObject *item) const;
    /// The groups as last worked out, in the order of their representatives.
    const QList<MapMarkerGrouping::MarkerGroup> &groups() const { return _groups; }

public slots:
    void scheduleRegroup();
    /// Works out the groups now instead of on the next pass of the event loop.
    void regroup();

signals:
    void mapChanged();
    void missionItemsChanged();
    void distanceChanged();
    void takeoffAtLaunchChanged();
    void regrouped();

private:
    /// Watches rows of the list; a whole new list is watched by regroup().
    void _watchItems(int firstRow, int lastRow);
    int _objectRole() const;
    void _unwatchItems();
    void _connectMapSignal(const char *signature);

    QPointer<QObject> _map;
    QPointer<QAbstractItemModel> _items;
    double _distance = 0.0;
    bool _takeoffAtLaunch = true;
    int _revision = 0;
    QList<MapMarkerGrouping::MarkerGroup> _groups;
    QHash<const QObject *, int> _groupOfItem;
    QList<QMetaObject::Connection> _mapConnections;
    QList<QMetaObject::Connection> _modelConnections;
    ObjectSignalWatch _itemWatch{this, "scheduleRegroup()",
                                 {"coordinateChanged(QGeoCoordinate)", "sequenceNumberChanged(int)", "isCurrentItemChanged(bool)", "hasCurrentChildItemChanged(bool)"}};
    QTimer _regroupTimer;
};
