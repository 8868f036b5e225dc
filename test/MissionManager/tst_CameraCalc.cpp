// Camera calculator: footprints, overlaps, trigger distance and line spacing for known answers,
// the choice of camera, values that cannot give a footprint, and the "CameraCalc" plan-file
// object of every version.

#include "CameraCalc.h"
#include "MissionTestSupport.h"

#include <QtCore/QJsonObject>

using MissionTestSupport::Plan;

// Drives CameraCalc through its facts and compares the derived ones with numbers worked out by
// hand in the data tables. A function ending in _data fills a table, and QtTest runs the function
// of the same name once per row. Every test builds its own Plan and calculator, so what could
// carry over between rows is QSettings, which init() empties before each of them. The footprint
// tests start from a custom camera with typed sensor values, while the loading tests start from
// JSON objects and look at the result or the error text.
class tst_CameraCalc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { MissionTestSupport::initApplication("tst_CameraCalc"); }
    void init() { QSettings().clear(); }

    void footprints_data();
    void footprints();
    void unusableValuesChangeNothing_data();
    void unusableValuesChangeNothing();
    void cameraChoice();
    void load_data();
    void load();
    void saveLoadRoundTrip();
};

namespace {

// Turns a new calculator, which starts as the manual camera, into a custom one with known sensor
// values. The brand is chosen first because the manual camera works without sensor details. Sensor
// size and focal length are in millimetres, image size in pixels. The facts are written one at a
// time, so derived values mean something only after the last write.
void setCustomCamera(CameraCalc &calc, double sensorWidth, double sensorHeight, int imageWidth, int imageHeight, double focal)
{
    calc.setCameraBrand(CameraCalc::xlatCustomCameraName());
    calc.sensorWidth()->setRawValue(sensorWidth);
    calc.sensorHeight()->setRawValue(sensorHeight);
    calc.imageWidth()->setRawValue(imageWidth);
    calc.imageHeight()->setRawValue(imageHeight);
    calc.focalLength()->setRawValue(focal);
}

} // namespace

// Each row gives one input, distance or density, and expects both back together with the two
// footprints. The single overlap column is used for the frontal and the side overlap alike.
void tst_CameraCalc::footprints_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("valueSetIsDistance");
    QTest::addColumn<double>("value");      // distance (m) or density (cm/px)
    QTest::addColumn<double>("overlap");    // frontal and side, percent
    QTest::addColumn<double>("density");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("sideFootprint");
    QTest::addColumn<double>("frontalFootprint");

    // 6.17 x 4.55 mm sensor, 4000 x 3000 px, 4.5 mm lens. D = d * 6.17 * 100 / (4000 * 4.5).
    QTest::newRow("landscape, 50 m, 70 %") << true << true << 50.0 << 70.0 << 1.713889 << 50.0 << 20.566667 << 15.425;
    QTest::newRow("portrait swaps the footprints") << false << true << 50.0 << 70.0 << 1.713889 << 50.0 << 15.425 << 20.566667;
    // An overlap of 0 is the lowest usable value and leaves the whole image: 4000 * 3.427778 / 100
    // = 137.111 m.
    QTest::newRow("no overlap") << true << true << 100.0 << 0.0 << 3.427778 << 100.0 << 137.111111 << 102.833333;
    // 2 cm/px asks for d = 2 * 4000 * 4.5 / (6.17 * 100) = 58.3468 m.
    QTest::newRow("density given") << true << false << 2.0 << 60.0 << 2.0 << 58.346840 << 32.0 << 24.0;
}

void tst_CameraCalc::footprints()
{
    QFETCH(bool, landscape);
    QFETCH(bool, valueSetIsDistance);
    QFETCH(double, value);
    QFETCH(double, overlap);

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CameraCalc calc(plan.master, QStringLiteral("CameraCalcTest"));
    setCustomCamera(calc, 6.17, 4.55, 4000, 3000, 4.5);
    calc.landscape()->setRawValue(landscape);
    calc.frontalOverlap()->setRawValue(overlap);
    calc.sideOverlap()->setRawValue(overlap);
    // Decides which of distance and density is the input and which is derived. It is set before
    // the value is written, because a value put into the derived fact could be replaced by the
    // next calculation.
    calc.valueSetIsDistance()->setRawValue(valueSetIsDistance);
    (valueSetIsDistance ? calc.distanceToSurface() : calc.imageDensity())->setRawValue(value);

    // An empty message means the last calculation was accepted. Without this check, stale results
    // from an earlier calculation could be compared below.
    QVERIFY(calc.validationError().isEmpty());
    QFETCH(double, density);
    QFETCH(double, distance);
    QFETCH(double, sideFootprint);
    QFETCH(double, frontalFootprint);
    QVERIFY(std::fabs(calc.imageDensity()->rawValue().toDouble() - density) < 1e-4);
    QVERIFY(std::fabs(calc.distanceToSurface()->rawValue().toDouble() - distance) < 1e-4);
    QVERIFY2(std::fabs(calc.adjustedFootprintSide()->rawValue().toDouble() - sideFootprint) < 1e-3,
             qPrintable(QString::number(calc.adjustedFootprintSide()->rawValue().toDouble(), 'f', 6)));
    QVERIFY(std::fabs(calc.adjustedFootprintFrontal()->rawValue().toDouble() - frontalFootprint) < 1e-3);
}

// Rows name the fact to spoil and the value to put in it. The overlap rows mark the limits from
// outside: 0 % is usable, as the footprints rows show, while 100 % would leave no distance between
// images and a negative one is refused.
void tst_CameraCalc::unusableValuesChangeNothing_data()
{
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("value");

    QTest::newRow("focal length 0") << "FocalLength" << 0.0;
    QTest::newRow("negative sensor width") << "SensorWidth" << -6.0;
    // The sensor height has to be usable too, although the expected footprints can be worked out
    // without it.
    QTest::newRow("sensor height NaN") << "SensorHeight" << qQNaN();
    QTest::newRow("image width 0") << "ImageWidth" << 0.0;
    QTest::newRow("distance 0") << "DistanceToSurface" << 0.0;
    QTest::newRow("distance infinite") << "DistanceToSurface" << qInf();
    QTest::newRow("overlap 100 %") << "SideOverlap" << 100.0;
    QTest::newRow("negative overlap") << "FrontalOverlap" << -5.0;
}

// Takes the footprints of a good setup, spoils one fact, and expects an error message with the
// footprints left at their last good values. Writing the old value back must then clear the
// message, so the error state does not stick.
void tst_CameraCalc::unusableValuesChangeNothing()
{
    QFETCH(QString, fact);
    QFETCH(double, value);

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CameraCalc calc(plan.master, QStringLiteral("CameraCalcTest"));
    setCustomCamera(calc, 6.17, 4.55, 4000, 3000, 4.5);
    calc.distanceToSurface()->setRawValue(50.0);
    const double side = calc.adjustedFootprintSide()->rawValue().toDouble();
    const double frontal = calc.adjustedFootprintFrontal()->rawValue().toDouble();
    // Guards the comparisons below: if the starting footprint were 0, "unchanged" would also hold
    // for a calculator that had calculated nothing.
    QVERIFY(side > 0);

    // The keys must match the strings in the data rows exactly. QMap::value() returns a null
    // pointer for an unknown key, which the next line would dereference.
    const QMap<QString, Fact *> facts = {{"FocalLength", calc.focalLength()},   {"SensorWidth", calc.sensorWidth()},
                                         {"SensorHeight", calc.sensorHeight()}, {"ImageWidth", calc.imageWidth()},
                                         {"DistanceToSurface", calc.distanceToSurface()}, {"SideOverlap", calc.sideOverlap()},
                                         {"FrontalOverlap", calc.frontalOverlap()}};
    const QVariant original = facts.value(fact)->rawValue();
    facts.value(fact)->setRawValue(value);
    QVERIFY(!calc.validationError().isEmpty());
    QCOMPARE(calc.adjustedFootprintSide()->rawValue().toDouble(), side);
    QCOMPARE(calc.adjustedFootprintFrontal()->rawValue().toDouble(), frontal);

    // A usable value again recalculates and clears the message.
    facts.value(fact)->setRawValue(original);
    QVERIFY2(calc.validationError().isEmpty(), qPrintable(calc.validationError()));
}

// Walks one calculator from manual to a known camera and on to custom. The order matters, since
// each step checks what the step before left behind.
void tst_CameraCalc::cameraChoice()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CameraCalc calc(plan.master, QStringLiteral("CameraCalcTest"));
    QVERIFY(calc.isManualCamera());
    QVERIFY(calc.cameraBrandList().contains(QStringLiteral("Sony")));
    // Set while the camera is still manual, so that the relative mode seen after picking a known
    // camera is a real change and not the starting value.
    calc.setDistanceMode(MOXAltitudeFrame::AltitudeFrameAbsolute);

    // A known camera copies its sensor details and moves an absolute pattern to relative.
    calc.setCameraBrand(QStringLiteral("Sony"));
    QVERIFY(!calc.isManualCamera());
    QVERIFY(!calc.cameraModelList().isEmpty());
    calc.setCameraModel(QStringLiteral("a6000 16mm"));
    QCOMPARE(calc.cameraName()->rawValue().toString(), QStringLiteral("Sony a6000 16mm"));
    QCOMPARE(calc.sensorWidth()->rawValue().toDouble(), 23.5);
    QCOMPARE(calc.imageWidth()->rawValue().toInt(), 6000);
    QCOMPARE(calc.minTriggerInterval()->rawValue().toDouble(), 1.0);
    QCOMPARE(calc.distanceMode(), int(MOXAltitudeFrame::AltitudeFrameRelative));

    // The custom camera keeps the typed sensor details with no trigger interval.
    calc.setCameraBrand(CameraCalc::xlatCustomCameraName());
    QVERIFY(calc.isCustomCamera());
    // 23.5 is still the width copied from the Sony model. The trigger interval, by contrast, drops
    // from 1.0 to 0.0 with the switch to custom.
    QCOMPARE(calc.sensorWidth()->rawValue().toDouble(), 23.5);
    QCOMPARE(calc.minTriggerInterval()->rawValue().toDouble(), 0.0);
    QCOMPARE(calc.fixedOrientation()->rawValue().toBool(), false);

    // Names of stored plans: a known name stays, anything else is the custom camera, also an
    // empty name (which equals the missing older name of the newer entries).
    const QString custom = QString::fromLatin1(CameraCalc::customCameraName);
    QCOMPARE(calc.validCameraName(QStringLiteral("Sentera 6X Sensor")), QStringLiteral("Sentera 6X Sensor"));
    QCOMPARE(calc.validCameraName(QStringLiteral("Some Other Camera")), custom);
    QCOMPARE(calc.validCameraName(QString()), custom);
}

// In rows that expect an error, the mode 0 and the empty camera name are fillers, because load()
// returns before comparing them. The error column holds a fragment to be found in the message, not
// the whole text.
void tst_CameraCalc::load_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("followTerrain");
    QTest::addColumn<QString>("error");        // empty: loads
    QTest::addColumn<int>("distanceMode");
    QTest::addColumn<QString>("cameraName");

    const QJsonObject manualV1{{"version", 1}, {"CameraName", "Manual (no camera specs)"}, {"AdjustedFootprintSide", 30},
                               {"AdjustedFootprintFrontal", 20}, {"DistanceToSurface", 80}, {"DistanceToSurfaceRelative", false}};
    QTest::newRow("v1 absolute manual") << manualV1 << false << QString() << 2 << "Manual (no camera specs)";
    // Same object as the row above, with the relative flag false. The follow-terrain argument
    // overrides that flag, so the mode becomes 3 instead of 2.
    QTest::newRow("v1 follow terrain") << manualV1 << true << QString() << 3 << "Manual (no camera specs)";
    // QJsonObject copies are independent values, so each variant can be changed without touching
    // manualV1 or the rows already added.
    QJsonObject v0 = manualV1;
    v0.remove("version");
    v0.remove("CameraName");
    v0["CameraSpecType"] = 0;
    v0["DistanceToSurfaceRelative"] = true;
    QTest::newRow("no version, spec type 0") << v0 << false << QString() << 1 << "Manual (no camera specs)";
    QJsonObject v3 = manualV1;
    v3["version"] = 3;
    QTest::newRow("version 3") << v3 << false << "CameraCalc section version 3 not supported" << 0 << QString();
    QJsonObject noDistance = manualV1;
    noDistance.remove("DistanceToSurface");
    QTest::newRow("missing distance") << noDistance << false << "DistanceToSurface" << 0 << QString();
    QJsonObject badMode{{"version", 2}, {"CameraName", "Manual (no camera specs)"}, {"AdjustedFootprintSide", 30},
                        {"AdjustedFootprintFrontal", 20}, {"DistanceToSurface", 80}, {"DistanceMode", 5}};
    QTest::newRow("altitude frame none") << badMode << false << "altitude mode 5" << 0 << QString();
    // The stored footprints deliberately disagree with the stored sensor. Calculating from 80 m
    // gives D = 80 * 13.2 * 100 / (5472 * 10.4) = 1.8556 cm/px and a side footprint of 5472 *
    // 1.8556 / 100 * 0.4 = 40.6 m, not 30, so a recalculation during loading would show.
    QJsonObject known{{"version", 2}, {"CameraName", "Sony RX100 II 28mm"}, {"AdjustedFootprintSide", 30},
                      {"AdjustedFootprintFrontal", 20}, {"DistanceToSurface", 80}, {"DistanceMode", 1}, {"SensorWidth", 13.2},
                      {"SensorHeight", 8.8}, {"ImageWidth", 5472}, {"ImageHeight", 3648}, {"FocalLength", 10.4}, {"Landscape", true},
                      {"FixedOrientation", false}, {"MinTriggerInterval", 0}, {"ValueSetIsDistance", true}, {"ImageDensity", 1.8},
                      {"FrontalOverlap", 70}, {"SideOverlap", 60}};
    QTest::newRow("known camera") << known << false << QString() << 1 << "Sony RX100 II 28mm";
    // A camera the database no longer lists: the plan keeps its stored sensor as a custom camera.
    QJsonObject dropped = known;
    dropped["CameraName"] = "DJI Phantom 4 Pro Camera";
    // Differs from the 13.2 of the known camera, so the check on the loaded width proves that the
    // value came from this object.
    dropped["SensorWidth"] = 13.3;
    QTest::newRow("dropped camera") << dropped << false << QString() << 1 << "Custom Camera";
    QJsonObject noSpec = known;
    // The manual rows load without a focal length; an object that names a camera needs one.
    noSpec.remove("FocalLength");
    QTest::newRow("camera without focal length") << noSpec << false << "FocalLength" << 0 << QString();
}

void tst_CameraCalc::load()
{
    QFETCH(QJsonObject, object);
    QFETCH(bool, followTerrain);
    QFETCH(QString, error);
    QFETCH(int, distanceMode);
    QFETCH(QString, cameraName);

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CameraCalc calc(plan.master, QStringLiteral("CameraCalcTest"));
    QString errorString;
    const bool loaded = calc.load(object, followTerrain, errorString, false);
    // An empty error column is the promise that loading succeeds, so this one line covers both
    // outcomes.
    QCOMPARE(loaded, error.isEmpty());
    if (!loaded) {
        QVERIFY2(errorString.contains(error), qPrintable(errorString));
        return;
    }
    QCOMPARE(calc.distanceMode(), distanceMode);
    QCOMPARE(calc.cameraName()->rawValue().toString(), cameraName);
    // Loading keeps the stored footprints and sensor details as they were saved.
    QCOMPARE(calc.adjustedFootprintSide()->rawValue().toDouble(), 30.0);
    QCOMPARE(calc.adjustedFootprintFrontal()->rawValue().toDouble(), 20.0);
    // Manual objects carry no sensor details, so there is nothing to compare for them.
    if (object.contains("SensorWidth")) {
        QCOMPARE(calc.sensorWidth()->rawValue().toDouble(), object.value("SensorWidth").toDouble());
        QCOMPARE(calc.focalLength()->rawValue().toDouble(), object.value("FocalLength").toDouble());
    }
}

void tst_CameraCalc::saveLoadRoundTrip()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CameraCalc calc(plan.master, QStringLiteral("CameraCalcTest"));
    calc.setCameraBrand(QStringLiteral("Yuneec"));
    calc.distanceToSurface()->setRawValue(65.0);
    calc.sideOverlap()->setRawValue(75.0);
    QJsonObject saved;
    calc.save(saved);
    QCOMPARE(saved.value("version").toInt(), 2);
    QVERIFY(saved.contains("FocalLength"));

    // Together with the different settings name this makes sure that what the second calculator
    // holds came from the saved object and not from values stored by the first.
    QSettings().clear();
    CameraCalc other(plan.master, QStringLiteral("CameraCalcOther"));
    QString errorString;
    QVERIFY2(other.load(saved, false, errorString, false), qPrintable(errorString));
    QJsonObject again;
    other.save(again);
    // Compares the complete objects, so a key that is lost, added or changed on the way through
    // load() and save() fails here without being listed.
    QCOMPARE(again, saved);

    // A manual camera writes no sensor details.
    CameraCalc manual(plan.master, QStringLiteral("CameraCalcManual"));
    QJsonObject manualSaved;
    manual.save(manualSaved);
    QVERIFY(!manualSaved.contains("FocalLength"));
    QVERIFY(!manualSaved.contains("ValueSetIsDistance"));
}

// Runs the tests on a QCoreApplication, without a GUI. The moc include after it is needed because
// a class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_CameraCalc)
#include "tst_CameraCalc.moc"
