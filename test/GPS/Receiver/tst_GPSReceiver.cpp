/*
 * Drives a GPSReceiver through connecting, failing, unplugging, reconnecting and shutdown with no
 * hardware: a manual clock stands in for time, scripted workers for device traffic, and a list
 * owned by the test for port enumeration. A typical test builds a ReceiverFixture, changes the
 * configuration, connects directly or by advancing the clock, then emits signals from the newest
 * worker as if the device had reported. Those reports are queued, so the event loop has to run
 * before messages, facts or retry state are checked. Time moves only when a test advances it,
 * which makes retry, expiry and polling checks exact. The UDP sender test is the exception: it
 * drives GPSUdpSenderPresence and a clock alone.
 */
#include "CommsTestSupport.h"
#include "GPSCorrectionManager.h"
#include "GPSFixQuality.h"
#include "GPSObservation.h"
#include "GPSReceiver.h"
#include "GPSReceiverConnectionPolicy.h"
#include "GPSReceiverFactGroup.h"
#include "GPSSourceHealth.h"
#include "GPSUdpSenderPresence.h"
#include "ManualRuntimeScheduler.h"
#include "PositionManager.h"
#include "ScriptedReceiverWorker.h"
#include "TestLogCapture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

using Error = GPSConnectionErrors::GPSConnectionError;
using Problem = GPSConnectionErrors::GPSInputProblem;

// Builds a listed port whose board class is already RtkGps, so no real USB identification is
// needed. The port name is the last path section: "/dev/ttyGNSS" gives "ttyGNSS". The default
// description matters to portEntriesMarkPortsInUse(), which expects it in the labels.
SerialPortManager::Port rtkPort(const QString &location, const QString &stableId = QString(), const QString &description = QStringLiteral("u-blox GNSS receiver"))
{
    SerialPortManager::Port port;
    port.systemLocation = location;
    port.portName = location.section(QLatin1Char('/'), -1);
    port.boardClass = MOXSerialPortInfo::RtkGps;
    port.boardName = QStringLiteral("RTK GPS");
    port.description = description;
    port.stableId = stableId;
    return port;
}

/// A receiver on the manual clock with scripted workers, an injected port list, and the real
/// correction and position managers.
struct ReceiverFixture
{
    // Member order matters here. The port manager's lambdas read ports and clock through this, and
    // the receiver holds pointers to the clock and the three managers, so the receiver is declared
    // last and therefore destroyed first.
    ManualRuntimeScheduler clock;
    QList<SerialPortManager::Port> ports{rtkPort(QStringLiteral("/dev/ttyGNSS"))};
    // The enumeration lambda returns the current value of ports, so a test plugs or unplugs a
    // device by editing that list. Dividing microseconds by 1000 puts the manager's millisecond
    // time on the manual clock too.
    SerialPortManager portManager{[this]() { return ports; }, SerialPortManager::ChangeStamp(), [this]() { return clock.nowUs() / 1000; }};
    GPSCorrectionManager corrections{nullptr, &clock};
    PositionManager positions{nullptr, &clock};
    ScriptedWorkerFactory workers;
    GPSReceiver receiver{nullptr, &clock, GPSReceiverDependencies{&corrections, &positions, &portManager}};

    // The worker factory is installed before polling starts, so no connection can be made without
    // a scripted worker. Polling gets an empty pause predicate here; shutdownStopsPollingForGood()
    // supplies a real one.
    ReceiverFixture()
    {
        corrections.setConfiguration(GPSCorrectionManager::Configuration());
        receiver.setWorkerFactory(workers.hook());
        receiver.startConnectionPolling({});
    }
    // The receiver is shut down while its workers still exist, and only then are they deleted. The
    // receiver member itself is destroyed after this body, so reversing the two steps would leave
    // it running with deleted workers.
    ~ReceiverFixture()
    {
        receiver.shutdown();
        for (const auto &worker : workers.made) {
            delete worker.data();
        }
    }

    // Starts from the receiver's present configuration, so successive calls add up and a test can
    // change one field while the rest stay as they were.
    void configure(const std::function<void(GPSReceiverConfiguration &)> &change)
    {
        GPSReceiverConfiguration configuration = receiver.configuration();
        change(configuration);
        receiver.setConfiguration(configuration);
    }
    // Sets up a survey-in base on a serial port. Manufacturer 4 leads to a GPSType::ublox session,
    // as connectWhileLiveIsRefused() checks. An empty device together with auto-connect makes the
    // policy look for a detected port instead of a saved one.
    void configureSerialBase(bool autoConnect, const QString &device = QStringLiteral("/dev/ttyGNSS"))
    {
        configure([&](GPSReceiverConfiguration &c) {
            c.role = RTKSettings::ConfiguredBase;
            c.manufacturer = 4;
            c.connectionType = RTKSettings::Serial;
            c.serialDevice = device;
            c.baseStation.mode = GPSBaseStationConfig::SurveyIn{2.0, 60};
            c.autoConnect = autoConnect;
        });
    }
    // Gives the newest worker, so after a reconnect signals come from the new session's worker and
    // not the retired one. Tests connect, or tick until a worker has been made, before they use
    // it.
    ScriptedReceiverWorker *worker() const { return workers.last(); }
    /// Delivers the queued reports of the scripted worker.
    static void deliver() { QCoreApplication::processEvents(); }
    // Reports the receiver as configured and identified, then delivers that. This is what takes a
    // session from "Connecting to receiver..." to "Receiver connected".
    void ready()
    {
        emit worker()->receiverReady(QStringLiteral("ZED-F9P"));
        deliver();
    }
    // Advances one second, enough for one step of connection polling: with a saved device listed,
    // a single tick connects it.
    void tick()
    {
        clock.advanceMs(1000);
    }
    /// Lists the ports anew (the serial port manager enumerates at most once a second).
    void enumeratePorts()
    {
        // The extra millisecond takes the clock past the one-second limit, so the call below
        // cannot be answered from the previous enumeration. The call is made for its side effect,
        // and the returned list is dropped.
        clock.advanceMs(1001);
        (void) portManager.availablePorts();
    }
};

} // namespace

// Qt Test runs each private slot, and a slot ending in _data supplies the rows for the slot of the
// same name. Each test makes its own objects, so no receiver state passes from one test or row to
// the next.
class GPSReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CommsTestSupport::initApplication("tst_GPSReceiver"); }
    void configurationDecidesWhatCanConnect();
    void identicalConfigurationEmitsNothing();
    void connectWhileLiveIsRefused();
    void badSettingsGiveClearMessages_data();
    void badSettingsGiveClearMessages();
    void invalidBaseConfigurationLeavesSessionAlone();
    void udpPassiveReceiverLabelsItsPort();
    void udpSendersAreNamedWhileTheySend();
    void readyReceiverRegistersAndShowsStatus();
    void endOfSessionMessages_data();
    void endOfSessionMessages();
    void consentRequiredOfDetectedReceiverNamesTheManufacturer();
    void inputProblemMessages_data();
    void inputProblemMessages();
    void flashSavePermissionIsOneShot_data();
    void flashSavePermissionIsOneShot();
    void receiverDisappearingMidSurvey();
    void portEntriesMarkPortsInUse();
    void overflowWarningClearsAfterThirtySeconds();
    void disconnectPausesAutomaticConnection();
    void shutdownStopsPollingForGood();
};

void GPSReceiverTest::configurationDecidesWhatCanConnect()
{
    ReceiverFixture f;
    f.configure([](GPSReceiverConfiguration &c) {
        c.connectionType = RTKSettings::Udp;
        c.udpPort = 14401;
    });
    // UDP with the default role is refused although the port is valid. Changing only the role to
    // Passive below makes the same input acceptable, so the role is what decides.
    QVERIFY(!f.receiver.connectionSupported());
    QVERIFY(!f.receiver.canConnect());
    f.configure([](GPSReceiverConfiguration &c) { c.role = RTKSettings::Passive; });
    QVERIFY(f.receiver.connectionSupported());
    QVERIFY(f.receiver.baseModeSupported());
    QVERIFY(f.receiver.canConnect());
    // Type value 5 resolves to Serial, so callers must ask effectiveConnectionType() and not rely
    // on the stored value. The base mode is left at its default, which this manufacturer does not
    // support.
    f.configure([](GPSReceiverConfiguration &c) {
        c.role = RTKSettings::ConfiguredBase;
        c.manufacturer = 5; // Unicore: no survey-in
        c.connectionType = static_cast<RTKSettings::ConnectionType>(5);
    });
    QCOMPARE(f.receiver.effectiveConnectionType(), RTKSettings::Serial);
    QVERIFY(!f.receiver.baseModeSupported());
    QVERIFY(!f.receiver.canConnect());
}

void GPSReceiverTest::identicalConfigurationEmitsNothing()
{
    ReceiverFixture f;
    // The saved device is not in the port list, so the policy arms but no worker is made. That
    // leaves the retry state open to inspection without a live session.
    f.configureSerialBase(true, QStringLiteral("/dev/ttyNone"));
    f.tick(); // start-up: armed, the device is missing
    QSignalSpy configurationChanges(&f.receiver, &GPSReceiver::configurationChanged);
    QSignalSpy receiverChanges(&f.receiver, &GPSReceiver::receiverChanged);
    // Writing back the receiver's own configuration has to be recognised as no change, otherwise
    // every redundant settings update would signal its listeners.
    f.receiver.setConfiguration(f.receiver.configuration());
    QCOMPARE(configurationChanges.count(), 0);
    QCOMPARE(receiverChanges.count(), 0);

    f.receiver.setPersistentChangesAllowed(true);
    // Puts a retry in place directly, without having to fail a session first.
    f.receiver.policy()->_scheduleRetry();
    // Only the survey-in value moves, from 2.0 to 1.5; the connection fields are the same. One
    // change is announced, and both the pending retry and the flash-save permission survive. A
    // changed baud rate or device withdraws the permission, as flashSavePermissionIsOneShot()
    // shows.
    f.configure([](GPSReceiverConfiguration &c) { c.baseStation.mode = GPSBaseStationConfig::SurveyIn{1.5, 60}; });
    QCOMPARE(configurationChanges.count(), 1);
    QVERIFY(f.receiver.policy()->retryDueUs());
    QVERIFY(f.receiver.persistentChangesAllowed());

    // Switching auto-connect off cancels the retries.
    f.configure([](GPSReceiverConfiguration &c) { c.autoConnect = false; });
    QVERIFY(!f.receiver.policy()->retryDueUs());
    QVERIFY(!f.receiver.policy()->armed());
}

// A second connect is refused while a receiver is live, and the running session is left alone: the
// count of workers made stays at one.
void GPSReceiverTest::connectWhileLiveIsRefused()
{
    ReceiverFixture f;
    f.configureSerialBase(false);
    QVERIFY(f.receiver.connectReceiver());
    QVERIFY(f.receiver.hasReceiver());
    QCOMPARE(f.receiver.activeEndpoint(), QStringLiteral("/dev/ttyGNSS"));
    QCOMPARE(f.receiver.activeBaseMode(), int(BaseSurveyIn));
    QCOMPARE(f.worker()->sessionType, GPSType::ublox);
    // Permission is granted before the attempt to show that even a refused connect uses it up.
    // Otherwise it would linger and apply to some later connection.
    f.receiver.setPersistentChangesAllowed(true);
    QVERIFY(!f.receiver.connectReceiver());
    QCOMPARE(f.receiver.errorMessage(), QStringLiteral("Disconnect the current receiver before connecting another."));
    QVERIFY(!f.receiver.persistentChangesAllowed());
    QCOMPARE(f.workers.made.size(), 1);
}

void GPSReceiverTest::badSettingsGiveClearMessages_data()
{
    QTest::addColumn<int>("connectionType");
    QTest::addColumn<int>("manufacturer");
    QTest::addColumn<QString>("device");
    QTest::addColumn<quint32>("port");
    QTest::addColumn<QString>("message");

    // The test fills in the TCP host itself, so port 0 is the only thing wrong in this row.
    QTest::newRow("tcp port 0") << int(RTKSettings::Tcp) << 4 << QString() << 0u << QStringLiteral("Enter the receiver's TCP host and port.");
    // The device is one the fixture lists, which leaves the unknown manufacturer 99 as the sole
    // cause.
    QTest::newRow("unknown receiver type") << int(RTKSettings::Serial) << 99 << QStringLiteral("/dev/ttyGNSS") << 0u
                                           << QStringLiteral("Select a receiver type before connecting.");
    // An empty device is an error only for a manual connect like this one. With auto-connect on,
    // the detection tests use the same empty value to ask for any suitable port.
    QTest::newRow("empty serial port") << int(RTKSettings::Serial) << 4 << QString() << 0u
                                       << QStringLiteral("Select an available serial device that is not a bootloader.");
}

void GPSReceiverTest::badSettingsGiveClearMessages()
{
    QFETCH(int, connectionType);
    QFETCH(int, manufacturer);
    QFETCH(QString, device);
    QFETCH(quint32, port);
    QFETCH(QString, message);

    ReceiverFixture f;
    f.configure([&](GPSReceiverConfiguration &c) {
        c.connectionType = static_cast<RTKSettings::ConnectionType>(connectionType);
        c.manufacturer = manufacturer;
        c.serialDevice = device;
        c.tcpHost = QStringLiteral("127.0.0.1");
        c.tcpPort = port;
        c.autoConnect = false;
    });
    // The spy starts after the configuration is applied, so the count of one covers the connect
    // attempt alone: the message is set once, with no intermediate text.
    QSignalSpy errors(&f.receiver, &GPSReceiver::errorMessageChanged);
    QVERIFY(!f.receiver.connectReceiver());
    QCOMPARE(f.receiver.errorMessage(), message);
    QCOMPARE(errors.count(), 1);
    QVERIFY(!f.receiver.hasReceiver());
    // The settings are checked before a worker is made, so a rejected attempt leaves nothing to
    // clean up.
    QVERIFY(f.workers.made.isEmpty());
}

void GPSReceiverTest::invalidBaseConfigurationLeavesSessionAlone()
{
    ReceiverFixture f;
    f.configureSerialBase(false);
    // 95.0 lies beyond any latitude, which ends at 90. The serial settings from the line above
    // remain valid, so the base position is what stops the connect.
    f.configure([](GPSReceiverConfiguration &c) { c.baseStation.mode = GPSBaseStationConfig::FixedBase{95.0, 8.5, 480.0, 0.5f}; });
    QVERIFY(!f.receiver.connectReceiver());
    QVERIFY(!f.receiver.errorMessage().isEmpty());
    QVERIFY(!f.receiver.hasReceiver());
    // The counter still reads 0: the bad base configuration is caught before a session begins.
    QCOMPARE(f.receiver.sessionCounter(), 0u);
}

void GPSReceiverTest::udpPassiveReceiverLabelsItsPort()
{
    ReceiverFixture f;
    f.configure([](GPSReceiverConfiguration &c) {
        c.role = RTKSettings::Passive;
        c.connectionType = RTKSettings::Udp;
        c.udpPort = 14401;
        c.autoConnect = false;
    });
    // Permission is granted on purpose: a passive session must still be started with
    // persistentConfiguration false, as checked below.
    f.receiver.setPersistentChangesAllowed(true);
    QVERIFY(f.receiver.connectReceiver());
    QCOMPARE(f.receiver.activeEndpoint(), QStringLiteral("UDP port 14401"));
    QCOMPARE(f.worker()->sessionType, GPSType::passive);
    // UDP has no baud rate and the test sets none, yet the session configuration carries 115200.
    QCOMPARE(f.worker()->sessionConfig.baudRate, 115200u);
    QVERIFY(!f.worker()->sessionConfig.persistentConfiguration);
    QCOMPARE(f.receiver.activeRole(), RTKSettings::Passive);
    // -1 stands for no base mode, since a passive receiver is not configured as a base. A
    // survey-in session reports int(BaseSurveyIn) here.
    QCOMPARE(f.receiver.activeBaseMode(), -1);
    QVERIFY(f.receiver.forwardingCorrections());
}

void GPSReceiverTest::readyReceiverRegistersAndShowsStatus()
{
    ReceiverFixture f;
    f.configureSerialBase(false);
    QVERIFY(f.receiver.connectReceiver());
    QCOMPARE(f.receiver.statusText(), QStringLiteral("Connecting to receiver..."));
    QCOMPARE(f.receiver.summaryLabel(), QStringLiteral("Base"));
    f.ready();
    QVERIFY(f.receiver.facts()->telemetryAvailable());
    QVERIFY(f.receiver.session()->hasPositionToken());
    QCOMPARE(f.receiver.receiverIdentity(), QStringLiteral("ZED-F9P"));
    QCOMPARE(f.receiver.statusText(), QStringLiteral("Receiver connected"));

    // A running survey is reported with active true. Both the status text and the short summary
    // label have to follow it.
    GPSSurveyReport survey;
    survey.latitude = 47.1;
    survey.longitude = 8.5;
    survey.altitude = 480.0;
    survey.accuracyM = 1.5;
    survey.active = true;
    emit f.worker()->surveyInStatusUpdated(survey);
    f.deliver();
    QCOMPARE(f.receiver.statusText(), QStringLiteral("Survey-In active"));
    QCOMPARE(f.receiver.summaryLabel(), QStringLiteral("Survey"));

    // The completed survey's position, not the live fix, goes to the position tracker.
    survey.active = false;
    // Completion is the pair active false and valid true.
    survey.valid = true;
    emit f.worker()->surveyInStatusUpdated(survey);
    GPSPositionReport report;
    report.fixQuality = GPSFixQuality::Fix3D;
    report.latitude = 10.0;
    report.longitude = 20.0;
    report.altitudeMsl = 30.0;
    report.horizontalAccuracy = 5.0f;
    // Survey and position reports are queued together and delivered in that order by one deliver()
    // call. The live fix says latitude 10.0 while the survey says 47.1, so the final comparison
    // shows which of them reached the position tracker.
    emit f.worker()->positionUpdated(report);
    f.deliver();
    QVERIFY(f.receiver.facts()->canSaveCurrentBasePosition());
    // The observation carries the session's id as its source, which ties the position to this
    // connection.
    QCOMPARE(f.receiver.positionHealth()->observation().sourceId, f.receiver.session()->id());
    QCOMPARE(f.receiver.positionHealth()->state(), GPSSourceHealth::State::Usable);
    QCOMPARE(GPSObservation::positionCoordinate(f.receiver.positionHealth()->observation()).latitude(), 47.1);
}

// The rows pin how a message is built: the cause, then ": detail" if there is one, then what
// happens next. With automatic connection the ending is "Reconnecting automatically."; a manual
// connection gets advice instead. So OpenFailed with "boom" gives "Failed to open the receiver:
// boom. Reconnecting automatically." in the saved setup, but just "Failed to open the receiver:
// boom." in the manual one.
void GPSReceiverTest::endOfSessionMessages_data()
{
    QTest::addColumn<QString>("setup"); // "saved" (auto-connect, ready), "manual" (no auto-connect), "detected"
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("retry");

    const QString d = QStringLiteral("boom");
    QTest::newRow("saved open") << "saved" << int(Error::OpenFailed) << QString() << "Failed to open the receiver. Reconnecting automatically." << true;
    QTest::newRow("saved open detail") << "saved" << int(Error::OpenFailed) << d << "Failed to open the receiver: boom. Reconnecting automatically." << true;
    QTest::newRow("saved config") << "saved" << int(Error::ConfigFailed) << QString() << "Receiver configuration failed. Reconnecting automatically." << true;
    // ConsentRequired shares its wording with ConfigFailed when the port is a saved one. A
    // detected port gets a longer text, which has its own test.
    QTest::newRow("saved consent detail") << "saved" << int(Error::ConsentRequired) << d
                                          << "Receiver configuration failed: boom. Reconnecting automatically." << true;
    QTest::newRow("saved protocol") << "saved" << int(Error::ProtocolError) << QString() << "Receiver protocol error. Reconnecting automatically." << true;
    QTest::newRow("saved protocol detail") << "saved" << int(Error::ProtocolError) << d
                                           << "Receiver protocol error: boom. Reconnecting automatically." << true;
    QTest::newRow("saved device") << "saved" << int(Error::DeviceError) << QString() << "Receiver connection lost. Reconnecting automatically." << true;
    // Ending without an error still counts as a lost connection when auto-connect is on. The
    // "manual none" row shows the opposite for a manual session: no message, even with a detail
    // given.
    QTest::newRow("saved none detail") << "saved" << int(Error::None) << d << "Receiver connection lost: boom. Reconnecting automatically." << true;
    QTest::newRow("detected device") << "detected" << int(Error::DeviceError) << QString() << "Receiver connection lost. Reconnecting automatically." << true;
    QTest::newRow("manual open") << "manual" << int(Error::OpenFailed) << QString()
                                 << "Failed to open the receiver. Check the device or network address, permissions, and other connections." << false;
    QTest::newRow("manual open detail") << "manual" << int(Error::OpenFailed) << d << "Failed to open the receiver: boom." << false;
    QTest::newRow("manual config") << "manual" << int(Error::ConfigFailed) << QString()
                                   << "Receiver configuration failed. Check the receiver type, baud rate, and base mode." << false;
    QTest::newRow("manual consent detail") << "manual" << int(Error::ConsentRequired) << d << "Receiver configuration failed: boom" << false;
    QTest::newRow("manual device") << "manual" << int(Error::DeviceError) << QString() << "Receiver connection lost. Check the device and reconnect." << false;
    QTest::newRow("manual device detail") << "manual" << int(Error::DeviceError) << d
                                          << "Receiver connection lost: boom. Check the device and reconnect." << false;
    QTest::newRow("manual protocol") << "manual" << int(Error::ProtocolError) << QString()
                                     << "Receiver protocol error. Check the receiver type and reconnect." << false;
    QTest::newRow("manual protocol detail") << "manual" << int(Error::ProtocolError) << d
                                            << "Receiver protocol error: boom. Check the receiver type and reconnect." << false;
    QTest::newRow("manual none") << "manual" << int(Error::None) << d << "" << false;
    // An error of -1 is no worker error; it tells the test to remove the port from the list. No
    // retry is timed in these rows, because reconnecting waits for the port to come back and not
    // for a delay to pass.
    QTest::newRow("saved unplugged") << "saved" << -1 << QString() << "Receiver unplugged. Reconnecting when it is plugged back in." << false;
    QTest::newRow("manual unplugged") << "manual" << -1 << QString() << "Receiver unplugged. Select a device and reconnect." << false;
    QTest::newRow("detected unplugged") << "detected" << -1 << QString() << "Receiver unplugged." << false;
}

void GPSReceiverTest::endOfSessionMessages()
{
    QFETCH(QString, setup);
    QFETCH(int, error);
    QFETCH(QString, detail);
    QFETCH(QString, message);
    QFETCH(bool, retry);

    ReceiverFixture f;
    if (setup == QLatin1String("detected")) {
        f.ports = {rtkPort(QStringLiteral("/dev/ttyACM0"))};
        f.configureSerialBase(true, QString());
        // Ticks until detection has made a worker. The limit of ten keeps a failure from looping
        // forever, and the number of ticks detection takes is deliberately not pinned.
        for (int i = 0; i < 10 && f.workers.made.isEmpty(); ++i) {
            f.tick();
        }
        QCOMPARE(f.receiver.policy()->mode(), GPSReceiverConnectionPolicy::Mode::Detected);
    } else {
        f.configureSerialBase(setup == QLatin1String("saved"));
        QVERIFY(f.receiver.connectReceiver());
    }
    QVERIFY(f.receiver.hasReceiver());
    // The session is made ready first, so that the later check on telemetryAvailable() proves it
    // was withdrawn and not merely never set.
    f.ready();

    QSignalSpy receiverChanges(&f.receiver, &GPSReceiver::receiverChanged);
    // Two ways for a session to end. Here the worker says nothing and the next enumeration finds
    // the port gone; in the other branch the worker reports the error.
    if (error < 0) {
        f.ports.clear();
        f.enumeratePorts();
    } else {
        emit f.worker()->connectionError(static_cast<Error>(error), detail);
        f.deliver();
    }
    QVERIFY(!f.receiver.hasReceiver());
    QVERIFY(!f.receiver.facts()->telemetryAvailable());
    QVERIFY(receiverChanges.count() >= 1);
    QCOMPARE(f.receiver.errorMessage(), message);
    // retryDueUs() is optional: it holds a value only while a timed retry is pending.
    QCOMPARE(f.receiver.policy()->retryDueUs().has_value(), retry);
}

void GPSReceiverTest::consentRequiredOfDetectedReceiverNamesTheManufacturer()
{
    ReceiverFixture f;
    f.ports = {rtkPort(QStringLiteral("/dev/ttyACM0"))};
    f.configureSerialBase(true, QString());
    for (int i = 0; i < 10 && f.workers.made.isEmpty(); ++i) {
        f.tick();
    }
    QVERIFY(f.receiver.hasReceiver());
    // ready() is not called first, so the refusal arrives while the session is still being set up.
    // Because the port was detected and not saved, the message must also explain that only a
    // manual connection can be allowed to write flash.
    emit f.worker()->connectionError(Error::ConsentRequired, QStringLiteral("CFG-VALSET refused"));
    f.deliver();
    QCOMPARE(f.receiver.errorMessage(),
             QStringLiteral("Receiver configuration failed: CFG-VALSET refused. Automatic connections never save settings to the receiver's "
                            "flash. To let Aerivon save the u-blox receiver's settings, connect manually and allow flash save and restart."));
    // The refusal does not stop the policy: a retry is still scheduled.
    QVERIFY(f.receiver.policy()->retryDueUs());
}

// What the UDP input's note says follows the senders: a sender is named while it sends and for
// five seconds after, a refused one likewise; a new input starts with neither.
void GPSReceiverTest::udpSendersAreNamedWhileTheySend()
{
    ManualRuntimeScheduler clock;
    GPSUdpSenderPresence presence(&clock, nullptr);
    QSignalSpy changed(&presence, &GPSUdpSenderPresence::changed);
    const QString listening = QStringLiteral("Listening on every network interface port 14401 (only from 127.0.0.1:14402)");
    // A sighting before start() is not remembered. After start() the text is the listening line
    // alone, until the sender is seen again.
    presence.senderSeen(QStringLiteral("127.0.0.1:14402"));
    QVERIFY(presence.text().isEmpty()); // no input, nothing to say
    presence.start(listening);
    QCOMPARE(presence.text(), listening);
    presence.senderSeen(QStringLiteral("127.0.0.1:14402"));
    QCOMPARE(presence.text(), listening + QStringLiteral("; receiving from 127.0.0.1:14402"));
    clock.advanceMs(2000);
    // The refused sender is first seen at 2000 ms and the accepted one at 0 ms. The two therefore
    // expire at different times, which the steps below rely on.
    presence.refusedSeen(QStringLiteral("127.0.0.2:5000"));
    QCOMPARE(presence.refusedSender(), QStringLiteral("127.0.0.2:5000"));
    QCOMPARE(presence.text(), listening + QStringLiteral("; receiving from 127.0.0.1:14402. Refusing datagrams from 127.0.0.2:5000: not the "
                                                         "expected sender. Check the sender setting and the program sending them."));
    // Busy senders repeat constantly, so a sighting that leaves the text unchanged must not emit
    // changed().
    const int before = changed.size();
    presence.refusedSeen(QStringLiteral("127.0.0.2:5000"));
    QCOMPARE(changed.size(), before); // the same text: nothing announced
    // Brings the clock to exactly kShownMs after the accepted sender was seen, so its name goes.
    // The refused one is 2000 ms younger and stays.
    clock.advanceMs(GPSUdpSenderPresence::kShownMs - 2000);
    QVERIFY(!presence.text().contains(QStringLiteral("receiving from")));
    QVERIFY(presence.text().contains(QStringLiteral("Refusing datagrams from 127.0.0.2:5000")));
    // Now the refused sender reaches kShownMs as well, and the text is back to the plain listening
    // line.
    clock.advanceMs(2000);
    QCOMPARE(presence.text(), listening);
    QVERIFY(presence.refusedSender().isEmpty());
    // With both senders expired no timer may remain scheduled, so an idle input costs no wake-ups.
    QCOMPARE(clock.pendingTasks(), 0);
    // The refusal is still fresh when start() is called again, so the plain text afterwards shows
    // that restarting drops it at once.
    presence.refusedSeen(QStringLiteral("127.0.0.3:7"));
    presence.start(listening);
    QCOMPARE(presence.text(), listening);
    presence.clear();
    QVERIFY(presence.text().isEmpty());
}

void GPSReceiverTest::inputProblemMessages_data()
{
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("detected"); // -1: none
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("message");

    QTest::newRow("no data") << int(Problem::NoData) << -1 << true
                             << "No data from the receiver on /dev/ttyGNSS. Check the device and that no other program is using it.";
    QTest::newRow("not gnss") << int(Problem::NotGNSS) << -1 << true << "Receiving data that isn't GNSS output. Check the device and baud rate.";
    QTest::newRow("no positions, u-blox") << int(Problem::NoPositions) << int(GPSType::ublox) << true
                                          << "Receiving u-blox UBX data without position messages. Enable NAV-PVT or NMEA output.";
    QTest::newRow("no positions, septentrio") << int(Problem::NoPositions) << int(GPSType::septentrio) << true
                                              << "Receiving Septentrio SBF data without position messages. Enable PVTGeodetic or NMEA output.";
    QTest::newRow("no positions") << int(Problem::NoPositions) << -1 << true << "Receiving NMEA data without position messages. Enable GGA output.";
    // Corrections without positions are fine when they are being forwarded, so no message is
    // expected. The next row turns forwarding off, and the same input then earns a hint to turn it
    // on.
    QTest::newRow("corrections only, forwarded") << int(Problem::CorrectionsOnly) << -1 << true << "";
    QTest::newRow("corrections only") << int(Problem::CorrectionsOnly) << -1 << false
                                      << "Receiving RTCM corrections without position messages. Turn on Forward receiver RTCM to send them to vehicles.";
    QTest::newRow("none") << int(Problem::None) << -1 << false << "";
}

void GPSReceiverTest::inputProblemMessages()
{
    QFETCH(int, problem);
    QFETCH(int, detected);
    QFETCH(bool, forward);
    QFETCH(QString, message);

    ReceiverFixture f;
    f.configure([&](GPSReceiverConfiguration &c) {
        c.role = RTKSettings::Passive;
        c.serialDevice = QStringLiteral("/dev/ttyGNSS");
        c.serialBaudRate = 38400;
        c.forwardReceiverRtcm = forward;
        c.autoConnect = false;
    });
    QVERIFY(f.receiver.connectReceiver());
    // The session takes a correction handle only when forwarding is enabled.
    QCOMPARE(f.receiver.session()->hasCorrectionHandle(), forward);
    // An earlier message is planted so that rows expecting an empty text prove the report clears
    // it, and do not pass just because nothing was ever set.
    f.receiver.setErrorMessage(QStringLiteral("earlier"));
    // Detection has to come before the problem report, since the advice for missing positions
    // depends on the detected protocol: NAV-PVT for UBX, PVTGeodetic for SBF. Without a detected
    // type it falls back to NMEA wording.
    if (detected >= 0) {
        emit f.worker()->receiverDetected(static_cast<GPSType>(detected));
    }
    emit f.worker()->inputProblem(static_cast<Problem>(problem));
    f.deliver();
    QCOMPARE(f.receiver.errorMessage(), message);
    if (detected == int(GPSType::ublox)) {
        QCOMPARE(f.receiver.detectedReceiver(), QStringLiteral("u-blox (UBX)"));
    }
}

void GPSReceiverTest::flashSavePermissionIsOneShot_data()
{
    QTest::addColumn<QString>("event");
    // Each string is both the row's name and the value the test branches on, so a new event needs
    // an entry here and a matching branch below.
    for (const char *event : {"connect", "disconnect", "ready", "detected", "session end", "connection change", "reconnecting change"}) {
        QTest::newRow(event) << QString::fromLatin1(event);
    }
}

void GPSReceiverTest::flashSavePermissionIsOneShot()
{
    QFETCH(QString, event);

    ReceiverFixture f;
    f.configure([](GPSReceiverConfiguration &c) {
        c.role = RTKSettings::Passive;
        c.serialDevice = QStringLiteral("/dev/ttyGNSS");
        c.serialBaudRate = 38400;
        c.autoConnect = true;
    });
    // These two events must begin without a session: "connect" would be refused by a live
    // receiver, and "reconnecting change" needs the polling to arm the policy itself.
    if (event != QLatin1String("connect") && event != QLatin1String("reconnecting change")) {
        QVERIFY(f.receiver.connectReceiver());
    }
    // The spy is created after the initial connect, so only the grant and withdrawal under test
    // are counted.
    QSignalSpy permission(&f.receiver, &GPSReceiver::persistentChangesAllowedChanged);
    f.receiver.setPersistentChangesAllowed(true);
    QVERIFY(f.receiver.persistentChangesAllowed());
    if (event == QLatin1String("connect")) {
        QVERIFY(f.receiver.connectReceiver());
    } else if (event == QLatin1String("disconnect")) {
        f.receiver.disconnectReceiver();
    } else if (event == QLatin1String("ready")) {
        f.ready();
    } else if (event == QLatin1String("detected")) {
        emit f.worker()->receiverDetected(GPSType::passive);
        f.deliver();
    } else if (event == QLatin1String("session end")) {
        emit f.worker()->connectionError(Error::DeviceError, QString());
        f.deliver();
    } else if (event == QLatin1String("connection change")) {
        // Changing the baud rate from 38400 to 9600 is a change of connection, so a permission
        // given for the old settings is withdrawn.
        f.configure([](GPSReceiverConfiguration &c) { c.serialBaudRate = 9600; });
    } else if (event == QLatin1String("reconnecting change")) {
        f.configure([](GPSReceiverConfiguration &c) { c.serialDevice = QStringLiteral("/dev/ttyNone"); });
        // The device change above has already withdrawn the first grant. The second is given while
        // the device is missing from the list, so the tick can only arm the policy, and entering
        // the reconnecting state has to withdraw it.
        f.receiver.setPersistentChangesAllowed(true);
        f.tick(); // start-up tick arms the saved endpoint: reconnecting
        QVERIFY(f.receiver.reconnecting());
    }
    QVERIFY(!f.receiver.persistentChangesAllowed());
    // Given and withdrawn once; the reconnecting case gives it twice (the device change withdraws
    // the first grant).
    QCOMPARE(permission.count(), event == QLatin1String("reconnecting change") ? 4 : 2);
}

// A base that vanishes from the port list in mid-survey ends its session as unplugged, and is
// connected again on the first tick after it is back.
void GPSReceiverTest::receiverDisappearingMidSurvey()
{
    ReceiverFixture f;
    f.configureSerialBase(true);
    f.tick();
    QVERIFY(f.receiver.hasReceiver());
    f.ready();
    GPSSurveyReport survey;
    survey.active = true;
    survey.durationS = 30;
    emit f.worker()->surveyInStatusUpdated(survey);
    f.deliver();
    QVERIFY(f.receiver.facts()->active()->rawValue().toBool());

    // The worker gives no error here. Emptying the list and enumerating again is enough to end the
    // session and reset the survey's active fact.
    f.ports.clear();
    f.enumeratePorts();
    QVERIFY(!f.receiver.hasReceiver());
    QCOMPARE(f.receiver.errorMessage(), QStringLiteral("Receiver unplugged. Reconnecting when it is plugged back in."));
    QVERIFY(!f.receiver.facts()->active()->rawValue().toBool());
    QVERIFY(f.receiver.reconnecting());
    QCOMPARE(f.receiver.statusText(), QStringLiteral("Connecting automatically..."));
    // With the port absent, five seconds of polling must not make a worker: the policy waits for
    // the port and does not try to open it blindly.
    for (int i = 0; i < 5; ++i) {
        f.tick();
    }
    QCOMPARE(f.workers.made.size(), 1);

    f.ports = {rtkPort(QStringLiteral("/dev/ttyGNSS"))};
    f.tick();
    f.tick();
    // Whichever of the two ticks connects, exactly one new worker may result, giving two in total.
    QCOMPARE(f.workers.made.size(), 2);
    QVERIFY(f.receiver.hasReceiver());
    // The unplugged session's worker is still held as retired while the new one is running.
    QCOMPARE(f.receiver.retiredWorkerCount(), 1);
}

void GPSReceiverTest::portEntriesMarkPortsInUse()
{
    ReceiverFixture f;
    // With no board class and no description, this port's label is its bare path.
    SerialPortManager::Port plain;
    plain.systemLocation = QStringLiteral("/dev/ttyUSB0");
    f.ports = {rtkPort(QStringLiteral("/dev/ttyGNSS")), plain, rtkPort(QStringLiteral("/dev/ttyACM3"))};
    // The reservation is kept in a local so that it lasts through the checks. It is what gives
    // /dev/ttyACM3 its "(in use)" mark.
    SerialPortManager::ReservationPtr link = f.portManager.reservePort(QStringLiteral("/dev/ttyACM3"));
    // A link to a pseudo-terminal (as socat makes one) is offered though no enumeration lists it.
    QTemporaryDir devices;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    // The master end has to stay open while the link is examined, because the terminal's other end
    // goes away with it. The guard also closes it when a check returns early.
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    // ptsname() returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a QString straight away.
    const QString pty = QString::fromLocal8Bit(::ptsname(master));
    const QString ptyLink = devices.filePath(QStringLiteral("ttyGNSSV0"));
    QVERIFY(QFile::link(pty, ptyLink));
    // QFile::link() takes the target first and the link's name second. This target does not exist,
    // so the link must be neither listed nor usable.
    QVERIFY(QFile::link(devices.filePath(QStringLiteral("missing")), devices.filePath(QStringLiteral("ttyDangling"))));
    // Looking in the temporary directory keeps the devices of the machine running the test out of
    // the exact list compared below.
    f.receiver.setOtherSerialDeviceRoot(devices.path());
    QSignalSpy entriesChanged(&f.receiver, &GPSReceiver::serialPortEntriesChanged);
    f.configureSerialBase(false);
    QVERIFY(f.receiver.connectReceiver());
    f.enumeratePorts();
    QVERIFY(entriesChanged.count() >= 1);
    // The order is part of the comparison: enumerated ports come first, in their own order, then
    // the links. /dev/ttyGNSS carries no "(in use)" mark although it is connected, because its
    // user is this receiver.
    const QList<GPSSerialPortEntry> expected{
        {QStringLiteral("/dev/ttyGNSS"), QStringLiteral("/dev/ttyGNSS – u-blox GNSS receiver")},
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("/dev/ttyACM3"), QStringLiteral("/dev/ttyACM3 – u-blox GNSS receiver (in use)")},
        {ptyLink, QStringLiteral("%1 – link to %2").arg(ptyLink, pty)},
    };
    QCOMPARE(f.receiver.serialPortEntries(), expected);
    QVERIFY(f.receiver.isSerialDeviceUsable(ptyLink));
    QVERIFY(!f.receiver.isSerialDeviceUsable(devices.filePath(QStringLiteral("ttyDangling"))));
    // Neither the receiver's own port nor a taken one is a USB detection candidate.
    QCOMPARE(f.receiver.rtkSerialPorts(), QStringList());
}

void GPSReceiverTest::overflowWarningClearsAfterThirtySeconds()
{
    ReceiverFixture f;
    f.configureSerialBase(false);
    QVERIFY(f.receiver.connectReceiver());
    f.ready();
    GPSPositionReport report;
    // The session's first report already has a count of 120, and that alone raises the warning.
    report.outputOverflowCount = 120;
    emit f.worker()->positionUpdated(report);
    f.deliver();
    const QString warning = QStringLiteral("The receiver produces more output than the connection carries, so corrections are being lost. "
                                           "Use a higher baud rate or turn on Compact RTCM corrections (MSM4).");
    QCOMPARE(f.receiver.errorMessage(), warning);
    f.clock.advanceMs(20'000);
    emit f.worker()->positionUpdated(report); // unchanged count: does not re-arm
    f.deliver();
    // 20,000 ms plus 10,001 ms puts the clock just past thirty seconds since the warning. Had the
    // repeated report renewed it, the text would stay until 50,000 ms and this check would fail.
    f.clock.advanceMs(10'001);
    QVERIFY(f.receiver.errorMessage().isEmpty());
}

void GPSReceiverTest::disconnectPausesAutomaticConnection()
{
    ReceiverFixture f;
    f.configureSerialBase(true);
    f.tick();
    QCOMPARE(f.workers.made.size(), 1);
    // The port stays listed and auto-connect stays on, so only the pause left by a deliberate
    // disconnect keeps the five ticks below from connecting again.
    f.receiver.disconnectReceiver();
    QVERIFY(!f.receiver.hasReceiver());
    for (int i = 0; i < 5; ++i) {
        f.tick();
    }
    QCOMPARE(f.workers.made.size(), 1);
    // Auto-connect off and on lifts the pause.
    f.configure([](GPSReceiverConfiguration &c) { c.autoConnect = false; });
    // The detour through false is needed: setting true over true would be an identical
    // configuration, which the receiver ignores.
    f.configure([](GPSReceiverConfiguration &c) { c.autoConnect = true; });
    f.tick();
    QCOMPARE(f.workers.made.size(), 2);
}

void GPSReceiverTest::shutdownStopsPollingForGood()
{
    ReceiverFixture f;
    bool paused = false;
    // Replaces the fixture's empty predicate. The flag is captured by reference, so flipping it
    // takes effect at the next tick.
    f.receiver.startConnectionPolling([&paused]() { return paused; });
    f.configureSerialBase(true, QStringLiteral("/dev/ttyNone"));
    paused = true;
    // While the predicate returns true, a tick does not even arm the policy. The same tick after
    // it turns false does.
    f.tick();
    QVERIFY(!f.receiver.policy()->armed());
    paused = false;
    f.tick();
    QVERIFY(f.receiver.policy()->armed());

    // Called twice because shutdown must be repeatable; the fixture's destructor calls it once
    // more.
    f.receiver.shutdown();
    f.receiver.shutdown();
    QVERIFY(!f.receiver.policy()->armed());
    // The saved device now appears, so a policy still polling would connect. That no worker is
    // made shows that the shutdown is final and that the missing port is not the reason.
    f.ports = {rtkPort(QStringLiteral("/dev/ttyNone"))};
    for (int i = 0; i < 5; ++i) {
        f.tick();
    }
    QVERIFY(f.workers.made.isEmpty());
}

// Runs the tests under a QCoreApplication, which is enough for queued signals and needs no
// display. The moc include below is required because the Q_OBJECT class is defined in a source
// file and not a header.
QTEST_GUILESS_MAIN(GPSReceiverTest)
#include "tst_GPSReceiver.moc"
