/*
 * Drives GPSReceiverSession with scripted workers whose signals the tests emit themselves, which
 * makes the order of events around start() and stop() exact. A test builds a connection, starts
 * the session through the factory's hook, emits worker signals and then runs the event loop,
 * because the session receives them queued. What comes out is read from signal spies and from the
 * session's own state. Once stopped, a session no longer owns its worker, so the tests delete it.
 * The correction tests add a real GPSCorrectionManager on a clock that they advance by hand.
 */
#include "CommsTestSupport.h"
#include "GPSCorrectionManager.h"
#include "GPSReceiverSession.h"
#include "ManualRuntimeScheduler.h"
#include "ScriptedReceiverWorker.h"
#include "TestLogCapture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

namespace {

// The role picks the receiver type: Passive gives GPSType::passive, any other role gives ublox.
// Tests that need another type, such as automatic, overwrite the field afterwards.
GPSReceiverSession::Connection baseConnection(const GPSBaseStationConfig &baseStation, RTKSettings::ReceiverRole role = RTKSettings::ConfiguredBase)
{
    GPSReceiverSession::Connection connection;
    connection.type = (role == RTKSettings::Passive) ? GPSType::passive : GPSType::ublox;
    connection.role = role;
    connection.receiverConfiguration.baseStation = baseStation;
    connection.endpointLabel = QStringLiteral("/dev/ttyGNSS");
    connection.serialDevice = QStringLiteral("/dev/ttyGNSS");
    return connection;
}

// The accuracy is the limit the survey has to reach, in metres. It matters beyond the survey
// itself, since the session falls back on it when a report carries no accuracy.
GPSBaseStationConfig surveyIn(double accuracyM)
{
    GPSBaseStationConfig config;
    config.mode = GPSBaseStationConfig::SurveyIn{accuracyM, 60};
    return config;
}

// Just the values that decide whether a position is kept can be chosen: latitude (NaN for an
// unusable one), accuracy (empty when the receiver reports none) and validity. Longitude and
// altitude are fixed and usable.
GPSSurveyReport surveyReport(double latitude, std::optional<double> accuracy, bool valid)
{
    GPSSurveyReport report;
    report.latitude = latitude;
    report.longitude = 8.5;
    report.altitude = 480.0;
    report.accuracyM = accuracy;
    report.valid = valid;
    return report;
}

/// A whole RTCM 3 frame (message 1005, zero payload) with its CRC-24Q.
QByteArray rtcmFrame()
{
    QByteArray payload(19, '\0');
    // The message number fills the first 12 bits of the payload: bytes 3E D0 give 0x3ED, which is
    // 1005. The low four bits of the second byte already belong to the next field and stay zero.
    payload[0] = char(0x3E);
    payload[1] = char(0xD0);
    QByteArray frame;
    frame.append(char(0xD3));
    // This byte holds six reserved bits and the top two bits of the 10-bit length. A payload of 19
    // bytes fits in the byte that follows, so it is zero. The whole frame comes to 3 + 19 + 3 = 25
    // bytes.
    frame.append(char(0x00));
    frame.append(char(payload.size()));
    frame.append(payload);
    // The checksum runs over header and payload, so it has to be finished before its own bytes are
    // appended.
    quint32 crc = 0;
    for (const char byte : frame) {
        // The cast to quint8 matters where char is signed: 0xD3 would otherwise widen to
        // 0xFFFFFFD3 and spoil the upper bits.
        crc ^= quint32(quint8(byte)) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            // Bit 24 is the one just shifted out of the 24-bit register. The polynomial has that
            // bit set too, so the XOR clears it and crc stays within 24 bits.
            if (crc & 0x1000000) {
                crc ^= 0x1864CFB;
            }
        }
    }
    // Most significant byte first, as RTCM 3 frames carry it.
    frame.append(char((crc >> 16) & 0xFF));
    frame.append(char((crc >> 8) & 0xFF));
    frame.append(char(crc & 0xFF));
    return frame;
}

} // namespace

class GPSReceiverSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CommsTestSupport::initApplication("tst_GPSReceiverSession"); }
    void startHandsTheWorkerItsSession();
    void queuedReportsAreDroppedAfterStop();
    void basePositionUpkeep_data();
    void basePositionUpkeep();
    void passiveSurveyReportsNeverLeave();
    void readyAndDetection();
    void workerEndingWithoutErrorEndsTheSession();
    void correctionsReachTheManagerOnItsClock();
    void registrationsReleasedOnce();
};

void GPSReceiverSessionTest::startHandsTheWorkerItsSession()
{
    ScriptedWorkerFactory workers;
    // A survey-in is configured although the role is passive, so the checks show that the role
    // alone decides whether the worker runs as a base.
    GPSReceiverSession::Connection connection = baseConnection(surveyIn(2.0), RTKSettings::Passive);
    connection.receiverConfiguration.baudRate = 38400;
    GPSReceiverSession session(7, connection);
    QVERIFY(session.start(workers.hook(), {}));
    QCOMPARE(workers.last()->starts, 1);
    QCOMPARE(workers.last()->sessionType, GPSType::passive);
    QCOMPARE(workers.last()->sessionConfig.baudRate, 38400u);
    QVERIFY2(!workers.last()->baseRole(), "a passive receiver's worker does not run as a base");
    QVERIFY(!session.activeBaseMode());
    // A session is never started twice.
    QVERIFY(!session.start(workers.hook(), {}));
    session.stop();
    // stop() does not make the session startable again. The refused starts must not create a
    // worker either, hence the single entry in made.
    QVERIFY(!session.start(workers.hook(), {}));
    QCOMPARE(workers.made.size(), 1);
    QCOMPARE(workers.last()->stops, 1);
    QVERIFY2(!workers.last()->parent(), "a stopped session's worker belongs to its thread");
    // The stopped worker has no parent left to delete it, so the test does.
    delete workers.last();
}

void GPSReceiverSessionTest::queuedReportsAreDroppedAfterStop()
{
    ScriptedWorkerFactory workers;
    GPSReceiverSession session(1, baseConnection(surveyIn(2.0)));
    QVERIFY(session.start(workers.hook(), {}));
    ScriptedReceiverWorker *worker = workers.last();
    QSignalSpy positions(&session, &GPSReceiverSession::positionUpdated);
    QSignalSpy ready(&session, &GPSReceiverSession::receiverReady);
    QSignalSpy ended(&session, &GPSReceiverSession::ended);
    QSignalSpy surveys(&session, &GPSReceiverSession::surveyInStatusUpdated);

    // One report delivered while the session runs shows that the connection works. Without it, the
    // zero counts below would prove nothing.
    emit worker->positionUpdated(GPSPositionReport());
    QCoreApplication::processEvents();
    QCOMPARE(positions.count(), 1);

    // Posted before stop, delivered after: dropped.
    emit worker->positionUpdated(GPSPositionReport());
    emit worker->receiverReady(QStringLiteral("ZED-F9P"));
    emit worker->surveyInStatusUpdated(surveyReport(47.1, 1.0, true));
    emit worker->connectionError(GPSConnectionError::DeviceError, QStringLiteral("gone"));
    emit worker->finished();
    // No event loop runs between the emits and this call, so all the reports above are still
    // queued when the session stops.
    session.stop();
    QCoreApplication::processEvents();
    QCOMPARE(positions.count(), 1);
    QCOMPARE(ready.count(), 0);
    QCOMPARE(surveys.count(), 0);
    QCOMPARE(ended.count(), 0);
    // The dropped receiverReady must leave no trace in the session's state either, not only in its
    // signals.
    QVERIFY(session.receiverIdentity().isEmpty());
    delete worker;
}

// Each row gives the survey report that arrives last and the base position the session should then
// hold. Where hasPosition is false, the 0.0 in the last column is a filler that is not compared.
void GPSReceiverSessionTest::basePositionUpkeep_data()
{
    QTest::addColumn<GPSBaseStationConfig>("baseStation");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<std::optional<double>>("accuracy");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("hasPosition");
    QTest::addColumn<double>("positionAccuracy");

    GPSBaseStationConfig averaging;
    averaging.mode = GPSBaseStationConfig::ReceiverAveraging{300};
    GPSBaseStationConfig fixed;
    // 0.25 is exact in both float and double, so the preset compares equal after conversion.
    fixed.mode = GPSBaseStationConfig::FixedBase{46.0, 7.0, 500.0, 0.25f};

    QTest::newRow("survey-in, reported accuracy") << surveyIn(2.0) << 47.1 << std::optional<double>(1.2) << true << true << 1.2;
    // The report has no accuracy, so the configured limit of 2.0 m is used for the position
    // instead of 1.2 m as in the row above.
    QTest::newRow("survey-in, limit stands in") << surveyIn(2.0) << 47.1 << std::optional<double>() << true << true << 2.0;
    QTest::newRow("survey-in, not yet valid") << surveyIn(2.0) << 47.1 << std::optional<double>(1.2) << false << false << 0.0;
    QTest::newRow("survey-in, NaN latitude") << surveyIn(2.0) << qQNaN() << std::optional<double>(1.2) << true << false << 0.0;
    // Averaging has no accuracy limit to fall back on, so a valid report without an accuracy gives
    // no position.
    QTest::newRow("averaging without accuracy") << averaging << 47.1 << std::optional<double>() << true << false << 0.0;
    // An invalid report with a NaN latitude clears a surveyed position but must leave a fixed
    // base's own coordinates and accuracy alone.
    QTest::newRow("fixed keeps its preset") << fixed << qQNaN() << std::optional<double>() << false << true << 0.25;
}

void GPSReceiverSessionTest::basePositionUpkeep()
{
    QFETCH(GPSBaseStationConfig, baseStation);
    QFETCH(double, latitude);
    QFETCH(std::optional<double>, accuracy);
    QFETCH(bool, valid);
    QFETCH(bool, hasPosition);
    QFETCH(double, positionAccuracy);

    ScriptedWorkerFactory workers;
    GPSReceiverSession session(1, baseConnection(baseStation));
    QVERIFY(session.start(workers.hook(), {}));
    QSignalSpy surveys(&session, &GPSReceiverSession::surveyInStatusUpdated);
    // A valid survey first, so that clearing shows.
    emit workers.last()->surveyInStatusUpdated(surveyReport(47.0, 1.0, true));
    emit workers.last()->surveyInStatusUpdated(surveyReport(latitude, accuracy, valid));
    QCoreApplication::processEvents();
    // Both reports are passed on, including an invalid one. Whether a report counts as a base
    // position is decided separately.
    QCOMPARE(surveys.count(), 2);
    QCOMPARE(session.currentBasePosition().has_value(), hasPosition);
    // The optional must not be dereferenced in the rows that expect no position.
    if (hasPosition) {
        QCOMPARE(session.currentBasePosition()->accuracy, positionAccuracy);
    }
    session.stop();
    delete workers.last();
}

void GPSReceiverSessionTest::passiveSurveyReportsNeverLeave()
{
    ScriptedWorkerFactory workers;
    GPSReceiverSession session(1, baseConnection(GPSBaseStationConfig(), RTKSettings::Passive));
    QVERIFY(session.start(workers.hook(), {}));
    QSignalSpy surveys(&session, &GPSReceiverSession::surveyInStatusUpdated);
    emit workers.last()->surveyInStatusUpdated(surveyReport(47.0, 1.0, true));
    QCoreApplication::processEvents();
    QCOMPARE(surveys.count(), 0);
    // The report was valid and complete, so the passive role is the sole reason that no position
    // is kept.
    QVERIFY(!session.currentBasePosition());
    session.stop();
    delete workers.last();
}

void GPSReceiverSessionTest::readyAndDetection()
{
    ScriptedWorkerFactory workers;
    GPSReceiverSession::Connection automatic = baseConnection(surveyIn(2.0));
    automatic.type = GPSType::automatic;
    GPSReceiverSession session(1, automatic);
    QVERIFY(session.start(workers.hook(), {}));
    // An automatic session has no manufacturer until a detection arrives. Afterwards it reports
    // that of the detected family, 4 for u-blox.
    QCOMPARE(session.manufacturer(), 0);
    QSignalSpy ready(&session, &GPSReceiverSession::receiverReady);
    QSignalSpy detected(&session, &GPSReceiverSession::receiverDetected);
    TestLogCapture capture({QStringLiteral("GPS.Receiver.GPSReceiverSession")});
    emit workers.last()->receiverDetected(GPSType::ublox);
    emit workers.last()->receiverReady(QStringLiteral("ZED-F9P"));
    // Repeated on purpose: both signals are passed on, but the unchanged identity is logged once.
    emit workers.last()->receiverReady(QStringLiteral("ZED-F9P"));
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 2);
    QCOMPARE(capture.count(QStringLiteral("Receiver identity:")), 1);
    QCOMPARE(detected.count(), 1);
    QCOMPARE(session.detectedFamily(), std::optional<GPSType>(GPSType::ublox));
    QCOMPARE(session.manufacturer(), 4);
    session.stop();
    delete workers.last();

    // A session of one family ignores detections.
    ScriptedWorkerFactory specific;
    GPSReceiverSession ublox(2, baseConnection(surveyIn(2.0)));
    QVERIFY(ublox.start(specific.hook(), {}));
    QSignalSpy ignored(&ublox, &GPSReceiverSession::receiverDetected);
    // A family other than the configured one makes the case strict: the session must neither
    // forward the detection nor remember it.
    emit specific.last()->receiverDetected(GPSType::septentrio);
    QCoreApplication::processEvents();
    QCOMPARE(ignored.count(), 0);
    QVERIFY(!ublox.detectedFamily());
    ublox.stop();
    delete specific.last();
}

void GPSReceiverSessionTest::workerEndingWithoutErrorEndsTheSession()
{
    ScriptedWorkerFactory workers;
    GPSReceiverSession session(1, baseConnection(surveyIn(2.0)));
    QVERIFY(session.start(workers.hook(), {}));
    QSignalSpy ended(&session, &GPSReceiverSession::ended);
    // The session is still running here, so the worker is expected to go away by itself. The
    // QPointer turns null when it does, and no delete follows.
    QPointer<ScriptedReceiverWorker> worker = workers.last();
    emit worker->finished();
    QTRY_VERIFY(!worker); // deletes itself once finished
    QCOMPARE(ended.count(), 1);
    // A finish without a preceding error still counts as a lost device. The message is empty, so
    // whoever handles ended() must cope with having no text.
    QCOMPARE(ended.first().at(0).value<GPSConnectionError>(), GPSConnectionError::DeviceError);
    QVERIFY(ended.first().at(1).toString().isEmpty());
}

// Frames reach the correction manager as the local receiver's; a frame stamped on another clock
// (ahead of the scheduler's) is taken as arriving now instead of being dropped.
void GPSReceiverSessionTest::correctionsReachTheManagerOnItsClock()
{
    ManualRuntimeScheduler clock;
    // Declared before the session, which holds a handle registered here, so the manager is still
    // alive when the session is destroyed.
    GPSCorrectionManager corrections(nullptr, &clock);
    corrections.setConfiguration(GPSCorrectionManager::Configuration());
    ScriptedWorkerFactory workers;
    GPSReceiverSession session(1, baseConnection(surveyIn(2.0)), nullptr, &clock);
    session.setCorrectionHandle(corrections.registerSource(GPSCorrectionSettings::LocalReceiver, QStringLiteral("serial:/dev/ttyGNSS")));
    QVERIFY(session.start(workers.hook(), {}));

    // One hour ahead: 3'600'000 ms on top of the clock's microseconds divided by 1000.
    const qint64 farFutureMs = clock.nowUs() / 1000 + 3'600'000;
    emit workers.last()->rtcmDataReceived(rtcmFrame(), farFutureMs);
    QCoreApplication::processEvents();
    // Time stands still on this clock until it is advanced, so the manager's state is read after a
    // step of 200 ms.
    clock.advanceMs(200);
    QCOMPARE(corrections.state(), GPSCorrectionManager::State::Fresh);
    QCOMPARE(corrections.selectedStream().source, int(GPSCorrectionSettings::LocalReceiver));
    QCOMPARE(corrections.selectedStream().instanceId, QStringLiteral("serial:/dev/ttyGNSS"));
    session.stop();
    delete workers.last();
}

void GPSReceiverSessionTest::registrationsReleasedOnce()
{
    ManualRuntimeScheduler clock;
    GPSCorrectionManager corrections(nullptr, &clock);
    corrections.setConfiguration(GPSCorrectionManager::Configuration());
    ScriptedWorkerFactory workers;
    int released = 0;
    {
        GPSReceiverSession session(1, baseConnection(surveyIn(2.0)), nullptr, &clock);
        session.setCorrectionHandle(corrections.registerSource(GPSCorrectionSettings::LocalReceiver, QStringLiteral("serial:/dev/ttyGNSS")));
        // The token's deleter counts its calls, which makes a missing or a double release visible.
        // It receives a const void pointer and has to cast it back to the allocated type before
        // deleting.
        session.setPositionToken(PositionManager::ReceiverToken(new int(0), [&released](const void *token) {
            ++released;
            delete static_cast<const int *>(token);
        }));
        QVERIFY(session.start(workers.hook(), {}));
        emit workers.last()->rtcmDataReceived(rtcmFrame(), clock.nowUs() / 1000);
        QCoreApplication::processEvents();
        clock.advanceMs(200);
        // The stream has to be fresh first, or the check after stop() would pass without the
        // handle having been released.
        QCOMPARE(corrections.state(), GPSCorrectionManager::State::Fresh);

        session.stop();
        // The second call must find nothing left to release and must not stop the worker again.
        session.stop();
        QCOMPARE(released, 1);
        QVERIFY(!session.hasCorrectionHandle());
        QCOMPARE(workers.last()->stops, 1);
        clock.advanceMs(200);
        QVERIFY(corrections.state() != GPSCorrectionManager::State::Fresh);
    }
    // The session's destructor has run by now, and it must not release the token a second time.
    // The worker factory lives outside the block so that the worker can still be reached and
    // deleted.
    QCOMPARE(released, 1);
    delete workers.last();
}

QTEST_GUILESS_MAIN(GPSReceiverSessionTest)
#include "tst_GPSReceiverSession.moc"
