// The map delegates' filter: markers in view (with a margin) pass, patterns and the current item
// always do; the rows follow the camera, the markers' places and currentness; far out, one
// marker per cell, and with a grouping only the markers standing for their groups. The mission
// marker groups follow the items' places, currentness and the zoom, also after a list of
// hundreds of items replaced the old one (its items are watched once worked out).

#include "MapViewportFilterModel.h"
#include "QmlObjectListModel.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

namespace MapViewportFilterTest {

/// A map 100 x 100 pixels wide showing 100 pixels per degree (until zoomed), `west` at its left edge.
class FakeMap : public QQuickItem
{
    Q_OBJECT

public:
    FakeMap() { setSize(QSizeF(100, 100)); }
    Q_INVOKABLE QPointF fromCoordinate(const QGeoCoordinate &coordinate, bool clipToViewPort) const
    {
        Q_UNUSED(clipToViewPort)
        return QPointF((coordinate.longitude() - west) * pixelsPerDegree, coordinate.latitude() * pixelsPerDegree);
    }
    double west = 0;
    double pixelsPerDegree = 100;

signals:
    void cameraChanged();
    void zoomLevelChanged(double zoomLevel);
};

class FakeItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSimpleItem MEMBER isSimpleItem CONSTANT)
    Q_PROPERTY(QGeoCoordinate coordinate MEMBER coordinate NOTIFY coordinateChanged)
    Q_PROPERTY(bool isCurrentItem MEMBER isCurrentItem NOTIFY isCurrentItemChanged)
    Q_PROPERTY(bool specifiesCoordinate MEMBER specifiesCoordinate CONSTANT)
    Q_PROPERTY(int sequenceNumber MEMBER sequenceNumber CONSTANT)

public:
    FakeItem(double longitude, bool simple = true, int sequence = 0)
        : isSimpleItem(simple)
        , coordinate(0.5, longitude)
        , sequenceNumber(sequence)
    {
    }
    bool isSimpleItem = true;
    QGeoCoordinate coordinate;
    bool isCurrentItem = false;
    bool specifiesCoordinate = true;
    int sequenceNumber = 0;

signals:
    void coordinateChanged(const QGeoCoordinate &coordinate);
    void isCurrentItemChanged(bool isCurrentItem);
};

QSet<QObject *> passing(const QAbstractItemModel &model)
{
    const int role = model.roleNames().key(QByteArrayLiteral("object"));
    QSet<QObject *> result;
    for (int row = 0; row < model.rowCount(); ++row) {
        result.insert(model.data(model.index(row, 0), role).value<QObject *>());
    }
    return result;
}

} // namespace MapViewportFilterTest

class tst_MapViewportFilterModel : public QObject
{
    Q_OBJECT

private slots:
    void followsViewPlacesAndCurrentness();
    void cellsAndGroups();
    void missionMarkerGroupsFollowTheItems();
    void largeReplacedListIsFollowed();
};

void tst_MapViewportFilterModel::followsViewPlacesAndCurrentness()
{
    MapViewportFilterTest::FakeMap map;
    MapViewportFilterTest::FakeItem inView(0.5);
    MapViewportFilterTest::FakeItem inMargin(1.1);   // 10 px right of the view
    MapViewportFilterTest::FakeItem farEast(3.0);    // 200 px right of it
    MapViewportFilterTest::FakeItem pattern(9.0, false);
    MapViewportFilterTest::FakeItem current(9.0);
    current.isCurrentItem = true;
    QmlObjectListModel items;
    items.append(QList<QObject *>{&inView, &inMargin, &farEast, &pattern, &current});

    MapViewportFilterModel filter;
    filter.setMargin(20);
    filter.setMap(&map);
    filter.setSourceModel(&items);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &inMargin, &pattern, &current}));

    // The camera moves east: the view now holds the far marker only.
    map.west = 2.5;
    emit map.cameraChanged();
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&farEast, &pattern, &current}));

    // A marker moving into view comes, the item no longer current goes.
    inView.coordinate = QGeoCoordinate(0.5, 2.6);
    emit inView.coordinateChanged(inView.coordinate);
    current.isCurrentItem = false;
    emit current.isCurrentItemChanged(false);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &farEast, &pattern}));

    // A new item waits for its place to be known, then joins.
    MapViewportFilterTest::FakeItem added(2.7);
    items.append(&added);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &farEast, &pattern, &added}));
    items.removeAt(items.count() - 1);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &farEast, &pattern}));

    // Out of view, becoming current is enough to come and no longer being current to go, with
    // nothing else changing: an item just added by a click and made current, the one before it
    // left.
    current.isCurrentItem = true;
    emit current.isCurrentItemChanged(true);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &farEast, &pattern, &current}));
    MapViewportFilterTest::FakeItem clicked(9.5);
    items.append(&clicked);
    current.isCurrentItem = false;
    emit current.isCurrentItemChanged(false);
    clicked.isCurrentItem = true;
    emit clicked.isCurrentItemChanged(true);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &farEast, &pattern, &clicked}));
    items.removeAt(items.count() - 1);
}

void tst_MapViewportFilterModel::cellsAndGroups()
{
    // Hundreds of markers a pixel apart in view; a few cells of 10 px hold them all.
    MapViewportFilterTest::FakeMap map;
    QList<MapViewportFilterTest::FakeItem *> markers;
    QList<QObject *> objects;
    for (int i = 0; i < 300; ++i) {
        markers.append(new MapViewportFilterTest::FakeItem(0.1 + i * 0.001));  // 10 .. 40 px
        objects.append(markers.last());
    }
    QmlObjectListModel items;
    items.append(objects);
    MapViewportFilterModel filter;
    filter.setMap(&map);
    filter.setSourceModel(&items);
    QTRY_COMPARE(filter.rowCount(), 300);

    filter.setCellSize(10);
    QTRY_COMPARE(filter.rowCount(), 3);
    // The last marker of each cell (drawn on top) stays.
    QVERIFY(MapViewportFilterTest::passing(filter).contains(markers.last()));

    // With a grouping, only the markers standing for their groups.
    filter.setCellSize(0);
    filter.setRepresentatives(QVariantList{QVariant::fromValue<QObject *>(markers.at(5)), QVariant::fromValue<QObject *>(markers.at(250))});
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{markers.at(5), markers.at(250)}));
    filter.setRepresentatives(QVariantList());
    QTRY_COMPARE(filter.rowCount(), 0);
    qDeleteAll(markers);
}

/// The items of `group` (a group as groupForItem() gives it) and the one standing for it.
QPair<QList<QObject *>, QObject *> membersOf(const QVariant &group)
{
    const QVariantMap map = group.toMap();
    QList<QObject *> items;
    for (const QVariant &item : map.value(QStringLiteral("items")).toList()) {
        items.append(item.value<QObject *>());
    }
    return {items, map.value(QStringLiteral("representative")).value<QObject *>()};
}

void tst_MapViewportFilterModel::missionMarkerGroupsFollowTheItems()
{
    using MapViewportFilterTest::FakeItem;
    MapViewportFilterTest::FakeMap map;
    FakeItem first(0.10, true, 1);     // 10 px
    FakeItem second(0.12, true, 2);    // 12 px: too close to the first to click apart
    FakeItem third(0.50, true, 3);     // 50 px
    FakeItem pattern(0.11, false, 4);  // draws its own shapes, never a marker of a group
    FakeItem outside(0.30, true, 5);   // not in the mission list
    QmlObjectListModel items;
    items.append(QList<QObject *>{&first, &second, &third, &pattern});

    MissionMarkerGroups groups;
    groups.setMap(&map);
    groups.setMissionItems(&items);
    groups.setDistance(5);
    MapViewportFilterModel filter;
    filter.setMap(&map);
    filter.setMarkerGroups(&groups);
    filter.setSourceModel(&items);

    QTRY_COMPARE(groups.groupCount(), 2);
    QCOMPARE(membersOf(groups.groupForItem(&second)), qMakePair(QList<QObject *>{&first, &second}, static_cast<QObject *>(&first)));
    QCOMPARE(membersOf(groups.groupForItem(&third)), qMakePair(QList<QObject *>{&third}, static_cast<QObject *>(&third)));
    QVERIFY(groups.groupForItem(&pattern).value<QObject *>() == nullptr);
    QVERIFY(groups.groupForItem(&outside).value<QObject *>() == nullptr);
    // Only the markers standing for their groups get delegates (the pattern always does).
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&first, &third, &pattern}));

    // The current item stands for its group.
    second.isCurrentItem = true;
    emit second.isCurrentItemChanged(true);
    QTRY_VERIFY(groups.isRepresentative(&second));
    QCOMPARE(membersOf(groups.groupForItem(&first)), qMakePair(QList<QObject *>{&first, &second}, static_cast<QObject *>(&second)));
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&second, &third, &pattern}));
    second.isCurrentItem = false;
    emit second.isCurrentItemChanged(false);

    // A marker moved apart makes a group of its own.
    second.coordinate = QGeoCoordinate(0.5, 0.80);
    emit second.coordinateChanged(second.coordinate);
    QTRY_COMPARE(groups.groupCount(), 3);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&first, &second, &third, &pattern}));

    // Far out all markers lie within a few pixels: one group, standing for all.
    const int before = groups.revision();
    map.pixelsPerDegree = 5;
    emit map.zoomLevelChanged(1);
    QTRY_VERIFY(groups.revision() > before);
    QCOMPARE(groups.groupCount(), 1);
    QCOMPARE(membersOf(groups.groupForItem(&third)).first, (QList<QObject *>{&first, &second, &third}));

    // An item leaving the list leaves its group.
    items.removeAt(0);
    QTRY_COMPARE(membersOf(groups.groupForItem(&third)).first, (QList<QObject *>{&second, &third}));
    QVERIFY(groups.groupForItem(&first).value<QObject *>() == nullptr);
}

void tst_MapViewportFilterModel::largeReplacedListIsFollowed()
{
    using MapViewportFilterTest::FakeItem;
    MapViewportFilterTest::FakeMap map;
    FakeItem start(0.5, true, 0);
    QmlObjectListModel items;
    items.append(&start);
    MissionMarkerGroups groups;
    groups.setMap(&map);
    groups.setMissionItems(&items);
    groups.setDistance(5);
    MapViewportFilterModel filter;
    filter.setMap(&map);
    filter.setSourceModel(&items);
    QTRY_COMPARE(filter.rowCount(), 1);

    // Hundreds of markers east of the view, 20 px apart: none passes, each its own group.
    std::vector<std::unique_ptr<FakeItem>> markers;
    QList<QObject *> objects;
    for (int i = 0; i < 600; ++i) {
        markers.push_back(std::make_unique<FakeItem>(2.0 + i * 0.2, true, i + 1));
        objects.append(markers.back().get());
    }
    (void) items.swapObjectList(objects);
    QTRY_COMPARE(groups.groupCount(), 600);
    QTRY_COMPARE(filter.rowCount(), 0);

    // Markers of the new list that move are followed: one into view, one onto its neighbour.
    FakeItem &intoView = *markers.at(300);
    intoView.coordinate = QGeoCoordinate(0.5, 0.4);
    emit intoView.coordinateChanged(intoView.coordinate);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&intoView}));
    FakeItem &ontoNeighbour = *markers.at(11);
    ontoNeighbour.coordinate = markers.at(10)->coordinate;
    emit ontoNeighbour.coordinateChanged(ontoNeighbour.coordinate);
    QTRY_COMPARE(groups.groupCount(), 599);
}

QTEST_MAIN(tst_MapViewportFilterModel)
#include "tst_MapViewportFilterModel.moc"
