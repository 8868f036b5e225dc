/*
 * Checks AerivonQmlGlobal the way QML reaches it, reading properties and invoking methods by name
 * through the meta-object, and also through its C++ calls. Each test function builds its own
 * instance, but the map position, the zoom, QSettings and the process-wide managers outlive that
 * instance, so what one function writes can be seen by the next. Saves of the map state are
 * delayed, so several tests run the event loop until the value reaches the store. Some checks
 * therefore depend on the order in which the functions run.
 */
#include "ADSBVehicleManager.h"
#include "AerivonQmlGlobal.h"
#include "GPSManager.h"
#include "PositionManager.h"
#include "MissionCommandTree.h"
#include "AudioOutput.h"
#include "FlightMapSettings.h"
#include "MOXAltitudeFrame.h"
#include "SettingsTestHelpers.h"
#include "FirmwarePluginManager.h"
#include "JoystickManager.h"
#include "LinkManager.h"
#include "Vehicle.h"
#include "MultiVehicleManager.h" // after Vehicle.h, whose full type its inline accessors need
#include "MOXCorePlugin.h"
#include "MOXPalette.h"
#include "VideoManager.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QMetaEnum>
#include <QtCore/QSettings>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// Qt Test finds the private slots through the meta-object, which is why the class needs Q_OBJECT
// and the .moc include at the end of the source.
class AerivonQmlGlobalTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the others, then runs the tests in the order they are
    // declared. Moving a declaration can break tests that expect untouched state, such as the zoom
    // key being absent or the settings not being loaded.
    void initTestCase();
    void constantsAndMembers();
    void globalSettings();
    // A slot ending in _data is not a test itself. It fills the table for the slot of the same
    // name, which then runs once per row.
    void linesIntersect_data();
    void linesIntersect();
    void altitudeFrames_data();
    void altitudeFrames();
    void messageDialogRequest();
    void flightMapZoomSavedOnceAfterABurst();
    void flightMapPositionIsShared();
    void unsavedPositionSurvivesANewInstance();
    void pendingSaveWrittenOnDestruction();
    void clipboard();
    void gnssManagersAreTheProcessWideOnes();
    void subsystemManagersAreTheProcessWideOnes_data();
    void subsystemManagersAreTheProcessWideOnes();
    void adsbVehicleManagerIsTheProcessWideOne();
    void managersAndFirmwareSupport();
    void testAudioOutputWithoutSpeech();
    void elevationProviderFromTheSetting();
};

void AerivonQmlGlobalTest::initTestCase()
{
    // A default-constructed QSettings picks its storage from these two names, so they have to be
    // set before anything reads or writes settings. The application name is also what the appName
    // property is compared with later.
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_AerivonQmlGlobal"));
    // An expected message that never arrives fails the test, so the core plugin has to be created
    // for the first time right after this line, not earlier.
    QTest::ignoreMessage(QtWarningMsg, "No vendor core plugin is registered: the base MOXCorePlugin stands as the core plugin");
    (void)MOXCorePlugin::instance();
}

void AerivonQmlGlobalTest::constantsAndMembers()
{
    AerivonQmlGlobal global;
    QCOMPARE(global.property("appName").toString(), QStringLiteral("tst_AerivonQmlGlobal"));
    QCOMPARE(global.corePlugin(), MOXCorePlugin::instance());
    QVERIFY(global.globalPalette());
    // The palette is a child of the global object, so it is destroyed together with it and must
    // not be kept longer.
    QCOMPARE(global.globalPalette()->parent(), &global);
    QCOMPARE(global.property("flightMapInitialZoom").toDouble(), 17.0);
    QCOMPARE(global.property("parameterFileExtension").toString(), QStringLiteral("params"));
    QCOMPARE(global.property("telemetryFileExtension").toString(), QStringLiteral("tlog"));
    QCOMPARE(global.property("moxVersion").toString(), QStringLiteral("v0.0.0 64 bit"));
    // The offset is literal text in the format, so only a date text ending in +0000 parses as
    // valid.
    QVERIFY(QDateTime::fromString(global.property("moxAppDate").toString(), QStringLiteral("yyyy-MM-ddThh:mm:ss+0000")).isValid());
    QVERIFY(global.property("moxDailyBuild").toBool());
    QCOMPARE(global.property("zOrderTopMost").toDouble(), 1000.0);
    QCOMPARE(global.property("zOrderWidgets").toDouble(), 100.0);
    QCOMPARE(global.property("zOrderMapItems").toDouble(), 50.0);
    QCOMPARE(global.property("zOrderWaypointIndicators").toDouble(), 50.0);
    QCOMPARE(global.property("zOrderVehicles").toDouble(), 49.0);
    QCOMPARE(global.property("zOrderTrajectoryLines").toDouble(), 48.0);
    QCOMPARE(global.property("zOrderWaypointLines").toDouble(), 47.0);
    QVERIFY(global.property("newStableVersion").toString().isEmpty());
    QCOMPARE(AerivonQmlGlobal::bigSizeToString(512), QStringLiteral("512B"));
    // 1536 / 1024 = 1.5, shown with one decimal. The expected number is built with the default
    // locale because the decimal separator may be a comma, while 512 above stays below one KB and
    // is printed as whole bytes.
    QCOMPARE(AerivonQmlGlobal::bigSizeToString(1536), QLocale().toString(1.5, 'f', 1) + QStringLiteral("KB"));
}

// Values are written by one instance and read by another after the first is destroyed, so they
// must have gone through the store and not just through a member.
void AerivonQmlGlobalTest::globalSettings()
{
    {
        AerivonQmlGlobal global;
        // A key that was never stored gives back the caller's default.
        QCOMPARE(global.loadGlobalSetting(QStringLiteral("neverStored"), QStringLiteral("fallback")), QStringLiteral("fallback"));
        QCOMPARE(global.loadBoolGlobalSetting(QStringLiteral("neverStoredBool"), true), true);
        global.saveGlobalSetting(QStringLiteral("lastView"), QStringLiteral("plan"));
        global.saveBoolGlobalSetting(QStringLiteral("compact"), true);
    }
    AerivonQmlGlobal other;
    QCOMPARE(other.loadGlobalSetting(QStringLiteral("lastView"), QString()), QStringLiteral("plan"));
    // The default passed here is the opposite of the saved value, so a lost write would show up as
    // false.
    QCOMPARE(other.loadBoolGlobalSetting(QStringLiteral("compact"), false), true);
    QSettings settings;
    // Global settings live under the MOXQml group. Changing that prefix would orphan values that
    // users have already saved.
    QCOMPARE(settings.value(QStringLiteral("MOXQml/lastView")).toString(), QStringLiteral("plan"));
}

void AerivonQmlGlobalTest::linesIntersect_data()
{
    QTest::addColumn<QPointF>("a1");
    QTest::addColumn<QPointF>("a2");
    QTest::addColumn<QPointF>("b1");
    QTest::addColumn<QPointF>("b2");
    QTest::addColumn<bool>("expected");
    // The diagonals of a 2 by 2 square meet at (1, 1), inside both segments.
    QTest::newRow("crossing") << QPointF(0, 0) << QPointF(2, 2) << QPointF(0, 2) << QPointF(2, 0) << true;
    QTest::newRow("crossing at line 1's end") << QPointF(0, 0) << QPointF(2, 2) << QPointF(2, 2) << QPointF(3, 0) << false;
    QTest::newRow("long crossing") << QPointF(0, 0) << QPointF(10, 10) << QPointF(0, 10) << QPointF(10, 0) << true;
    QTest::newRow("crossing at line 1's start") << QPointF(0, 0) << QPointF(10, 10) << QPointF(0, 0) << QPointF(10, -10) << false;
    QTest::newRow("parallel") << QPointF(0, 0) << QPointF(1, 1) << QPointF(2, 0) << QPointF(3, 1) << false;
    QTest::newRow("outside a segment") << QPointF(0, 0) << QPointF(1, 1) << QPointF(0, 4) << QPointF(4, 0) << false;
    QTest::newRow("line 2 ends on line 1") << QPointF(0, 0) << QPointF(4, 4) << QPointF(2, 2) << QPointF(4, 0) << true;
}

void AerivonQmlGlobalTest::linesIntersect()
{
    QFETCH(QPointF, a1);
    QFETCH(QPointF, a2);
    QFETCH(QPointF, b1);
    QFETCH(QPointF, b2);
    QFETCH(bool, expected);
    QCOMPARE(AerivonQmlGlobal::linesIntersect(a1, a2, b1, b2), expected);
}

void AerivonQmlGlobalTest::altitudeFrames_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("description");
    // The numbers are the enum values themselves, so reordering the enum fails these rows. The
    // plain literals are stored as QString by Qt Test, matching the column type.
    QTest::newRow("mixed") << 0 << "Mixed" << "Mixed";
    QTest::newRow("relative") << 1 << "Rel" << "Relative (Rel)";
    QTest::newRow("absolute") << 2 << "AMSL" << "Absolute (AMSL)";
    QTest::newRow("calculated above terrain") << 3 << "AGLC" << "Above Terrain Calculated (AGLC)";
    QTest::newRow("terrain") << 4 << "AGL" << "Above Terrain (AGL)";
    QTest::newRow("none") << 5 << "" << "";
    // 9 matches no frame. Both text functions must answer with an empty string, and both enums
    // must have no key for it.
    QTest::newRow("out of range") << 9 << "" << "";
}

void AerivonQmlGlobalTest::altitudeFrames()
{
    QFETCH(int, frame);
    QFETCH(QString, units);
    QFETCH(QString, description);
    const auto altitudeFrame = static_cast<AerivonQmlGlobal::AltitudeFrame>(frame);
    QCOMPARE(AerivonQmlGlobal::altitudeFrameExtraUnits(altitudeFrame), units);
    QCOMPARE(AerivonQmlGlobal::altitudeFrameShortDescription(altitudeFrame), description);

    // QML reads the frames off the singleton under the names and numbers the planning code stores.
    const QMetaEnum offered = QMetaEnum::fromType<AerivonQmlGlobal::AltitudeFrame>();
    const QMetaEnum stored = QMetaEnum::fromType<MOXAltitudeFrame::AltitudeFrame>();
    QCOMPARE(offered.keyCount(), stored.keyCount());
    // For a value without a key, valueToKey() returns null, which becomes an empty QByteArray on
    // both sides, so the out of range row compares equal too.
    QCOMPARE(QByteArray(offered.valueToKey(frame)), QByteArray(stored.valueToKey(frame)));
}

void AerivonQmlGlobalTest::messageDialogRequest()
{
    AerivonQmlGlobal global;
    QSignalSpy spy(&global, &AerivonQmlGlobal::showMessageDialogRequested);
    QObject owner;
    // Only the owner, title and text are passed, as a QML caller may do, so the remaining
    // arguments of the signal come from the defaults checked below.
    QVERIFY(QMetaObject::invokeMethod(&global, "showMessageDialog", Q_ARG(QObject *, &owner), Q_ARG(QString, QStringLiteral("Title")),
                                      Q_ARG(QString, QStringLiteral("Text"))));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QObject *>(), &owner);
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("Title"));
    QCOMPARE(spy.at(0).at(2).toString(), QStringLiteral("Text"));
    QCOMPARE(spy.at(0).at(3).toInt(), 1024);
    QVERIFY(spy.at(0).at(4).value<QJSValue>().isUndefined());
    QVERIFY(spy.at(0).at(5).value<QJSValue>().isUndefined());
}

// Three identical writes must give one change signal and one delayed save, and the zoom must still
// accept a value after NaN.
void AerivonQmlGlobalTest::flightMapZoomSavedOnceAfterABurst()
{
    AerivonQmlGlobal global;
    QSignalSpy zoomSpy(&global, &AerivonQmlGlobal::flightMapZoomChanged);
    const QString key = QStringLiteral("FlightMapPosition/FlightMapZoom");
    // The key must be absent at the start, so no test that sets the zoom may run before this one.
    QVERIFY(!QSettings().contains(key));
    for (int i = 0; i < 3; ++i) {
        global.setFlightMapZoom(5.0);
    }
    QCOMPARE(zoomSpy.count(), 1);
    QVERIFY(!QSettings().contains(key)); // not before the save delay
    // The wait runs the event loop, which lets the delayed save happen. It ends as soon as the key
    // appears, and 10 seconds is only the upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(QSettings().contains(key), 10000);
    QCOMPARE(QSettings().value(key).toDouble(), 5.0);

    // NaN always counts as a change.
    global.setFlightMapZoom(std::nan(""));
    global.setFlightMapZoom(std::nan(""));
    // NaN is not equal even to itself, so both writes signal: 1 + 2 = 3. Going back to 5.0 is then
    // one more change, which makes 4.
    QCOMPARE(zoomSpy.count(), 3);
    global.setFlightMapZoom(5.0);
    QCOMPARE(zoomSpy.count(), 4);
}

// The position belongs to all instances together: a write through one is read through another, and
// repeating the same coordinate stays silent.
void AerivonQmlGlobalTest::flightMapPositionIsShared()
{
    AerivonQmlGlobal first;
    AerivonQmlGlobal second;
    QSignalSpy spy(&first, &AerivonQmlGlobal::flightMapPositionChanged);
    const QGeoCoordinate position(47.25, 8.5, 410.0);
    first.setFlightMapPosition(position);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(second.property("flightMapPosition").value<QGeoCoordinate>(), position);
    first.setFlightMapPosition(position);
    QCOMPARE(spy.count(), 1);
    // Once the latitude has been stored, the longitude is expected to be there as well, so it is
    // checked without another wait.
    QTRY_COMPARE_WITH_TIMEOUT(QSettings().value(QStringLiteral("FlightMapPosition/Latitude")).toDouble(), 47.25, 10000);
    QCOMPARE(QSettings().value(QStringLiteral("FlightMapPosition/Longitude")).toDouble(), 8.5);
    // A new instance loads the saved values.
    AerivonQmlGlobal third;
    QCOMPARE(third.flightMapPosition().latitude(), 47.25);
}

// Creating an instance must not reload the store over a newer position still waiting to be saved.
// After the previous test the store holds latitude 47.25, so a reload would show that instead of
// -33.5.
void AerivonQmlGlobalTest::unsavedPositionSurvivesANewInstance()
{
    AerivonQmlGlobal first;
    const QGeoCoordinate position(-33.5, 151.25);
    first.setFlightMapPosition(position);
    first.setFlightMapZoom(12.0);
    // Created before the delayed save has run: the store still holds older values.
    AerivonQmlGlobal second;
    QCOMPARE(second.flightMapPosition().latitude(), -33.5);
    QCOMPARE(second.flightMapPosition().longitude(), 151.25);
    QCOMPARE(first.flightMapZoom(), 12.0);
    // Waiting for the save here also keeps it from still being pending when the next test starts.
    QTRY_COMPARE_WITH_TIMEOUT(QSettings().value(QStringLiteral("FlightMapPosition/Latitude")).toDouble(), -33.5, 10000);
}

void AerivonQmlGlobalTest::pendingSaveWrittenOnDestruction()
{
    {
        AerivonQmlGlobal global;
        global.setFlightMapZoom(9.0);
    }
    // No event loop runs between the write and this check, so the value can only have been stored
    // by the destructor of the inner instance.
    QCOMPARE(QSettings().value(QStringLiteral("FlightMapPosition/FlightMapZoom")).toDouble(), 9.0);
}

void AerivonQmlGlobalTest::clipboard()
{
    AerivonQmlGlobal::copyToClipboard(QStringLiteral("47.25, 8.5"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("47.25, 8.5"));
}

void AerivonQmlGlobalTest::gnssManagersAreTheProcessWideOnes()
{
    AerivonQmlGlobal global;
    for (const char *name : {"positionManager", "gpsManager"}) {
        const int index = AerivonQmlGlobal::staticMetaObject.indexOfProperty(name);
        QVERIFY(index >= 0);
        // A constant property has no change signal for bindings to follow, so the manager behind
        // it must stay the same object for the life of the global object.
        QVERIFY(AerivonQmlGlobal::staticMetaObject.property(index).isConstant());
    }
    GPSManager *gps = GPSManager::instance();
    // Checked first because two null pointers would also compare equal below.
    QVERIFY(gps);
    QCOMPARE(global.property("gpsManager").value<QObject *>(), gps);
    QCOMPARE(global.property("positionManager").value<QObject *>(), gps->positionManager());
    // The links' managers are in the build.
    QVERIFY(global.property("serialPortManager").value<QObject *>());
    QVERIFY(global.property("mavlinkSigningKeys").value<QObject *>());
}

// The QML global object reaches these subsystems' managers only through what they register.
void AerivonQmlGlobalTest::subsystemManagersAreTheProcessWideOnes_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QObject *>("expected");
    // The cast to QObject * is needed because the type of a row's value must match the column's
    // type exactly.
    QTest::newRow("video") << QByteArray("videoManager") << static_cast<QObject *>(VideoManager::instance());
    QTest::newRow("joystick") << QByteArray("joystickManager") << static_cast<QObject *>(JoystickManager::instance());
}

void AerivonQmlGlobalTest::subsystemManagersAreTheProcessWideOnes()
{
    QFETCH(QByteArray, property);
    QFETCH(QObject *, expected);
    const int index = AerivonQmlGlobal::staticMetaObject.indexOfProperty(property.constData());
    QVERIFY(index >= 0);
    QVERIFY(AerivonQmlGlobal::staticMetaObject.property(index).isConstant());
    // Guards against a missing manager, since a null property would otherwise match a null
    // expectation.
    QVERIFY(expected);
    AerivonQmlGlobal global;
    QCOMPARE(global.property(property.constData()).value<QObject *>(), expected);
}

void AerivonQmlGlobalTest::adsbVehicleManagerIsTheProcessWideOne()
{
    AerivonQmlGlobal global;
    QObject *manager = global.property("adsbVehicleManager").value<QObject *>();
    QVERIFY(manager);
    QCOMPARE(manager, static_cast<QObject *>(ADSBVehicleManager::instance()));
    QVERIFY(manager->property("adsbVehicles").value<QObject *>());
}

void AerivonQmlGlobalTest::managersAndFirmwareSupport()
{
    AerivonQmlGlobal global;
    QCOMPARE(global.property("linkManager").value<LinkManager *>(), LinkManager::instance());
    QCOMPARE(global.property("multiVehicleManager").value<MultiVehicleManager *>(), MultiVehicleManager::instance());
    QVERIFY(global.property("unitsConversion").value<QObject *>());
    QCOMPARE(global.property("missionCommandTree").value<QObject *>(), MissionCommandTree::instance());

    // The firmware plugin manager's answers, whatever firmware plugins the build holds.
    FirmwarePluginManager *const firmwarePlugins = FirmwarePluginManager::instance();
    // The expected answers are computed from this list instead of being fixed. With the generic
    // and PX4 classes, for example, the count is 2, so singleFirmwareSupport is false and
    // px4ProFirmwareSupported is true.
    const QList<MAV_AUTOPILOT> classes = firmwarePlugins->supportedFirmwareClasses();
    QCOMPARE(global.property("singleFirmwareSupport").toBool(), classes.count() == 1);
    QCOMPARE(global.property("singleVehicleSupport").toBool(), firmwarePlugins->hasSingleFirmwareAndVehicleClass());
    QCOMPARE(global.property("px4ProFirmwareSupported").toBool(), classes.contains(MAV_AUTOPILOT_PX4));
    QCOMPARE(global.property("apmFirmwareSupported").toBool(), classes.contains(MAV_AUTOPILOT_ARDUPILOTMEGA));
    // The generic firmware always stands in; with it alone several vehicle classes remain.
    QVERIFY(classes.contains(MAV_AUTOPILOT_GENERIC));
    // The generic class is known to be in the list, so a count of 1 means it is the only one.
    if (classes.count() == 1) {
        QVERIFY(global.property("singleFirmwareSupport").toBool());
        QVERIFY(!global.property("singleVehicleSupport").toBool());
    }
}

// Without a speech engine, a request for test audio must only log a warning and leave nothing in
// the queue.
void AerivonQmlGlobalTest::testAudioOutputWithoutSpeech()
{
    AudioOutput::setSimpleBootTest(true); // no speech engine in the test
    AerivonQmlGlobal global;
    QVERIFY(AudioOutput::instance());
    QVERIFY(!AudioOutput::instance()->isInitialized());
    // The expected warning has to be announced before the call that logs it, and the test fails if
    // it does not come.
    QTest::ignoreMessage(QtWarningMsg, "AudioOutput not initialized. Call init() before using testAudioOutput().");
    QVERIFY(QMetaObject::invokeMethod(&global, "testAudioOutput"));
    QCOMPARE(AudioOutput::instance()->queuedCount(), 0);
}

// The provider name is looked up on each read and not kept in the global object, so a changed
// setting shows at once in an instance created earlier. The first check needs settings that no
// earlier test has loaded.
void AerivonQmlGlobalTest::elevationProviderFromTheSetting()
{
    // Empty while the settings are not loaded, then the setting's text as it is now.
    QVERIFY(!SettingsManager::instance()->flightMapSettings());
    QVERIFY(AerivonQmlGlobal::elevationProviderName().isEmpty());
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    AerivonQmlGlobal global;
    QCOMPARE(global.property("elevationProviderName").toString(), QStringLiteral("Copernicus"));
    manager->flightMapSettings()->elevationMapProvider()->setRawValue(QStringLiteral("OpenTopo"));
    QCOMPARE(global.property("elevationProviderName").toString(), QStringLiteral("OpenTopo"));
    // The notice follows the same setting as the name.
    QCOMPARE(global.property("elevationProviderNotice").toString(), QStringLiteral("OpenTopo"));
    SettingsTestHelpers::destroyManager();
}

// Creates the application object before any slot runs. The clipboard test depends on it being a
// GUI application.
QTEST_MAIN(AerivonQmlGlobalTest)

#include "tst_AerivonQmlGlobal.moc"
