/*
 * Drives the connection policy through a fake receiver on a hand-advanced clock, so start-up,
 * retry delays, device waits and USB detection are checked to the second without hardware or real
 * waiting. A test fills in the fixture's configuration, sets what the fake will answer, then ticks
 * the policy or calls it directly. Calls the policy makes land in the fake's attempt and message
 * records, and the test compares those with the policy's own state. The fake and the policy read
 * the same clock, so attempt times and retry due times can be subtracted from each other.
 */
#include "GPSReceiverConnectionPolicy.h"
#include "GPSReceiverConnector.h"
#include "ManualRuntimeScheduler.h"

#include <QtTest/QTest>

// Lets a configuration travel inside a QVariant, which addColumn and QFETCH need for the
// configuration columns of the table-driven tests below.
Q_DECLARE_METATYPE(GPSReceiverConfiguration)

namespace {

/// A receiver as the policy sees it: records every call and answers as the test sets it up.
class FakeConnector : public GPSReceiverConnector
{
public:
    // The connect overrides fill this by position in a brace list, so the member order must stay
    // in step with those lists. Swapping two members of compatible type would compile and record
    // wrong values.
    struct Attempt
    {
        QString kind;   ///< "serial", "tcp" or "udp"
        QString target; ///< device, "host:port" or port
        GPSTypes::GPSType type = GPSTypes::GPSType::automatic;
        // Comes from the policy for serial attempts alone. The TCP and UDP overrides receive no
        // rate and record the constant 115200, so a check on this field says nothing about a
        // network attempt.
        quint32 baud = 0;
        bool allowPersistent = false;
        // Scheduler time in microseconds at the moment of the call; attemptSeconds() turns it into
        // whole seconds since the fixture was built.
        qint64 atUs = 0;
    };

    // Borrows the clock without owning it, so the clock must outlive the connector.
    explicit FakeConnector(ManualRuntimeScheduler *clock) : _clock(clock) {}

    // Mirrors the outcome of the last attempt until a test clears live to play a lost receiver.
    bool hasReceiver() const override { return live; }
    // Keeps the last text and the whole history: the last one answers what is shown now, the
    // history shows whether a message was repeated or whether the policy stayed silent.
    void setErrorMessage(const QString &message) override
    {
        errorMessage = message;
        errorMessages.append(message);
    }
    void disconnectSession(bool) override { live = false; }
    bool connectTcp(const QString &host, quint16 port, GPSTypes::GPSType type, bool allowPersistent) override
    {
        return _attempt({QStringLiteral("tcp"), QStringLiteral("%1:%2").arg(host).arg(port), type, 115200, allowPersistent, _clock->nowUs()});
    }
    bool connectUdp(quint16 port, const GPSUdpSenderRule &, GPSTypes::GPSType type) override
    {
        return _attempt({QStringLiteral("udp"), QString::number(port), type, 115200, false, _clock->nowUs()});
    }
    bool connectSerial(const QString &device, GPSTypes::GPSType type, quint32 baud, bool allowPersistent,
                       SerialPortManager::ReservationPtr reservation) override
    {
        // The policy has to hold the port before it opens it. An attempt without a reservation
        // aborts the whole test process here, whichever test is running, instead of being recorded
        // as an ordinary attempt.
        if (!reservation) {
            qFatal("connectSerial without a reservation");
        }
        return _attempt({QStringLiteral("serial"), device, type, baud, allowPersistent, _clock->nowUs()});
    }
    // Trims the name first, so a device saved with spaces around it still matches its entry in
    // usableDevices, and a name made of spaces is looked up as an empty one.
    bool isSerialDeviceUsable(const QString &device) const override { return usableDevices.contains(device.trimmed()); }
    QStringList rtkSerialPorts() override { return rtkPorts; }
    SerialPortManager::ReservationPtr reserveSerialPort(const QString &device) override
    {
        // An empty pointer is how a taken port is reported. The fake keeps no list of what it
        // handed out, so reserving the same device again succeeds while this flag is set.
        if (!reservable) {
            return {};
        }
        return std::make_shared<const SerialPortManager::Reservation>(SerialPortManager::Reservation{device});
    }

    bool live = false;
    // False by default, so a test that doesn't touch it gets a receiver that refuses every
    // connection, which is what the retry tests start from.
    bool connectSucceeds = false;
    bool reservable = true;
    QStringList usableDevices;
    // What USB detection sees. It is separate from usableDevices, so the detection tests set both
    // lists to the same ports.
    QStringList rtkPorts;
    QString errorMessage;
    QStringList errorMessages;
    QList<Attempt> attempts;

private:
    // Common end of the three connect overrides. It records the attempt before deciding the
    // result, so failed attempts are counted as well.
    bool _attempt(const Attempt &attempt)
    {
        attempts.append(attempt);
        // hasReceiver() must agree with the value returned here. A failed attempt therefore also
        // clears a session that was live before it.
        live = connectSucceeds;
        return connectSucceeds;
    }

    ManualRuntimeScheduler *_clock = nullptr;
};

// Leaves the remaining fields at their defaults, and the tests lean on two of them: auto-connect
// is on, and the baud rate is the automatic one that a passive role refuses.
GPSReceiverConfiguration serialBase(const QString &device)
{
    GPSReceiverConfiguration configuration;
    configuration.role = RTKSettings::ConfiguredBase;
    configuration.connectionType = RTKSettings::Serial;
    configuration.serialDevice = device;
    return configuration;
}

/// A policy over a fake receiver on the manual clock, ticking as the receiver's polling does.
struct PolicyFixture
{
    // Members are built in this order and destroyed in reverse. The clock comes first because the
    // connector and the policy take its address, and the policy is declared after both the objects
    // it points to so that it goes before them.
    ManualRuntimeScheduler clock;
    FakeConnector connector{&clock};
    // Tests assign to this after the policy was built and expect the next tick to follow the new
    // values. The policy therefore has to keep reading this very object, which must outlive it.
    GPSReceiverConfiguration configuration;
    GPSReceiverConnectionPolicy policy{&connector, configuration, &clock};
    // Zero point for attemptSeconds(), so the expected times hold whatever time the manual clock
    // starts at.
    const qint64 startUs = clock.nowUs();

    /// Ticks once now, then once a second for the given seconds.
    void tickFor(int seconds)
    {
        // This tick comes before the clock moves, so tickFor(n) makes n + 1 ticks. tickFor(16) on
        // a new fixture ticks at 0, 1, ... 16 s, and a second call starts with another tick at the
        // time the first one ended.
        policy.tick();
        for (int i = 0; i < seconds; ++i) {
            // Advancing before the tick leaves the clock on the time of the last tick when the
            // loop ends. Checks that subtract nowUs() afterwards depend on that.
            clock.advanceMs(1000);
            policy.tick();
        }
    }
    QList<qint64> attemptSeconds() const
    {
        QList<qint64> seconds;
        for (const FakeConnector::Attempt &attempt : connector.attempts) {
            // Integer division drops the fraction: an attempt 3.9 s after the start would be
            // listed as 3. With ticks on whole seconds nothing is lost.
            seconds.append((attempt.atUs - startUs) / 1'000'000);
        }
        return seconds;
    }
};

} // namespace

class GPSReceiverConnectionPolicyTest : public QObject
{
    Q_OBJECT

private slots:
    void startupArming_data();
    void startupArming();
    void connectSavedChecks_data();
    void connectSavedChecks();
    void retriesFollowTheBackoff();
    void unpluggedSavedDeviceWaitsAndReconnectsOnReturn();
    void usbReceiverTriedSixSecondsAfterFirstSight();
    void usbDeviceComingAndGoingIsNeverTried();
    void detectionSkipsTakenPortsSilently();
    void verdicts_data();
    void verdicts();
    void suspendedPolicyDoesNothing();
};

// An empty attempt column stands for no connection and no message. The values of a row must be
// streamed in the order the columns are added.
void GPSReceiverConnectionPolicyTest::startupArming_data()
{
    QTest::addColumn<GPSReceiverConfiguration>("configuration");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<QString>("attempt");

    GPSReceiverConfiguration tcp;
    tcp.connectionType = RTKSettings::Tcp;
    tcp.tcpHost = QStringLiteral(" 127.0.0.1 ");
    tcp.tcpPort = 2101;
    // Copied from the valid TCP setup, so the port alone decides that this row doesn't arm.
    GPSReceiverConfiguration tcpPortZero = tcp;
    tcpPortZero.tcpPort = 0;
    GPSReceiverConfiguration udpBase;
    udpBase.connectionType = RTKSettings::Udp;
    udpBase.udpPort = 14401;
    GPSReceiverConfiguration udpPassive = udpBase;
    udpPassive.role = RTKSettings::Passive;
    GPSReceiverConfiguration autoOff = serialBase(QStringLiteral("/dev/ttyGNSS"));
    autoOff.autoConnect = false;
    GPSReceiverConfiguration oddType = serialBase(QStringLiteral("/dev/ttyGNSS"));
    oddType.connectionType = static_cast<RTKSettings::ConnectionType>(5);

    QTest::newRow("serial device") << serialBase(QStringLiteral("/dev/ttyGNSS")) << true << QStringLiteral("serial /dev/ttyGNSS");
    QTest::newRow("connection type 5 is serial") << oddType << true << QStringLiteral("serial /dev/ttyGNSS");
    // Two spaces count as no device, so trimming has to come before the emptiness check.
    QTest::newRow("empty serial device") << serialBase(QStringLiteral("  ")) << false << QString();
    QTest::newRow("tcp host and port") << tcp << true << QStringLiteral("tcp 127.0.0.1:2101");
    QTest::newRow("tcp port 0") << tcpPortZero << false << QString();
    // The endpoint is complete, yet the configured base role keeps it from arming. The next row
    // has the same port with the passive role and does arm.
    QTest::newRow("udp configured base") << udpBase << false << QString();
    QTest::newRow("udp passive") << udpPassive << true << QStringLiteral("udp 14401");
    QTest::newRow("auto-connect off") << autoOff << false << QString();
}

// Checks in one pass whether the first tick arms the policy, what it connects to, and that a
// further tick doesn't change the decision.
void GPSReceiverConnectionPolicyTest::startupArming()
{
    QFETCH(GPSReceiverConfiguration, configuration);
    QFETCH(bool, armed);
    QFETCH(QString, attempt);

    PolicyFixture fixture;
    fixture.configuration = configuration;
    fixture.connector.usableDevices = {QStringLiteral("/dev/ttyGNSS")};
    fixture.connector.connectSucceeds = true;
    // One tick has to do both steps, arm and connect: the clock isn't moved before the attempt is
    // looked for.
    fixture.policy.tick();

    QCOMPARE(fixture.policy.armed(), armed);
    // A tick with auto-connect off leaves the start-up chance for when it is switched on.
    QCOMPARE(fixture.policy.startupPending(), !configuration.autoConnect);
    // Arming alone moves the mode to Saved. The rows that stay unarmed have a blank device or
    // port, a UDP base or auto-connect off, and remain at None.
    QCOMPARE(fixture.policy.mode(), armed ? GPSReceiverConnectionPolicy::Mode::Saved : GPSReceiverConnectionPolicy::Mode::None);
    if (attempt.isEmpty()) {
        QVERIFY(fixture.connector.attempts.isEmpty());
        // Start-up skips an unusable endpoint without a word. connectSaved() refuses the same kind
        // of settings with a message, as connectSavedChecks() shows, so the two paths must not be
        // merged carelessly.
        QVERIFY2(fixture.connector.errorMessages.isEmpty(), qPrintable(fixture.connector.errorMessages.join('|')));
    } else {
        QCOMPARE(fixture.connector.attempts.size(), 1);
        const FakeConnector::Attempt &made = fixture.connector.attempts.first();
        QCOMPARE(made.kind + QLatin1Char(' ') + made.target, attempt);
        QVERIFY2(!made.allowPersistent, "automatic connections never save to the receiver's flash");
    }
    // Start-up arms once: a later tick with the endpoint still incomplete arms nothing.
    fixture.policy.tick();
    // In the armed rows the receiver is live by now and the policy stays armed. With auto-connect
    // off the start-up chance is still pending, but this tick finds the setting off again.
    QCOMPARE(fixture.policy.armed(), armed);
}

// Each row is refused for one reason and expects the full sentence, so rewording a message in the
// policy means changing it here too.
void GPSReceiverConnectionPolicyTest::connectSavedChecks_data()
{
    QTest::addColumn<GPSReceiverConfiguration>("configuration");
    QTest::addColumn<bool>("reservable");
    QTest::addColumn<QString>("message");

    GPSReceiverConfiguration unknownType = serialBase(QStringLiteral("/dev/ttyGNSS"));
    unknownType.manufacturer = 42;
    // The port isn't assigned, so the row relies on a default configuration having TCP port 0. The
    // copies made from it below set their own port.
    GPSReceiverConfiguration tcpPortZero;
    tcpPortZero.connectionType = RTKSettings::Tcp;
    tcpPortZero.tcpHost = QStringLiteral("base.local");
    GPSReceiverConfiguration tcpNoHost = tcpPortZero;
    tcpNoHost.tcpHost = QStringLiteral("   ");
    tcpNoHost.tcpPort = 2101;
    GPSReceiverConfiguration tcpPortTooBig = tcpPortZero;
    // The check must run on the wide integer. connectTcp() takes a quint16, and narrowing 70000
    // first would give 70000 - 65536 = 4464, which looks like a valid port.
    tcpPortTooBig.tcpPort = 70000;
    GPSReceiverConfiguration udpBase;
    udpBase.connectionType = RTKSettings::Udp;
    udpBase.udpPort = 14401;
    GPSReceiverConfiguration udpPassivePortZero = udpBase;
    udpPassivePortZero.role = RTKSettings::Passive;
    udpPassivePortZero.udpPort = 0;
    GPSReceiverConfiguration passiveAutoBaud = serialBase(QStringLiteral("/dev/ttyGNSS"));
    // Changing the role is enough to make the settings invalid: the same serial configuration with
    // the configured base role connects in startupArming().
    passiveAutoBaud.role = RTKSettings::Passive;
    GPSReceiverConfiguration slowBaud = serialBase(QStringLiteral("/dev/ttyGNSS"));
    slowBaud.serialBaudRate = 600;

    QTest::newRow("unknown receiver type") << unknownType << true << QStringLiteral("Select a receiver type before connecting.");
    QTest::newRow("tcp port 0") << tcpPortZero << true << QStringLiteral("Enter the receiver's TCP host and port.");
    QTest::newRow("tcp without host") << tcpNoHost << true << QStringLiteral("Enter the receiver's TCP host and port.");
    QTest::newRow("tcp port above 65535") << tcpPortTooBig << true << QStringLiteral("Enter the receiver's TCP host and port.");
    QTest::newRow("udp configured base") << udpBase << true
                                         << QStringLiteral("A configured base needs a serial or TCP connection. UDP only receives data.");
    QTest::newRow("udp port 0") << udpPassivePortZero << true << QStringLiteral("Enter the UDP port that receives the data.");
    QTest::newRow("empty serial device") << serialBase(QString()) << true
                                         << QStringLiteral("Select an available serial device that is not a bootloader.");
    QTest::newRow("missing serial device") << serialBase(QStringLiteral("/dev/ttyGone")) << true
                                           << QStringLiteral("Select an available serial device that is not a bootloader.");
    QTest::newRow("passive at automatic rate") << passiveAutoBaud << true
                                               << QStringLiteral("Select a valid serial baud rate; passive input requires an explicit rate");
    QTest::newRow("rate below 1200") << slowBaud << true
                                     << QStringLiteral("Select a valid serial baud rate; passive input requires an explicit rate");
    // Device, type and rate are fine here, so the refusal comes from the reservation, the last
    // thing needed before connectSerial().
    QTest::newRow("port taken") << serialBase(QStringLiteral("/dev/ttyGNSS")) << false << QStringLiteral("The selected serial device is already in use.");
}

// Calls connectSaved() directly, without a tick, so the result and the message belong to this
// single call.
void GPSReceiverConnectionPolicyTest::connectSavedChecks()
{
    QFETCH(GPSReceiverConfiguration, configuration);
    QFETCH(bool, reservable);
    QFETCH(QString, message);

    PolicyFixture fixture;
    fixture.configuration = configuration;
    fixture.connector.usableDevices = {QStringLiteral("/dev/ttyGNSS")};
    fixture.connector.reservable = reservable;
    QVERIFY(!fixture.policy.connectSaved(true));
    QCOMPARE(fixture.connector.errorMessage, message);
    // The refusal has to come before the connector is asked to connect. A connection that was
    // tried and failed would also return false, but would leave an attempt here.
    QVERIFY(fixture.connector.attempts.isEmpty());
}

// Failed automatic attempts become due 1, 2 and 4 s after each failure and run on the first tick
// after that; a receiver that became ready starts the series again at 1 s.
void GPSReceiverConnectionPolicyTest::retriesFollowTheBackoff()
{
    PolicyFixture fixture;
    fixture.configuration = serialBase(QStringLiteral("/dev/ttyGNSS"));
    fixture.connector.usableDevices = {QStringLiteral("/dev/ttyGNSS")};
    // The connector refuses each attempt, so the series runs on undisturbed for 17 ticks.
    fixture.tickFor(16);
    // Each time is the previous one plus a doubled delay: a failure at 0 s is due at 1, at 1 s due
    // at 3, at 3 s due at 7 and at 7 s due at 15.
    QCOMPARE(fixture.attemptSeconds(), (QList<qint64>{0, 1, 3, 7, 15}));
    // The failure at 15 s set a delay of 16 s, so the retry is due at 31 s. The clock stands at 16
    // s, which leaves 15 s.
    QCOMPARE(fixture.policy.retryDueUs().value() - fixture.clock.nowUs(), 16'000'000 - 1'000'000);

    fixture.connector.connectSucceeds = true;
    // Lands exactly on the due time of 31 s, so a retry must run when its due time is reached and
    // not one tick later.
    fixture.clock.advanceMs(15'000);
    fixture.policy.tick();
    QVERIFY(fixture.connector.live);
    // Reports readiness separately from the successful connect. It leaves no retry pending and
    // puts the backoff back to its start, which the 1 s delay after the loss below depends on.
    fixture.policy.receiverReady();
    QVERIFY(!fixture.policy.retryDueUs());

    // The receiver is lost: the next retry is due 1 s later again.
    fixture.connector.live = false;
    // Without this the next attempt would succeed; the loss is meant to leave a receiver that
    // can't be reached.
    fixture.connector.connectSucceeds = false;
    const qint64 lostAtUs = fixture.clock.nowUs();
    QCOMPARE(fixture.policy.sessionEnded(false), GPSReceiverConnectionPolicy::Verdict::SavedRetry);
    QCOMPARE(*fixture.policy.retryDueUs() - lostAtUs, 1'000'000);
    // The delays stop growing at 30 s.
    for (int i = 0; i < 8; ++i) {
        // The 1 s delay is used up, so doubling would give 2, 4, 8, 16 and then 32 s. The limit
        // turns the fifth into 30 s, and the remaining calls show that it stays there.
        fixture.policy._scheduleRetry();
    }
    QCOMPARE(fixture.policy.backoff().currentDelayMs, 30000);
}

// A saved device that disappears replaces the timed retries with a wait for the device, and its
// return ends that wait.
void GPSReceiverConnectionPolicyTest::unpluggedSavedDeviceWaitsAndReconnectsOnReturn()
{
    PolicyFixture fixture;
    fixture.configuration = serialBase(QStringLiteral("/dev/ttyGNSS"));
    fixture.connector.usableDevices = {QStringLiteral("/dev/ttyGNSS")};
    fixture.tickFor(1); // two failures: a retry is due 2 s after the second
    QCOMPARE(fixture.connector.attempts.size(), 2);

    fixture.connector.usableDevices.clear();
    // Six ticks, from 1 s to 6 s, without the device. The retry that was due at 3 s falls into
    // this span and must not turn into an attempt, as the unchanged count of 2 shows.
    fixture.tickFor(5);
    QVERIFY(fixture.policy.waitingForDevice());
    // The count matters: the message is set when the wait begins and not again on the later ticks.
    QCOMPARE(fixture.connector.errorMessages.count(QStringLiteral("Waiting for the receiver on /dev/ttyGNSS.")), 1);
    QCOMPARE(fixture.connector.attempts.size(), 2);

    // Plugged back while a retry delay is still running: connected on the next tick.
    fixture.policy._scheduleRetry();
    fixture.connector.usableDevices = {QStringLiteral("/dev/ttyGNSS")};
    fixture.connector.connectSucceeds = true;
    fixture.clock.advanceMs(1000);
    fixture.policy.tick();
    QCOMPARE(fixture.connector.attempts.size(), 3);
    QVERIFY(!fixture.policy.waitingForDevice());
}

// Follows a detected receiver from plugging in through a lost session to unplugging, with no saved
// device set.
void GPSReceiverConnectionPolicyTest::usbReceiverTriedSixSecondsAfterFirstSight()
{
    PolicyFixture fixture;
    // An empty device leaves start-up nothing to arm, so the policy turns to USB detection.
    fixture.configuration = serialBase(QString());
    fixture.configuration.manufacturer = 4; // u-blox
    fixture.tickFor(2);
    fixture.connector.rtkPorts = {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyACM1")};
    fixture.connector.usableDevices = fixture.connector.rtkPorts;
    // Taken right after the tick at 2 s. The policy sees the ports at the next tick, at 3 s, and
    // tries one at 9 s, which is 7 s after this value.
    const qint64 seenAtUs = fixture.clock.nowUs();
    fixture.connector.connectSucceeds = true;
    // Stops at the first attempt. The limit of 8 ticks ends the loop if none is made, and the size
    // check below then fails instead of the test hanging.
    for (int i = 0; i < 8 && fixture.connector.attempts.isEmpty(); ++i) {
        fixture.clock.advanceMs(1000);
        fixture.policy.tick();
    }
    QCOMPARE(fixture.connector.attempts.size(), 1);
    const FakeConnector::Attempt &attempt = fixture.connector.attempts.first();
    QCOMPARE(attempt.atUs - seenAtUs, 6'000'000 + 1'000'000); // first seen on the tick after plugging
    // Both ports became visible on the same tick, and the first in the list wins.
    QCOMPARE(attempt.target, QStringLiteral("/dev/ttyACM0"));
    QCOMPARE(attempt.type, GPSTypes::GPSType::ublox);
    QCOMPARE(attempt.baud, 0u);
    QVERIFY(!attempt.allowPersistent);
    QCOMPARE(fixture.policy.mode(), GPSReceiverConnectionPolicy::Mode::Detected);
    QCOMPARE(fixture.policy.detectedDevice(), QStringLiteral("/dev/ttyACM0"));
    // Choosing a port empties the candidate list, so /dev/ttyACM1 doesn't stay behind as a
    // half-waited candidate while the first one is in use.
    QVERIFY(fixture.policy.candidates().empty());

    // The detected receiver drops its session: it is retried on its own device after 1 s.
    fixture.connector.live = false;
    fixture.connector.connectSucceeds = false;
    QCOMPARE(fixture.policy.sessionEnded(false), GPSReceiverConnectionPolicy::Verdict::DetectedRetry);
    // Exactly the retry delay. The retry goes straight to the known device and doesn't wait the
    // six seconds again.
    fixture.clock.advanceMs(1000);
    fixture.policy.tick();
    QCOMPARE(fixture.connector.attempts.size(), 2);
    QCOMPARE(fixture.connector.attempts.last().target, QStringLiteral("/dev/ttyACM0"));

    // Unplugged: detection falls back to idle.
    QCOMPARE(fixture.policy.sessionEnded(true), GPSReceiverConnectionPolicy::Verdict::DetectedUnplugged);
    QCOMPARE(fixture.policy.mode(), GPSReceiverConnectionPolicy::Mode::None);
    // An unplugged detected receiver leaves no timer behind, whereas an unplugged saved one is
    // waited for.
    QVERIFY(!fixture.policy.retryDueUs());
}

// A flaky USB device listed only every other second never stays long enough to be tried, and
// nothing breaks meanwhile.
void GPSReceiverConnectionPolicyTest::usbDeviceComingAndGoingIsNeverTried()
{
    PolicyFixture fixture;
    fixture.configuration = serialBase(QString());
    for (int second = 0; second < 30; ++second) {
        // Listed on even seconds and gone on odd ones, so no two ticks in a row see it. There are
        // 15 sightings spread over 28 s: if the policy kept the first sighting after the port
        // vanished, it would try the port at 6 s.
        fixture.connector.rtkPorts = (second % 2 == 0) ? QStringList{QStringLiteral("/dev/ttyACM0")} : QStringList();
        fixture.connector.usableDevices = fixture.connector.rtkPorts;
        // Ticks before advancing, unlike tickFor(), so the policy sees the list that was set for
        // this second.
        fixture.policy.tick();
        fixture.clock.advanceMs(1000);
    }
    QVERIFY(fixture.connector.attempts.isEmpty());
    QVERIFY(fixture.connector.errorMessages.isEmpty());
}

// Separates two reasons for not connecting during detection: a taken port is passed over without a
// message, while an unusable receiver type is reported.
void GPSReceiverConnectionPolicyTest::detectionSkipsTakenPortsSilently()
{
    PolicyFixture fixture;
    fixture.configuration = serialBase(QString());
    fixture.connector.rtkPorts = {QStringLiteral("/dev/ttyACM0")};
    fixture.connector.usableDevices = fixture.connector.rtkPorts;
    fixture.connector.reservable = false;
    // Runs past the six-second wait that ends at 6 s, so the last ticks do reach the refused
    // reservation.
    fixture.tickFor(10);
    QVERIFY(fixture.connector.attempts.isEmpty());
    QVERIFY(fixture.connector.errorMessages.isEmpty());
    QCOMPARE(fixture.policy.mode(), GPSReceiverConnectionPolicy::Mode::None);

    // An unknown manufacturer reports it and keeps retrying.
    fixture.connector.reservable = true;
    // The port has been listed for 10 s by now, so the two ticks at 10 and 11 s are enough to
    // reach the type check.
    fixture.configuration.manufacturer = 42;
    fixture.tickFor(1);
    QCOMPARE(fixture.connector.errorMessage, QStringLiteral("Select a receiver type before connecting."));
    QVERIFY(fixture.policy.retryDueUs());
}

// Each row gives the state before the session ends, the reason for the end and the state expected
// afterwards. No row has both a retry pending and a wait for the device: a timer or the device's
// return brings the receiver back, not both.
void GPSReceiverConnectionPolicyTest::verdicts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("deviceRemoved");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<bool>("retryPending");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<int>("modeAfter");

    using V = GPSReceiverConnectionPolicy::Verdict;
    // These must match the numeric values of the policy's Mode, because verdicts() casts them
    // back. Reordering that enumeration breaks the rows without a compile error.
    const int none = 0, saved = 1, detected = 2;
    const QString dev = QStringLiteral("/dev/ttyGNSS");
    QTest::newRow("detected, lost") << detected << false << QString() << false << int(V::DetectedRetry) << true << false << detected;
    QTest::newRow("detected, unplugged") << detected << false << QString() << true << int(V::DetectedUnplugged) << false << false << none;
    // A device entered while a detected receiver was running ends detection: no retry, and the
    // mode falls back to None.
    QTest::newRow("detected, device set since") << detected << false << dev << false << int(V::NoRetry) << false << false << none;
    QTest::newRow("saved armed, lost") << saved << true << dev << false << int(V::SavedRetry) << true << false << saved;
    QTest::newRow("saved armed, unplugged") << saved << true << dev << true << int(V::SavedUnplugged) << false << true << saved;
    // Without arming, a lost saved session isn't brought back, even though the device is still
    // configured.
    QTest::newRow("saved, not armed") << saved << false << dev << false << int(V::NoRetry) << false << false << none;
    QTest::newRow("idle, unplugged") << none << false << dev << true << int(V::NoRetry) << false << false << none;
}

// Puts the policy into the wanted state through its setters instead of ticking into it, so a row
// can also hold combinations such as saved but not armed.
void GPSReceiverConnectionPolicyTest::verdicts()
{
    QFETCH(int, mode);
    QFETCH(bool, armed);
    QFETCH(QString, device);
    QFETCH(bool, deviceRemoved);
    QFETCH(int, verdict);
    QFETCH(bool, retryPending);
    QFETCH(bool, waiting);
    QFETCH(int, modeAfter);

    PolicyFixture fixture;
    fixture.configuration = serialBase(device);
    fixture.policy.setMode(static_cast<GPSReceiverConnectionPolicy::Mode>(mode));
    fixture.policy.setArmed(armed);
    // Runs before the remaining checks because this call changes the retry, the wait and the mode
    // they read.
    QCOMPARE(int(fixture.policy.sessionEnded(deviceRemoved)), verdict);
    QCOMPARE(fixture.policy.retryDueUs().has_value(), retryPending);
    if (retryPending) {
        // The policy is new, so its first delay of 1 s applies, and the clock hasn't moved since
        // the session ended.
        QCOMPARE(*fixture.policy.retryDueUs() - fixture.clock.nowUs(), 1'000'000);
    }
    QCOMPARE(fixture.policy.waitingForDevice(), waiting);
    QCOMPARE(int(fixture.policy.mode()), modeAfter);
}

// The settings are the ones that connect on the first tick in startupArming(), so the suspension
// alone explains the missing attempts.
void GPSReceiverConnectionPolicyTest::suspendedPolicyDoesNothing()
{
    PolicyFixture fixture;
    fixture.configuration = serialBase(QStringLiteral("/dev/ttyGNSS"));
    fixture.connector.usableDevices = {QStringLiteral("/dev/ttyGNSS")};
    fixture.policy.setSuspended(true);
    fixture.tickFor(10);
    QVERIFY(fixture.connector.attempts.isEmpty());
    // Ticks made while suspended don't use up the single start-up chance, so it is still there
    // after the suspension.
    QVERIFY(fixture.policy.startupPending());
}

// Generates a main() with a QCoreApplication, so no display is needed. The moc include that
// follows belongs to it: the Q_OBJECT class is defined in this .cpp, and without the generated
// code its meta-object would be missing at link time.
QTEST_GUILESS_MAIN(GPSReceiverConnectionPolicyTest)
#include "tst_GPSReceiverConnectionPolicy.moc"
