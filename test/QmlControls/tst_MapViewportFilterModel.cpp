// The map delegates' filter: markers in view (with a margin) pass, patterns and the current item
// always do; the rows follow the camera, the markers' places and currentness; far out, only the
// markers that cover none passed (the current one first), and with a grouping only the markers
// standing for their groups. The mission
// marker groups follow the items' places, currentness and the zoom, also after a list of
// hundreds of items replaced the old one (its items are watched once worked out).

#include "MapScreenProjection.h"
#include "MapViewportFilterModel.h"
#include "QmlObjectListModel.h"
#include "SharedChangeAnnouncement.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

#include <algorithm>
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
        ++placed;
        if (costUs > 0) {
            QElapsedTimer clock;
            clock.start();
            while (clock.nsecsElapsed() < costUs * 1000) {
            }
        }
        if (passes) {
            placedInPass.insert(*passes);
        }
        return QPointF((coordinate.longitude() - west) * pixelsPerDegree, coordinate.latitude() * pixelsPerDegree);
    }
    double west = 0;
    double pixelsPerDegree = 100;
    /// How many markers were placed, how long each takes, and in which passes of the event loop
    /// (as `passes` counts them) they were.
    mutable int placed = 0;
    int costUs = 0;
    const int *passes = nullptr;
    mutable QSet<int> placedInPass;

signals:
    void cameraChanged();
    void zoomLevelChanged(double zoomLevel);
    /// As the plan view's map has one: the change signal of a QML property named "view", which
    /// says nothing about the camera.
    void viewChanged();
};

/// The same view as FakeMap's, told by a scene under a camera rather than by an item; nothing
/// west of the camera can be shown (as behind a 3D camera).
class FakeScene : public QObject, public MapScreenProjection
{
    Q_OBJECT

public:
    std::optional<QPointF> viewPointOf(const QGeoCoordinate &coordinate) const override
    {
        if (coordinate.longitude() < west - 1.0) {
            return std::nullopt;
        }
        return QPointF((coordinate.longitude() - west) * 100, coordinate.latitude() * 100);
    }
    QSizeF viewSize() const override { return QSizeF(100, 100); }
    double west = 0;

signals:
    void viewChanged();
};

class FakeItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSimpleItem MEMBER isSimpleItem CONSTANT)
    Q_PROPERTY(QGeoCoordinate coordinate MEMBER coordinate NOTIFY coordinateChanged)
    Q_PROPERTY(bool isCurrentItem MEMBER isCurrentItem NOTIFY isCurrentItemChanged)
    Q_PROPERTY(bool specifiesCoordinate MEMBER specifiesCoordinate NOTIFY specifiesCoordinateChanged)
    Q_PROPERTY(int sequenceNumber MEMBER sequenceNumber CONSTANT)
    Q_PROPERTY(bool isTakeoffItem MEMBER isTakeoffItem CONSTANT)
    Q_PROPERTY(QGeoCoordinate launchCoordinate MEMBER launchCoordinate NOTIFY launchCoordinateChanged)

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
    bool isTakeoffItem = false;
    QGeoCoordinate launchCoordinate;

signals:
    void coordinateChanged(const QGeoCoordinate &coordinate);
    void isCurrentItemChanged(bool isCurrentItem);
    void specifiesCoordinateChanged();
    void launchCoordinateChanged(const QGeoCoordinate &launchCoordinate);
};

/// A plan that tells of its items' moves and currentness once for all of them.
class FakePlan : public QObject
{
    Q_OBJECT

signals:
    void objectsChanged();
};

class AnnouncedItem : public FakeItem, public SharedChangeAnnouncement
{
    Q_OBJECT

public:
    AnnouncedItem(double longitude, FakePlan *plan)
        : FakeItem(longitude)
        , plan(plan)
    {
    }
    QObject *sharedChangeAnnouncer() const override { return plan; }
    bool changeSharedlyAnnounced(const QMetaMethod &signal) const override
    {
        return (signal == QMetaMethod::fromSignal(&FakeItem::coordinateChanged)) || (signal == QMetaMethod::fromSignal(&FakeItem::isCurrentItemChanged));
    }
    FakePlan *plan = nullptr;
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
    void followsAPlansAnnouncement();
    void sceneMapAndPassingAll();
    void spacedMarkersAndGroups();
    void missionMarkerGroupsFollowTheItems();
    void largeReplacedListIsFollowed();
    void onlyWhatChangedIsPlacedAgain_data();
    void onlyWhatChangedIsPlacedAgain();
    void longPlacingSpreadOverPasses();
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

// Items whose plan tells of their moves and currentness for all of them at once: what it tells is
// followed as the items' own signals are.
void tst_MapViewportFilterModel::followsAPlansAnnouncement()
{
    MapViewportFilterTest::FakeMap map;
    MapViewportFilterTest::FakePlan plan;
    MapViewportFilterTest::AnnouncedItem inView(0.5, &plan);
    MapViewportFilterTest::AnnouncedItem farEast(3.0, &plan);
    MapViewportFilterTest::AnnouncedItem current(5.0, &plan);
    QmlObjectListModel items;
    items.append(QList<QObject *>{&inView, &farEast, &current});

    MapViewportFilterModel filter;
    filter.setMap(&map);
    filter.setSourceModel(&items);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView}));

    // One moves out of view, another into it, a third turns current far off.
    inView.coordinate = QGeoCoordinate(0.5, 3.2);
    farEast.coordinate = QGeoCoordinate(0.5, 0.6);
    current.isCurrentItem = true;
    emit plan.objectsChanged();
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&farEast, &current}));
}

// A map that is a scene under a camera places the markers through its projection and moves them
// with its view. While all pass, every row is there at once; turned off, the rows in view stay
// (their delegates are not made again) and only the others go.
void tst_MapViewportFilterModel::sceneMapAndPassingAll()
{
    MapViewportFilterTest::FakeScene scene;
    MapViewportFilterTest::FakeItem inView(0.5);
    MapViewportFilterTest::FakeItem farEast(3.0);
    MapViewportFilterTest::FakeItem behind(-2.0); // cannot be shown at all
    MapViewportFilterTest::FakeItem current(9.0);
    current.isCurrentItem = true;
    QmlObjectListModel items;
    items.append(QList<QObject *>{&inView, &farEast, &behind, &current});

    MapViewportFilterModel filter;
    filter.setMargin(20);
    filter.setMap(&scene);
    filter.setSourceModel(&items);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &current}));
    scene.west = 2.5;
    emit scene.viewChanged();
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&farEast, &current}));
    scene.west = 0;
    emit scene.viewChanged();
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &current}));

    QList<QObject *> removed;
    const int role = filter.roleNames().key(QByteArrayLiteral("object"));
    connect(&filter, &QAbstractItemModel::rowsAboutToBeRemoved, &filter, [&](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row) {
            removed << filter.data(filter.index(row, 0), role).value<QObject *>();
        }
    });
    QSignalSpy resets(&filter, &QAbstractItemModel::modelReset);
    filter.setPassesAll(true);
    QCOMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &farEast, &behind, &current}));
    // Nothing is placed while all pass: a view change leaves the rows as they are.
    emit scene.viewChanged();
    QCoreApplication::processEvents();
    QCOMPARE(filter.rowCount(), 4);
    filter.setPassesAll(false);
    QCOMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&inView, &current}));
    QCOMPARE(QSet<QObject *>(removed.cbegin(), removed.cend()), (QSet<QObject *>{&farEast, &behind}));
    QCOMPARE(resets.count(), 0);
}

void tst_MapViewportFilterModel::spacedMarkersAndGroups()
{
    // Three hundred markers a tenth of a pixel apart in view (10 .. 40 px).
    MapViewportFilterTest::FakeMap map;
    QList<MapViewportFilterTest::FakeItem *> markers;
    QList<QObject *> objects;
    for (int i = 0; i < 300; ++i) {
        markers.append(new MapViewportFilterTest::FakeItem(0.1 + i * 0.001));
        objects.append(markers.last());
    }
    // The planned home first, on the last marker's place.
    MapViewportFilterTest::FakeItem home(0.1 + 299 * 0.001, false);
    objects.prepend(&home);
    QmlObjectListModel items;
    items.append(objects);
    MapViewportFilterModel filter;
    filter.setMap(&map);
    filter.setSourceModel(&items);
    QTRY_COMPARE(filter.rowCount(), 301);

    // Markers 10.55 px wide: from the last (drawn on top) up, only those that cover none passed;
    // the home shows wherever it is and is drawn over, as a takeoff at the launch place is.
    filter.setMarkerSize(QSizeF(10.55, 10.55));
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&home, markers.at(299), markers.at(193), markers.at(87)}));
    // The current item shows wherever it is, and the others keep clear of it.
    markers.at(150)->isCurrentItem = true;
    emit markers.at(150)->isCurrentItemChanged(true);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&home, markers.at(150), markers.at(299), markers.at(44)}));
    markers.at(150)->isCurrentItem = false;
    emit markers.at(150)->isCurrentItemChanged(false);
    // Markers narrower than their spacing (as closer in): all of them pass.
    filter.setMarkerSize(QSizeF(0.09, 0.09));
    QTRY_COMPARE(filter.rowCount(), 301);

    // With a grouping, only the markers standing for their groups.
    filter.setMarkerSize(QSizeF());
    filter.setRepresentatives(QVariantList{QVariant::fromValue<QObject *>(markers.at(5)), QVariant::fromValue<QObject *>(markers.at(250))});
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), (QSet<QObject *>{&home, markers.at(5), markers.at(250)}));
    filter.setRepresentatives(QVariantList());
    QTRY_COMPARE(filter.rowCount(), 1);
    items.clear();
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

void tst_MapViewportFilterModel::onlyWhatChangedIsPlacedAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("placedAgain");
    QTest::addColumn<bool>("spaced");

    constexpr int rows = 200;
    for (const bool cells : {false, true}) {
        const char *suffix = cells ? ", spaced" : "";
        QTest::addRow("rows appended%s", suffix) << "append" << 10 << cells;
        QTest::addRow("rows put in front%s", suffix) << "insert" << 10 << cells;
        QTest::addRow("rows removed%s", suffix) << "remove" << 0 << cells;
        QTest::addRow("one marker moved%s", suffix) << "move" << 1 << cells;
        // Placed again: the others keep clear of it.
        QTest::addRow("one item turned current%s", suffix) << "current" << 1 << cells;
        QTest::addRow("one item no longer has a place%s", suffix) << "unplaced" << 0 << cells;
        QTest::addRow("the launch place moved%s", suffix) << "launch" << 1 << cells;
        QTest::addRow("margin widened%s", suffix) << "margin" << 0 << cells;
        QTest::addRow("list replaced%s", suffix) << "replace" << rows << cells;
        QTest::addRow("camera moved%s", suffix) << "camera" << rows + 1 << cells;
    }
}

void tst_MapViewportFilterModel::onlyWhatChangedIsPlacedAgain()
{
    QFETCH(QString, change);
    QFETCH(int, placedAgain);
    QFETCH(bool, spaced);
    using MapViewportFilterTest::FakeItem;

    // Markers from 50 px west of the view to 150 px east of it, a pixel apart.
    constexpr int rows = 200;
    MapViewportFilterTest::FakeMap map;
    std::vector<std::unique_ptr<FakeItem>> markers;
    QList<QObject *> objects;
    for (int i = 0; i < rows; ++i) {
        markers.push_back(std::make_unique<FakeItem>(-0.5 + i * 0.01, true, i));
        objects.append(markers.back().get());
    }
    // A takeoff without a place of its own yet, its marker at the launch place west of the view.
    FakeItem takeoff(0.0);
    takeoff.coordinate = QGeoCoordinate();
    takeoff.isTakeoffItem = true;
    takeoff.launchCoordinate = QGeoCoordinate(0.5, -0.4);
    objects.prepend(&takeoff);
    QmlObjectListModel items;
    items.append(objects);
    MapViewportFilterModel filter;
    filter.setMargin(10);
    filter.setMarkerSize(spaced ? QSizeF(4, 4) : QSizeF());
    filter.setMap(&map);
    filter.setSourceModel(&items);
    QTRY_COMPARE(map.placed, rows + 1);
    QTRY_VERIFY(filter.rowCount() > 0);
    QTest::qWait(20);
    map.placed = 0;

    std::vector<std::unique_ptr<FakeItem>> added;
    auto newMarkers = [&added](int count, double west) {
        QList<QObject *> list;
        for (int i = 0; i < count; ++i) {
            added.push_back(std::make_unique<FakeItem>(west + i * 0.013));
            list.append(added.back().get());
        }
        return list;
    };
    if (change == "append") {
        items.append(newMarkers(10, 0.1));
    } else if (change == "insert") {
        for (QObject *object : newMarkers(10, 0.2)) {
            items.insert(0, object);
        }
    } else if (change == "remove") {
        for (int i = 0; i < 10; ++i) {
            items.removeAt(61);
        }
    } else if (change == "move") {
        markers.at(20)->coordinate = QGeoCoordinate(0.5, 0.55);
        emit markers.at(20)->coordinateChanged(markers.at(20)->coordinate);
    } else if (change == "current") {
        markers.at(199)->isCurrentItem = true;
        emit markers.at(199)->isCurrentItemChanged(true);
    } else if (change == "unplaced") {
        markers.at(70)->specifiesCoordinate = false;
        emit markers.at(70)->specifiesCoordinateChanged();
    } else if (change == "launch") {
        takeoff.launchCoordinate = QGeoCoordinate(0.5, 0.45);
        emit takeoff.launchCoordinateChanged(takeoff.launchCoordinate);
    } else if (change == "margin") {
        filter.setMargin(40);
    } else if (change == "replace") {
        (void) items.swapObjectList(newMarkers(rows, -0.3));
    } else if (change == "camera") {
        map.west = 0.3;
        emit map.cameraChanged();
    }

    // The rows come to be what a filter working out everything anew has (on a map of its own, so
    // that it places nothing on this one), and only the changed objects were placed again.
    MapViewportFilterTest::FakeMap freshMap;
    freshMap.west = map.west;
    MapViewportFilterModel fresh;
    fresh.setMargin(filter.margin());
    fresh.setMarkerSize(filter.markerSize());
    fresh.setMap(&freshMap);
    fresh.setSourceModel(&items);
    fresh.refilter();
    QVERIFY(fresh.rowCount() > 0);
    QTRY_COMPARE(MapViewportFilterTest::passing(filter), MapViewportFilterTest::passing(fresh));
    QTest::qWait(20);
    QCOMPARE(map.placed, placedAgain);
}

void tst_MapViewportFilterModel::longPlacingSpreadOverPasses()
{
    // Two hundred markers that take 150 microseconds each to place: 30 ms in all.
    using MapViewportFilterTest::FakeItem;
    constexpr int rows = 200;
    int passes = 0;
    QTimer passCounter;
    passCounter.setInterval(0);
    QObject::connect(&passCounter, &QTimer::timeout, [&passes]() { ++passes; });
    passCounter.start();
    MapViewportFilterTest::FakeMap map;
    map.costUs = 150;
    map.passes = &passes;
    std::vector<std::unique_ptr<FakeItem>> markers;
    QList<QObject *> objects;
    for (int i = 0; i < rows; ++i) {
        markers.push_back(std::make_unique<FakeItem>(i * 0.0045, true, i));
        objects.append(markers.back().get());
    }
    QmlObjectListModel items;
    items.append(objects);
    MapViewportFilterModel filter;
    filter.setMap(&map);
    filter.setSourceModel(&items);
    QTRY_COMPARE(filter.rowCount(), rows);
    QCOMPARE(map.placed, rows);
    // Placed in several turns, with other work of the thread between them.
    QVERIFY2(map.placedInPass.size() >= 4, qPrintable(QString::number(map.placedInPass.size())));

    // The camera moves: all are placed again, also in turns, and those now west of the view go.
    map.placedInPass.clear();
    map.west = 0.2;
    emit map.cameraChanged();
    QTRY_COMPARE(map.placed, 2 * rows);
    const auto inView = std::count_if(markers.cbegin(), markers.cend(), [](const auto &marker) { return marker->coordinate.longitude() >= 0.2; });
    QTRY_COMPARE(filter.rowCount(), int(inView));
    QVERIFY2(map.placedInPass.size() >= 4, qPrintable(QString::number(map.placedInPass.size())));
}

QTEST_MAIN(tst_MapViewportFilterModel)
#include "tst_MapViewportFilterModel.moc"
