// The plan view's tools: the editing layers and their panel groups and tabs, the coordinate
// conversion between decimal degrees and degrees/minutes/seconds, and the waypoint placed by
// bearing and distance from a reference item.

#include "../MissionManager/MissionTestSupport.h"
#include "DroviBearingWaypointModel.h"
#include "DroviCoordinateConversion.h"
#include "DroviMapMeasurement.h"
#include "PlanEditLayers.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"

#include <QtQml/QQmlProperty>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>

using MissionTestSupport::Plan;

// Checks the plan view's tools by calling their C++ classes directly. Qt Test runs each private
// slot as a test, with initTestCase once before the rest; a slot ending in _data fills the table
// that its namesake then reads row by row through QFETCH. The class keeps no members: each test
// builds the conversion, measurement, model or plan it needs, so no result carries over from one
// test to the next. The table tests pin the input rules and the arithmetic, while the last three
// tests drive the bearing waypoint model against a mission controller with real items.
class tst_PlanViewTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layerGroupsAndTabs();
    void layerSwitching_data();
    void layerSwitching();

    void decimalToDMS_data();
    void decimalToDMS();
    void dmsToDecimal_data();
    void dmsToDecimal();
    void conversionRoundTrip();
    void editingClearsResult();

    void destination_data();
    void destination();
    void destinationAgreesWithMeasurement();
    void measurementFlyViewNames();
    void referenceItem();
    void insertAfterReference();
    void staleReferenceRefusesInsert();
};

void tst_PlanViewTools::initTestCase()
{
    MissionTestSupport::initApplication("tst_PlanViewTools");
}

// ---- editing layers ---------------------------------------------------------------------------

void tst_PlanViewTools::layerGroupsAndTabs()
{
    const QVariantList groups = PlanEditLayers::layerGroups();
    // A failed QCOMPARE returns from the test, so this count also keeps the loop below from
    // indexing past the three expected entries.
    QCOMPARE(groups.count(), 3);
    const QStringList nodeTypes = {QStringLiteral("missionGroup"), QStringLiteral("fenceGroup"), QStringLiteral("rallyGroup")};
    const QStringList icons = {QStringLiteral("/res/waypoint.svg"), QStringLiteral("/res/GeoFence.svg"), QStringLiteral("/res/RallyPoint.svg")};
    const QStringList names = {QStringLiteral("Mission"), QStringLiteral("GeoFence"), QStringLiteral("Rally Points")};
    for (int i = 0; i < groups.count(); ++i) {
        const QVariantMap group = groups.at(i).toMap();
        // Layer 0 is the plan itself and has no panel group, so group index 0 is layer 1, index 1
        // is layer 2 and index 2 is layer 3.
        QCOMPARE(group.value(QStringLiteral("layer")).toInt(), i + 1);
        QCOMPARE(group.value(QStringLiteral("nodeType")).toString(), nodeTypes.at(i));
        QCOMPARE(group.value(QStringLiteral("icon")).toString(), icons.at(i));
        QCOMPARE(group.value(QStringLiteral("name")).toString(), names.at(i));
        QCOMPARE(PlanEditLayers::layerForNodeType(nodeTypes.at(i)), i + 1);
        QCOMPARE(PlanEditLayers::nodeTypeForLayer(i + 1), nodeTypes.at(i));
    }
    // A miss is told by the return value: -1 for a node type that belongs to no layer, an empty
    // string for a layer without a group.
    QCOMPARE(PlanEditLayers::layerForNodeType(QStringLiteral("planFileGroup")), -1);
    QCOMPARE(PlanEditLayers::nodeTypeForLayer(PlanEditLayers::Plan), QString());

    const QStringList tabs = {QStringLiteral("plan"), QStringLiteral("mission"), QStringLiteral("fence"), QStringLiteral("rally")};
    // Here the index is the layer itself, without the offset used for the groups, because the plan
    // layer does have a tab.
    for (int layer = 0; layer < tabs.count(); ++layer) {
        QCOMPARE(PlanEditLayers::layerForTab(tabs.at(layer)), layer);
        QCOMPARE(PlanEditLayers::tabForLayer(layer), tabs.at(layer));
    }
    // Tab names are case sensitive, so "Plan" is unknown although "plan" is layer 0. Layer 4 is
    // one past the last layer.
    QCOMPARE(PlanEditLayers::layerForTab(QStringLiteral("Plan")), -1);
    QCOMPARE(PlanEditLayers::tabForLayer(4), QString());

    // The switcher offers the two groups that are not active, in panel order.
    const QVariantList others = PlanEditLayers::otherLayerGroups(PlanEditLayers::Fence);
    QCOMPARE(others.count(), 2);
    QCOMPARE(others.at(0).toMap().value(QStringLiteral("nodeType")).toString(), QStringLiteral("missionGroup"));
    QCOMPARE(others.at(1).toMap().value(QStringLiteral("nodeType")).toString(), QStringLiteral("rallyGroup"));
    // No group belongs to the plan layer, so nothing is left out and all three are offered.
    QCOMPARE(PlanEditLayers::otherLayerGroups(PlanEditLayers::Plan).count(), 3);
}

void tst_PlanViewTools::layerSwitching_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<bool>("planTabShown");
    QTest::addColumn<int>("accepted");

    QTest::newRow("plan on the Plan tab") << 0 << true << 0;
    // Layer 0 is accepted only while the Plan tab is shown; anywhere else the request turns into
    // layer 1.
    QTest::newRow("plan elsewhere falls back to mission") << 0 << false << 1;
    QTest::newRow("mission") << 1 << false << 1;
    QTest::newRow("fence") << 2 << false << 2;
    // The Plan tab being shown does not hold back a request for another layer.
    QTest::newRow("rally on the Plan tab") << 3 << true << 3;
    // Numbers outside 0 to 3 end at mission, even with the Plan tab shown, where layer 0 would
    // have been allowed.
    QTest::newRow("unknown") << 7 << true << 1;
    QTest::newRow("negative") << -1 << false << 1;
}

void tst_PlanViewTools::layerSwitching()
{
    QFETCH(int, requested);
    QFETCH(bool, planTabShown);
    QFETCH(int, accepted);
    QCOMPARE(PlanEditLayers::acceptedLayer(requested, planTabShown), accepted);
}

// ---- coordinate conversion --------------------------------------------------------------------

void tst_PlanViewTools::decimalToDMS_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("latitudeDMS");
    QTest::addColumn<QString>("longitudeDMS");

    // Worked through for the latitude: 0.3977 * 60 = 23.862 gives 23 minutes, and 0.862 * 60 =
    // 51.72 gives the seconds.
    QTest::newRow("north east") << "47.3977" << "8.5456" << true << QStringLiteral("47° 23' 51.72\" N") << QStringLiteral("8° 32' 44.16\" E");
    // The sign moves into the hemisphere letter and the numbers stay positive. The seconds are
    // 30.198 before they are rounded to 30.20.
    QTest::newRow("south west") << "-33.125055" << "-121.5" << true << QStringLiteral("33° 7' 30.20\" S") << QStringLiteral("121° 30' 0.00\" W");
    // Both limits are inclusive.
    QTest::newRow("limits") << "-90" << "180" << true << QStringLiteral("90° 0' 0.00\" S") << QStringLiteral("180° 0' 0.00\" E");
    QTest::newRow("spaces around") << " 12.5 " << " 0.25" << true << QStringLiteral("12° 30' 0.00\" N") << QStringLiteral("0° 15' 0.00\" E");
    // The excess is 0.0036 seconds, which two decimals would show as 0.00, so the range has to be
    // checked on the decimal value and not on the rounded DMS parts.
    QTest::newRow("latitude too large") << "90.000001" << "0" << false << "" << "";
    QTest::newRow("longitude too large") << "0" << "-180.5" << false << "" << "";
    // A comma is refused both as a decimal sign and as a group separator. The longitude is valid
    // in this row and the next, so the latitude alone causes the failure.
    QTest::newRow("decimal comma") << "47,5" << "8.5" << false << "" << "";
    QTest::newRow("thousands separator") << "1,000" << "8.5" << false << "" << "";
    QTest::newRow("text") << "north" << "8.5" << false << "" << "";
    QTest::newRow("empty") << "" << "8.5" << false << "" << "";
    QTest::newRow("not a number") << "nan" << "8.5" << false << "" << "";
    QTest::newRow("infinite") << "inf" << "8.5" << false << "" << "";
}

void tst_PlanViewTools::decimalToDMS()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(bool, ok);
    QFETCH(QString, latitudeDMS);
    QFETCH(QString, longitudeDMS);

    DroviCoordinateConversion conversion;
    // A marker in the output field: a failed conversion must leave it alone, a successful one must
    // replace it.
    conversion.setLatitudeDMSText(QStringLiteral("kept"));
    conversion.setLatitudeText(latitude);
    conversion.setLongitudeText(longitude);
    QCOMPARE(conversion.convertToDMS(), ok);
    QCOMPARE(conversion.hasResult(), ok);
    if (!ok) {
        QCOMPARE(conversion.errorText(), QStringLiteral("Enter latitude from -90 to 90 and longitude from -180 to 180 using decimal points."));
        QCOMPARE(conversion.latitudeDMSText(), QStringLiteral("kept"));
        // After a failure there is no text to show or copy, so an old position can't be taken for
        // the new one.
        QVERIFY(conversion.resultText().isEmpty());
        QVERIFY(conversion.decimalClipboardText().isEmpty());
        return;
    }
    QVERIFY(conversion.errorText().isEmpty());
    QCOMPARE(conversion.latitudeDMSText(), latitudeDMS);
    QCOMPARE(conversion.longitudeDMSText(), longitudeDMS);
    QCOMPARE(conversion.dmsClipboardText(), latitudeDMS + QStringLiteral(", ") + longitudeDMS);
    // The decimal text comes from the typed value, not from the rounded DMS. For -33.125055 it
    // stays -33.12505500, while reading 33° 7' 30.20" back would give -33.12505556.
    const QString decimal = DroviCoordinateConversion::decimalText(latitude.trimmed().toDouble()) + QStringLiteral(", ")
                            + DroviCoordinateConversion::decimalText(longitude.trimmed().toDouble());
    QCOMPARE(conversion.decimalClipboardText(), decimal);
    QCOMPARE(conversion.resultText(), QStringLiteral("Result: ") + decimal);
}

void tst_PlanViewTools::dmsToDecimal_data()
{
    QTest::addColumn<QString>("latitudeDMS");
    QTest::addColumn<QString>("longitudeDMS");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");

    // 7 / 60 + 30.198 / 3600 = 0.125055, added to the 33 whole degrees.
    QTest::newRow("placeholders") << "33 7 30.198 N" << "121 30 0 E" << true << 33.125055 << 121.5;
    QTest::newRow("south west letters") << "33 7 30.198 S" << "121 30 0 W" << true << -33.125055 << -121.5;
    // The minus sign covers the whole angle and not just the degrees: -(33 + 0.125055), not -33 +
    // 0.125055.
    QTest::newRow("minus signs") << "-33 7 30.198" << "-121 30 0" << true << -33.125055 << -121.5;
    // This is the format convertToDMS writes, so its output can be fed straight back in.
    QTest::newRow("symbols") << "47° 23' 51.72\" N" << "8° 32' 44.16\" E" << true << 47.3977 << 8.5456;
    // With 0 degrees the sign can't be carried by the degree number, as an integer has no -0. It
    // has to be kept apart and applied to the finished sum, giving -0.5.
    QTest::newRow("leading letter") << "S0 30 0" << "W0 30 0" << true << -0.5 << -0.5;
    // A sign and a letter together are refused even when both mean south.
    QTest::newRow("minus and letter") << "-33 7 30 S" << "121 30 0 E" << false << 0.0 << 0.0;
    QTest::newRow("longitude letter on latitude") << "33 7 30 E" << "121 30 0 E" << false << 0.0 << 0.0;
    // Minutes and seconds of 60 are not carried over: 33 60 0 is refused rather than read as 34
    // degrees.
    QTest::newRow("minutes 60") << "33 60 0 N" << "121 30 0 E" << false << 0.0 << 0.0;
    QTest::newRow("seconds 60") << "33 7 60 N" << "121 30 0 E" << false << 0.0 << 0.0;
    // Each part is within its own range here, and only the sum of about 90.000278 breaks the
    // limit, so the check has to follow the addition.
    QTest::newRow("latitude beyond the pole") << "90 0 1 N" << "121 30 0 E" << false << 0.0 << 0.0;
    QTest::newRow("longitude beyond 180") << "33 7 30 N" << "180 0 1 W" << false << 0.0 << 0.0;
    QTest::newRow("empty longitude") << "33 7 30 N" << "" << false << 0.0 << 0.0;
    QTest::newRow("too many parts") << "33 7 30 1 N" << "121 30 0 E" << false << 0.0 << 0.0;
}

void tst_PlanViewTools::dmsToDecimal()
{
    QFETCH(QString, latitudeDMS);
    QFETCH(QString, longitudeDMS);
    QFETCH(bool, ok);
    QFETCH(double, latitude);
    QFETCH(double, longitude);

    DroviCoordinateConversion conversion;
    // Gives the decimal fields known values, so that the failure branch can tell that they were
    // left as they were. The zeros in the failing rows are only fillers and are not compared.
    conversion.setInitialCoordinate(QGeoCoordinate(10.0, 20.0));
    conversion.setLatitudeDMSText(latitudeDMS);
    conversion.setLongitudeDMSText(longitudeDMS);
    QCOMPARE(conversion.convertToDecimal(), ok);
    // The typed DMS text stays for the user to correct or keep.
    QCOMPARE(conversion.latitudeDMSText(), latitudeDMS);
    QCOMPARE(conversion.longitudeDMSText(), longitudeDMS);
    if (!ok) {
        QVERIFY(!conversion.hasResult());
        QCOMPARE(conversion.errorText(), QStringLiteral("Invalid DMS. Check hemisphere, coordinate limits, and minutes/seconds below 60. Use either a minus sign or a hemisphere letter."));
        QCOMPARE(conversion.latitudeText(), QStringLiteral("10.00000000"));
        return;
    }
    QVERIFY(conversion.hasResult());
    // 1e-8 degrees is about a millimetre on the ground and matches the eight decimals of the
    // decimal text.
    QVERIFY(std::fabs(conversion.result().latitude() - latitude) < 1e-8);
    QVERIFY(std::fabs(conversion.result().longitude() - longitude) < 1e-8);
    QCOMPARE(conversion.latitudeText(), DroviCoordinateConversion::decimalText(latitude));
    QCOMPARE(conversion.longitudeText(), DroviCoordinateConversion::decimalText(longitude));
}

void tst_PlanViewTools::conversionRoundTrip()
{
    // Decimal -> DMS -> decimal loses at most the DMS rounding of 0.01 seconds, in every
    // hemisphere and at the limits.
    const QList<QGeoCoordinate> coordinates = {
        {47.39771234, 8.54561234}, {-33.86881234, 151.20931234}, {64.1466, -21.9426}, {-54.8019, -68.3030},
        {0.000001, -0.000001}, {89.99999999, 179.99999999}, {-90.0, -180.0},
    };
    // Two of these are rounding traps. The latitude 89.99999999 has 59.999964 seconds, which round
    // to 60.00 and must be carried into the minutes and degrees, as convertToDecimal refuses
    // seconds of 60. The value 0.000001 is 0.0036 seconds and comes back as 0, still within the
    // tolerance.
    for (const QGeoCoordinate &coordinate : coordinates) {
        DroviCoordinateConversion conversion;
        conversion.setInitialCoordinate(coordinate);
        QCOMPARE(conversion.latitudeText(), DroviCoordinateConversion::decimalText(coordinate.latitude()));
        QVERIFY(conversion.convertToDMS());
        QVERIFY(conversion.convertToDecimal());
        const QGeoCoordinate back = conversion.result();
        // Rounding to 0.01 seconds is off by at most 0.005 seconds, or about 0.0000014 degrees
        // (some 15 cm of latitude). The extra 1e-9 absorbs floating point error.
        QVERIFY2(std::fabs(back.latitude() - coordinate.latitude()) <= 0.005 / 3600.0 + 1e-9, qPrintable(conversion.latitudeDMSText()));
        QVERIFY2(std::fabs(back.longitude() - coordinate.longitude()) <= 0.005 / 3600.0 + 1e-9, qPrintable(conversion.longitudeDMSText()));
        // A second pass through DMS changes nothing more.
        const QString decimal = conversion.decimalClipboardText();
        // The decimal field now holds a value that lies on a 0.01 second step. Its eight decimals
        // are accurate to 0.00002 seconds, far finer than that step, so rounding again lands on
        // the same one.
        QVERIFY(conversion.convertToDMS());
        QVERIFY(conversion.convertToDecimal());
        QCOMPARE(conversion.decimalClipboardText(), decimal);
    }
}

void tst_PlanViewTools::editingClearsResult()
{
    DroviCoordinateConversion conversion;
    conversion.setInitialCoordinate(QGeoCoordinate(47.3977, 8.5456));
    QVERIFY(!conversion.hasResult());
    QVERIFY(conversion.convertToDMS());
    // Attached after the conversion, so that it counts only the signal caused by the edit.
    QSignalSpy resultSpy(&conversion, &DroviCoordinateConversion::resultChanged);
    // Editing the field that the conversion wrote clears the result as well, not just editing its
    // source.
    conversion.setLongitudeDMSText(QStringLiteral("8 0 0 E"));
    QVERIFY(!conversion.hasResult());
    QCOMPARE(resultSpy.count(), 1);
    QVERIFY(conversion.dmsClipboardText().isEmpty());
    // An unchanged text is no edit.
    QVERIFY(conversion.convertToDecimal());
    conversion.setLongitudeDMSText(QStringLiteral("8 0 0 E"));
    QVERIFY(conversion.hasResult());
    // A failed conversion drops an earlier result.
    conversion.setLatitudeText(QStringLiteral("95"));
    QVERIFY(!conversion.convertToDMS());
    QVERIFY(!conversion.hasResult());
}

// ---- waypoint by bearing and distance ---------------------------------------------------------

void tst_PlanViewTools::destination_data()
{
    QTest::addColumn<QGeoCoordinate>("from");
    QTest::addColumn<double>("bearing");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QGeoCoordinate>("expected");

    // Expected points on the sphere of mean earth radius (6371007.2 m), worked out by hand with
    // the great-circle destination formula.
    QTest::newRow("one degree east on the equator") << QGeoCoordinate(0, 0) << 90.0 << 111195.0523 << true << QGeoCoordinate(0, 1);
    QTest::newRow("equator to the pole") << QGeoCoordinate(0, 30) << 0.0 << 10007554.7077 << true << QGeoCoordinate(90, 30);
    QTest::newRow("north east in Zurich") << QGeoCoordinate(47.3977, 8.5456) << 45.0 << 1000.0 << true
                                          << QGeoCoordinate(47.40405877, 8.55499559);
    QTest::newRow("west of Sydney") << QGeoCoordinate(-33.8688, 151.2093) << 270.0 << 50000.0 << true
                                    << QGeoCoordinate(-33.86761573, 150.66775172);
    // The longitude grows by about 0.4566 to 180.3566 and has to be wrapped to -179.6434.
    QTest::newRow("across the date line") << QGeoCoordinate(10, 179.9) << 90.0 << 50000.0 << true
                                          << QGeoCoordinate(9.99968888, -179.64340326);
    QTest::newRow("bearing 359.99") << QGeoCoordinate(0, 0) << 359.99 << 10.0 << true << QGeoCoordinate(0.0000899, -0.0000000157);
    // The bearing range is half open: 0 is accepted and 360 refused, although both point north.
    QTest::newRow("bearing 360") << QGeoCoordinate(0, 0) << 360.0 << 10.0 << false << QGeoCoordinate();
    QTest::newRow("negative bearing") << QGeoCoordinate(0, 0) << -0.01 << 10.0 << false << QGeoCoordinate();
    QTest::newRow("zero distance") << QGeoCoordinate(0, 0) << 10.0 << 0.0 << false << QGeoCoordinate();
    QTest::newRow("negative distance") << QGeoCoordinate(0, 0) << 10.0 << -5.0 << false << QGeoCoordinate();
    // 25000 km is about 224.8 degrees of arc, past the opposite point of the globe at 180. The
    // shortest way back would be only 135.2 degrees, so the distance entered could no longer be
    // measured.
    QTest::newRow("wraps around the globe") << QGeoCoordinate(0, 0) << 90.0 << 25000000.0 << false << QGeoCoordinate();
    QTest::newRow("not a number") << QGeoCoordinate(0, 0) << qQNaN() << 10.0 << false << QGeoCoordinate();
    // A default constructed QGeoCoordinate is invalid.
    QTest::newRow("no reference") << QGeoCoordinate() << 10.0 << 10.0 << false << QGeoCoordinate();
}

void tst_PlanViewTools::destination()
{
    QFETCH(QGeoCoordinate, from);
    QFETCH(double, bearing);
    QFETCH(double, distance);
    QFETCH(bool, valid);
    QFETCH(QGeoCoordinate, expected);

    const QGeoCoordinate point = DroviBearingWaypointModel::destination(from, bearing, distance);
    // An invalid coordinate is how destination() reports input it refuses.
    QCOMPARE(point.isValid(), valid);
    if (!valid) {
        return;
    }
    QVERIFY2(std::fabs(point.latitude() - expected.latitude()) < 1e-5, qPrintable(QString::number(point.latitude(), 'f', 9)));
    // At a pole every longitude names the same point, so only the latitude is compared there.
    if (std::fabs(expected.latitude()) < 89.9) {
        QVERIFY2(std::fabs(point.longitude() - expected.longitude()) < 1e-5, qPrintable(QString::number(point.longitude(), 'f', 9)));
    }
}

void tst_PlanViewTools::destinationAgreesWithMeasurement()
{
    // The measuring tool reads back the distance and bearing the waypoint was placed with.
    const QGeoCoordinate from(47.3977, 8.5456);
    for (const double bearing : {0.0, 12.34, 90.0, 181.5, 359.99}) {
        for (const double distance : {0.01, 1.0, 2500.0, 150000.0}) {
            const QGeoCoordinate to = DroviBearingWaypointModel::destination(from, bearing, distance);
            QVERIFY(to.isValid());
            DroviMapMeasurement measurement;
            measurement.start();
            measurement.pick(from);
            measurement.pick(to);
            // The 0.01 m floor decides for all distances used here: even 150000 * 1e-8 is just
            // 0.0015 m.
            QVERIFY(std::fabs(measurement.distance() - distance) <= std::max(0.01, distance * 1e-8));
            // The shorter the leg, the more a tiny coordinate error turns its bearing, so the 1 cm
            // leg is held to its distance only.
            if (distance >= 1.0) {
                // std::remainder gives the signed difference nearest to zero. A reading of
                // 359.99995 for a bearing of 0 counts as 0.00005 off, not as almost a full turn.
                const double difference = std::fabs(std::remainder(measurement.bearing() - bearing, 360.0));
                QVERIFY2(difference < 1e-4, qPrintable(QStringLiteral("%1 %2 %3").arg(bearing).arg(distance).arg(measurement.bearing())));
            }
        }
    }
}

void tst_PlanViewTools::measurementFlyViewNames()
{
    // The fly view reads the measuring tool through these names.
    DroviMapMeasurement measurement;
    measurement.start();
    // The names are strings looked up at run time, so a renamed property would still compile. The
    // checks after the picks would then fail.
    QVERIFY(!QQmlProperty::read(&measurement, QStringLiteral("hasStart")).toBool());
    QCOMPARE(QQmlProperty::read(&measurement, QStringLiteral("points")).toList().count(), 0);
    const QGeoCoordinate a(47.3977, 8.5456);
    const QGeoCoordinate b = a.atDistanceAndAzimuth(1234.5, 77.0);
    measurement.pick(a);
    QVERIFY(QQmlProperty::read(&measurement, QStringLiteral("hasStart")).toBool());
    QCOMPARE(QQmlProperty::read(&measurement, QStringLiteral("points")).toList().count(), 1);
    // With one point the distance is NaN rather than 0, since 0 would be a real reading for two
    // equal points.
    QVERIFY(std::isnan(QQmlProperty::read(&measurement, QStringLiteral("distanceMeters")).toDouble()));
    measurement.pick(b);
    const QVariantList points = QQmlProperty::read(&measurement, QStringLiteral("points")).toList();
    QCOMPARE(points.count(), 2);
    // Compared with the tool's own getters and not with b, as the point here is that both ways of
    // reading agree.
    QCOMPARE(points.at(1).value<QGeoCoordinate>(), measurement.pointB());
    QCOMPARE(QQmlProperty::read(&measurement, QStringLiteral("distanceMeters")).toDouble(), measurement.distance());
    QCOMPARE(QQmlProperty::read(&measurement, QStringLiteral("bearingDegrees")).toDouble(), measurement.bearing());
}

void tst_PlanViewTools::referenceItem()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    DroviBearingWaypointModel model;
    model.setMissionController(mission);

    // The settings item without a home position has no coordinate.
    mission->setCurrentPlanViewSeqNum(0, true);
    QVERIFY(!model.captureReference());
    QVERIFY(!model.canInsert());
    QCOMPARE(model.targetText(), QStringLiteral("Enter a valid bearing and a positive distance."));

    const QGeoCoordinate home(47.3977, 8.5456);
    mission->setHomePosition(home);
    // Item 0 is still the current item; only its new coordinate turns the refusal into a capture.
    QVERIFY(model.captureReference());
    QCOMPARE(model.referenceText(), QStringLiteral("Reference item 0: 47.39770000, 8.54560000"));

    plan.master->setUserSelectedManualCreation(true);
    // The new item becomes the current one through the last argument, so the next capture takes it
    // without a separate selection.
    VisualMissionItem *waypoint = mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(300, 10), 1, true);
    QVERIFY(model.captureReference());
    QCOMPARE(model.referenceText().left(17), QStringLiteral("Reference item 1:"));

    // A land command and a standalone command are no reference.
    auto *land = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(500, 90), 2, true));
    QVERIFY(land);
    land->setCommand(21);
    // Confirms the premise first, so that the refusal below is down to the land command; a plain
    // waypoint was accepted just above.
    QVERIFY(land->isLandCommand());
    QVERIFY(!model.captureReference());
    auto *roiCancel = mission->insertCancelROIMissionItem(3, true);
    QVERIFY(roiCancel);
    QVERIFY(!model.captureReference());

    // Going back to the waypoint shows that the refused captures leave nothing behind that blocks
    // a later one.
    mission->setCurrentPlanViewSeqNum(waypoint->sequenceNumber(), true);
    QVERIFY(model.captureReference());
}

void tst_PlanViewTools::insertAfterReference()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    QmlObjectListModel *items = mission->visualItems();
    const QGeoCoordinate home(47.3977, 8.5456);
    mission->setHomePosition(home);
    VisualMissionItem *first = mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(300, 10), 1, false);
    VisualMissionItem *last = mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(600, 10), 2, false);
    // Selecting the first of two waypoints means the new one has to go between them, which an
    // append at the end would not satisfy.
    mission->setCurrentPlanViewSeqNum(first->sequenceNumber(), true);

    DroviBearingWaypointModel model;
    model.setMissionController(mission);
    QVERIFY(model.captureReference());
    // The model starts with a usable bearing and distance, so a captured reference is all it
    // needs.
    QCOMPARE(model.bearingText(), QStringLiteral("0"));
    QCOMPARE(model.distanceText(), QStringLiteral("100"));
    model.setBearingText(QStringLiteral("360"));
    QVERIFY(!model.canInsert());
    // insert() checks the input itself and does not rely on the caller having asked canInsert().
    QVERIFY(!model.insert());
    model.setBearingText(QStringLiteral("90"));
    model.setDistanceText(QStringLiteral("250.5"));
    QVERIFY(model.canInsert());
    // Taken before the insertion and from Qt's own calculation, so it does not depend on the
    // model's destination().
    const QGeoCoordinate expected = first->coordinate().atDistanceAndAzimuth(250.5, 90);
    QVERIFY(model.targetText().startsWith(QStringLiteral("New waypoint: ")));

    QVERIFY(model.insert());
    // The settings item, the first waypoint, the new one and the last one, which moves from index
    // 2 to 3.
    QCOMPARE(items->count(), 4);
    auto *inserted = items->value<SimpleMissionItem *>(2);
    QVERIFY(inserted);
    QCOMPARE(items->value<VisualMissionItem *>(3), last);
    QVERIFY(inserted->isCurrentItem());
    // QCOMPARE needs both sides to have the same type, hence the cast to the base class.
    QCOMPARE(mission->currentPlanViewItem(), static_cast<VisualMissionItem *>(inserted));
    QCOMPARE(inserted->command(), 16);
    QVERIFY(inserted->coordinate().distanceTo(expected) < 0.01);
    QVERIFY(plan.master->userSelectedManualCreation());
    // The insertion itself changed the plan: the captured reference no longer holds.
    QVERIFY(model.referenceStale());
    QVERIFY(!model.canInsert());
}

void tst_PlanViewTools::staleReferenceRefusesInsert()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    QmlObjectListModel *items = mission->visualItems();
    const QGeoCoordinate home(47.3977, 8.5456);
    mission->setHomePosition(home);
    VisualMissionItem *waypoint = mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(300, 10), 1, true);

    DroviBearingWaypointModel model;
    model.setMissionController(mission);
    QVERIFY(model.captureReference());
    // Created after the capture, so that it sees only what moving the waypoint sets off.
    QSignalSpy stateSpy(&model, &DroviBearingWaypointModel::stateChanged);

    // Moving the reference makes the dialog stale until it captures again.
    waypoint->setCoordinate(home.atDistanceAndAzimuth(400, 10));
    // The model has to notice the move by itself, as nothing has been called on it since the
    // capture.
    QVERIFY(stateSpy.count() > 0);
    QVERIFY(model.referenceStale());
    QVERIFY(!model.insert());
    QCOMPARE(model.failureText(), QStringLiteral("The reference item, plan, or input changed. Close this dialog and try again."));
    // Still the settings item and the one waypoint: a refused insert() adds nothing.
    QCOMPARE(items->count(), 2);

    // Another current item makes it stale too.
    QVERIFY(model.captureReference());
    QVERIFY(model.canInsert());
    // Item 0 has a coordinate from the home position and could be a reference itself. The insert
    // is refused because it is not the item that was captured.
    mission->setCurrentPlanViewSeqNum(0, true);
    QVERIFY(model.referenceStale());
    QVERIFY(!model.insert());
    QCOMPARE(items->count(), 2);

    // An item added elsewhere changes the count.
    mission->setCurrentPlanViewSeqNum(1, true);
    QVERIFY(model.captureReference());
    mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(700, 10), -1, false);
    // Puts the selection back on the captured item, which has not moved, so that the count going
    // from 2 to 3 is the difference left to detect.
    mission->setCurrentPlanViewSeqNum(1, true);
    QVERIFY(model.referenceStale());
    QVERIFY(!model.insert());
    QCOMPARE(items->count(), 3);
}

// The Q_OBJECT class is defined in this .cpp and not in a header, so its moc file has to be
// included here, after the class.
QTEST_MAIN(tst_PlanViewTools)
#include "tst_PlanViewTools.moc"
