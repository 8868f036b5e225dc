// The map delegates' filter: markers in view (with a margin) pass, patterns and the current item
// always do; the rows follow the camera, the markers' places and currentness; far out, one
// marker per cell, and with a grouping only the markers standing for their groups.

#include "MapViewportFilterModel.h"
#include "QmlObjectListModel.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

namespace MapViewportFilterTest {

/// A map 100 x 100 pixels wide showing 100 pixels per degree, `west` at its left edge.
class FakeMap : public QQuickItem
{
    Q_OBJECT

public:
    FakeMap() { setSize(QSizeF(100, 100)); }
    Q_INVOKABLE QPointF fromCoordinate(const QGeoCoordinate &coordinate, bool clipToViewPort) const
    {
        Q_UNUSED(clipToViewPort)
        return QPointF((coordinate.longitude() - west) * 100, coordinate.latitude() * 100);
    }
    double west = 0;

signals:
    void cameraChanged();
};

class FakeItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSimpleItem MEMBER isSimpleItem CONSTANT)
    Q_PROPERTY(QGeoCoordinate coordinate MEMBER coordinate NOTIFY coordinateChanged)
    Q_PROPERTY(bool isCurrentItem MEMBER isCurrentItem NOTIFY isCurrentItemChanged)

public:
    FakeItem(double longitude, bool simple = true)
        : isSimpleItem(simple)
        , coordinate(0.5, longitude)
    {
    }
    bool isSimpleItem = true;
    QGeoCoordinate coordinate;
    bool isCurrentItem = false;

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

QTEST_MAIN(tst_MapViewportFilterModel)
#include "tst_MapViewportFilterModel.moc"
