// Setup page logic against a scripted vehicle over UDP loopback: the motor test's
// MAV_CMD_DO_MOTOR_TEST as the vehicle receives it, the AutoTune channel selector keeping the
// option on a single RC channel, the Syslink radio address written as two parameters, and Lua
// scripts listed, downloaded and uploaded over the vehicle's MAVLink FTP (odd names refused), and
// the remote-support forwarding of the station's traffic to a loopback listener until Disconnect.

#include "../Vehicle/VehicleTestSupport.h"
#include "APMAutoPilotPlugin.h"
#include "APMRemoteSupportComponent.h"
#include "APMTuningComponent.h"
#include "Fact.h"
#include "ESP8266ComponentController.h"
#include "FTPController.h"
#include "HttpTestServer.h"
#include "FactPanelController.h"
#include "LinkManager.h"
#include "MavlinkSettings.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "MotorComponent.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptingComponent.h"
#include "ScriptedVehicleParameters.h"
#include "SyslinkComponentController.h"

#include <QtNetwork/QUdpSocket>
#include <QtTest/QtTest>

// The slots share one scripted vehicle: initTestCase links it once and Qt Test then runs the slots
// in declaration order. Most tests act through the station's controllers and then check the
// vehicle's side through the three helper pointers. Those checks are timed waits, because the
// traffic crosses a link and needs the event loop to run. Parameter writes and stored files stay
// in the vehicle from one slot to the next, so a new test must set up the values it depends on.
class tst_APMSetupPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void motorTestCommands_data();
    void motorTestCommands();
    void autoTuneKeepsOneChannel();
    void syslinkRadio();
    void luaScriptsOverFtp();
    void remoteSupportForwardsUntilDisconnect();
    void wifiBridgeLeavesBusyOnEveryAnswer();
    void wifiBridgeStatusPage_data();
    void wifiBridgeStatusPage();

private:
    QList<int> _options() const;

    VehicleTestSupport::LinkedVehicle _linked;
    // The three helpers are null until the prepare callback in initTestCase installs them. The
    // tests use them unchecked, which holds because Qt Test runs no test function after a failed
    // initTestCase.
    ScriptedVehicleParameters *_params = nullptr;
    ScriptedVehicleCommands *_commands = nullptr;
    ScriptedVehicleFtp *_ftp = nullptr;
};

void tst_APMSetupPages::initTestCase()
{
    VehicleTestSupport::initApplication("tst_APMSetupPages");
    ScriptedVehicle::Options options;
    options.systemId = 75;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    // The vehicle holds every parameter the pages use before it first speaks, so whichever
    // download the station finishes (its own or the one asked for here) has them all.
    const auto prepare = [this](ScriptedVehicle &scripted) {
        _commands = ScriptedVehicleCommands::install(scripted);
        _params = ScriptedVehicleParameters::install(scripted);
        _ftp = ScriptedVehicleFtp::install(scripted);
        // Channels 9 and 11 start with 17, the option autoTuneKeepsOneChannel looks for, so that
        // test begins with two channels claiming it. The other four start at 0.
        for (int channel = 7; channel <= 12; ++channel) {
            _params->addParameter(QStringLiteral("RC%1_OPTION").arg(channel), MAV_PARAM_TYPE_INT16, (channel == 9 || channel == 11) ? 17 : 0);
        }
        _params->addParameter(QStringLiteral("FRAME_CLASS"), MAV_PARAM_TYPE_INT8, 1);
        _params->addParameter(QStringLiteral("SLNK_RADIO_CHAN"), MAV_PARAM_TYPE_UINT8, 80);
        // The five address bytes are split over two parameters: 231 is 0xE7 and 3890735079 is
        // 0xE7E7E7E7. Together they give the ten hex digits e7e7e7e7e7 that syslinkRadio expects.
        _params->addParameter(QStringLiteral("SLNK_RADIO_ADDR1"), MAV_PARAM_TYPE_UINT32, 231u);
        _params->addParameter(QStringLiteral("SLNK_RADIO_ADDR2"), MAV_PARAM_TYPE_UINT32, 3890735079u);
        _params->addParameter(QStringLiteral("SLNK_RADIO_RATE"), MAV_PARAM_TYPE_UINT8, 2);
    };
    // The helpers are filled in while start() runs, through the callback, so nothing may use them
    // before this line.
    QVERIFY(_linked.start(options, QStringLiteral("Setup pages link"), prepare));
    ParameterManager *manager = _linked.vehicle->parameterManager();
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
    // A finished download does not say which names arrived, so the last name of the radio group
    // and of the channel group are looked up here. A gap then fails the setup and not some later
    // test.
    QVERIFY(manager->parameterExists(-1, QStringLiteral("SLNK_RADIO_RATE")));
    QVERIFY(manager->parameterExists(-1, QStringLiteral("RC12_OPTION")));
}

void tst_APMSetupPages::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase failed, so the scripted vehicle may not exist.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_APMSetupPages::motorTestCommands_data()
{
    QTest::addColumn<QString>("action");
    // The meaning depends on the action: a zero-based motor for "one", but the number of motors
    // for "all" and "stop".
    QTest::addColumn<int>("motorIndex");
    QTest::addColumn<int>("throttle");
    QTest::addColumn<QList<QList<float>>>("expected"); ///< per command: motor, throttle type, percent, timeout

    QTest::newRow("motor A at 20 %") << "one" << 0 << 20 << QList<QList<float>>{{1, MOTOR_TEST_THROTTLE_PERCENT, 20, 3}};
    // Index 2 is sent as motor 3, since the command counts motors from 1. With a throttle of 0 the
    // timeout is expected to be 0 as well, where a running motor gets 3.
    QTest::newRow("motor C at 0 % stops") << "one" << 2 << 0 << QList<QList<float>>{{3, MOTOR_TEST_THROTTLE_PERCENT, 0, 0}};
    QTest::newRow("all") << "all" << 3 << 15
                         << QList<QList<float>>{{1, 0, 15, 3}, {2, 0, 15, 3}, {3, 0, 15, 3}};
    // The throttle of 40 is never passed on, because stopAllMotors takes only the count. Both
    // commands must therefore carry zeros after the motor number.
    QTest::newRow("stop") << "stop" << 2 << 40 << QList<QList<float>>{{1, 0, 0, 0}, {2, 0, 0, 0}};
}

void tst_APMSetupPages::motorTestCommands()
{
    QFETCH(QString, action);
    QFETCH(int, motorIndex);
    QFETCH(int, throttle);
    QFETCH(QList<QList<float>>, expected);

    MotorComponent *motors = nullptr;
    // The component list holds plain QObject pointers in variants, so the motor page is found by
    // its type and not by its position or title.
    for (const QVariant &entry : AutoPilotPlugin::forVehicle(_linked.vehicle)->vehicleComponents()) {
        if (auto *component = qobject_cast<MotorComponent *>(entry.value<QObject *>())) {
            motors = component;
        }
    }
    QVERIFY(motors);
    // Makes sure that the vehicle got the ArduPilot variant of the motor page.
    QVERIFY(motors->setupSource().toString().endsWith(QLatin1String("APMMotorComponent.qml")));

    // The vehicle keeps counting over all rows, so each row measures from its own starting point.
    const int before = _commands->receivedCount(MAV_CMD_DO_MOTOR_TEST);
    if (action == QLatin1String("one")) {
        motors->testMotor(motorIndex, throttle);
    } else if (action == QLatin1String("all")) {
        motors->testAllMotors(motorIndex, throttle);
    } else {
        motors->stopAllMotors(motorIndex);
    }
    // The commands arrive one by one over the link. The wait ends when the expected number is in,
    // and the contents are compared afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_MOTOR_TEST), before + expected.size(), 10000);
    QList<QList<float>> received;
    // The log also holds other commands, so it is filtered first. Only then do its positions match
    // the count in before: with all rows run in order, "all" starts at 2 and mid(2) leaves its
    // three commands.
    for (const ScriptedVehicle::Command &command : _commands->received()) {
        if (command.command == MAV_CMD_DO_MOTOR_TEST) {
            received.append({command.params[0], command.params[1], command.params[2], command.params[3]});
        }
    }
    QCOMPARE(received.mid(before), expected);
}

// Reads the vehicle's own values and not the station's copy, so a change shows up only once the
// write has arrived. Position 0 is channel 7 and position 5 is channel 12.
QList<int> tst_APMSetupPages::_options() const
{
    QList<int> values;
    for (int channel = 7; channel <= 12; ++channel) {
        values.append(_params->value(QStringLiteral("RC%1_OPTION").arg(channel)).toInt());
    }
    return values;
}

// Selector index 0 stands for no channel and index n for channel 6 + n, so channel 9 is shown as 3
// and channel 11 as 5.
void tst_APMSetupPages::autoTuneKeepsOneChannel()
{
    FactPanelController controller;
    // Channels 9 and 11 both carry AutoTune: the first one is shown.
    QCOMPARE(APMAutoTuneChannels::currentIndex(&controller), 3);

    // Index 5 is channel 11, which already has the option. The visible effect is that channel 9
    // loses it, leaving 17 at position 4 alone.
    APMAutoTuneChannels::choose(&controller, 5);
    // The selector must follow at once, without a wait, while the vehicle's values below need time
    // to travel.
    QCOMPARE(APMAutoTuneChannels::currentIndex(&controller), 5);
    QTRY_COMPARE_WITH_TIMEOUT(_options(), QList<int>({0, 0, 0, 0, 17, 0}), 10000);
    // The station has every answer before the next choice (a late answer would land in it).
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);

    // Choosing no channel has to clear the option wherever it was, here on channel 11.
    APMAutoTuneChannels::choose(&controller, 0);
    QCOMPARE(APMAutoTuneChannels::currentIndex(&controller), 0);
    QTRY_COMPARE_WITH_TIMEOUT(_options(), QList<int>({0, 0, 0, 0, 0, 0}), 10000);

    // An index past channel 12 changes nothing.
    APMAutoTuneChannels::choose(&controller, 7);
    // Index 6 is channel 12 and the last valid one, so 7 must leave the selector where it was.
    QCOMPARE(APMAutoTuneChannels::currentIndex(&controller), 0);
}

void tst_APMSetupPages::syslinkRadio()
{
    SyslinkComponentController controller;
    QCOMPARE(controller.radioAddress(), QStringLiteral("e7e7e7e7e7"));
    QCOMPARE(controller.radioChannel(), 80);

    // Rates past the list, negative ones and the current one change nothing.
    for (int rate : {3, -1, 2}) {
        controller.setRadioRate(rate);
        QCOMPARE(controller.radioRate(), 2);
    }
    // The accepted rates are 0 to 2, so this is the lower edge. It also differs from the current
    // rate, without which no write would follow.
    controller.setRadioRate(0);
    QCOMPARE(controller.radioRate(), 0);
    // The controller already reports the new rate above; this wait proves that the write reached
    // the vehicle.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("SLNK_RADIO_RATE")).toInt(), 0, 10000);
}

void tst_APMSetupPages::luaScriptsOverFtp()
{
    _ftp->files.insert(QStringLiteral("/APM/scripts/hello.lua"), QByteArrayLiteral("print('hello')\n"));
    // This name and the next are on the vehicle but must be missing from the list: one contains a
    // backslash, the other two dots in a row. Either could lead out of the target folder once
    // joined to a local path.
    _ftp->files.insert(QStringLiteral("/APM/scripts/a\\b.lua"), QByteArrayLiteral("x"));
    _ftp->files.insert(QStringLiteral("/APM/scripts/..x.lua"), QByteArrayLiteral("x"));

    FTPController ftp(_linked.vehicle, nullptr);
    // The spy is attached before the request so that no change of the list can be missed.
    QSignalSpy listed(&ftp, &FTPController::directoryEntriesChanged);
    QVERIFY(ftp.listDirectory(QLatin1String(ScriptingComponent::scriptsFolder)));
    // Entries may arrive in several replies, so a first change is not enough; the transfer must
    // also have ended.
    QTRY_VERIFY_WITH_TIMEOUT(!ftp.busy() && listed.count() > 0, 20000);
    QCOMPARE(ScriptingComponent::scriptNames(ftp.directoryEntries()), QStringList({"hello.lua"}));

    QTemporaryDir folder;
    // The refusal is the return value itself. No transfer starts, so the same controller is free
    // for the real download below.
    QVERIFY(!ScriptingComponent::downloadScript(&ftp, QStringLiteral("../hello.lua"), folder.path()));
    QSignalSpy downloaded(&ftp, &FTPController::downloadComplete);
    QVERIFY(ScriptingComponent::downloadScript(&ftp, QStringLiteral("hello.lua"), folder.path()));
    // wait() runs the event loop, without which the transfer could not move on.
    QVERIFY(downloaded.wait(20000));
    // The second signal argument has to be empty after a good transfer; comparing it puts any
    // error text into the test's output.
    QCOMPARE(downloaded.first().at(1).toString(), QString());
    QFile file(folder.filePath(QStringLiteral("hello.lua")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArrayLiteral("print('hello')\n"));

    // A local file without the suffix is stored as a .lua script.
    const QString local = folder.filePath(QStringLiteral("blink"));
    QFile source(local);
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("blink()\n");
    // Closing flushes the buffered text to disk, where the upload reads it by path.
    source.close();
    QSignalSpy uploaded(&ftp, &FTPController::uploadComplete);
    // The folder and the name are joined without a separator, so scriptsFolder has to end with a
    // slash. "blink" becomes "blink.lua" and lands at /APM/scripts/blink.lua.
    QVERIFY(ftp.uploadFile(local, QLatin1String(ScriptingComponent::scriptsFolder) + ScriptingComponent::uploadName(local)));
    QVERIFY(uploaded.wait(20000));
    QCOMPARE(uploaded.first().at(1).toString(), QString());
    QCOMPARE(_ftp->files.value(QStringLiteral("/APM/scripts/blink.lua")), QByteArrayLiteral("blink()\n"));
}

void tst_APMSetupPages::remoteSupportForwardsUntilDisconnect()
{
    LinkManager *links = LinkManager::instance();
    QUdpSocket supportHost;
    // Port 0 lets the system pick a free port, which is then read back for the host setting.
    QVERIFY(supportHost.bind(QHostAddress::LocalHost, 0));
    SettingsFact *host = SettingsManager::instance()->mavlinkSettings()->forwardMavlinkAPMSupportHostName();
    // The target has to be in the setting before the forwarding link is created below.
    host->setRawValue(QStringLiteral("127.0.0.1:%1").arg(supportHost.localPort()));

    links->createMavlinkForwardingSupportLink();
    QTRY_VERIFY_WITH_TIMEOUT(links->mavlinkSupportForwardingEnabled(), 10000);
    // The vehicle's heartbeats reach the support host as MAVLink frames.
    QTRY_VERIFY_WITH_TIMEOUT(supportHost.hasPendingDatagrams(), 20000);
    // The buffer takes the size of the waiting datagram, because readDatagram drops whatever does
    // not fit.
    QByteArray datagram(static_cast<int>(supportHost.pendingDatagramSize()), 0);
    supportHost.readDatagram(datagram.data(), datagram.size());
    // The first byte tells the protocol version, and both are accepted. The casts are needed
    // because both markers are above 127 while QByteArray holds char.
    QVERIFY(datagram.startsWith(char(MAVLINK_STX)) || datagram.startsWith(char(MAVLINK_STX_MAVLINK1)));

    APMRemoteSupportComponent::stopForwarding();
    QTRY_VERIFY_WITH_TIMEOUT(!links->mavlinkSupportForwardingEnabled(), 10000);
    // The enabled flag and the link object are separate, so the test waits for each of them to go.
    QTRY_VERIFY_WITH_TIMEOUT(!links->_mavlinkForwardingSupportLink(), 10000);
    // The listener's port closes with this function, so the setting must not keep pointing to it.
    host->setRawValue(QString());
}

// The answers are emitted straight from the vehicle object, so no bridge is needed and each state
// can be checked right after its signal. The second signal argument names the answering component.
void tst_APMSetupPages::wifiBridgeLeavesBusyOnEveryAnswer()
{
    ESP8266ComponentController controller;
    Vehicle *vehicle = _linked.vehicle;
    // Without WIFI_IPADDRESS the bridge is asked at its factory address.
    QCOMPARE(controller.wifiIPAddress(), QLatin1String(ESP8266ComponentController::factoryAddress));

    controller.reboot();
    QVERIFY(controller.busy());
    // The reset's acknowledgement does not end a restart; a refused restart does.
    emit vehicle->mavCommandResult(vehicle->id(), 240, MAV_CMD_PREFLIGHT_STORAGE, MAV_RESULT_ACCEPTED, 0);
    QVERIFY(controller.busy());
    // An accepted restart reported by component 1 must leave the controller waiting as well.
    emit vehicle->mavCommandResult(vehicle->id(), 1, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, MAV_RESULT_ACCEPTED, 0);
    QVERIFY(controller.busy());
    emit vehicle->mavCommandResult(vehicle->id(), 240, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, MAV_RESULT_DENIED, 0);
    QVERIFY(!controller.busy());

    // The same storage answer that was ignored during the restart must end this request, so the
    // outcome depends on which request is pending.
    controller.restoreDefaults();
    QVERIFY(controller.busy());
    emit vehicle->mavCommandResult(vehicle->id(), 240, MAV_CMD_PREFLIGHT_STORAGE, MAV_RESULT_ACCEPTED, 0);
    QVERIFY(!controller.busy());
}

void tst_APMSetupPages::wifiBridgeStatusPage_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("failure");

    QTest::newRow("counters") << QByteArray(R"({"vpackets": 1234567, "vsent": 5, "vlost": 0, "gpackets": 9, "gsent": 8, "glost": 1})") << true << "";
    // The text of the bridge's own error entry is what the user gets to see, here "busy".
    QTest::newRow("bridge errors") << QByteArray(R"({"errors": [{"message": "busy"}]})") << false << "busy";
    QTest::newRow("not JSON") << QByteArray("<html>nope</html>") << false << "The bridge's status page is not JSON";
}

void tst_APMSetupPages::wifiBridgeStatusPage()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QString, failure);

    HttpTestServer bridge;
    QVERIFY(bridge.listen());
    // The route is registered without a query, while the request seen below carries one.
    bridge.setRoute(QStringLiteral("/status.json"), HttpTestServer::Response::ok(answer, "application/json"));
    ESP8266ComponentController controller;
    controller.setStatusUrl(bridge.url(QStringLiteral("/status.json")).toString());
    QSignalSpy received(&controller, &ESP8266ComponentController::statusReceived);
    QSignalSpy failed(&controller, &ESP8266ComponentController::statusFailed);
    controller.fetchStatus(true);
    // Either signal ends the wait, so a wrong outcome is reported at once and not after the full
    // timeout. The comparisons below tell which one came.
    QTRY_COMPARE_WITH_TIMEOUT(received.count() + failed.count(), 1, 10000);
    QCOMPARE(bridge.lastRequest().target, QStringLiteral("/status.json?r=1"));
    QCOMPARE(received.count(), ok ? 1 : 0);
    if (ok) {
        QCOMPARE(received.first().first().toMap().value("vpackets").toLongLong(), 1234567);
    } else {
        // Only the start is compared, since the message may go on with details. The full text is
        // printed on a mismatch.
        QVERIFY2(failed.first().first().toString().startsWith(failure), qPrintable(failed.first().first().toString()));
    }
}

// A core application without a GUI is enough here. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_APMSetupPages)
#include "tst_APMSetupPages.moc"
