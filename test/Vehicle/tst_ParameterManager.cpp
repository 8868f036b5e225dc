// The parameter manager end to end against the scripted vehicle: the list download with lost
// and never-sent indices, the parameter pack over MAVLink FTP and its fallbacks, the PX4 hash
// cache on a second connect, writes with echo, retries and failure, one write per parameter,
// bulk refresh, the text parameter file, the re-read rule changing its lists without growing a
// block on the reading thread, and a download beside a link flooded by another sender.

#include "EarlyAnswerCount.h"
#include "Fact.h"
#include "FTPManager.h"
#include "LinkInterface.h"
#include "ParamReReadAnswer.h"
#include "ParameterEditorController.h"
#include "ParameterManager.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleParameters.h"
#include "ThreadAllocations.h"
#include "VehicleLinkManager.h"
#include "VehicleTestSupport.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <thread>

namespace {

/// The ids of the re-read rule's cases: vehicle 7 answered by station 255 on channel 0.
ParamReReadAnswer::Ids reReadIds()
{
    ParamReReadAnswer::Ids ids;
    ids.vehicleId = 7;
    ids.stationId = 255;
    ids.stationCompId = MAV_COMP_ID_MISSIONPLANNER;
    ids.channel = 0;
    return ids;
}

/// A thread that sends one datagram to a local UDP port as fast as it can until it is dropped.
class FloodingSender
{
public:
    FloodingSender(quint16 port, const QByteArray &datagram)
    {
        _thread = std::thread([this, port, datagram]() {
            const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_port = htons(port);
            target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            while (!_stop.load()) {
                (void) ::sendto(descriptor, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<const sockaddr *>(&target), sizeof(target));
            }
            ::close(descriptor);
        });
    }
    ~FloodingSender()
    {
        _stop = true;
        _thread.join();
    }

private:
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

} // namespace

class tst_ParameterManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listDownloadFillsGaps_data();
    void listDownloadFillsGaps();
    void neverSentIndexGivenUp();
    void lostValuesReadAgainAsAnswersAreRead_data();
    void lostValuesReadAgainAsAnswersAreRead();
    void reReadAnswerRule_data();
    void reReadAnswerRule();
    void reReadAnswersGrowNothingOnTheReadingThread();
    void reReadRuleEndsWait_data();
    void reReadRuleEndsWait();
    void reReadsGoOnWhileAnswersWait();
    void parameterPackOverFtp();
    void parameterPackFallsBackToList_data();
    void parameterPackFallsBackToList();
    void hashCacheOnSecondConnect();
    void writeEchoedAndRetried();
    void writeFailureReadsBack_data();
    void writeFailureReadsBack();
    void newerValueReplacesOlderWrite();
    void answerToOlderWriteIsNotShown();
    void bulkRefreshRereads();
    void textFileRoundTrip();
    void textFileLoadsBackWhole();
    void downloadBesideFloodedLink();

private:
    /// `vehicleThread`: the scripted vehicle runs there, its parameters `prepare`d first.
    ParameterManager *_start(uint8_t autopilot, int count, bool withFtp = false, QThread *vehicleThread = nullptr,
                             const std::function<void(ScriptedVehicleParameters &)> &prepare = {});

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    ScriptedVehicleFtp *_ftp = nullptr;
    std::unique_ptr<QThread> _vehicleThread;
};

void tst_ParameterManager::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    VehicleTestSupport::initApplication("tst_ParameterManager");
}

void tst_ParameterManager::init()
{
    (void) QDir(ParameterManager::parameterCacheDir()).removeRecursively();
}

void tst_ParameterManager::cleanup()
{
    if (_vehicleThread) {
        // The vehicle ends on this thread, as the others do.
        if (ScriptedVehicle *scripted = _linked.scripted.get()) {
            QThread *home = thread();
            (void) QMetaObject::invokeMethod(scripted, [scripted, home]() { scripted->moveToThread(home); }, Qt::BlockingQueuedConnection);
        }
        _vehicleThread->quit();
        QVERIFY(_vehicleThread->wait(10000));
        _vehicleThread.reset();
    }
    _params = nullptr;
    _ftp = nullptr;
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = VehicleTestSupport::LinkedVehicle();
}

ParameterManager *tst_ParameterManager::_start(uint8_t autopilot, int count, bool withFtp, QThread *vehicleThread,
                                               const std::function<void(ScriptedVehicleParameters &)> &prepare)
{
    ScriptedVehicle::Options options;
    options.systemId = 11;
    options.autopilot = autopilot;
    options.heartbeatIntervalMs = 200;
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Parameter test link"));
    if (!_linked.config) {
        return nullptr;
    }
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    _params->addDefaultParameters(count);
    if (withFtp) {
        _ftp = ScriptedVehicleFtp::install(*_linked.scripted);
    }
    if (prepare) {
        prepare(*_params);
    }
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked.config.get())->localPort();
    ScriptedVehicle *scripted = _linked.scripted.get();
    bool started = false;
    const auto start = [scripted, stationPort, &started]() {
        started = scripted->startUdp(stationPort);
        if (started) {
            scripted->sendHeartbeat();
        }
    };
    if (vehicleThread) {
        scripted->moveToThread(vehicleThread);
        (void) QMetaObject::invokeMethod(scripted, start, Qt::BlockingQueuedConnection);
    } else {
        start();
    }
    if (!started) {
        return nullptr;
    }
    if (!QTest::qWaitFor([]() { return MultiVehicleManager::instance()->getVehicleById(11) != nullptr; }, 10000)) {
        return nullptr;
    }
    _linked.vehicle = MultiVehicleManager::instance()->getVehicleById(11);
    ParameterManager *manager = _linked.vehicle->parameterManager();
    // Short waits keep the retry paths quick; the vehicle answers far faster on loopback.
    manager->setTiming(1500, 400, 400);
    _linked.vehicle->ftpManager()->setAckTimeout(400);
    return manager;
}

void tst_ParameterManager::listDownloadFillsGaps_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QList<int>>("lost");
    QTest::newRow("generic, no loss") << int(MAV_AUTOPILOT_GENERIC) << QList<int>{};
    QTest::newRow("generic, a block of ten and more lost") << int(MAV_AUTOPILOT_GENERIC) << QList<int>{0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 150, 199};
    QTest::newRow("PX4, losses after the hash check") << int(MAV_AUTOPILOT_PX4) << QList<int>{3, 4, 5, 120};
}

void tst_ParameterManager::listDownloadFillsGaps()
{
    QFETCH(int, autopilot);
    QFETCH(QList<int>, lost);
    ParameterManager *manager = _start(static_cast<uint8_t>(autopilot), 200);
    QVERIFY(manager);
    manager->setHashCheckTimeout(500);
    for (int index : lost) {
        _params->dropOnce.insert(index);
    }
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
    QCOMPARE(ready.count(), 1);
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).count(), 200);
    QVERIFY(_params->readRequests >= lost.count());
    // Every value arrived with its type and value intact (byte-wise or converted on the wire).
    QCOMPARE(manager->getParameter(-1, QStringLiteral("TEST_P013"))->rawValue().toInt(), 13 * 7);
    QCOMPARE(manager->getParameter(-1, QStringLiteral("TEST_P150"))->rawValue().toFloat(), 75.0f);
    QCOMPARE(manager->getParameter(-1, QStringLiteral("TEST_P150"))->type(), FactMetaData::valueTypeFloat);
}

void tst_ParameterManager::neverSentIndexGivenUp()
{
    ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, 60);
    QVERIFY(manager);
    _params->neverSend = {7, 33};
    QSignalSpy missing(manager, &ParameterManager::missingParametersChanged);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 60000);
    QVERIFY(manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).count(), 58);
    // Each missing index is asked for alone five times before it is given up.
    QCOMPARE(_params->readRequests, 2 * ParameterManager::maxIndexRetries);
    QVERIFY(!manager->parameterExists(-1, QStringLiteral("TEST_P007")));
}

void tst_ParameterManager::lostValuesReadAgainAsAnswersAreRead_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("list entries lost") << "";
    QTest::newRow("answers repeated") << "repeatAnswers";
    QTest::newRow("answers lost") << "loseAnswers";
    QTest::newRow("one never sent") << "neverSent";
    QTest::newRow("two left out of the list") << "unlisted";
}

// A third of the list lost: the station reads the lost ones again by index, ten in flight, the
// first ten at the wait's end and each next read sent by the link's worker as it reads an answer
// (before the answer reaches the GUI thread), in index order, each once; a repeated answer asks for nothing more, a lost answer is
// asked for again at the wait's end, one never sent is given up after its retries.
void tst_ParameterManager::lostValuesReadAgainAsAnswersAreRead()
{
    QFETCH(QString, fault);
    constexpr int count = 300;
    ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, count);
    QVERIFY(manager);
    // A wait long enough that a busy machine does not end it while answers still come.
    manager->setTiming(1500, 1000, 400);
    QList<int> lost;
    for (int index = 2; index < count; index += 3) {
        lost.append(index);
        _params->dropOnce.insert(index);
    }
    QList<int> expected = lost;
    if (fault == QLatin1String("repeatAnswers")) {
        _params->repeatReadAnswers = true;
    } else if (fault == QLatin1String("loseAnswers")) {
        _params->dropReadAnswerOnce = {lost.at(5), lost.at(40)};
        expected << lost.at(5) << lost.at(40);
    } else if (fault == QLatin1String("neverSent")) {
        _params->neverSend = {lost.at(7)};
        for (int retry = 1; retry < ParameterManager::maxIndexRetries; ++retry) {
            expected << lost.at(7);
        }
    } else if (fault == QLatin1String("unlisted")) {
        // Two left out of the list move every index after them: a read by index names the
        // parameter at that place in the list.
        _params->unlisted = {QStringLiteral("FRAME_CLASS"), QStringLiteral("TEST_P004")};
        expected.clear();
        for (const int index : std::as_const(lost)) {
            expected << ((index < 3) ? index : index - 2);
        }
    }
    EarlyAnswerCount order(_linked.config->link(), _linked.vehicle, {MAVLINK_MSG_ID_PARAM_REQUEST_READ});
    const uint sentBefore = _linked.vehicle->messagesSent();
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 60000);
    QCOMPARE(_params->readIndices, expected);
    // The vehicle's count of messages sent holds every read, the worker's among them.
    const int sent = int(_linked.vehicle->messagesSent() - sentBefore);
    QVERIFY2(sent > int(expected.count()), qPrintable(QStringLiteral("%1 counted for %2 reads").arg(sent).arg(expected.count())));
    const bool oneGivenUp = (fault == QLatin1String("neverSent"));
    QCOMPARE(manager->missingParameters(), oneGivenUp);
    const int listed = (fault == QLatin1String("unlisted")) ? count - 2 : count;
    QCOMPARE(manager->parameterNames(-1).count(), oneGivenUp ? listed - 1 : listed);
    QCOMPARE(manager->getParameter(-1, QStringLiteral("TEST_P150"))->rawValue().toFloat(), 75.0f);
    // Over UDP the link's worker sends the next read as it reads the answer ...
    QVERIFY2(manager->reReadsAskedAsRead() * 2 > order.sent,
             qPrintable(QStringLiteral("%1 of %2 sent by the link's worker").arg(manager->reReadsAskedAsRead()).arg(order.sent)));
    // ... and the reads at the end of the wait after the list: it keeps the wait's time.
    QVERIFY(manager->reReadsAskedAtWaitEnd() >= ParameterManager::maxReRequestQueue);
}

// The reads in flight and the next ones, handed over in a plan that shares the manager's own
// list, are changed on the reading thread without growing a block there: a block grown there may
// be one of the GUI thread's heap, whose lock that thread can hold for a millisecond.
void tst_ParameterManager::reReadAnswersGrowNothingOnTheReadingThread()
{
    constexpr int inFlight = 8;
    constexpr int answers = 200;
    ParamReReadAnswer rule;
    rule.arm(reReadIds());
    QList<ParamReReadAnswer::Entry> managersInFlight;
    for (int index = 0; index < inFlight; ++index) {
        managersInFlight.append({MAV_COMP_ID_AUTOPILOT1, index});
    }
    rule.exchange([&](const std::vector<ParamReReadAnswer::Sent> &, ParamReReadAnswer::Plan &planned) {
        planned.inFlight = managersInFlight;  // shared, as the manager hands its queue over
        for (int index = inFlight; index < inFlight + answers; ++index) {
            planned.next.append({MAV_COMP_ID_AUTOPILOT1, index});
        }
    });
    int sent = 0;
    int reallocs = -1;
    std::thread reading([&rule, &sent, &reallocs]() {
        ThreadAllocations::startOnThisThread();
        // Each read in flight answered in turn; each answer sends the next planned read.
        for (int index = 0; index < answers; ++index) {
            const char name[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN] = "TEST_P";
            mavlink_message_t message{};
            (void) mavlink_msg_param_value_pack_chan(7, MAV_COMP_ID_AUTOPILOT1, 0, &message, name, 1.0f, MAV_PARAM_TYPE_REAL32,
                                                     uint16_t(inFlight + answers), uint16_t(index));
            sent += rule.answer(message).isEmpty() ? 0 : 1;
        }
        reallocs = ThreadAllocations::stop().grown;
    });
    reading.join();
    QCOMPARE(sent, answers);
    QCOMPARE(reallocs, 0);
    QCOMPARE(managersInFlight.size(), qsizetype(inFlight));
    QCOMPARE(rule.sentCount(), answers);
}

void tst_ParameterManager::reReadAnswerRule_data()
{
    // What differs from vehicle 7's autopilot answering index 40, one of the reads in flight.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("answered");
    QTest::newRow("an answer to a read in flight") << QString() << true;
    QTest::newRow("an index not in flight") << QStringLiteral("index") << false;
    QTest::newRow("another vehicle") << QStringLiteral("vehicle") << false;
    QTest::newRow("another component") << QStringLiteral("component") << false;
    QTest::newRow("a component left to the parameter pack") << QStringLiteral("ignored") << false;
    QTest::newRow("a value of no known type") << QStringLiteral("type") << false;
    QTest::newRow("nothing more to ask") << QStringLiteral("none left") << false;
    QTest::newRow("not armed") << QStringLiteral("disarmed") << false;
}

// The rule the link's worker runs: an answer to a read in flight sends the first planned read,
// which is then in flight itself; the manager learns both at its next look.
void tst_ParameterManager::reReadAnswerRule()
{
    QFETCH(QString, change);
    QFETCH(bool, answered);
    ParamReReadAnswer rule;
    const ParamReReadAnswer::Ids ids = reReadIds();
    if (change != QLatin1String("disarmed")) {
        rule.arm(ids);
    }
    const auto plan = [&](const std::vector<ParamReReadAnswer::Sent> &, ParamReReadAnswer::Plan &planned) {
        planned.inFlight = {{MAV_COMP_ID_AUTOPILOT1, 30}, {MAV_COMP_ID_AUTOPILOT1, 40}};
        if (change != QLatin1String("none left")) {
            planned.next = {{MAV_COMP_ID_AUTOPILOT1, 50}, {MAV_COMP_ID_AUTOPILOT1, 60}};
        }
        planned.ignoredComponent = (change == QLatin1String("ignored")) ? int(MAV_COMP_ID_AUTOPILOT1) : -1;
    };
    rule.exchange(plan);

    const char name[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN] = "TEST_P040";
    mavlink_message_t message{};
    (void) mavlink_msg_param_value_pack_chan((change == QLatin1String("vehicle")) ? 8 : 7,
                                             (change == QLatin1String("component")) ? MAV_COMP_ID_CAMERA : MAV_COMP_ID_AUTOPILOT1, 0, &message,
                                             name, 20.0f, (change == QLatin1String("type")) ? 0 : MAV_PARAM_TYPE_REAL32, 100,
                                             (change == QLatin1String("index")) ? 41 : 40);
    const QByteArray sent = rule.answer(message);
    QCOMPARE(!sent.isEmpty(), answered);
    // The same answer again (a repeat) is not in flight any more; index 50 now is.
    QVERIFY(rule.answer(message).isEmpty());
    std::vector<ParamReReadAnswer::Sent> noted;
    rule.exchange([&](const std::vector<ParamReReadAnswer::Sent> &reads, ParamReReadAnswer::Plan &) { noted = reads; });
    if (!answered) {
        QVERIFY(noted.empty());
        return;
    }
    mavlink_status_t status{};
    mavlink_message_t buffer{};
    mavlink_message_t request{};
    bool framed = false;
    for (const char byte : sent) {
        framed = framed || (mavlink_frame_char_buffer(&buffer, &status, uint8_t(byte), &request, &status) == MAVLINK_FRAMING_OK);
    }
    QVERIFY(framed);
    QCOMPARE(request.msgid, uint32_t(MAVLINK_MSG_ID_PARAM_REQUEST_READ));
    mavlink_param_request_read_t read;
    mavlink_msg_param_request_read_decode(&request, &read);
    QCOMPARE(read.target_system, uint8_t(7));
    QCOMPARE(read.target_component, uint8_t(MAV_COMP_ID_AUTOPILOT1));
    QCOMPARE(read.param_index, int16_t(50));
    QCOMPARE(noted.size(), size_t(1));
    QCOMPARE(noted.front().answered, qMakePair(int(MAV_COMP_ID_AUTOPILOT1), 40));
    QCOMPARE(noted.front().asked, qMakePair(int(MAV_COMP_ID_AUTOPILOT1), 50));
    QCOMPARE(rule.sentCount(), 1);

    // The link could not send the read: no note of it, and the rule leaves index 50 to the
    // manager (an answer to it sends nothing), while 60 is still the rule's to ask.
    ParamReReadAnswer unsent;
    unsent.arm(ids);
    unsent.exchange(plan);
    QVERIFY(!unsent.answer(message).isEmpty());
    unsent.unsent();
    QCOMPARE(unsent.sentCount(), 0);
    QVERIFY(!unsent.hasNotes());
    char name50[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN] = "TEST_P050";
    mavlink_message_t answer50{};
    (void) mavlink_msg_param_value_pack_chan(7, MAV_COMP_ID_AUTOPILOT1, 0, &answer50, name50, 20.0f, MAV_PARAM_TYPE_REAL32, 100, 50);
    QVERIFY(unsent.answer(answer50).isEmpty());
    std::vector<ParamReReadAnswer::Sent> left;
    unsent.exchange([&](const std::vector<ParamReReadAnswer::Sent> &reads, ParamReReadAnswer::Plan &) { left = reads; });
    QVERIFY(left.empty());
}

void tst_ParameterManager::reReadRuleEndsWait_data()
{
    // The wait is 100 s from the rule's arming (its start counts as a value heard), or from the
    // manager's later start of it; asked at `atS` seconds after the arming.
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<int>("startedS");
    QTest::addColumn<int>("atS");
    QTest::addColumn<bool>("planned");
    QTest::addColumn<bool>("ends");
    QTest::newRow("before the wait's end") << 100000 << 0 << 60 << true << false;
    QTest::newRow("at the wait's end") << 100000 << 0 << 101 << true << true;
    QTest::newRow("the manager started the wait later") << 100000 << 50 << 120 << true << false;
    QTest::newRow("after the later start's end") << 100000 << 50 << 151 << true << true;
    QTest::newRow("nothing planned for the end") << 100000 << 0 << 101 << false << false;
    QTest::newRow("the wait not ended on this thread") << -1 << 0 << 101 << true << false;
}

// The wait for missing values ended on the reading thread: once it is over, the reads planned
// for its end go out as one, they are in flight then (an answer to one sends the next planned),
// and the manager learns them as the end of a wait.
void tst_ParameterManager::reReadRuleEndsWait()
{
    QFETCH(int, waitMs);
    QFETCH(int, startedS);
    QFETCH(int, atS);
    QFETCH(bool, planned);
    QFETCH(bool, ends);
    constexpr qint64 second = 1000000000;
    ParamReReadAnswer rule;
    ParamReReadAnswer::Ids ids = reReadIds();
    ids.waitMs = waitMs;
    const qint64 armed = ParamReReadAnswer::nowNs();
    rule.arm(ids);
    rule.exchange([&](const std::vector<ParamReReadAnswer::Sent> &, ParamReReadAnswer::Plan &plan) {
        // Index 5 was asked for before the wait: at its end it counts as unanswered.
        plan.inFlight = {{MAV_COMP_ID_AUTOPILOT1, 5}};
        if (planned) {
            plan.atWaitEnd = {{MAV_COMP_ID_AUTOPILOT1, 5}, {MAV_COMP_ID_AUTOPILOT1, 9}};
            plan.nextAfterWaitEnd = {{MAV_COMP_ID_AUTOPILOT1, 12}};
        }
        plan.waitStartedNs = startedS ? armed + startedS * second : 0;
    });
    const qint64 at = armed + atS * second;
    qint64 next = 0;
    const QByteArray sent = rule.due(at, next);
    QCOMPARE(!sent.isEmpty(), ends);
    // Not over yet: asked again at the end; over: a wait later.
    QVERIFY((waitMs < 0) ? (next == -1) : (next > at));
    // The vehicle answers index 9: after the wait's end that answers a read in flight.
    const char name[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN] = "TEST_P009";
    mavlink_message_t value{};
    (void) mavlink_msg_param_value_pack_chan(7, MAV_COMP_ID_AUTOPILOT1, 0, &value, name, 9.0f, MAV_PARAM_TYPE_REAL32, 100, 9);
    const QByteArray following = rule.answer(value);
    QCOMPARE(!following.isEmpty(), ends);
    std::vector<ParamReReadAnswer::Sent> noted;
    rule.exchange([&](const std::vector<ParamReReadAnswer::Sent> &reads, ParamReReadAnswer::Plan &) { noted = reads; });
    if (!ends) {
        QVERIFY(noted.empty());
        QCOMPARE(rule.waitEndCount(), 0);
        return;
    }
    QList<int> asked;
    mavlink_status_t status{};
    mavlink_message_t buffer{};
    mavlink_message_t request{};
    QByteArray reads = sent;
    reads.append(following);
    for (const char byte : std::as_const(reads)) {
        if (mavlink_frame_char_buffer(&buffer, &status, uint8_t(byte), &request, &status) == MAVLINK_FRAMING_OK) {
            QCOMPARE(request.msgid, uint32_t(MAVLINK_MSG_ID_PARAM_REQUEST_READ));
            mavlink_param_request_read_t read;
            mavlink_msg_param_request_read_decode(&request, &read);
            QCOMPARE(read.target_system, uint8_t(7));
            asked << read.param_index;
        }
    }
    QCOMPARE(asked, (QList<int>{5, 9, 12}));
    QCOMPARE(noted.size(), size_t(3));
    QCOMPARE(noted.at(0).waitEnd, 1);
    QCOMPARE(noted.at(1).waitEnd, 1);
    QCOMPARE(noted.at(2).waitEnd, 0);
    QCOMPARE(noted.at(2).answered, qMakePair(int(MAV_COMP_ID_AUTOPILOT1), 9));
    QCOMPARE(rule.waitEndCount(), 2);
    QCOMPARE(rule.sentCount(), 1);
    // A wait later the same reads would go out again only if the manager planned them again.
    QVERIFY(rule.due(next, next).isEmpty());
}

// The GUI thread busy elsewhere once the list is in: it takes none of the answers the link's
// reading thread reads (they wait, as they do until a transfer pauses) and runs only the
// manager's own queued calls. Every lost value is read again all the same, far more than a
// plan of the reading thread holds: the manager tops the plan up as it runs low instead of when
// the answers reach it. The vehicle answers from a thread of its own.
void tst_ParameterManager::reReadsGoOnWhileAnswersWait()
{
    constexpr int count = 1200;
    QList<int> lost;
    for (int index = 1; index < count; index += 2) {
        lost.append(index);
    }
    QVERIFY(lost.count() > ParameterManager::maxReRequestQueue + 2 * ParamReReadAnswer::maxPlanned);
    _vehicleThread = std::make_unique<QThread>();
    _vehicleThread->start();
    ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, count, false, _vehicleThread.get(), [&lost](ScriptedVehicleParameters &params) {
        for (const int index : std::as_const(lost)) {
            params.dropOnce.insert(index);
        }
    });
    QVERIFY(manager);
    // Long enough for this thread to see the whole list taken in before the wait ends.
    manager->setTiming(5000, 2000, 400);
    std::atomic<int> reads{0};
    (void) connect(_linked.scripted.get(), &ScriptedVehicle::messageReceived, _linked.scripted.get(),
                   [&reads](const mavlink_message_t &message) {
                       if (message.msgid == MAVLINK_MSG_ID_PARAM_REQUEST_READ) {
                           ++reads;
                       }
                   }, Qt::DirectConnection);
    manager->refreshAllParameters();
    QTRY_COMPARE_WITH_TIMEOUT(qRound(manager->loadProgress() * count), count - int(lost.count()), 60000);

    QDeadlineTimer deadline(30000);
    while ((reads.load() < lost.count()) && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(manager, QEvent::MetaCall);
        QThread::yieldCurrentThread();
    }
    QVERIFY2(reads.load() >= lost.count(), qPrintable(QStringLiteral("%1 of %2 lost values read again").arg(reads.load()).arg(lost.count())));

    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 60000);
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).count(), count);
    QList<int> readIndices;
    ScriptedVehicleParameters *params = _params;
    (void) QMetaObject::invokeMethod(_linked.scripted.get(), [params, &readIndices]() { readIndices = params->readIndices; },
                                     Qt::BlockingQueuedConnection);
    // Each once, unless this thread came back too late for a top-up (a busy machine): the wait's
    // end then asks again for what is in flight.
    QCOMPARE(QSet<int>(readIndices.cbegin(), readIndices.cend()), QSet<int>(lost.cbegin(), lost.cend()));
}

void tst_ParameterManager::parameterPackOverFtp()
{
    ParameterManager *manager = _start(MAV_AUTOPILOT_ARDUPILOTMEGA, 300, true);
    QVERIFY(manager);
    // Gaps in the burst are filled with single reads.
    _ftp->dropBurstOffsets = {0, 239 * 5, 239 * 6};
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).count(), 300);
    QCOMPARE(_params->listRequests, 0);
    QVERIFY(_ftp->requestCount(MavlinkFTP::kCmdReadFile) >= 3);
    Fact *fact = manager->getParameter(-1, QStringLiteral("TEST_P101"));
    QCOMPARE(fact->rawValue().toInt(), 707);
    QCOMPARE(manager->getParameter(-1, QStringLiteral("WPNAV_SPEED"))->rawValue().toFloat(), 1000.0f);
    QCOMPARE(manager->getParameter(-1, QStringLiteral("DISARM_DELAY"))->type(), FactMetaData::valueTypeInt8);
}

void tst_ParameterManager::parameterPackFallsBackToList_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("no pack on the vehicle") << 0;
    QTest::newRow("open fails twice") << 1;
    QTest::newRow("FTP server silent") << 2;
}

void tst_ParameterManager::parameterPackFallsBackToList()
{
    QFETCH(int, failure);
    ParameterManager *manager = _start(MAV_AUTOPILOT_ARDUPILOTMEGA, 80, true);
    QVERIFY(manager);
    switch (failure) {
    case 0: _ftp->servesParameterPack = false; break;
    case 1:
        _ftp->failOpenError = MavlinkFTP::kErrFail;
        _ftp->failOpenCount = 10;
        break;
    default: _ftp->silent = true; break;
    }
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 60000);
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).count(), 80);
    QVERIFY(_params->listRequests >= 1);
}

void tst_ParameterManager::hashCacheOnSecondConnect()
{
    ParameterManager *manager = _start(MAV_AUTOPILOT_PX4, 120);
    QVERIFY(manager);
    manager->setHashCheckTimeout(500);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
    QCOMPARE(_params->listRequests, 1);
    QVERIFY(QFile::exists(ParameterManager::parameterCacheFile(11, MAV_COMP_ID_AUTOPILOT1)));

    QVERIFY(VehicleTestSupport::resetStation());
    _linked = VehicleTestSupport::LinkedVehicle();
    manager = _start(MAV_AUTOPILOT_PX4, 120);
    QVERIFY(manager);
    manager->setHashCheckTimeout(5000);
    // Nothing is missing from a cache load: no rule goes onto the link's reading thread for it
    // (it would take the link off its direct reads, and a command's answer would then wait for a
    // turn of the event loop).
    const SharedLinkInterfacePtr link = _linked.vehicle->vehicleLinkManager()->primaryLink();
    QVERIFY(link);
    int progressSteps = 0;
    int stepsWithRule = 0;
    const QMetaObject::Connection progress = connect(manager, &ParameterManager::loadProgressChanged, this, [&](float) {
        ++progressSteps;
        stepsWithRule += link->hasWorkerAnswers() ? 1 : 0;
    });
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
    (void) disconnect(progress);
    QVERIFY(progressSteps > 0);
    QCOMPARE(stepsWithRule, 0);
    QCOMPARE(_params->listRequests, 0);
    QCOMPARE(manager->parameterNames(-1).count(), 120);
    QCOMPARE(manager->getParameter(-1, QStringLiteral("MPC_XY_VEL_MAX"))->rawValue().toFloat(), 12.0f);
}

void tst_ParameterManager::writeEchoedAndRetried()
{
    ParameterManager *manager = _start(MAV_AUTOPILOT_PX4, 40);
    QVERIFY(manager);
    manager->setHashCheckTimeout(300);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);

    QSignalSpy success(manager, &ParameterManager::_paramSetSuccess);
    QSignalSpy pending(manager, &ParameterManager::pendingWritesChanged);
    Fact *fact = manager->getParameter(-1, QStringLiteral("SYS_AUTOSTART"));
    fact->setRawValue(4010);
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 10000);
    QCOMPARE(_params->value(QStringLiteral("SYS_AUTOSTART")).toInt(), 4010);
    QTRY_VERIFY_WITH_TIMEOUT(!manager->pendingWrites(), 5000);
    QVERIFY(pending.count() >= 2);

    // The first send is lost: the write is sent again and confirmed by the echo.
    _params->ignoreSets = true;
    const int setsBefore = _params->setRequests;
    fact = manager->getParameter(-1, QStringLiteral("MPC_XY_VEL_MAX"));
    fact->setRawValue(8.5f);
    QTRY_VERIFY_WITH_TIMEOUT(_params->setRequests > setsBefore, 5000);
    _params->ignoreSets = false;
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 2, 10000);
    QCOMPARE(_params->value(QStringLiteral("MPC_XY_VEL_MAX")).toFloat(), 8.5f);
    QVERIFY(_params->setRequests >= setsBefore + 2);
}

void tst_ParameterManager::writeFailureReadsBack_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("never echoed") << false;
    QTest::newRow("answered with the old value") << true;
}

void tst_ParameterManager::writeFailureReadsBack()
{
    QFETCH(bool, refused);
    ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, 30);
    QVERIFY(manager);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);

    _params->ignoreSets = !refused;
    _params->refuseSets = refused;
    QSignalSpy failure(manager, &ParameterManager::_paramSetFailure);
    QSignalSpy readBack(manager, &ParameterManager::_paramRequestReadSuccess);
    Fact *fact = manager->getParameter(-1, QStringLiteral("TEST_P011"));
    // A parameter that needs a reboot: a write that failed does not ask for one.
    fact->metaData()->setVehicleRebootRequired(true);
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(11);
    QVERIFY(vehicle);
    vehicle->setRebootRequired(false);
    fact->setRawValue(999);
    // While the write is tried, the operator's value stays shown.
    QTRY_COMPARE_WITH_TIMEOUT(_params->setRequests, 2, 10000);
    QCOMPARE(fact->rawValue().toInt(), 999);
    QTRY_COMPARE_WITH_TIMEOUT(failure.count(), 1, 15000);
    QCOMPARE(_params->setRequests, 3);
    // The vehicle's own value is read back and shown again.
    QTRY_COMPARE_WITH_TIMEOUT(readBack.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(fact->rawValue().toInt(), 77, 5000);
    QVERIFY(!manager->pendingWrites());
    QVERIFY(!vehicle->rebootRequired());

    // Once the vehicle takes a value, it asks for the reboot.
    _params->ignoreSets = false;
    _params->refuseSets = false;
    QSignalSpy success(manager, &ParameterManager::_paramSetSuccess);
    fact->setRawValue(555);
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 10000);
    QVERIFY(vehicle->rebootRequired());
}

void tst_ParameterManager::newerValueReplacesOlderWrite()
{
    ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, 30);
    QVERIFY(manager);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);

    _params->ignoreSets = true;
    Fact *fact = manager->getParameter(-1, QStringLiteral("TEST_P013"));
    fact->setRawValue(1);
    QTRY_COMPARE_WITH_TIMEOUT(_params->setRequests, 1, 5000);
    fact->setRawValue(2);
    QTRY_COMPARE_WITH_TIMEOUT(_params->setRequests, 2, 5000);
    _params->ignoreSets = false;
    QSignalSpy success(manager, &ParameterManager::_paramSetSuccess);
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 10000);
    // Let any resend of the older value show itself: none may come.
    QTest::qWait(3 * manager->paramResponseTimeoutMsecs());
    QCOMPARE(_params->value(QStringLiteral("TEST_P013")).toInt(), 2);
    QCOMPARE(success.count(), 1);
    QVERIFY(!manager->pendingWrites());
}

void tst_ParameterManager::answerToOlderWriteIsNotShown()
{
    ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, 30);
    QVERIFY(manager);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);

    _params->holdEchoes = true;
    Fact *fact = manager->getParameter(-1, QStringLiteral("TEST_P014"));
    fact->setRawValue(5);
    QTRY_COMPARE_WITH_TIMEOUT(_params->setRequests, 1, 5000);
    fact->setRawValue(6);
    QTRY_COMPARE_WITH_TIMEOUT(_params->setRequests, 2, 5000);

    QSignalSpy shown(fact, &Fact::rawValueChanged);
    QSignalSpy success(manager, &ParameterManager::_paramSetSuccess);
    _params->holdEchoes = false;
    _params->releaseHeldEchoes();  // the echo of 5 arrives first, then the echo of 6
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!manager->pendingWrites(), 10000);
    for (const QList<QVariant> &change : shown) {
        QCOMPARE(change.at(0).toInt(), 6);
    }
    QCOMPARE(fact->rawValue().toInt(), 6);
    QCOMPARE(_params->value(QStringLiteral("TEST_P014")).toInt(), 6);
}

void tst_ParameterManager::bulkRefreshRereads()
{
    ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, 40);
    QVERIFY(manager);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
    const int readsBefore = _params->readRequests;
    QSignalSpy reads(manager, &ParameterManager::_paramRequestReadSuccess);
    manager->bulkRefresh(-1, {QStringLiteral("TEST_P01*"), QStringLiteral("WPNAV_SPEED")});
    // TEST_P010 .. TEST_P019 and the named one.
    QTRY_COMPARE_WITH_TIMEOUT(reads.count(), 11, 20000);
    QCOMPARE(_params->readRequests - readsBefore, 11);
}

void tst_ParameterManager::textFileRoundTrip()
{
    ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, 25);
    QVERIFY(manager);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);

    QString text;
    QTextStream stream(&text);
    manager->writeParametersToStream(stream);
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.first().startsWith(QLatin1String("# Onboard parameters for Vehicle 11")));
    int valueLines = 0;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        QCOMPARE(fields.count(), 5);
        QCOMPARE(fields.at(0), QStringLiteral("11"));
        ++valueLines;
        if (fields.at(2) == QLatin1String("TEST_P021")) {
            QCOMPARE(fields.at(3), QStringLiteral("147"));
            QCOMPARE(fields.at(4).toInt(), int(MAV_PARAM_TYPE_INT32));
        }
    }
    QCOMPARE(valueLines, 25);

    // The version line holds what the vehicle reported, and is left out while it reported none.
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(11);
    QVERIFY(vehicle);
    const auto versionLines = [&]() {
        QString header;
        QTextStream headerStream(&header);
        manager->writeParametersToStream(headerStream);
        return header.split(QLatin1Char('\n')).filter(QStringLiteral("# Version"));
    };
    vehicle->setFirmwareVersion(-1, -1, -1);
    QCOMPARE(versionLines(), QStringList());
    vehicle->setFirmwareVersion(4, 7, 0, FIRMWARE_VERSION_TYPE_BETA);
    QCOMPARE(versionLines(), QStringList{QStringLiteral("# Version: 4.7.0 beta")});
}

// A file the station writes loads back whole: every parameter type at its boundaries, floats
// from the smallest to the largest, and PX4 integer parameters that a vehicle reports as floats
// while the metadata reads them as whole numbers. Each value is written in plain notation and
// the comparison with the vehicle finds every one of them unchanged.
void tst_ParameterManager::textFileLoadsBackWhole()
{
    struct Row {
        const char *name;
        MAV_PARAM_TYPE type;
        QVariant value;
        const char *text; ///< as written; nullptr: only read back
    };
    const QList<Row> rows{
        {"RT_U8_MIN", MAV_PARAM_TYPE_UINT8, 0u, "0"},
        {"RT_U8_MAX", MAV_PARAM_TYPE_UINT8, 255u, "255"},
        {"RT_I8_MIN", MAV_PARAM_TYPE_INT8, -128, "-128"},
        {"RT_I8_MAX", MAV_PARAM_TYPE_INT8, 127, "127"},
        {"RT_U16_MAX", MAV_PARAM_TYPE_UINT16, 65535u, "65535"},
        {"RT_I16_MIN", MAV_PARAM_TYPE_INT16, -32768, "-32768"},
        {"RT_I16_MAX", MAV_PARAM_TYPE_INT16, 32767, "32767"},
        {"RT_U32_MAX", MAV_PARAM_TYPE_UINT32, 4294967295u, "4294967295"},
        {"RT_I32_MIN", MAV_PARAM_TYPE_INT32, std::numeric_limits<int>::min(), "-2147483648"},
        {"RT_I32_MAX", MAV_PARAM_TYPE_INT32, std::numeric_limits<int>::max(), "2147483647"},
        {"RT_F_TEN", MAV_PARAM_TYPE_REAL32, 10.0f, "10"},
        {"RT_F_5000", MAV_PARAM_TYPE_REAL32, 5000.0f, "5000"},
        {"RT_F_TENTH", MAV_PARAM_TYPE_REAL32, 0.1f, "0.1"},
        {"RT_F_THIRD", MAV_PARAM_TYPE_REAL32, 1.0f / 3.0f, "0.33333334"},
        {"RT_F_TINY", MAV_PARAM_TYPE_REAL32, -2.5e-7f, "-0.00000025"},
        {"RT_F_2P24", MAV_PARAM_TYPE_REAL32, 16777216.0f, "16777216"},
        {"RT_F_NEGZERO", MAV_PARAM_TYPE_REAL32, -0.0f, "0"},
        {"RT_F_MIN", MAV_PARAM_TYPE_REAL32, std::numeric_limits<float>::min(), nullptr},
        {"RT_F_DENORM", MAV_PARAM_TYPE_REAL32, std::numeric_limits<float>::denorm_min(), nullptr},
        {"RT_F_MAX", MAV_PARAM_TYPE_REAL32, std::numeric_limits<float>::max(), "340282347000000000000000000000000000000"},
        {"RT_F_LOWEST", MAV_PARAM_TYPE_REAL32, std::numeric_limits<float>::lowest(), "-340282347000000000000000000000000000000"},
        // PX4's metadata has these as Int32; the vehicle reports them as floats.
        {"COM_DL_LOSS_T", MAV_PARAM_TYPE_REAL32, 10.0f, "10"},
        {"COM_HLDL_LOSS_T", MAV_PARAM_TYPE_REAL32, 3000.0f, "3000"},
    };
    ParameterManager *manager = _start(MAV_AUTOPILOT_PX4, 0, false, nullptr, [&rows](ScriptedVehicleParameters &params) {
        for (const Row &row : rows) {
            params.addParameter(QLatin1String(row.name), row.type, row.value);
        }
    });
    QVERIFY(manager);
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
    // With the scripted PX4 vehicle's own few.
    const qsizetype total = manager->parameterNames(-1).size();
    QVERIFY(total >= rows.size());
    const Fact *lossTime = manager->getParameter(-1, QStringLiteral("COM_DL_LOSS_T"));
    QCOMPARE(lossTime->type(), FactMetaData::valueTypeFloat);
    QCOMPARE(lossTime->metaData()->type(), FactMetaData::valueTypeInt32);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("vehicle.params"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream stream(&file);
        manager->writeParametersToStream(stream);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> written;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (!line.startsWith(QLatin1Char('#')) && fields.size() == 5) {
            written.insert(fields.at(2), fields.at(3));
        }
    }
    for (const Row &row : rows) {
        const QString text = written.value(QLatin1String(row.name));
        QVERIFY2(!text.contains(QLatin1Char('e'), Qt::CaseInsensitive), qPrintable(QStringLiteral("%1 written as %2").arg(QLatin1String(row.name), text)));
        if (row.text) {
            QCOMPARE(text, QLatin1String(row.text));
        }
    }

    ParameterEditorController editor;
    QVERIFY(editor.buildDiffFromFile(path));
    QCOMPARE(editor.diffParsedCount(), total);
    QVERIFY2(editor.diffInvalidParams().isEmpty(), qPrintable(editor.diffInvalidParams().join(QStringLiteral(", "))));
    QCOMPARE(editor.diffUnchangedCount(), total);
    QCOMPARE(editor.diffSendableCount(), 0);
}

void tst_ParameterManager::downloadBesideFloodedLink()
{
    // Another sender floods a second link of the station with telemetry as fast as it can, the
    // whole time: the parameter download on the vehicle's own link still goes through, and the
    // flooded link keeps being served too.
    const SharedLinkConfigurationPtr flooded = VehicleTestSupport::connectUdp(QStringLiteral("Flooded link"));
    QVERIFY(flooded);
    const uint8_t channel = LinkManager::instance()->allocateMavlinkChannel();
    mavlink_get_channel_status(channel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    mavlink_message_t message;
    mavlink_msg_attitude_pack_chan(200, 1, channel, &message, 1, 0.1f, 0.2f, 0.3f, 0, 0, 0);
    LinkManager::instance()->freeMavlinkChannel(channel);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const QByteArray attitude(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
    int floodedMessages = 0;
    LinkInterface *floodedLink = flooded->link();
    const QMetaObject::Connection counting = connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                                                     [&floodedMessages, floodedLink](LinkInterface *link, const mavlink_message_t &) {
                                                         floodedMessages += (link == floodedLink) ? 1 : 0;
                                                     });
    {
        const FloodingSender flood(static_cast<UDPConfiguration *>(flooded.get())->localPort(), attitude);
        QTRY_VERIFY_WITH_TIMEOUT(floodedMessages > 1000, 30000);
        ParameterManager *manager = _start(MAV_AUTOPILOT_GENERIC, 300);
        QVERIFY(manager);
        manager->refreshAllParameters();
        QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 120000);
        QVERIFY(!manager->missingParameters());
        QCOMPARE(manager->parameterNames(-1).count(), 300);
        const int before = floodedMessages;
        QTRY_VERIFY_WITH_TIMEOUT(floodedMessages > before, 30000);
    }
    disconnect(counting);
}

QTEST_GUILESS_MAIN(tst_ParameterManager)
#include "tst_ParameterManager.moc"
