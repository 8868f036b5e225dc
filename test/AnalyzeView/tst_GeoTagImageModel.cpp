// The image list of a geotagging run: roles, change notifications and bounds.

#include "GeoTagImageModel.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Fills a GeoTagImageModel with a row or two and checks it from outside, through its role data and
// through spies on its signals. The first test takes a list from empty to two rows and back,
// counting the count and reset signals on the way. The second keeps one row and checks which
// setter calls lead to a dataChanged signal and which roles that signal lists. Each test builds
// its own model, so neither depends on the other having run.
class TestGeoTagImageModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsRolesAndBounds();
    void changesNotifyOnlyWhatChanged();
};

void TestGeoTagImageModel::rowsRolesAndBounds()
{
    GeoTagImageModel model;
    QSignalSpy counts(&model, &GeoTagImageModel::countChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Clearing a list that is already empty has to be silent.
    model.clear();
    QCOMPARE(counts.count(), 0);
    QCOMPARE(resets.count(), 0);

    model.addImage({QStringLiteral("/photos/a.jpg"), QStringLiteral("a.jpg"), GeoTagImageModel::Pending, QString(), QGeoCoordinate()});
    model.addImage({QStringLiteral("/photos/b.jpg"), QStringLiteral("b.jpg"), GeoTagImageModel::Failed, QStringLiteral("broken"),
                    QGeoCoordinate(1, 2)});
    QCOMPARE(model.count(), 2);
    QCOMPARE(counts.count(), 2);

    const QHash<int, QByteArray> roles = model.roleNames();
    QCOMPARE(roles.value(257), QByteArray("fileName"));
    QCOMPARE(roles.value(262), QByteArray("coordinate"));
    QCOMPARE(roles.size(), 6);
    const QModelIndex second = model.index(1);
    QCOMPARE(model.data(second, 257).toString(), QStringLiteral("b.jpg"));
    QCOMPARE(model.data(second, 258).toString(), QStringLiteral("/photos/b.jpg"));
    QCOMPARE(model.data(second, 259).toInt(), int(GeoTagImageModel::Failed));
    QCOMPARE(model.data(second, 260).toString(), QStringLiteral("Failed"));
    QCOMPARE(model.data(second, 261).toString(), QStringLiteral("broken"));
    QCOMPARE(model.data(second, 262).value<QGeoCoordinate>(), QGeoCoordinate(1, 2));
    // A row past the end and a role the model does not know both give an invalid QVariant.
    QVERIFY(!model.data(model.index(2), 257).isValid());
    QVERIFY(!model.data(second, Qt::DisplayRole).isValid());
    QVERIFY(GeoTagImageModel::statusText(9).isEmpty());

    model.clear();
    QCOMPARE(model.count(), 0);
    QCOMPARE(resets.count(), 1);
    // Two added rows and one clear that removed something make three.
    QCOMPARE(counts.count(), 3);
}

void TestGeoTagImageModel::changesNotifyOnlyWhatChanged()
{
    GeoTagImageModel model;
    model.addImage({QStringLiteral("/p/a.jpg"), QStringLiteral("a.jpg"), GeoTagImageModel::Pending, QString(), QGeoCoordinate()});
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    model.setStatus(0, GeoTagImageModel::Pending, QString());
    model.setStatus(5, GeoTagImageModel::Tagged);
    model.setCoordinate(-1, QGeoCoordinate(1, 1));
    // The first call repeats what the row holds, and rows 5 and -1 do not exist, so none of the
    // three may notify.
    QCOMPARE(changes.count(), 0);

    model.setStatus(0, GeoTagImageModel::Pending, QStringLiteral("waiting"));
    QCOMPARE(changes.count(), 1);
    // Only the message differs, yet the three roles 259 to 261 are announced together.
    QCOMPARE(changes.first().at(2).value<QList<int>>(), (QList<int>{259, 260, 261}));

    model.setCoordinate(0, QGeoCoordinate(3, 4));
    model.setCoordinate(0, QGeoCoordinate(3, 4));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.last().at(2).value<QList<int>>(), (QList<int>{262}));
}

QTEST_GUILESS_MAIN(TestGeoTagImageModel)
#include "tst_GeoTagImageModel.moc"
