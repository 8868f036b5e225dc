// The NTRIP manager against real casters on loopback (the Node caster and rtklib's str2str), with
// every timer on a manual clock: the reconnect waits and the give-up, the caster's Retry-After,
// failures that are not retried, waiting for the network, the settings debounce, live changes of
// the connection and of the message filter, and what reaches the log.

#include "ManualRuntimeScheduler.h"
#include "MOXNetworkAvailabilityMonitor.h"
#include "NTRIPConnectionStats.h"
#include "NTRIPManagerTestSupport.h"
#include "NTRIPSourceTableController.h"
#include "NTRIPTransport.h"
#include "TestLogCapture.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace NTRIPTestCasters;
using namespace NTRIPManagerTestSupport;
using Status = NTRIPManager::ConnectionStatus;

// Drives an NTRIPManager through its connection states, with real loopback sockets delivering
// answers and failures and a ManualRuntimeScheduler deciding when waits end. The usual path is a
// Configuration handed over, then init(), then a QTRY poll until the sockets have brought the
// manager to a state, then advanceMs() to fire the timer under test. Because the manual clock
// stands still during polls, a retry cannot run before a test asks for it, and limits can be
// checked to the millisecond. State set off by a timer or a direct call is compared at once,
// without polling. The fixture stream is shared by the tests, made once before them and only read
// afterwards.
class NTRIPManagerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others, and a failure here skips them, so no test has
    // to check the fixture stream again.
    void initTestCase();

    void backoffDoublesToThirtySecondsAndGivesUpAfterHundredAttempts();
    void onlyADeliveredFrameResetsTheBackoff();
    void retryAfterIsHonouredUpToFiveMinutes();
    // Qt Test calls the slot with the _data suffix first and then runs the test of the same name
    // once per row; renaming one without the other breaks the pairing.
    void badAnswerClosesAndBacksOff_data();
    void badAnswerClosesAndBacksOff();
    void authenticationFailureIsNotRetried_data();
    void authenticationFailureIsNotRetried();
    void waitsForTheNetworkInsteadOfRetrying();
    void networkLostWhileAWaitRunsDoesNotCountTheAttempt();
    void localCasterIsRetriedWithoutNetwork_data();
    void localCasterIsRetriedWithoutNetwork();
    void settingChangesAreAppliedOnceAfterTheDebounce();
    void liveReconfigureReconnectsAndKeepsTheBackoff();
    void whitelistChangeAppliesToTheLiveStream();
    void emptyMountpointEndsInError();
    void browseErrorClearsWhenTheCasterSettingsChange();
    void turningSelfSignedOffForgetsThePin();
    void passwordNeverReachesTheLog();
    void lifecycleCalls();

private:
    /// The failure text of the current "Reconnecting in Ns: text" status.
    static QString _failureText(const NTRIPManager &manager);

    // Filled by initTestCase(). The Node caster reads it through its path, while tests with
    // str2str feed its frames or its clean bytes themselves.
    FixtureStream _stream;
};

void NTRIPManagerTest::initTestCase()
{
    QVERIFY2(_stream.make(), "python3 with crcmod (Debian python3-crcmod) is needed");
    // The whitelist test waits until the counts of 1005 and 1077 reach those of the stream. With
    // none of a number in the stream it would wait for 0 and pass without a frame having arrived.
    QVERIFY(_stream.countOf(1005) > 0);
    QVERIFY(_stream.countOf(1077) > 0);
}

// Returns what follows the first "s: " of the status, so "Reconnecting in 16s: refused" gives
// "refused". A status without a wait, such as "Waiting for network", gives an empty string, which
// callers must check for.
QString NTRIPManagerTest::_failureText(const NTRIPManager &manager)
{
    const QString message = manager.statusMessage();
    // The first match is the one behind the seconds, as nothing in "Reconnecting in N" contains
    // it; a failure text with its own "s: " is therefore kept whole.
    const qsizetype colon = message.indexOf(QStringLiteral("s: "));
    return (colon < 0) ? QString() : message.mid(colon + 3);
}

// Nobody listens on the port: every attempt fails at once, and none delivers a frame.
void NTRIPManagerTest::backoffDoublesToThirtySecondsAndGivesUpAfterHundredAttempts()
{
    // Declared before the manager, here and in the other tests: locals are destroyed in reverse
    // order, so the scheduler outlives the manager that holds a pointer to it.
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    manager.setConfiguration(enabledConfiguration(QStringLiteral("127.0.0.1"), freePort(), QStringLiteral("MNT")));
    manager.init();
    // Compared without polling: init() starts the attempt itself, while the refusal can only come
    // in through the event loop.
    QCOMPARE(manager.connectionStatus(), Status::Connecting);

    // Each wait doubles the one before until the cap: after 16000 the next would be 32000, so
    // 30000 is expected instead.
    const QList<qint64> firstWaits = {1000, 2000, 4000, 8000, 16000, 30000};
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
        // Attempts 0 to 5 take their wait from the list; from 6 on the index is past its end and
        // value() returns the default, the cap.
        const qint64 waitMs = firstWaits.value(attempt, 30000);
        const QString failure = _failureText(manager);
        QVERIFY2(!failure.isEmpty(), qPrintable(manager.statusMessage()));
        // The failure text depends on the platform, so it is cut from the message and put back;
        // what this pins down is the number of seconds and the wording around the text.
        QCOMPARE(manager.statusMessage(), QStringLiteral("Reconnecting in %1s: %2").arg(waitMs / 1000).arg(failure));
        // A retry is counted when its wait is scheduled, not when the wait ends: the first failure
        // already shows 1.
        QCOMPARE(manager.backoff().attempts, attempt + 1);
        QVERIFY(!manager.transport());

        // Stopping 1 ms short and then adding that millisecond proves the wait is neither shorter
        // nor longer than announced.
        scheduler.advanceMs(waitMs - 1);
        QCOMPARE(manager.connectionStatus(), Status::Reconnecting);
        scheduler.advanceMs(1);
        QCOMPARE(manager.connectionStatus(), Status::Connecting);
    }

    // The 101st failure of the series ends it.
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Error, 20000);
    QVERIFY(manager.statusMessage().startsWith(QStringLiteral("Gave up after 100 reconnect attempts: ")));
    // Being longer than the prefix means that the text of the last failure follows it.
    QVERIFY(manager.statusMessage().size() > QStringLiteral("Gave up after 100 reconnect attempts: ").size());
    // An hour is 120 times the longest wait, so a retry still scheduled would have fired by now.
    scheduler.advanceMs(3600000);
    QCOMPARE(manager.connectionStatus(), Status::Error);
    QCOMPARE(scheduler.pendingTasks(), 0);

    // Retrying starts a fresh series and asks the settings to turn the client on.
    QSignalSpy enableRequested(&manager, &NTRIPManager::enableRequested);
    manager.retryNTRIP();
    QCOMPARE(manager.connectionStatus(), Status::Connecting);
    QCOMPARE(enableRequested.count(), 1);
    // The fresh series is what makes the next failure wait 1 s again instead of giving up at once.
    QCOMPARE(manager.backoff().attempts, 0);
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QVERIFY(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 1s: ")));
}

// Reaching Connected does not end a failure series; a delivered correction frame does.
void NTRIPManagerTest::onlyADeliveredFrameResetsTheBackoff()
{
    // str2str accepts the session but sends no corrections until the test feeds it, which gives a
    // connection that is up and yet delivers nothing.
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    NTRIPManager::Configuration configuration = enabledStr2StrConfiguration(caster.port());
    manager.setConfiguration(configuration);
    manager.init();

    // Each round connects, stays silent until the watchdog ends the session, and sits out the
    // wait. If reaching Connected reset the series, each round would announce 1 s.
    for (const int seconds : {1, 2, 4}) {
        QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Connected, 20000);
        scheduler.advanceMs(NTRIPHttpTransport::dataWatchdogMs); // silent caster
        // The watchdog fires inside advanceMs(), so the new status is there when the call returns.
        QCOMPARE(manager.connectionStatus(), Status::Reconnecting);
        QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in %1s: ").arg(seconds)), qPrintable(manager.statusMessage()));
        // Ending the wait only starts the next attempt. The connection itself needs the event
        // loop, which is why the loop begins with a poll.
        scheduler.advanceMs(seconds * 1000);
    }

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Connected, 20000);
    QCOMPARE(manager.backoff().attempts, 3);
    // The cut at 8192 bytes may fall inside a frame; that does no harm, as a single delivered
    // frame is enough to reset the backoff.
    caster.feedPaced(_stream.clean.left(8192));
    QTRY_VERIFY_WITH_TIMEOUT(manager.connectionStats()->messagesReceived() > 0, 20000);
    QCOMPARE(manager.backoff().attempts, 0);
    // The clock has not moved since the frames came in, so advancing by the full watchdog time
    // reaches its limit exactly.
    scheduler.advanceMs(NTRIPHttpTransport::dataWatchdogMs);
    QCOMPARE(manager.connectionStatus(), Status::Reconnecting);
    // After three failures the series would have gone on with 8 s; 1 s shows that the delivered
    // frame started it over.
    QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 1s: ")), qPrintable(manager.statusMessage()));
}

// A busy caster asks for 600 s; the manager waits the most it allows, 300 s.
void NTRIPManagerTest::retryAfterIsHonouredUpToFiveMinutes()
{
    NodeCaster caster;
    QVERIFY2(caster.start({}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    manager.setConfiguration(enabledConfiguration(QStringLiteral("127.0.0.1"), caster.port(), QStringLiteral("BUSY")));
    manager.init();

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 300s: ")), qPrintable(manager.statusMessage()));
    // The status of the caster's answer stays visible in the failure text while the manager waits.
    QVERIFY(manager.statusMessage().contains(QStringLiteral("503")));
    // 299999 ms and then 1 ms show that the announced 300 s is also the time really waited, not
    // just the number in the message.
    scheduler.advanceMs(299999);
    QCOMPARE(manager.connectionStatus(), Status::Reconnecting);
    scheduler.advanceMs(1);
    QCOMPARE(manager.connectionStatus(), Status::Connecting);

    // The caster's wait does not replace the backoff's own series: the next wait is still 300 s,
    // and the backoff's delay has moved on one step.
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 300s: ")), qPrintable(manager.statusMessage()));
    // The backoff steps on with each failure even while the caster's longer wait is used in its
    // place: 1000 to 2000 at the first, 2000 to 4000 at the second.
    QCOMPARE(manager.backoff().currentDelayMs, 4000);
}

// Each row breaks one rule for the answer's head and names the failure text it must lead to. The
// two oversized heads have no closing blank line, so the limits must trip while the head is still
// being read.
void NTRIPManagerTest::badAnswerClosesAndBacksOff_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("failure");
    QByteArray manyHeaders = "HTTP/1.1 200 OK\r\n";
    // Runs from 0 to 128, which makes 129 headers, one over the limit. At no more than 17 bytes
    // each they come to little over 2 KiB, so the size limit cannot be what trips.
    for (int i = 0; i < 129; ++i) {
        manyHeaders += "X-Filler-" + QByteArray::number(i) + ": 1\r\n";
    }
    QTest::newRow("garbage status line") << QByteArray("GARBAGE\r\n\r\n") << QStringLiteral("Invalid HTTP status line");
    // repeated() binds before the plus, so only the header line is multiplied: 40 + 2 + 4000 + 2 =
    // 4044 bytes, times 9 is 36396, over the 32768 allowed. Eight lines and the status line would
    // be 32369 and still fit. Nine headers stay far from the limit on their number.
    QTest::newRow("headers over 32 KiB") << "HTTP/1.1 200 OK\r\n" + QByteArray(40, 'X').append(": ").append(QByteArray(4000, 'v')).append("\r\n").repeated(9)
                                       << QStringLiteral("HTTP response header too large");
    QTest::newRow("more than 128 headers") << manyHeaders << QStringLiteral("Too many HTTP response headers");
}

// A caster answering nonsense is dropped, and the manager waits the first backoff step.
void NTRIPManagerTest::badAnswerClosesAndBacksOff()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, failure);
    QTcpServer caster;
    // Port 0 lets the system choose a free port; the configuration below reads it back with
    // serverPort().
    QVERIFY(caster.listen(QHostAddress::LocalHost, 0));
    QPointer<QTcpSocket> client;
    bool closedByStation = false;
    connect(&caster, &QTcpServer::newConnection, this, [&]() {
        client = caster.nextPendingConnection();
        // This caster never closes the connection itself, so a disconnect here means that the
        // manager's side dropped it.
        connect(client, &QTcpSocket::disconnected, this, [&]() { closedByStation = true; });
        // The socket is captured by value, so the answer goes to the connection that sent the
        // request, whatever client points to by then.
        connect(client, &QTcpSocket::readyRead, this, [&, socket = client.data()]() {
            // The blank line ends the head of an HTTP request; the caster holds its answer back
            // until it has seen one.
            if (socket->readAll().contains("\r\n\r\n")) {
                socket->write(answer);
            }
        });
    });

    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    manager.setConfiguration(enabledConfiguration(QStringLiteral("127.0.0.1"), caster.serverPort(), QStringLiteral("MNT")));
    manager.init();

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QCOMPARE(manager.statusMessage(), QStringLiteral("Reconnecting in 1s: ") + failure);
    QCOMPARE(manager.backoff().attempts, 1);
    // Polled, because the manager may already be waiting for its retry when the close reaches the
    // caster's socket.
    QTRY_VERIFY_WITH_TIMEOUT(closedByStation, 20000);
}

// The two casters refuse in different ways, one with a bare status line and a close, the other
// with a full HTTP answer; both must lead to the same status and message.
void NTRIPManagerTest::authenticationFailureIsNotRetried_data()
{
    QTest::addColumn<bool>("str2str");
    QTest::newRow("str2str, bare 401 and close") << true;
    QTest::newRow("HTTP caster, 401 with a page") << false;
}

// Wrong credentials do not get better by repeating them, so the manager must end in Error with no
// retry scheduled. Only the caster of the current row is started.
void NTRIPManagerTest::authenticationFailureIsNotRetried()
{
    QFETCH(bool, str2str);
    Str2StrCaster rtklib;
    NodeCaster node;
    NTRIPManager::Configuration configuration;
    if (str2str) {
        QVERIFY2(rtklib.start(), "rtklib's str2str is needed");
        configuration = enabledConfiguration(QStringLiteral("127.0.0.1"), rtklib.port(), QStringLiteral("MNT"));
    } else {
        QVERIFY2(node.start({}), "node is needed");
        configuration = enabledConfiguration(QStringLiteral("127.0.0.1"), node.port(), QStringLiteral("AUTH"));
    }
    configuration.connection.username = QStringLiteral("user");
    configuration.connection.password = QStringLiteral("wrong");

    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    // Created before the configuration is handed over, so that the change to Connecting is counted
    // as well.
    QSignalSpy statusChanges(&manager, &NTRIPManager::connectionStatusChanged);
    manager.setConfiguration(configuration);
    manager.init();

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Error, 20000);
    QCOMPARE(manager.statusMessage(), QStringLiteral("Authentication failed (401): check username and password"));
    QCOMPARE(manager.connectionStatusText(), QStringLiteral("Error"));
    QCOMPARE(statusChanges.count(), 2); // Connecting, Error
    QVERIFY(!manager.transport());
    scheduler.advanceMs(3600000);
    QCOMPARE(manager.connectionStatus(), Status::Error);
    // Still two changes after an hour: the manager has not gone through Reconnecting or made
    // another attempt.
    QCOMPARE(statusChanges.count(), 2);
    // The refusal never entered the backoff, so there is no failure series to carry over.
    QCOMPARE(manager.backoff().attempts, 0);
}

// With the network down, a failed remote caster must not use up retries. The manager waits without
// a timer, and only the monitor's report that the network is back starts the next attempt.
void NTRIPManagerTest::waitsForTheNetworkInsteadOfRetrying()
{
    // Order matters: the monitor's function refers to this object and the manager holds a pointer
    // to the monitor, so they are declared in that order and destroyed the other way round.
    FakeNetworkInformation information;
    information.setReachability(QNetworkInformation::Reachability::Disconnected);
    MOXNetworkAvailabilityMonitor monitor([&information]() -> QObject * { return &information; });
    QVERIFY(!monitor.isAvailable());

    // 0.0.0.0 is not a loopback name, so the manager takes it for a remote caster; connecting to it
    // still stays on this machine, where nobody listens on the port.
    ManualRuntimeScheduler scheduler;
    // The last argument carries the manager's collaborators, first the correction manager, absent
    // here, then the network monitor.
    NTRIPManager manager(nullptr, &scheduler, {nullptr, &monitor});
    manager.setConfiguration(enabledConfiguration(QStringLiteral("0.0.0.0"), freePort(), QStringLiteral("MNT")));
    manager.init();

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QCOMPARE(manager.statusMessage(), QStringLiteral("Waiting for network"));
    QVERIFY(manager.isWaitingForNetwork());
    QCOMPARE(manager.backoff().attempts, 0);
    // Nothing is scheduled during this wait, so moving the clock by ten minutes below cannot end
    // it.
    QCOMPARE(scheduler.pendingTasks(), 0);
    scheduler.advanceMs(600000);
    QCOMPARE(manager.connectionStatus(), Status::Reconnecting);
    QCOMPARE(manager.statusMessage(), QStringLiteral("Waiting for network"));

    // Back online: the next attempt starts at once, and its failure waits the first step.
    QSignalSpy statusChanges(&manager, &NTRIPManager::connectionStatusChanged);
    information.setReachability(QNetworkInformation::Reachability::Online);
    // The change of reachability passes through monitor and manager in the same call, so no
    // polling is needed.
    QCOMPARE(manager.connectionStatus(), Status::Connecting);
    QVERIFY(!manager.isWaitingForNetwork());
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 1s: ")), qPrintable(manager.statusMessage()));
    // The first failure counted is the one after the network came back; the time spent waiting for
    // it added none.
    QCOMPARE(manager.backoff().attempts, 1);

    // The network returning while nothing waits for it changes nothing.
    information.setReachability(QNetworkInformation::Reachability::Disconnected);
    // Taken after the network has gone, so that only what its return sets off is measured. The
    // manager is in a timed wait now, and that wait must simply go on.
    const int changesSoFar = statusChanges.count();
    information.setReachability(QNetworkInformation::Reachability::Online);
    QCOMPARE(statusChanges.count(), changesSoFar);
    QCOMPARE(manager.connectionStatus(), Status::Reconnecting);
}

// The network drops during a wait: when the wait ends the manager waits for the network instead,
// and the attempt it had counted is taken back.
void NTRIPManagerTest::networkLostWhileAWaitRunsDoesNotCountTheAttempt()
{
    // The reachability is left at its default here; the two timed waits below rely on it counting
    // as available.
    FakeNetworkInformation information;
    MOXNetworkAvailabilityMonitor monitor([&information]() -> QObject * { return &information; });
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler, {nullptr, &monitor});
    manager.setConfiguration(enabledConfiguration(QStringLiteral("0.0.0.0"), freePort(), QStringLiteral("MNT")));
    manager.init();

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    // Ends the first wait of 1 s. The second attempt fails as well, which brings the series to two
    // attempts and the announced wait to 2 s.
    scheduler.advanceMs(1000);
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 2s: ")), qPrintable(manager.statusMessage()));
    QCOMPARE(manager.backoff().attempts, 2);

    information.setReachability(QNetworkInformation::Reachability::Disconnected);
    // The wait runs its full 2 s although the network is already gone; the manager looks at the
    // network when the wait ends.
    scheduler.advanceMs(2000);
    QCOMPARE(manager.connectionStatus(), Status::Reconnecting);
    QCOMPARE(manager.statusMessage(), QStringLiteral("Waiting for network"));
    // Taking the attempt back undoes both values of the backoff: attempts go from 2 to 1 and the
    // next delay from 4000 to 2000.
    QCOMPARE(manager.backoff().attempts, 1);
    QCOMPARE(manager.backoff().currentDelayMs, 2000);

    information.setReachability(QNetworkInformation::Reachability::Online);
    QCOMPARE(manager.connectionStatus(), Status::Connecting);
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    // The same 2 s as before the network went: the series resumes at the step it had reached,
    // neither skipping to 4 s nor starting over.
    QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 2s: ")), qPrintable(manager.statusMessage()));
}

// Names and addresses of this machine that the manager must recognise: the name in any case, more
// than one address of the IPv4 loopback range, and the IPv6 loopback.
void NTRIPManagerTest::localCasterIsRetriedWithoutNetwork_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("localhost") << QStringLiteral("localhost");
    QTest::newRow("LocalHost") << QStringLiteral("LocalHost");
    QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1");
    QTest::newRow("127.0.0.2") << QStringLiteral("127.0.0.2");
    QTest::newRow("::1") << QStringLiteral("::1");
}

// The counterpart of the wait for the network: a caster on this machine needs none, so with the
// network down its failure still gets a timed retry.
void NTRIPManagerTest::localCasterIsRetriedWithoutNetwork()
{
    QFETCH(QString, host);
    FakeNetworkInformation information;
    information.setReachability(QNetworkInformation::Reachability::Disconnected);
    MOXNetworkAvailabilityMonitor monitor([&information]() -> QObject * { return &information; });
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler, {nullptr, &monitor});
    manager.setConfiguration(enabledConfiguration(host, freePort(), QStringLiteral("MNT")));
    manager.init();

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 1s: ")), qPrintable(manager.statusMessage()));
    QVERIFY(!manager.isWaitingForNetwork());
    scheduler.advanceMs(1000);
    QCOMPARE(manager.connectionStatus(), Status::Connecting);
}

// Three changes less than 250 ms apart open one session, 250 ms after the last, with the last
// values. Changes before init are only kept.
void NTRIPManagerTest::settingChangesAreAppliedOnceAfterTheDebounce()
{
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    const quint16 port = freePort();
    manager.setConfiguration(enabledConfiguration(QStringLiteral("127.0.0.1"), port, QStringLiteral("A")));
    // Four times the debounce, and still nothing starts, because init() has not been called.
    scheduler.advanceMs(1000);
    QCOMPARE(manager.connectionStatus(), Status::Disconnected);

    NTRIPManager::Configuration off;
    // Replaces the enabled settings kept so far. That init() then stays Disconnected shows that it
    // uses the last configuration and not an earlier one.
    manager.setConfiguration(off);
    manager.init();
    QCOMPARE(manager.connectionStatus(), Status::Disconnected);

    QSignalSpy statusChanges(&manager, &NTRIPManager::connectionStatusChanged);
    QSignalSpy messageChanges(&manager, &NTRIPManager::statusMessageChanged);
    NTRIPManager::Configuration configuration = enabledConfiguration(QStringLiteral("127.0.0.1"), port, QStringLiteral("A"));
    manager.setConfiguration(configuration);
    scheduler.advanceMs(100);
    configuration.connection.port = static_cast<quint16>(port + 1);
    manager.setConfiguration(configuration);
    scheduler.advanceMs(100);
    configuration.connection.mountpoint = QStringLiteral("B");
    manager.setConfiguration(configuration);
    // The changes came at 0, 100 and 200 ms. Each restarts the debounce, so the limits of 250 and
    // 350 ms pass without effect; this stops at 449 ms, and the next millisecond opens the
    // session.
    scheduler.advanceMs(249);
    QCOMPARE(manager.connectionStatus(), Status::Disconnected);
    QCOMPARE(statusChanges.count(), 0);
    QVERIFY(!manager.transport());

    scheduler.advanceMs(1);
    QCOMPARE(manager.connectionStatus(), Status::Connecting);
    QCOMPARE(statusChanges.count(), 1);
    // The port comes from the second change, which shows that the changes add up to one
    // configuration.
    QCOMPARE(manager.statusMessage(), QStringLiteral("Connecting to 127.0.0.1:%1...").arg(port + 1));
    QCOMPARE(messageChanges.count(), 1);
    QVERIFY(manager.transport());

    // Turning it off stops at once after the debounce and resets the backoff.
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Reconnecting, 20000);
    QCOMPARE(manager.backoff().attempts, 1);
    configuration.enabled = false;
    manager.setConfiguration(configuration);
    // Switching off goes through the same debounce as any other change. It must also cancel the
    // retry that is waiting, or the 60 s below would bring the client back.
    scheduler.advanceMs(250);
    QCOMPARE(manager.connectionStatus(), Status::Disconnected);
    QCOMPARE(manager.statusMessage(), QStringLiteral("Disconnected"));
    QCOMPARE(manager.backoff().attempts, 0);
    scheduler.advanceMs(60000);
    QCOMPARE(manager.connectionStatus(), Status::Disconnected);
}

// A connection change while connected opens a new session without resetting the failure series;
// a GGA change does not touch the session at all.
void NTRIPManagerTest::liveReconfigureReconnectsAndKeepsTheBackoff()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    NTRIPManager::Configuration configuration = enabledStr2StrConfiguration(caster.port());
    manager.setConfiguration(configuration);
    manager.init();

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Connected, 20000);
    // The warning belongs to the running session: it is there while connected and gone as soon as
    // the manager waits to reconnect.
    QCOMPARE(manager.securityWarning(), QStringLiteral("Credentials are being sent without TLS encryption."));
    scheduler.advanceMs(NTRIPHttpTransport::dataWatchdogMs);
    QCOMPARE(manager.connectionStatus(), Status::Reconnecting);
    QCOMPARE(manager.securityWarning(), QString());
    scheduler.advanceMs(1000);
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Connected, 20000);
    QCOMPARE(manager.backoff().attempts, 1);
    QCOMPARE(manager.backoff().currentDelayMs, 2000);

    QSignalSpy statusChanges(&manager, &NTRIPManager::connectionStatusChanged);
    // Kept only to compare addresses and never dereferenced, as the session it belongs to is
    // replaced further down.
    const NTRIPTransport *before = manager.transport();
    configuration.ggaIntervalMs = 1000;
    manager.setConfiguration(configuration);
    scheduler.advanceMs(250);
    QCOMPARE(manager.connectionStatus(), Status::Connected);
    QCOMPARE(manager.transport(), before);
    QCOMPARE(statusChanges.count(), 0);

    // Any change of the connection reconnects; this one keeps the same caster reachable.
    configuration.connection.allowSelfSignedCerts = true;
    manager.setConfiguration(configuration);
    scheduler.advanceMs(249);
    QCOMPARE(manager.connectionStatus(), Status::Connected);
    scheduler.advanceMs(1);
    QCOMPARE(manager.connectionStatus(), Status::Connecting);
    QVERIFY(manager.transport() != before);
    // A reconnect caused by new settings is no failure, so the count and the next delay stay as
    // the earlier watchdog left them.
    QCOMPARE(manager.backoff().attempts, 1);
    QCOMPARE(manager.backoff().currentDelayMs, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Connected, 20000);
    scheduler.advanceMs(NTRIPHttpTransport::dataWatchdogMs);
    // One failure before the change and this one after it make two in the series, hence 2 s. A
    // reset at the change would show 1 s.
    QVERIFY2(manager.statusMessage().startsWith(QStringLiteral("Reconnecting in 2s: ")), qPrintable(manager.statusMessage()));
}

// The message filter changes on the running stream: same session, the next frames filtered anew.
void NTRIPManagerTest::whitelistChangeAppliesToTheLiveStream()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    NTRIPManager::Configuration configuration = enabledStr2StrConfiguration(caster.port());
    configuration.whitelist = QStringLiteral("1005");
    manager.setConfiguration(configuration);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Connected, 20000);

    const int count1005 = _stream.countOf(1005);
    const int count1077 = _stream.countOf(1077);
    // The first feed ends with the last 1005 frame: once that one is counted, nothing of the first
    // feed is still on its way when the filter changes.
    QByteArray upToLast1005;
    QByteArray allFrames;
    for (const FixtureStream::Frame &frame : std::as_const(_stream.frames)) {
        allFrames += frame.bytes;
        if (frame.messageNumber == 1005) {
            // Overwritten at each 1005 frame, so it ends up as everything through the last one:
            // from 1005, 1077, 1005, 1077 it keeps the first three.
            upToLast1005 = allFrames;
        }
    }
    caster.feedPaced(upToLast1005);
    QTRY_COMPARE_WITH_TIMEOUT(countsById(manager).value(1005), quint64(count1005), 20000);
    // Only 1005 has an entry, so frames that the filter stops are not counted under their own
    // number.
    QCOMPARE(countsById(manager).size(), 1);

    QSignalSpy statusChanges(&manager, &NTRIPManager::connectionStatusChanged);
    const NTRIPTransport *before = manager.transport();
    configuration.whitelist = QStringLiteral("1077");
    manager.setConfiguration(configuration);
    scheduler.advanceMs(250);
    QCOMPARE(manager.transport(), before);
    QCOMPARE(manager.connectionStatus(), Status::Connected);
    QCOMPARE(statusChanges.count(), 0);

    caster.feedPaced(allFrames);
    QTRY_COMPARE_WITH_TIMEOUT(countsById(manager).value(1077), quint64(count1077), 20000);
    // The second feed holds all the 1005 frames again; had the old filter still been in force,
    // their count would have gone up.
    QCOMPARE(countsById(manager).value(1005), quint64(count1005));
    QCOMPARE(countsById(manager).size(), 2);
    QCOMPARE(manager.connectionStatus(), Status::Connected);
}

// The stream is registered with the correction manager before the configuration is checked, and
// stays registered in Error; only Disconnected withdraws it.
void NTRIPManagerTest::emptyMountpointEndsInError()
{
    ManualRuntimeScheduler scheduler;
    // Shares the scheduler with the manager, so one advanceMs() moves the timers of both.
    GPSCorrectionManager corrections(nullptr, &scheduler);
    NTRIPManager manager(nullptr, &scheduler, {&corrections, nullptr});
    NTRIPManager::Configuration configuration = enabledConfiguration(QStringLiteral("127.0.0.1"), 2101, QString());
    manager.setConfiguration(configuration);
    manager.init();
    QCOMPARE(manager.connectionStatus(), Status::Error);
    QCOMPARE(manager.statusMessage(), QStringLiteral("Select a mountpoint before connecting"));
    QVERIFY(!manager.transport());
    scheduler.advanceMs(600000);
    QCOMPARE(manager.connectionStatus(), Status::Error);
    // Waiting rather than Inactive shows that the stream is still registered, although the manager
    // gave up before creating a transport.
    QCOMPARE(corrections.state(), GPSCorrectionManager::State::Waiting);

    configuration.enabled = false;
    manager.setConfiguration(configuration);
    scheduler.advanceMs(250);
    QCOMPARE(manager.connectionStatus(), Status::Disconnected);
    // The correction manager updates its state only after this delay, which is given in
    // microseconds while the clock takes milliseconds.
    scheduler.advanceMs(GPSCorrectionManager::kRefreshDelayUs / 1000);
    QCOMPARE(corrections.state(), GPSCorrectionManager::State::Inactive);
}

// The browser's error of the settings it was fetched with goes when the caster settings change;
// choosing a mountpoint leaves it.
void NTRIPManagerTest::browseErrorClearsWhenTheCasterSettingsChange()
{
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    NTRIPManager::Configuration configuration;
    // The space makes the host invalid, so the fetch ends in Error at once, without a caster and
    // without polling. The client stays switched off, so no session gets in the way.
    configuration.connection.host = QStringLiteral("bad host");
    configuration.connection.port = 2101;
    manager.setConfiguration(configuration);
    manager.init();
    manager.fetchMountpoints();
    NTRIPSourceTableController *browser = manager.sourceTableController();
    QCOMPARE(browser->fetchStatus(), NTRIPSourceTableController::FetchStatus::Error);
    configuration.connection.mountpoint = QStringLiteral("MNT");
    manager.setConfiguration(configuration);
    QCOMPARE(browser->fetchStatus(), NTRIPSourceTableController::FetchStatus::Error);
    configuration.connection.port = 2102;
    manager.setConfiguration(configuration);
    // The error is gone without the clock having moved: this part of a settings change does not
    // wait for the debounce.
    QCOMPARE(browser->fetchStatus(), NTRIPSourceTableController::FetchStatus::Idle);
    QVERIFY(browser->fetchError().isEmpty());
}

// A pinned certificate only has a meaning while self-signed ones are allowed. The manager must
// drop it from its own configuration and announce the empty value, even though the caller still
// passes the old pin.
void NTRIPManagerTest::turningSelfSignedOffForgetsThePin()
{
    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    QSignalSpy pins(&manager, &NTRIPManager::certificatePinChanged);
    NTRIPManager::Configuration configuration;
    configuration.connection.host = QStringLiteral("caster.example");
    configuration.connection.useTls = true;
    configuration.connection.allowSelfSignedCerts = true;
    configuration.connection.pinnedCertificate = QStringLiteral("caster.example:2101|") + QString(64, QLatin1Char('a'));
    manager.setConfiguration(configuration);
    // Taking over a pin that came with the settings is not announced; the signal is for changes
    // that the manager makes itself.
    QCOMPARE(pins.count(), 0);
    QCOMPARE(manager.configuration().connection.pinnedCertificate, configuration.connection.pinnedCertificate);

    configuration.connection.allowSelfSignedCerts = false;
    manager.setConfiguration(configuration);
    QCOMPARE(pins.count(), 1);
    // The first argument of the first signal is the new pin, empty here so that a listener can
    // clear its stored copy.
    QCOMPARE(pins.at(0).at(0).toString(), QString());
    QVERIFY(manager.configuration().connection.pinnedCertificate.isEmpty());
}

// The password, and the Basic credentials made of it, appear in no log line of any GNSS
// category, through a session that streams and one that is refused.
void NTRIPManagerTest::passwordNeverReachesTheLog()
{
    const QString password = QStringLiteral("Vq7-secret-Hn2");
    // Basic authentication sends user and password joined by a colon in Base64. That form does not
    // contain the password as text, so it has to be searched for separately.
    const QString credentials = QString::fromLatin1(QStringLiteral("user:%1").arg(password).toUtf8().toBase64());
    // Started before the casters and the manager, so that lines from the whole of both sessions
    // are captured.
    TestLogCapture log({QStringLiteral("GPS.*")});

    NodeCaster node;
    QVERIFY2(node.start({QStringLiteral("--raw"), QStringLiteral("--stream"), _stream.path}), "node is needed");
    Str2StrCaster rtklib;
    QVERIFY2(rtklib.start(), "rtklib's str2str is needed");

    ManualRuntimeScheduler scheduler;
    NTRIPManager manager(nullptr, &scheduler);
    NTRIPManager::Configuration configuration = enabledConfiguration(QStringLiteral("127.0.0.1"), node.port(), QStringLiteral("ICY"));
    configuration.connection.username = QStringLiteral("user");
    configuration.connection.password = password;
    manager.setConfiguration(configuration);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Connected, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStats()->messagesReceived(), quint32(_stream.frames.size()), 20000);

    // The same credentials now go to str2str, which does not accept them; this covers the lines
    // written on a refusal.
    configuration.connection.port = rtklib.port();
    configuration.connection.mountpoint = QStringLiteral("MNT");
    manager.setConfiguration(configuration);
    scheduler.advanceMs(250);
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Error, 20000);
    // Shut down before the log is read, so that lines written while stopping are searched too.
    manager.shutdown();

    // These two lines prove that the capture worked and saw both a start and an error; with an
    // empty log the loop below would pass without checking anything.
    QVERIFY(log.contains(QStringLiteral("Starting NTRIP transport: host=")));
    QVERIFY(log.contains(QStringLiteral("NTRIP error:")));
    for (const TestLogCapture::Message &message : log.messages()) {
        QVERIFY2(!message.text.contains(password), qPrintable(message.text));
        QVERIFY2(!message.text.contains(credentials), qPrintable(message.text));
    }
}

// Covers calls at the wrong time: a second init(), a position provider set too late, and settings
// or a retry after shutdown(). They must change nothing, and the first two are reported in the
// log.
void NTRIPManagerTest::lifecycleCalls()
{
    // Lives outside the inner block so that its tasks can be counted after the manager has been
    // destroyed.
    ManualRuntimeScheduler scheduler;
    {
        TestLogCapture log;
        NTRIPManager manager(nullptr, &scheduler);
        // The provider has no position to offer, which is enough here: only the moment of the call
        // matters, and before init() it is accepted without a warning.
        manager.setGgaPositionProvider(NTRIPGgaReporter::PositionSource::GCSPosition, []() { return std::optional<GPSObservation>(); });
        QVERIFY(!log.contains(QStringLiteral("Inject GGA position providers before initializing NTRIP")));
        manager.init();
        manager.init();
        QCOMPARE(log.count(QStringLiteral("Already initialized or shut down")), 1);
        manager.setGgaPositionProvider(NTRIPGgaReporter::PositionSource::GCSPosition, []() { return std::optional<GPSObservation>(); });
        QCOMPARE(log.count(QStringLiteral("Inject GGA position providers before initializing NTRIP")), 1);

        // After shutdown nothing is applied any more.
        manager.shutdown();
        manager.setConfiguration(enabledConfiguration(QStringLiteral("127.0.0.1"), freePort(), QStringLiteral("MNT")));
        // Well past the 250 ms debounce, so settings accepted after shutdown would have opened a
        // session by now.
        scheduler.advanceMs(1000);
        QCOMPARE(manager.connectionStatus(), Status::Disconnected);
        manager.retryNTRIP();
        QCOMPARE(manager.connectionStatus(), Status::Disconnected);
        QCOMPARE(manager.connectionStatusText(), QStringLiteral("Disconnected"));
    }
    // A task left behind would later call into a manager that no longer exists.
    QCOMPARE(scheduler.pendingTasks(), 0);
}

// Provides a core application without a GUI; its event loop is what the sockets and the QTRY polls
// run on.
QTEST_GUILESS_MAIN(NTRIPManagerTest)
#include "tst_NTRIPManager.moc"
