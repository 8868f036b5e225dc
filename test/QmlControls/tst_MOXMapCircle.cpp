// The map circle and fence circle: dirty tracking and the JSON forms.

#include "MOXFenceCircle.h"
#include "MOXMapCircle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The plain circle is tested first, then the fence circle, whose JSON also holds a version and an
// inclusion flag beside the circle object. Signal counts are read straight after the call, so they
// cover signals sent directly.
class MOXMapCircleTest : public QObject
{
    Q_OBJECT

private slots:
    void saveWritesCenterAndRadius();
    void loadErrorsChangeNothing_data();
    void loadErrorsChangeNothing();
    void loadResetsFlags();
    void sameCenterTwiceNotifiesOnce();
    void copyIsNotInteractive();
    void fenceCircleVersion();
    void fenceCircleRoundTrip();
};

void MOXMapCircleTest::saveWritesCenterAndRadius()
{
    // After centre and radius the constructor takes the show-rotation flag and then the clockwise
    // flag.
    MOXMapCircle circle(QGeoCoordinate(47.1, 8.2), 150.0, false, true);
    QJsonObject json;
    circle.saveToJson(json);
    const QJsonObject saved = json.value(QStringLiteral("circle")).toObject();
    // The centre is stored as latitude, then longitude, with no altitude as a third value.
    QCOMPARE(saved.value(QStringLiteral("center")).toArray(), QJsonArray({47.1, 8.2}));
    QCOMPARE(saved.value(QStringLiteral("radius")).toDouble(), 150.0);
    QCOMPARE(circle.radius()->cookedUnits(), QStringLiteral("m"));
}

void MOXMapCircleTest::loadErrorsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no circle") << QByteArray(R"({"other": {}})");
    QTest::newRow("center is an object") << QByteArray(R"({"circle": {"center": {"lat": 1}, "radius": 10}})");
    // The centre is good in this row and only the radius is wrong, so a load that stored the
    // centre before checking the radius would fail the test.
    QTest::newRow("radius is a string") << QByteArray(R"({"circle": {"center": [1, 2], "radius": "10"}})");
}

void MOXMapCircleTest::loadErrorsChangeNothing()
{
    QFETCH(QByteArray, json);
    MOXMapCircle circle(QGeoCoordinate(47.1, 8.2), 150.0, false, true);
    // Clears the flag first, so that the last check can tell whether the refused load set it.
    circle.setDirty(false);
    QString errorString;
    QVERIFY(!circle.loadFromJson(QJsonDocument::fromJson(json).object(), errorString));
    QVERIFY(!errorString.isEmpty());
    QCOMPARE(circle.center(), QGeoCoordinate(47.1, 8.2));
    QCOMPARE(circle.radius()->rawValue().toDouble(), 150.0);
    QVERIFY(!circle.dirty());
}

void MOXMapCircleTest::loadResetsFlags()
{
    // The flags start as the opposite of what a load leaves behind, so each check below sees a
    // real change.
    MOXMapCircle circle(QGeoCoordinate(1, 1), 10.0, true, false);
    circle.setInteractive(true);
    QSignalSpy rotationSpy(&circle, &MOXMapCircle::showRotationChanged);
    QString errorString;
    QVERIFY(circle.loadFromJson(QJsonDocument::fromJson(R"({"circle": {"center": [47.5, 8.5], "radius": 75}})").object(), errorString));
    QCOMPARE(circle.center(), QGeoCoordinate(47.5, 8.5));
    QCOMPARE(circle.radius()->rawValue().toDouble(), 75.0);
    QVERIFY(!circle.interactive());
    QVERIFY(!circle.showRotation());
    QVERIFY(circle.clockwiseRotation());
    // The load turns the flag from true to false without sending showRotationChanged, so a
    // listener on that signal does not hear of this reset.
    QCOMPARE(rotationSpy.count(), 0);
}

void MOXMapCircleTest::sameCenterTwiceNotifiesOnce()
{
    MOXMapCircle circle;
    QSignalSpy centerSpy(&circle, &MOXMapCircle::centerChanged);
    circle.setCenter(QGeoCoordinate(47.0, 8.0));
    circle.setCenter(QGeoCoordinate(47.0, 8.0));
    // The second call passes an equal coordinate and is ignored, which keeps a binding that writes
    // the same value back from causing more signals.
    QCOMPARE(centerSpy.count(), 1);
    QVERIFY(circle.dirty());
}

void MOXMapCircleTest::copyIsNotInteractive()
{
    MOXMapCircle circle(QGeoCoordinate(47.0, 8.0), 20.0, true, false);
    circle.setInteractive(true);
    MOXMapCircle copy(circle);
    // A copy takes over the radius and both rotation flags but not the interactive state, so
    // copying a circle that is being edited does not give two editable ones.
    QVERIFY(!copy.interactive());
    QVERIFY(copy.showRotation());
    QVERIFY(!copy.clockwiseRotation());
    QCOMPARE(copy.radius()->rawValue().toDouble(), 20.0);
}

void MOXMapCircleTest::fenceCircleVersion()
{
    MOXFenceCircle fence(QGeoCoordinate(47.0, 8.0), 20.0, true);
    QString errorString;
    // The other keys are well formed, so the version alone can cause the refusal.
    const QJsonObject json = QJsonDocument::fromJson(R"({"version": 2, "inclusion": true, "circle": {"center": [1, 2], "radius": 3}})").object();
    QVERIFY(!fence.loadFromJson(json, errorString));
    QCOMPARE(errorString, QStringLiteral("GeoFence Circle only supports version 1"));
}

void MOXMapCircleTest::fenceCircleRoundTrip()
{
    MOXFenceCircle fence(QGeoCoordinate(47.0, 8.0), 20.0, false);
    QJsonObject json;
    // The load needs version 1, and the checks at the end need inclusion to be false, so
    // saveToJson must not drop or alter these two keys when it adds the circle to the same object.
    json.insert(QStringLiteral("version"), 1);
    json.insert(QStringLiteral("inclusion"), fence.inclusion());
    fence.saveToJson(json);

    // Centre, radius and inclusion all start with other values than the saved ones, so each check
    // proves that the value came from the JSON.
    MOXFenceCircle loaded(QGeoCoordinate(1, 1), 1.0, true);
    QString errorString;
    QVERIFY2(loaded.loadFromJson(json, errorString), qPrintable(errorString));
    QCOMPARE(loaded.center(), QGeoCoordinate(47.0, 8.0));
    QVERIFY(!loaded.inclusion());
    QCOMPARE(loaded.radius()->rawValue().toDouble(), 20.0);
}

QTEST_GUILESS_MAIN(MOXMapCircleTest)
#include "tst_MOXMapCircle.moc"
