// The Actuators setup page in the running station with a scripted PX4 quadrotor (its actuator
// metadata fetched over MAVLink FTP) under a virtual X server: the page opens from the vehicle
// configuration, shows the geometry title, the motor and servo groups, one tab per output and the
// testing switch; the switch enables the sliders; pictures of the page in both palettes are kept
// in <build>/screenshots.

#include "../Vehicle/VehicleTestSupport.h"
#include "QuickSettledClick.h"
#include "ComponentInformationManager.h"
#include "FTPManager.h"
#include "MOXCrc32.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "MainWindowTestSupport.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <cstring>
#include <functional>
#include <memory>

// Brings up the main window and one PX4 vehicle that serves its actuator layout as metadata files,
// then walks the page in a single long test. The station follows a chain from the
// COMPONENT_METADATA message to general.json and on to actuators.json, while the parameters added
// in initTestCase supply the values for outputs and rotors. Lookups search only visible items, so
// a null result also serves as proof that something is not shown. Slider and identification state
// carries over from one step of the test to the next.
class tst_ActuatorsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageShowsGeometryOutputsAndTesting();

private:
    QQuickItem *_find(const std::function<bool(QQuickItem *)> &match) const;
    QQuickItem *_item(const QString &name) const
    {
        return _find([&name](QQuickItem *item) { return item->objectName() == name; });
    }
    QQuickItem *_text(const QString &text) const
    {
        return _find([&text](QQuickItem *item) { return item->inherits("QQuickText") && item->property("text").toString() == text; });
    }
    bool _click(QQuickItem *item);

    QString _outputDir;
    QTemporaryDir _home;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    // The vehicle's own copy of the parameters, read at the end to see what the page wrote or left
    // alone.
    ScriptedVehicleParameters *_params = nullptr;
};

// Walks the item tree depth first, testing a parent before its children and skipping hidden items
// with everything below them. Several sliders share one objectName, so a search by name yields the
// first in childItems() order; reaching a particular one takes a narrower condition.
QQuickItem *tst_ActuatorsPage::_find(const std::function<bool(QQuickItem *)> &match) const
{
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        if (!item->isVisible()) {
            return nullptr;
        }
        if (match(item)) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = search(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return search(_window->contentItem());
}

// Accepts null, so a lookup can be passed in directly and a missing item becomes a false result.
// True means that the item became enabled with a width within 10 s and the click was sent; its
// effect is for the caller to check.
bool tst_ActuatorsPage::_click(QQuickItem *item)
{
    if (!item || !QTest::qWaitFor([item]() { return item->isEnabled() && item->width() > 0; }, 10000)) {
        return false;
    }
    // Click where the item is drawn, not where it was before the last change (the sidebar is
    // rebuilt when the active vehicle changes; rows come and go with their parameters).
    QuickSettledClick::clickCentre(_window, item);
    return true;
}

void tst_ActuatorsPage::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_ActuatorsPage");
    MOXTileNetworkAvailability::setForced(false);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_home.path());
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    ScriptedVehicle::Options options;
    options.systemId = 84;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("Actuators page link")));
    (void) ScriptedVehicleCommands::install(*_linked.scripted);
    // Answers each actuator test command with accepted and keeps no motor state.
    _linked.scripted->setCommandHandler(MAV_CMD_ACTUATOR_TEST, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    // MAV_SYS_ID repeats the system id 84 from the options, and CA_ROTOR_COUNT of 4 matches the
    // four CA_ROTOR blocks added below.
    const QList<QPair<const char *, int>> ints = {{"SYS_AUTOSTART", 4001}, {"SYS_AUTOCONFIG", 0}, {"MAV_SYS_ID", 84}, {"COM_RC_IN_MODE", 1},
                                                  {"RC_MAP_ROLL", 1}, {"RC_MAP_PITCH", 2}, {"RC_MAP_YAW", 4}, {"RC_MAP_THROTTLE", 3},
                                                  {"SYS_CTRL_ALLOC", 1}, {"CA_AIRFRAME", 0}, {"CA_ROTOR_COUNT", 4}, {"COM_ARMABLE", 1},
                                                  {"PWM_MAIN_TIM0", 400}, {"PWM_MAIN_REV", 0}, {"UAVCAN_ENABLE", 0}, {"UAVCAN_EC_FUNC1", 0}};
    for (const auto &[name, value] : ints) {
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    // Functions by output: MAIN 1 to 4 get 101 to 104, MAIN 5 gets 0 and MAIN 6 gets 203.
    for (int i = 1; i <= 6; ++i) {
        // MAIN 6 drives a third servo, a function the metadata's table gives no name.
        _params->addParameter(QStringLiteral("PWM_MAIN_FUNC%1").arg(i), MAV_PARAM_TYPE_INT32, i <= 4 ? 100 + i : (i == 6 ? 203 : 0));
        _params->addParameter(QStringLiteral("PWM_MAIN_DIS%1").arg(i), MAV_PARAM_TYPE_INT32, 900);
        _params->addParameter(QStringLiteral("PWM_MAIN_FAIL%1").arg(i), MAV_PARAM_TYPE_INT32, 0);
    }
    // Each row is PX, PY and KM of one rotor. The third number is not a height: PZ is 0 for all
    // four. KM is positive for the first two rotors and negative for the last two.
    const float positions[4][3] = {{0.15f, 0.25f, 0.05f}, {-0.15f, -0.25f, 0.05f}, {0.15f, -0.25f, -0.05f}, {-0.15f, 0.25f, -0.05f}};
    for (int i = 0; i < 4; ++i) {
        _params->addParameter(QStringLiteral("CA_ROTOR%1_PX").arg(i), MAV_PARAM_TYPE_REAL32, positions[i][0]);
        _params->addParameter(QStringLiteral("CA_ROTOR%1_PY").arg(i), MAV_PARAM_TYPE_REAL32, positions[i][1]);
        _params->addParameter(QStringLiteral("CA_ROTOR%1_KM").arg(i), MAV_PARAM_TYPE_REAL32, positions[i][2]);
        _params->addParameter(QStringLiteral("CA_ROTOR%1_PZ").arg(i), MAV_PARAM_TYPE_REAL32, 0.f);
    }
    _params->addParameter(QStringLiteral("CA_SV0_TRIM"), MAV_PARAM_TYPE_REAL32, 0.f);
    _params->addParameter(QStringLiteral("CA_SV1_TRIM"), MAV_PARAM_TYPE_REAL32, 0.f);

    QFile fixture(QStringLiteral(":/test/actuators/quad_x_two_servos.json"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray actuators = fixture.readAll();
    ScriptedVehicleFtp *ftp = ScriptedVehicleFtp::install(*_linked.scripted);
    ftp->files.insert(QStringLiteral("/metadata/actuators.json"), actuators);
    // The entry points to the file by URI and carries a CRC computed from the very bytes served,
    // so the two stay in step when the fixture changes. qint64 holds the full unsigned 32-bit
    // range of the CRC, which int would not.
    const QJsonObject type{{QStringLiteral("type"), int(COMP_METADATA_TYPE_ACTUATORS)},
                           {QStringLiteral("uri"), QStringLiteral("mftp://[;comp=1]/metadata/actuators.json")},
                           {QStringLiteral("fileCrc"), qint64(MOXCrc32::standard(actuators))}};
    const QByteArray general =
        QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("metadataTypes"), QJsonArray{type}}}).toJson(QJsonDocument::Compact);
    ftp->files.insert(QStringLiteral("/metadata/general.json"), general);
    const uint32_t generalCrc = MOXCrc32::standard(general);
    // generalCrc is captured by value because the provider may still be called after initTestCase
    // has returned. Without sendNow nothing is transmitted and only true is returned.
    _linked.scripted->setMessageProvider(MAVLINK_MSG_ID_COMPONENT_METADATA, [generalCrc](ScriptedVehicle &v, const ScriptedVehicle::Command &, bool sendNow) {
        if (sendNow) {
            const QByteArray uri = QByteArrayLiteral("mftp://[;comp=1]/metadata/general.json");
            // The pack function copies the full field length, so the buffer has to be that long.
            // The 38 bytes of the URI are copied without a terminator, and the zeros after them
            // end the string.
            char buffer[MAVLINK_MSG_COMPONENT_METADATA_FIELD_URI_LEN] = {};
            std::memcpy(buffer, uri.constData(), size_t(uri.size()));
            v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
                (void) mavlink_msg_component_metadata_pack_chan(s, c, ch, m, 0, generalCrc, buffer);
            });
        }
        return true;
    });
    Vehicle *vehicle = _linked.vehicle;
    vehicle->ftpManager()->setAckTimeout(500);
    ComponentInformationManager *manager = vehicle->compInfoManager();
    // A request can complete without having produced the actuators, so it is repeated once if they
    // are still missing. The spy is made anew before each request: it counts from 0 and is
    // connected before the signal can come.
    for (int attempt = 0; attempt < 2 && !vehicle->actuators(); ++attempt) {
        QSignalSpy complete(manager, &ComponentInformationManager::requestAllComplete);
        manager->requestAllComponentInformation();
        QTRY_VERIFY_WITH_TIMEOUT(complete.count() >= 1, 60000);
    }
    QVERIFY(vehicle->actuators());
    // The parameters were added after the link was up, so the full set is requested explicitly.
    vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->parametersReady(), 45000);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == vehicle, 10000);
}

// The scripted vehicle is null if setup failed early. It is stopped before the station is reset,
// and the window is destroyed after that.
void tst_ActuatorsPage::cleanupTestCase()
{
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

// Reads the page first, then dismisses the identification dialog, tries the sliders with testing
// on, and finally starts and aborts an identification. Pointers such as testingSwitch and motor1
// are kept across these steps, so the page must not rebuild those items meanwhile.
void tst_ActuatorsPage::pageShowsGeometryOutputsAndTesting()
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(_item(QStringLiteral("vehicleConfig_component_Actuators"))));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("geometryTitle")), 10000);
    QCOMPARE(_item(QStringLiteral("geometryTitle"))->property("text").toString(), QStringLiteral("Geometry: Multirotor"));
    QVERIFY(_text(QStringLiteral("Motors")));
    QVERIFY(_text(QStringLiteral("Servos")));
    QVERIFY(_text(QStringLiteral("Motor 3:")));
    QVERIFY(_text(QStringLiteral("Servo 2 (Servo 2):")));
    QVERIFY(_text(QStringLiteral("MAIN 6:")));
    QVERIFY(!_item(QStringLiteral("unsetRequiredFunctions")));
    QQuickItem *tabs = _item(QStringLiteral("outputTabs"));
    QVERIFY(tabs);
    QCOMPARE(tabs->property("count").toInt(), 2);

    // The vehicle's geometry picture and motor identification.
    QQuickItem *picture = _item(QStringLiteral("geometryImage"));
    QVERIFY(picture);
    QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1 /* Image.Ready */, 10000);
    // 84 is the system id from initTestCase, so the picture is the one for this vehicle.
    QVERIFY(picture->property("source").toString().startsWith(QStringLiteral("image://actuators/84/geometry")));
    QQuickItem *identify = _item(QStringLiteral("identifyMotorsButton"));
    QVERIFY(identify);
    QVERIFY(_click(identify));
    QTRY_VERIFY_WITH_TIMEOUT(_text(QStringLiteral("Motor Order Identification and Assignment")), 10000);
    // The dialog's button is found by base class and text; inherits() also accepts styled buttons
    // derived from that class.
    QQuickItem *no = _find([](QQuickItem *item) { return item->inherits("QQuickAbstractButton") && item->property("text").toString() == QLatin1String("No"); });
    QVERIFY(no);
    QVERIFY(_click(no));
    // Declining closes the dialog and must not start an identification, so the abort button stays
    // away.
    QTRY_VERIFY_WITH_TIMEOUT(!_text(QStringLiteral("Motor Order Identification and Assignment")), 10000);
    QVERIFY(!_item(QStringLiteral("abortMotorAssignmentButton")));

    QQuickItem *testingSwitch = _item(QStringLiteral("testingSwitch"));
    QVERIFY(testingSwitch);
    QVERIFY(!testingSwitch->property("checked").toBool());
    QVERIFY(_text(QStringLiteral("All Motors")));
    // Every slider is named: one whose function has no name in the metadata by its number.
    QVERIFY(_text(QStringLiteral("Function 203")));
    // The search looks for a counterexample, a visible slider label with no text; finding none is
    // the pass.
    QVERIFY(!_find([](QQuickItem *item) {
        return item->objectName() == QLatin1String("actuatorSliderLabel") && item->isVisible() && item->property("text").toString().isEmpty();
    }));
    QQuickItem *slider = _item(QStringLiteral("actuatorSlider"));
    QVERIFY(slider);
    QVERIFY(!slider->isEnabled());
    // The configuration actions: one button per kind, usable while the sliders are off.
    QQuickItem *beep = _item(QStringLiteral("actionGroup_Beep"));
    QVERIFY(beep);
    QVERIFY(beep->isEnabled());
    QVERIFY(_item(QStringLiteral("actionGroup_Set Spin Direction 1")));
    QVERIFY(_click(testingSwitch));
    QTRY_VERIFY_WITH_TIMEOUT(testingSwitch->property("checked").toBool(), 5000);
    // The switch works both ways: it enables the sliders and blocks the configuration actions.
    QVERIFY(!beep->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(slider->isEnabled(), 5000);
    // The all-motors slider is as wide as the others.
    QQuickItem *allMotors = _item(QStringLiteral("allMotorsSlider"));
    QVERIFY(allMotors);
    QQuickItem *allMotorsTrack = nullptr;
    for (QQuickItem *child : allMotors->childItems()) {
        if (child->objectName() == QLatin1String("actuatorSlider")) {
            allMotorsTrack = child;
        }
    }
    QVERIFY(allMotorsTrack);
    // More than 10 pixels shows that the track was laid out; it must also be no wider than its
    // container. On failure the track's width is printed.
    QVERIFY2(allMotorsTrack->width() > 10 && allMotors->width() >= allMotorsTrack->width(), qPrintable(QString::number(allMotorsTrack->width())));

    // A motor slider snaps below its minimum: the upper half of the zone holds the motor at its
    // minimum, the lower half releases it (rest position).
    QQuickItem *motor1 = _find([](QQuickItem *item) {
        if (item->objectName() != QLatin1String("actuatorSlider") || !item->parentItem()) {
            return false;
        }
        // The sliders have the same objectName, so the motor is told apart by the label of the
        // channel object on the parent item.
        const QObject *channel = item->parentItem()->property("channel").value<QObject *>();
        return channel && channel->property("label").toString() == QLatin1String("Motor 1");
    });
    QVERIFY(motor1);
    QCOMPARE(motor1->property("value").toDouble(), -0.15);
    // The zone runs from the rest value -0.15 to the minimum 0, with its middle at -0.075. -0.05
    // lies above the middle and becomes 0; -0.1 lies below it and becomes -0.15; 0.4 is outside
    // the zone and is kept.
    motor1->setProperty("value", -0.05);
    QCOMPARE(motor1->property("value").toDouble(), 0.0);
    motor1->setProperty("value", -0.1);
    QCOMPARE(motor1->property("value").toDouble(), -0.15);
    motor1->setProperty("value", 0.4);
    QCOMPARE(motor1->property("value").toDouble(), 0.4);

    // Taken while testing is on and Motor 1 stands at 0.4, so the pictures show enabled sliders.
    for (const MOXPalette::Theme theme : {MOXPalette::Dark, MOXPalette::Light}) {
        MOXPalette::setGlobalTheme(theme);
        QTest::qWait(200);
        const QImage image = _window->grabWindow();
        QVERIFY(image.save(_outputDir + QStringLiteral("/px4_actuators_%1.png").arg(theme == MOXPalette::Dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    QVERIFY(_click(testingSwitch));
    // Motor 1 was left at 0.4 above, so the rest value checked next has to come from switching
    // off.
    QTRY_VERIFY_WITH_TIMEOUT(!testingSwitch->property("checked").toBool(), 5000);
    // Switching testing off puts every slider back to rest.
    QCOMPARE(motor1->property("value").toDouble(), -0.15);

    // Identification under way: the motors to identify are drawn highlighted, the page offers to
    // spin again or to abort; the sliders are off.
    QVERIFY(_click(_item(QStringLiteral("identifyMotorsButton"))));
    QTRY_VERIFY_WITH_TIMEOUT(_text(QStringLiteral("Motor Order Identification and Assignment")), 10000);
    QQuickItem *yes = _find([](QQuickItem *item) { return item->inherits("QQuickAbstractButton") && item->property("text").toString() == QLatin1String("Yes"); });
    QVERIFY(_click(yes));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("abortMotorAssignmentButton")), 10000);
    QVERIFY(_item(QStringLiteral("spinMotorAgainButton")));
    // While identification runs the testing switch is locked; it is usable again after the abort
    // below.
    QVERIFY(!testingSwitch->isEnabled());
    QTest::qWait(300);
    const QImage identifying = _window->grabWindow();
    QVERIFY(identifying.save(_outputDir + QStringLiteral("/px4_actuators_identify.png")));
    QVERIFY(_click(_item(QStringLiteral("abortMotorAssignmentButton"))));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("identifyMotorsButton")), 10000);
    QVERIFY(testingSwitch->isEnabled());
    // Output 1 was given 100 + 1 = 101 at setup; an aborted identification must leave that
    // assignment on the vehicle unchanged.
    QCOMPARE(_params->value(QStringLiteral("PWM_MAIN_FUNC1")).toInt(), 101);
}

int main(int argc, char **argv)
{
    // A result of 0 or more is the exit code of the run under xvfb-run, which has already executed
    // the tests; a negative one means this process is to run them. The call comes before
    // QApplication, which connects to the display when constructed.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QApplication app(argc, argv);
    // QSettings builds its default storage location from the application and organization names,
    // so both are set before the test object exists.
    QCoreApplication::setApplicationName(QStringLiteral("tst_ActuatorsPage"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_ActuatorsPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ActuatorsPage.moc"
