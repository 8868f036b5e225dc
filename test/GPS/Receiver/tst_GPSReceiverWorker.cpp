// The receiver worker over real links: a socat pseudo-terminal pair on which the test plays a
// plain NMEA-like receiver, and a local TCP server.

#include "GPSReceiverWorker.h"
#include "GPSTestReceiver.h"
#include "QtRuntimeScheduler.h"
#include "SerialGPSTransport.h"
#include "TCPGPSTransport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtTest/QTest>

using namespace GPSTestReceiver;

namespace {

// Sets nothing but the baud rate, so the other fields keep their defaults.
GPSSessionConfig passiveConfig(quint32 baud = 9600)
{
    GPSSessionConfig config;
    config.baudRate = baud;
    return config;
}

GPSReceiverWorker::TransportFactory serialFactory(const QString &port)
{
    // The port name is captured by value because the worker calls the factory later, when the
    // caller's string may be gone. The token goes to the transport, so that cancelling the worker
    // can also interrupt its reads and opens.
    return [port](GPSCancelToken token) { return std::make_unique<SerialGPSTransport>(port, 3000, std::move(token)); };
}

/// Every signal of one worker, recorded on the test thread (queued, as the station receives them).
struct WorkerSpies
{
    using Calls = QList<QVariantList>;

    // Has to be built before the worker starts, otherwise early signals such as receiverReady
    // could be missed.
    explicit WorkerSpies(GPSReceiverWorker *worker)
    {
        _record(worker, &GPSReceiverWorker::satelliteInfoUpdated, satellites);
        _record(worker, &GPSReceiverWorker::positionUpdated, positions);
        _record(worker, &GPSReceiverWorker::rtcmDataReceived, rtcm);
        _record(worker, &GPSReceiverWorker::surveyInStatusUpdated, survey);
        _record(worker, &GPSReceiverWorker::connectionError, errors);
        _record(worker, &GPSReceiverWorker::receiverDetected, detected);
        _record(worker, &GPSReceiverWorker::inputProblem, problems);
        _record(worker, &GPSReceiverWorker::receiverReady, ready);
        _record(worker, &GPSReceiverWorker::finished, finished);
    }

    // Counts what a session reports about the receiver. Errors, ready and finished are left out,
    // because the tests check those one by one.
    int reports() const { return satellites.count() + positions.count() + rtcm.count() + survey.count() + detected.count() + problems.count(); }

    Calls satellites, positions, rtcm, survey, errors, detected, problems, ready, finished;

private:
    // Takes a signal of any signature and appends one entry per emission, with the arguments in
    // order: at(0) is the first, at(1) the second. Each argument type must be known to QVariant.
    template<typename Signal>
    void _record(GPSReceiverWorker *worker, Signal signal, Calls &calls)
    {
        QObject::connect(worker, signal, &_context, [&calls](auto... args) { calls.append(QVariantList{QVariant::fromValue(args)...}); },
                         Qt::QueuedConnection);
    }

    // Receives the queued calls, so they run on the thread that created the spies and the lists
    // need no lock. As the last member it is destroyed first, which cuts the connections before
    // the lists go away.
    QObject _context;
};

/// Plays the receiver: writes the bytes into the pty every period until destroyed.
class ReceiverPlayer
{
public:
    // Keeps a reference to the pty, which therefore has to outlive the player. The first write
    // comes after one full period, not at once.
    ReceiverPlayer(ReceiverPty &pty, QByteArray bytes, int periodMs = 100) : _pty(pty), _bytes(std::move(bytes))
    {
        // The result of the write is discarded on purpose, since the next period sends the same
        // bytes again.
        QObject::connect(&_timer, &QTimer::timeout, [this] { (void) _pty.send(_bytes); });
        _timer.start(periodMs);
    }

private:
    ReceiverPty &_pty;
    QByteArray _bytes;
    // Declared last and so destroyed first: no timeout can reach the bytes after they are gone.
    QTimer _timer;
};

} // namespace

class GPSReceiverWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void positionsAndSatellitesArrive();
    void inputProblems_data();
    void inputProblems();
    void missingPortFailsToOpen();
    void tcpRejectsARateOtherThanItsOwn();
    void stoppedBeforeStartEmitsOnlyFinished();
    void stopEndsSilentlyWellInsideTheJoinDeadline_data();
    void stopEndsSilentlyWellInsideTheJoinDeadline();
};

void GPSReceiverWorkerTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(), "socat is needed (tools/install-deps.sh)");
}

void GPSReceiverWorkerTest::positionsAndSatellitesArrive()
{
    ReceiverPty pty;
    QVERIFY(pty.start());
    // Fix, satellites and corrections arrive in a single write, so the worker has to separate text
    // sentences from binary RTCM in one stream.
    ReceiverPlayer player(pty, gga() + gsv(11) + rtcm1005());

    GPSReceiverWorker worker(serialFactory(pty.station), GPSType::passive, passiveConfig());
    worker.setBaseRole(false);
    // Families are handed over as addresses and set before start(), like the base role, so that
    // the worker thread finds them in place.
    worker.setFamilies({&nmeaFamily()});
    WorkerSpies spies(&worker);
    worker.start();

    // The three kinds of report come at their own pace, so the wait covers all of them together.
    // One satellite report is enough, while positions and corrections must keep coming.
    QTRY_VERIFY_WITH_TIMEOUT(spies.positions.count() >= 3 && spies.satellites.count() >= 1 && spies.rtcm.count() >= 3, 15000);
    QCOMPARE(spies.ready.count(), 1);
    QCOMPARE(spies.ready.first().first().toString(), QStringLiteral("Test NMEA receiver 1.0"));
    QCOMPARE(spies.errors.count(), 0);
    QCOMPARE(spies.problems.count(), 0);

    const auto position = spies.positions.last().first().value<GPSPositionReport>();
    QCOMPARE(position.latitude, 47.5);
    QCOMPARE(position.longitude, 8.25);
    const auto satellites = spies.satellites.first().first().value<GPSSatelliteReport>();
    QCOMPARE(satellites.satellitesInView, std::optional<qint32>(11));

    // Frame times are stamped on the clock the correction manager's scheduler reads: never in its
    // future, and recent.
    QtRuntimeScheduler scheduler;
    // Taken after the frames were received and with no event loop before the stamp is read, so a
    // correct stamp cannot lie ahead of it.
    const qint64 nowMs = scheduler.nowUs() / 1000;
    QCOMPARE(spies.rtcm.last().first().toByteArray(), rtcm1005());
    const qint64 stampMs = spies.rtcm.last().at(1).toLongLong();
    QVERIFY2(stampMs > 0 && stampMs <= nowMs && (nowMs - stampMs) < 60000, qPrintable(QString::number(nowMs - stampMs)));

    worker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(spies.finished.count(), 1, 5000);
    QCOMPARE(spies.errors.count(), 0);
}

// Each row names what the receiver sends and the one problem the worker should report for it.
// Empty output means that nothing is ever written to the port.
void GPSReceiverWorkerTest::inputProblems_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<GPSInputProblem>("problem");

    QTest::newRow("silence") << QByteArray() << GPSInputProblem::NoData;
    QTest::newRow("corrections only") << rtcm1005() << GPSInputProblem::CorrectionsOnly;
    QTest::newRow("bytes that decode to nothing") << QByteArray("hello there, not a receiver\r\n") << GPSInputProblem::NotGNSS;
}

void GPSReceiverWorkerTest::inputProblems()
{
    QFETCH(QByteArray, output);
    QFETCH(GPSInputProblem, problem);

    ReceiverPty pty;
    QVERIFY(pty.start());
    std::unique_ptr<ReceiverPlayer> player;
    // For the silent row no player is created, so the port is open but stays quiet.
    if (!output.isEmpty()) {
        player = std::make_unique<ReceiverPlayer>(pty, output, 200);
    }

    GPSReceiverWorker worker(serialFactory(pty.station), GPSType::passive, passiveConfig());
    worker.setBaseRole(false);
    worker.setFamilies({&nmeaFamily()});
    WorkerSpies spies(&worker);
    QElapsedTimer elapsed;
    // Started before the worker, so the measured time can only be longer than the session's own.
    // The check below allows 100 ms less than the 3.6 s freshness period.
    elapsed.start();
    worker.start();

    QTRY_COMPARE_WITH_TIMEOUT(spies.problems.count(), 1, 20000);
    QCOMPARE(spies.problems.first().first().value<GPSInputProblem>(), problem);
    // Positions count as fresh for 3.6 s from the start of the session.
    QVERIFY2(elapsed.elapsed() >= 3500, qPrintable(QString::number(elapsed.elapsed())));

    // The first fix clears the problem.
    ReceiverPlayer fixes(pty, gga(), 200);
    // The earlier player keeps sending, so it is the added fixes that clear the problem. The
    // second report carries None, which tells listeners that the input is good again.
    QTRY_COMPARE_WITH_TIMEOUT(spies.problems.count(), 2, 20000);
    QCOMPARE(spies.problems.last().first().value<GPSInputProblem>(), GPSInputProblem::None);
    QCOMPARE(spies.errors.count(), 0);
}

void GPSReceiverWorkerTest::missingPortFailsToOpen()
{
    QTemporaryDir dir;
    // A name inside a fresh temporary directory cannot exist, whatever devices the machine has.
    const QString missing = dir.filePath(QStringLiteral("ttyNothing"));
    GPSReceiverWorker worker(serialFactory(missing), GPSType::passive, passiveConfig());
    worker.setFamilies({&nmeaFamily()});
    WorkerSpies spies(&worker);
    // Expected, not just tolerated: QtTest fails the test when a message announced this way does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to open Serial Device")));
    worker.start();

    // The queue keeps the order of emission, so once finished has arrived an earlier error has
    // been recorded as well.
    QTRY_COMPARE_WITH_TIMEOUT(spies.finished.count(), 1, 10000);
    QCOMPARE(spies.errors.count(), 1);
    QCOMPARE(spies.errors.first().at(0).value<GPSConnectionError>(), GPSConnectionError::OpenFailed);
    QCOMPARE(spies.errors.first().at(1).toString(), QStringLiteral("%1 was not found").arg(missing));
    QCOMPARE(spies.ready.count(), 0);
}

void GPSReceiverWorkerTest::tcpRejectsARateOtherThanItsOwn()
{
    QTcpServer server;
    // The server really listens, so opening the link works and the failure has to come from the
    // configuration step: ConfigFailed, not OpenFailed.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    const auto factory = [port](GPSCancelToken token) {
        return std::make_unique<TCPGPSTransport>(QStringLiteral("127.0.0.1"), port, std::move(token));
    };

    GPSReceiverWorker worker(factory, GPSType::passive, passiveConfig(57600));
    worker.setFamilies({&nmeaFamily()});
    WorkerSpies spies(&worker);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Selected baud rate differs")));
    worker.start();

    QTRY_COMPARE_WITH_TIMEOUT(spies.finished.count(), 1, 10000);
    QCOMPARE(spies.errors.count(), 1);
    QCOMPARE(spies.errors.first().at(0).value<GPSConnectionError>(), GPSConnectionError::ConfigFailed);
    QCOMPARE(spies.errors.first().at(1).toString(), QStringLiteral("Selected baud rate differs from the transport's fixed baud rate"));
}

void GPSReceiverWorkerTest::stoppedBeforeStartEmitsOnlyFinished()
{
    // Shows whether the worker got as far as asking for a transport. It must not, because a stop
    // before the start has to be seen before any device is opened.
    bool factoryCalled = false;
    GPSReceiverWorker worker(
        [&factoryCalled](GPSCancelToken) {
            factoryCalled = true;
            return std::unique_ptr<GPSTransport>();
        },
        GPSType::passive, passiveConfig());
    WorkerSpies spies(&worker);
    // A stop requested ahead of start() must not be lost. The thread still runs and emits
    // finished, so an owner waiting for that signal is not left hanging.
    worker.stop();
    worker.start();
    QTRY_COMPARE_WITH_TIMEOUT(spies.finished.count(), 1, 10000);
    QVERIFY(!factoryCalled);
    // Counts cannot be negative, so a sum of zero means that each of them is zero.
    QCOMPARE(spies.reports() + spies.errors.count() + spies.ready.count(), 0);
}

void GPSReceiverWorkerTest::stopEndsSilentlyWellInsideTheJoinDeadline_data()
{
    QTest::addColumn<GPSType>("type");
    QTest::addColumn<bool>("streaming");

    // Detection listens for a second at each rate; the running session waits in polls of up to
    // 1.2 s. Either must notice the cancellation at once, not at the end of its wait.
    QTest::newRow("detecting") << GPSType::automatic << false;
    QTest::newRow("running, silent receiver") << GPSType::passive << false;
    QTest::newRow("running, streaming receiver") << GPSType::passive << true;
}

void GPSReceiverWorkerTest::stopEndsSilentlyWellInsideTheJoinDeadline()
{
    QFETCH(GPSType, type);
    QFETCH(bool, streaming);

    ReceiverPty pty;
    QVERIFY(pty.start());
    std::unique_ptr<ReceiverPlayer> player;
    if (streaming) {
        player = std::make_unique<ReceiverPlayer>(pty, gga() + gsv(9), 50);
    }

    // A family with rates makes detection sweep; it never answers, so only cancellation ends it.
    static const GPSReceiverFamily silentProbeFamily = [] {
        GPSReceiverFamily f;
        f.type = GPSType::trimble;
        // At one listening second per rate, five rates keep detection busy for about five seconds.
        // That is well past the 2 s the worker gets below, so finishing the sweep cannot pass for
        // obeying the stop.
        f.probeBaudRates = {9600, 19200, 38400, 57600, 115200};
        return f;
    }();

    GPSSessionConfig config = passiveConfig();
    // The detecting row replaces the passive defaults: no preset rate, and a survey-in as the base
    // mode.
    if (type != GPSType::passive) {
        config.baudRate = 0;
        config.baseStation.mode = GPSBaseSurveyIn{2.0, 60};
    }
    auto worker = std::make_unique<GPSReceiverWorker>(serialFactory(pty.station), type, config);
    worker->setBaseRole(false);
    worker->setFamilies({&silentProbeFamily, &nmeaFamily()});
    WorkerSpies spies(worker.get());
    worker->start();
    // Waiting for ready, and for a position when streaming, makes sure that stop() meets a running
    // session and not one that is still opening.
    if (type == GPSType::passive) {
        QTRY_COMPARE_WITH_TIMEOUT(spies.ready.count(), 1, 10000);
        if (streaming) {
            QTRY_VERIFY_WITH_TIMEOUT(spies.positions.count() > 0, 10000);
        }
    } else {
        QTest::qWait(300); // well inside the first listening second
    }

    // The station shuts down: it stops the worker and gives it 2 s to end.
    QElapsedTimer joined;
    joined.start();
    worker->stop();
    // This blocks the test thread without running its event loop. The finished signal is therefore
    // still queued at this point and is awaited separately below.
    QVERIFY(worker->wait(2000));
    // Stricter than the 2 s wait: a worker that first sat out a whole 1.2 s poll would end inside
    // the deadline but fail here.
    QVERIFY2(joined.elapsed() < 1000, qPrintable(QString::number(joined.elapsed())));

    // A session stopped by its owner ends silently: no error, just `finished`.
    QTRY_COMPARE_WITH_TIMEOUT(spies.finished.count(), 1, 5000);
    QCOMPARE(spies.errors.count(), 0);
    // Destroys the worker while the spies, the player and the pty still exist.
    worker.reset();
}

QTEST_GUILESS_MAIN(GPSReceiverWorkerTest)
#include "tst_GPSReceiverWorker.moc"
