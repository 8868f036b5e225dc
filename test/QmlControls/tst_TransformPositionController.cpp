/*
 * Drives TransformPositionController the way its forms do: write raw values into the facts of one
 * notation, call the matching setFrom method, then read back the coordinate and the facts. Each
 * case builds its own controller, while the application and settings manager set up in
 * initTestCase are shared by the whole run. Rejected input must leave the coordinate alone and
 * refill the facts from it. The conversions are compared with MOXGeo, and the vehicle case feeds a
 * position in as a MAVLink message.
 */
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

#include "Fact.h"
#include "MAVLinkProtocol.h"
#include "MOXGeo.h"
#include "Vehicle.h"
#include "MultiVehicleManager.h" // after Vehicle.h, whose full type its inline accessors need
#include "SettingsTestHelpers.h"
#include "TransformPositionController.h"
#include "UnitsSettings.h"

// The position-editing forms: silent first assignment, every notation refilled from the
// coordinate, each form parsed back (altitude kept or dropped as the form implies) and a form that
// does not parse reverting to the current coordinate.
class TransformPositionControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first case and cleanupTestCase once after the last, so a
    // setting changed in one case stays changed for the next unless that case puts it back.
    void initTestCase();
    void cleanupTestCase();

    void coordinateAssignment();
    // Qt Test finds the rows of a case by name: the slot with the _data suffix runs first and the
    // case then runs once per row. Rename both together.
    void initValuesFillsEveryNotation_data();
    void initValuesFillsEveryNotation();
    void polarCoordinateLeavesUtmAlone();
    void setFromGeoKeepsAltitude();
    void setFromDMS_data();
    void setFromDMS();
    void setFromUTM_data();
    void setFromUTM();
    void setFromMGRS_data();
    void setFromMGRS();
    void setFromVehicleWithoutVehicle();
    void setFromVehicleTakesTheActiveVehiclesPosition();
    void factMetaData_data();
    void factMetaData();
    void defaultCoordinateSystemFollowsTheSetting();
};

namespace tst_TransformPositionController_helpers {

// The altitude matters as much as the position: the geo and DMS forms must keep the 488, the UTM
// and MGRS forms must replace it with NaN.
const QGeoCoordinate zurich(47.3977, 8.5456, 488.0);

bool closeTo(double a, double b, double tolerance)
{
    // The tolerance is absolute, in the unit of the values: 1e-9 degrees is about a tenth of a
    // millimetre on the ground. A NaN on either side gives false, so a missing value fails the
    // check.
    return std::fabs(a - b) <= tolerance;
}

} // namespace tst_TransformPositionController_helpers

void TransformPositionControllerTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_TransformPositionController"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
}

void TransformPositionControllerTest::cleanupTestCase()
{
    SettingsTestHelpers::destroyManager();
}

void TransformPositionControllerTest::coordinateAssignment()
{
    TransformPositionController controller;
    QVERIFY(!controller.coordinate().isValid());
    QSignalSpy spy(&controller, &TransformPositionController::coordinateChanged);

    // The spy is already listening, so a count of 0 shows that the step from the invalid default
    // to a first valid coordinate is stored without a signal.
    controller.setCoordinate(QGeoCoordinate(10.0, 20.0));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(controller.coordinate(), QGeoCoordinate(10.0, 20.0));

    // Goes through the property system, as a QML binding would, and is the second assignment, so
    // it does emit. The signal carries the new coordinate as its argument.
    controller.setProperty("coordinate", QVariant::fromValue(QGeoCoordinate(11.0, 21.0)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QGeoCoordinate>(), QGeoCoordinate(11.0, 21.0));

    // An equal coordinate is no change, so the count stays at 1.
    controller.setCoordinate(QGeoCoordinate(11.0, 21.0));
    QCOMPARE(spy.count(), 1);

    // Has to be registered before the call that logs. Qt Test also fails the case if the message
    // never arrives, so this line checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, "Attempt to set invalid coordinate");
    controller.setCoordinate(QGeoCoordinate());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(controller.coordinate(), QGeoCoordinate(11.0, 21.0));
}

void TransformPositionControllerTest::initValuesFillsEveryNotation_data()
{
    // Column types must match the QFETCH types in the case exactly. A plain literal such as "N" is
    // streamed as a QString, which fits the suffix columns.
    QTest::addColumn<QGeoCoordinate>("coordinate");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("hemisphere");
    QTest::addColumn<QString>("latitudeSuffix");
    QTest::addColumn<QString>("longitudeSuffix");

    // The usual zone is floor((longitude + 180) / 6) + 1: for 8.5456 that is floor(31.42) + 1 =
    // 32. Hemisphere is 0 for north and 1 for south.
    QTest::newRow("Zurich") << tst_TransformPositionController_helpers::zurich << 32 << 0 << "N" << "E";
    QTest::newRow("Sydney") << QGeoCoordinate(-33.8568, 151.2153) << 56 << 1 << "S" << "E";
    QTest::newRow("Rio") << QGeoCoordinate(-22.9519, -43.2105) << 23 << 1 << "S" << "W";
    // By the formula longitude 5 gives zone 31, but UTM widens zone 32 to the west off
    // south-western Norway, so 32 is right here.
    QTest::newRow("Norway exception") << QGeoCoordinate(60.0, 5.0) << 32 << 0 << "N" << "E";
}

void TransformPositionControllerTest::initValuesFillsEveryNotation()
{
    QFETCH(QGeoCoordinate, coordinate);
    QFETCH(int, zone);
    QFETCH(int, hemisphere);
    QFETCH(QString, latitudeSuffix);
    QFETCH(QString, longitudeSuffix);

    TransformPositionController controller;
    controller.offsetEast()->setRawValue(5.0);
    controller.rotateDegreesCW()->setRawValue(45.0);
    // Taken before the first initValues() call, to show that the call leaves the facts as they
    // were while the coordinate is still invalid.
    const QVariant mgrsBefore = controller.mgrs()->rawValue();
    const QVariant latitudeBefore = controller.latitude()->rawValue();
    controller.initValues(); // nothing without a coordinate
    QCOMPARE(controller.mgrs()->rawValue(), mgrsBefore);
    QCOMPARE(controller.latitude()->rawValue(), latitudeBefore);

    controller.setCoordinate(coordinate);
    controller.initValues();
    QCOMPARE(controller.latitude()->rawValue().toDouble(), coordinate.latitude());
    QCOMPARE(controller.longitude()->rawValue().toDouble(), coordinate.longitude());
    QVERIFY(controller.latitudeDMS()->rawValue().toString().endsWith(latitudeSuffix));
    QVERIFY(controller.longitudeDMS()->rawValue().toString().endsWith(longitudeSuffix));
    QCOMPARE(controller.zone()->rawValue().toInt(), zone);
    QCOMPARE(controller.hemisphere()->rawValue().toInt(), hemisphere);

    double easting = 0.0;
    double northing = 0.0;
    // The expected easting, northing and MGRS text come from MOXGeo itself, so these lines prove
    // that the controller shows what the conversion gives. The zone, hemisphere and suffixes are
    // checked against the table instead.
    QCOMPARE(MOXGeo::convertGeoToUTM(coordinate, easting, northing), zone);
    QCOMPARE(controller.easting()->rawValue().toDouble(), easting);
    QCOMPARE(controller.northing()->rawValue().toDouble(), northing);
    QCOMPARE(controller.mgrs()->rawValue().toString(), MOXGeo::convertGeoToMGRS(coordinate));
    // Two empty strings would pass the comparison above, so the text must also hold something.
    QVERIFY(!controller.mgrs()->rawValue().toString().isEmpty());

    // The transform editor's values are not part of the coordinate.
    QCOMPARE(controller.offsetEast()->rawValue().toDouble(), 5.0);
    QCOMPARE(controller.rotateDegreesCW()->rawValue().toDouble(), 45.0);
}

void TransformPositionControllerTest::polarCoordinateLeavesUtmAlone()
{
    TransformPositionController controller;
    // Markers that a refill could not produce by chance: longitude 10 would belong to zone 32 and
    // the north to hemisphere 0, so 7 and 1 surviving means the facts were not written.
    controller.zone()->setRawValue(7);
    controller.hemisphere()->setRawValue(1);
    controller.easting()->setRawValue(1234.5);
    controller.northing()->setRawValue(6789.5);
    // UTM ends at 84 degrees north, so 85 has no zone. The latitude and DMS facts must still be
    // filled.
    controller.setCoordinate(QGeoCoordinate(85.0, 10.0));
    controller.initValues();

    QCOMPARE(controller.latitude()->rawValue().toDouble(), 85.0);
    QVERIFY(controller.latitudeDMS()->rawValue().toString().endsWith(QLatin1Char('N')));
    QCOMPARE(controller.zone()->rawValue().toInt(), 7);
    QCOMPARE(controller.hemisphere()->rawValue().toInt(), 1);
    QCOMPARE(controller.easting()->rawValue().toDouble(), 1234.5);
    QCOMPARE(controller.northing()->rawValue().toDouble(), 6789.5);
}

void TransformPositionControllerTest::setFromGeoKeepsAltitude()
{
    TransformPositionController controller;
    controller.setCoordinate(tst_TransformPositionController_helpers::zurich);
    // Editing the facts alone does not move the coordinate; setFromGeo() takes both at once, which
    // is why one signal is expected and not two.
    controller.latitude()->setRawValue(47.5);
    controller.longitude()->setRawValue(8.5);
    QSignalSpy spy(&controller, &TransformPositionController::coordinateChanged);
    controller.setFromGeo();
    QCOMPARE(spy.count(), 1);
    // Comparing QGeoCoordinate values includes the altitude, so this also proves that the 488 was
    // kept.
    QCOMPARE(controller.coordinate(), QGeoCoordinate(47.5, 8.5, 488.0));
}

void TransformPositionControllerTest::setFromDMS_data()
{
    QTest::addColumn<QString>("latitudeText");
    QTest::addColumn<QString>("longitudeText");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");

    // Degrees plus minutes / 60 plus seconds / 3600: 46 + 30/60 = 46.5 and 7 + 15/60 = 7.25.
    QTest::newRow("both valid") << "46 30 0 N" << "7 15 0 E" << true << 46.5 << 7.25;
    // S and W make the result negative: 151 + 12/60 + 36/3600 = 151.21, so -151.21.
    QTest::newRow("southern and western") << "33 51 0 S" << "151 12 36 W" << true << -33.85 << -151.21;
    // One bad half rejects the whole form, whichever half it is. The numbers in rejected rows are
    // fillers that the case does not read.
    QTest::newRow("latitude unparsable") << "not a latitude" << "7 15 0 E" << false << 0.0 << 0.0;
    QTest::newRow("longitude unparsable") << "46 30 0 N" << "east-ish" << false << 0.0 << 0.0;
    // Well formed, but a latitude cannot exceed 90 degrees.
    QTest::newRow("latitude out of range") << "95 0 0 N" << "7 15 0 E" << false << 0.0 << 0.0;
    QTest::newRow("empty texts") << "" << "" << false << 0.0 << 0.0;
}

void TransformPositionControllerTest::setFromDMS()
{
    QFETCH(QString, latitudeText);
    QFETCH(QString, longitudeText);
    QFETCH(bool, accepted);
    QFETCH(double, latitude);
    QFETCH(double, longitude);

    TransformPositionController controller;
    controller.setCoordinate(tst_TransformPositionController_helpers::zurich);
    controller.initValues();
    // Read after initValues() and before the edits, because these are the texts a rejected form
    // has to bring back.
    const QString shownLatitude = controller.latitudeDMS()->rawValue().toString();
    const QString shownLongitude = controller.longitudeDMS()->rawValue().toString();

    controller.latitudeDMS()->setRawValue(latitudeText);
    controller.longitudeDMS()->setRawValue(longitudeText);
    QCOMPARE(controller.setFromDMS(), accepted);
    if (accepted) {
        QVERIFY(tst_TransformPositionController_helpers::closeTo(controller.coordinate().latitude(), latitude, 1e-9));
        QVERIFY(tst_TransformPositionController_helpers::closeTo(controller.coordinate().longitude(), longitude, 1e-9));
        QCOMPARE(controller.coordinate().altitude(), 488.0);
    } else {
        // Both texts must return, including the half that would have parsed, so the form never
        // shows a mix of old and new.
        QCOMPARE(controller.coordinate(), tst_TransformPositionController_helpers::zurich);
        QCOMPARE(controller.latitudeDMS()->rawValue().toString(), shownLatitude);
        QCOMPARE(controller.longitudeDMS()->rawValue().toString(), shownLongitude);
    }
}

void TransformPositionControllerTest::setFromUTM_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("hemisphere");
    QTest::addColumn<double>("easting");
    QTest::addColumn<double>("northing");
    QTest::addColumn<bool>("accepted");

    // Easting 500000 is the central meridian, 15 degrees east for zone 33. Southern northings
    // count down from 10000000 at the equator, so 6000000 lies 4000 km south of it, at about 36
    // degrees south.
    QTest::newRow("zone 33 south") << 33 << 1 << 500000.0 << 6000000.0 << true;
    QTest::newRow("zone 32 north") << 32 << 0 << 465000.0 << 5250000.0 << true;
    QTest::newRow("easting far outside the grid") << 32 << 0 << 1.0e9 << 5250000.0 << false;
    // Zones run from 1 to 60, the same limits that factMetaData() reads from the zone fact.
    QTest::newRow("zone 0 is not UTM") << 0 << 0 << 500000.0 << 5250000.0 << false;
}

void TransformPositionControllerTest::setFromUTM()
{
    QFETCH(int, zone);
    QFETCH(int, hemisphere);
    QFETCH(double, easting);
    QFETCH(double, northing);
    QFETCH(bool, accepted);

    TransformPositionController controller;
    controller.setCoordinate(tst_TransformPositionController_helpers::zurich);
    controller.initValues();
    // The edits must follow initValues(), which would otherwise overwrite them with Zurich's own
    // grid values.
    controller.zone()->setRawValue(zone);
    controller.hemisphere()->setRawValue(hemisphere);
    controller.easting()->setRawValue(easting);
    controller.northing()->setRawValue(northing);

    QCOMPARE(controller.setFromUTM(), accepted);
    if (accepted) {
        const QGeoCoordinate result = controller.coordinate();
        // The latitude has to be negative exactly when the southern hemisphere was chosen.
        QCOMPARE(result.latitude() < 0.0, hemisphere == 1);
        // A grid position carries no height, so Zurich's 488 is dropped. NaN is how QGeoCoordinate
        // marks a missing altitude, and since NaN equals nothing it needs isnan().
        QVERIFY(std::isnan(result.altitude()));
        // The form reads back to the same grid position.
        double backEasting = 0.0;
        double backNorthing = 0.0;
        QCOMPARE(MOXGeo::convertGeoToUTM(result, backEasting, backNorthing), zone);
        // Grid values are in metres, so 1e-3 allows one millimetre for the trip there and back.
        QVERIFY(tst_TransformPositionController_helpers::closeTo(backEasting, easting, 1e-3));
        QVERIFY(tst_TransformPositionController_helpers::closeTo(backNorthing, northing, 1e-3));
    } else {
        QCOMPARE(controller.coordinate(), tst_TransformPositionController_helpers::zurich);
        // In the zone 0 row this shows the fact going from 0 back to 32; the easting row never
        // changed the zone.
        QCOMPARE(controller.zone()->rawValue().toInt(), 32);
        QCOMPARE(controller.hemisphere()->rawValue().toInt(), 0);
    }
}

void TransformPositionControllerTest::setFromMGRS_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // Zone and band 32T, square MT, then five digits each for easting and northing, which is a
    // resolution of one metre. The compact row is the same reference without blanks.
    QTest::newRow("blank separated") << "32TMT 65711 49460" << true;
    QTest::newRow("compact") << "32TMT6571149460" << true;
    QTest::newRow("garbage") << "hello world" << false;
    QTest::newRow("empty") << "" << false;
}

void TransformPositionControllerTest::setFromMGRS()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    TransformPositionController controller;
    controller.setCoordinate(tst_TransformPositionController_helpers::zurich);
    controller.initValues();
    const QString shown = controller.mgrs()->rawValue().toString();
    const double shownEasting = controller.easting()->rawValue().toDouble();

    controller.mgrs()->setRawValue(text);
    controller.easting()->setRawValue(1.0); // an unconfirmed edit in another form
    QCOMPARE(controller.setFromMGRS(), accepted);
    if (accepted) {
        QGeoCoordinate expected;
        QVERIFY(MOXGeo::convertMGRSToGeo(text, expected));
        QVERIFY(tst_TransformPositionController_helpers::closeTo(controller.coordinate().latitude(), expected.latitude(), 1e-9));
        QVERIFY(tst_TransformPositionController_helpers::closeTo(controller.coordinate().longitude(), expected.longitude(), 1e-9));
        QVERIFY(std::isnan(controller.coordinate().altitude()));
    } else {
        QCOMPARE(controller.coordinate(), tst_TransformPositionController_helpers::zurich);
        QCOMPARE(controller.mgrs()->rawValue().toString(), shown);
        // A rejected MGRS text refills the other notations too, so the easting of 1.0 typed above
        // is discarded.
        QCOMPARE(controller.easting()->rawValue().toDouble(), shownEasting);
    }
}

void TransformPositionControllerTest::setFromVehicleWithoutVehicle()
{
    TransformPositionController controller;
    controller.setCoordinate(tst_TransformPositionController_helpers::zurich);
    QSignalSpy spy(&controller, &TransformPositionController::coordinateChanged);
    // Without an active vehicle the call warns, emits nothing and leaves the coordinate as it was.
    QTest::ignoreMessage(QtWarningMsg, "Cannot set coordinate from vehicle: no active vehicle");
    controller.setFromVehicle();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(controller.coordinate(), tst_TransformPositionController_helpers::zurich);
}

void TransformPositionControllerTest::setFromVehicleTakesTheActiveVehiclesPosition()
{
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    Vehicle vehicle(nullptr, 1, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    vehicles->setActiveVehicle(&vehicle);
    // The wait runs the event loop, so the case also passes if the manager switches vehicles only
    // after setActiveVehicle() has returned.
    QTRY_COMPARE_WITH_TIMEOUT(vehicles->activeVehicle(), &vehicle, 10000);

    TransformPositionController controller;
    controller.setCoordinate(tst_TransformPositionController_helpers::zurich);

    // Before the vehicle knows where it is there is nothing to take.
    QTest::ignoreMessage(QtWarningMsg, "Attempt to set invalid coordinate");
    controller.setFromVehicle();
    QCOMPARE(controller.coordinate(), tst_TransformPositionController_helpers::zurich);

    // MAVLink sends latitude and longitude in 1e-7 degrees and altitudes in millimetres: 465000000
    // is 46.5, 72500000 is 7.25 and 612000 is 612 m. The 10000 after it is the height above home,
    // which must not end up in the coordinate. The system and component ids match those of the
    // vehicle.
    mavlink_message_t message;
    (void)mavlink_msg_global_position_int_pack(1, MAV_COMP_ID_AUTOPILOT1, &message, 0, 465000000, 72500000, 612000, 10000, 0, 0, 0, 0);
    // Emitted directly on the protocol object, with no link behind it. The check that follows does
    // not wait, so it relies on the vehicle handling the message within the emit.
    emit MAVLinkProtocol::instance()->messageReceived(nullptr, message);
    QCOMPARE(vehicle.coordinate(), QGeoCoordinate(46.5, 7.25, 612.0));

    QSignalSpy spy(&controller, &TransformPositionController::coordinateChanged);
    controller.setFromVehicle();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(controller.coordinate(), QGeoCoordinate(46.5, 7.25, 612.0));

    // The vehicle lives on this function's stack, so the manager has to let go of it before the
    // function returns, or it would hold a dangling pointer.
    vehicles->setActiveVehicle(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(vehicles->activeVehicle(), nullptr, 10000);
}

void TransformPositionControllerTest::factMetaData_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("decimalPlaces");
    QTest::addColumn<QString>("shortDescription");

    // The first column is the property name on the controller, the second the fact's own name,
    // which differs in its capital letter. Empty units, as for easting, mean that the units are
    // not checked.
    QTest::newRow("latitude") << "latitude" << "Latitude" << "deg" << 7 << "Latitude of item position";
    QTest::newRow("easting") << "easting" << "Easting" << "" << 2 << "Easting of item position";
    QTest::newRow("offsetEast") << "offsetEast" << "OffsetEast" << "m" << 2 << "East offset";
    QTest::newRow("rotation") << "rotateDegreesCW" << "RotateDegreesCW" << "deg" << 1 << "Clockwise rotation";
}

void TransformPositionControllerTest::factMetaData()
{
    QFETCH(QString, property);
    QFETCH(QString, name);
    QFETCH(QString, units);
    QFETCH(int, decimalPlaces);
    QFETCH(QString, shortDescription);

    TransformPositionController controller;
    // Looked up by name at run time: a name the controller does not have gives a null pointer,
    // which the next line catches.
    auto *const fact = controller.property(property.toLatin1().constData()).value<Fact *>();
    QVERIFY(fact);
    // The controller is the parent, so the fact is deleted along with it and must not be used
    // afterwards.
    QCOMPARE(fact->parent(), &controller);
    QCOMPARE(fact->name(), name);
    QCOMPARE(fact->property("decimalPlaces").toInt(), decimalPlaces);
    QCOMPARE(fact->property("shortDescription").toString(), shortDescription);
    if (!units.isEmpty()) {
        QCOMPARE(fact->rawUnits(), units);
    }

    // Shared metadata of a second controller gives the same limits and defaults.
    TransformPositionController other;
    QCOMPARE(other.latitude()->rawMin().toDouble(), -90.0);
    QCOMPARE(other.longitude()->rawMax().toDouble(), 180.0);
    QCOMPARE(other.zone()->rawMin().toInt(), 1);
    QCOMPARE(other.zone()->rawMax().toInt(), 60);
    // The order matches the numbers used in the rows above: 0 is North, 1 is South.
    QCOMPARE(other.hemisphere()->enumStrings(), QStringList({QStringLiteral("North"), QStringLiteral("South")}));
    QCOMPARE(other.offsetUp()->rawValue().toDouble(), 0.0);
}

void TransformPositionControllerTest::defaultCoordinateSystemFollowsTheSetting()
{
    // Created before the setting changes, so reading 2 below shows that the property follows the
    // setting and is not a copy taken at construction.
    TransformPositionController controller;
    Fact *const format = SettingsManager::instance()->unitsSettings()->coordinateFormat();
    const int original = format->rawValue().toInt();
    format->setRawValue(2);
    QCOMPARE(controller.property("defaultCoordinateSystem").toInt(), 2);
    // The settings manager outlives this case, so the old value is put back, and the getter must
    // follow that change too.
    format->setRawValue(original);
    QCOMPARE(controller.defaultCoordinateSystem(), original);
}

QTEST_GUILESS_MAIN(TransformPositionControllerTest)
#include "tst_TransformPositionController.moc"
