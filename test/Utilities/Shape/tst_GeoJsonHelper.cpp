/*
 * Checks that coordinates are read from and written to JSON arrays ordered latitude, longitude
 * and, on request, altitude. A table of JSON snippets drives the single coordinate loader, one run
 * per row, comparing the return value, the error text and the resulting coordinate. The array slot
 * looks at what the output list holds after a success and after a failure. The last slot saves
 * coordinates, turns them into text and loads them again, so writer and reader are held to the
 * same format.
 */
#include "GeoJsonHelper.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

#include <cmath>

class TestGeoJsonHelper : public QObject
{
    Q_OBJECT

private slots:
    void loadCoordinate_data();
    void loadCoordinate();
    void coordinateArray();
    void saveRoundTrip();
};

void TestGeoJsonHelper::loadCoordinate_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("altitudeRequired");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");

    QTest::newRow("lat lon") << QByteArray("[47.5, 8.25]") << false << true << QString();
    QTest::newRow("lat lon alt") << QByteArray("[47.5, 8.25, 500]") << true << true << QString();
    // A null is accepted where text and booleans are refused; it loads as NaN.
    QTest::newRow("null longitude") << QByteArray("[47.5, null]") << false << true << QString();
    QTest::newRow("altitude missing") << QByteArray("[47.5, 8.25]") << true << false << QStringLiteral("Coordinate array must contain 3 values");
    QTest::newRow("altitude not wanted") << QByteArray("[47.5, 8.25, 1]") << false << false << QStringLiteral("Coordinate array must contain 2 values");
    // The number at the end of the message is the QJsonValue type code: 3 for a string here, 1 for
    // the bool in the next row.
    QTest::newRow("text value") << QByteArray("[47.5, \"8.25\"]") << false << false << QStringLiteral("Coordinate array may only contain double values, found: 3");
    QTest::newRow("bool value") << QByteArray("[true, 8.25]") << false << false << QStringLiteral("Coordinate array may only contain double values, found: 1");
    QTest::newRow("object") << QByteArray("{\"lat\": 1}") << false << false << QStringLiteral("value for coordinate is not array");
    QTest::newRow("latitude off the Earth") << QByteArray("[123, 8.25]") << false << false << QStringLiteral("Coordinate latitude 123 is not from -90 to 90");
    // Has three values and asks for an altitude, so the length check passes and the range check is
    // what refuses it.
    QTest::newRow("longitude off the Earth") << QByteArray("[47.5, -180.5, 3]") << true << false
                                             << QStringLiteral("Coordinate longitude -180.5 is not from -180 to 180");
}

void TestGeoJsonHelper::loadCoordinate()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, altitudeRequired);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    // A JSON document needs an array or object at the top, so each snippet is wrapped in an array
    // and taken out again as element 0.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]");
    const QJsonValue value = doc.array().at(0);
    // Starts with values that no row loads, which makes an unwanted write visible when loading
    // fails.
    QGeoCoordinate coord(1, 2, 3);
    QString errorString;
    QCOMPARE(GeoJsonHelper::loadGeoJsonCoordinate(value, altitudeRequired, coord, errorString), ok);
    QCOMPARE(errorString, error);
    if (!ok) {
        QCOMPARE(coord, QGeoCoordinate(1, 2, 3)); // untouched
        return;
    }
    QCOMPARE(coord.latitude(), 47.5);
    // Loading succeeds although the coordinate is not valid, so callers that need a position have
    // to test isValid() as well.
    if (json.contains("null")) {
        QVERIFY(std::isnan(coord.longitude()));
        QVERIFY(!coord.isValid());
    } else {
        QCOMPARE(coord.longitude(), 8.25);
    }
    if (altitudeRequired) {
        QCOMPARE(coord.altitude(), 500.0);
    } else {
        // The altitude of 3 set at the start must be gone: a successful load replaces the whole
        // coordinate.
        QVERIFY(std::isnan(coord.altitude()));
    }
}

void TestGeoJsonHelper::coordinateArray()
{
    QVariantList points;
    QString error;
    const QJsonArray good = QJsonDocument::fromJson("[[1, 2], [3, 4]]").array();
    QVERIFY(GeoJsonHelper::loadGeoJsonCoordinateArray(good, points, error));
    QCOMPARE(points.size(), 2);
    QCOMPARE(points.at(1).value<QGeoCoordinate>(), QGeoCoordinate(3, 4));

    // The second entry has one value too many. The list still holds two points from the load
    // above, so a size of 1 afterwards shows that it was emptied first, that [1, 2] was kept and
    // that [6, 7] was not added.
    const QJsonArray bad = QJsonDocument::fromJson("[[1, 2], [3, 4, 5], [6, 7]]").array();
    QVERIFY(!GeoJsonHelper::loadGeoJsonCoordinateArray(bad, points, error));
    QCOMPARE(error, QStringLiteral("Coordinate array must contain 2 values"));
    QCOMPARE(points.size(), 1);
    QCOMPARE(points.first().value<QGeoCoordinate>(), QGeoCoordinate(1, 2));

    QVERIFY(!GeoJsonHelper::loadGeoJsonCoordinateArray(QJsonValue(5), points, error));
    QCOMPARE(error, QStringLiteral("value for coordinate array is not array"));
}

void TestGeoJsonHelper::saveRoundTrip()
{
    QJsonValue value;
    GeoJsonHelper::saveGeoJsonCoordinate(QGeoCoordinate(47.1, 8.2, 300), true, value);
    QCOMPARE(value.toArray(), QJsonArray({47.1, 8.2, 300.0}));
    // Writes into the same value again; the three numbers from the first call are replaced and the
    // altitude of 300 is dropped.
    GeoJsonHelper::saveGeoJsonCoordinate(QGeoCoordinate(47.1, 8.2, 300), false, value);
    QCOMPARE(value.toArray(), QJsonArray({47.1, 8.2}));

    // Arrays never carry altitudes; the text form survives a file round trip.
    QJsonValue arrayValue;
    GeoJsonHelper::saveGeoJsonCoordinateArray({QVariant::fromValue(QGeoCoordinate(1.5, 2.5, 10)), QVariant::fromValue(QGeoCoordinate(-3.25, 4.125))},
                                              arrayValue);
    const QByteArray text = QJsonDocument(QJsonArray{arrayValue}).toJson(QJsonDocument::Compact);
    // These numbers are exact in binary, so the text can be compared character by character.
    QCOMPARE(text, QByteArray("[[[1.5,2.5],[-3.25,4.125]]]"));
    QVariantList back;
    QString error;
    QVERIFY(GeoJsonHelper::loadGeoJsonCoordinateArray(QJsonDocument::fromJson(text).array().at(0), back, error));
    // The altitude of 10 was not written, so the point comes back equal to one without altitude.
    QCOMPARE(back.at(0).value<QGeoCoordinate>(), QGeoCoordinate(1.5, 2.5));
}

QTEST_GUILESS_MAIN(TestGeoJsonHelper)
#include "tst_GeoJsonHelper.moc"
