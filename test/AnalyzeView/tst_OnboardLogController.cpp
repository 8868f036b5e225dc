// The onboard log controller end to end against the scripted vehicle on UDP loopback: listing and
// downloading over the log messages under loss and reordering (files compared by SHA-256),
// cancelling by arming, the communication-lost switch, bad answers of the vehicle, and the FTP
// transport with its dated folders, fallbacks and erase.

#include "EarlyAnswerCount.h"
#include "FTPManager.h"
#include "MOXOnboardLogEntry.h"
#include "OnboardLogController.h"
#include "OnboardLogDataAnswer.h"
#include "OnboardLogDownloadData.h"
#include "OnboardLogFileNames.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleLogs.h"
#include "VehicleLinkManager.h"
#include "../Vehicle/VehicleTestSupport.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

class tst_OnboardLogController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadMatchesSource_data();
    void downloadMatchesSource();
    void dataAnsweredAsRead_data();
    void dataAnsweredAsRead();
    void armingCancelsDownload();
    void stalledDownloadEndsWithError();
    void downloadRateReadsTheLink_data();
    void downloadRateReadsTheLink();
    void vehicleRemovalDropsPartialFile();
    void quittingRemovesPartialFile();
    void listingBadInput_data();
    void listingBadInput();
    void eraseAllEmptiesTheList();
    void sortOrder();
    void remoteNames_data();
    void remoteNames();
    void ftpListDownloadErase();
    void ftpRefusedTimedListingFallsBack();
    void ftpMissingLogFolderKeepsTimedListing_data();
    void ftpMissingLogFolderKeepsTimedListing();
    void ftpPx4LogFolderFallback();
    void ftpFailedCopyNextRefreshUsesMessages();
    void ftpSilentVehicleListsOverMessages();

private:
    void startVehicle(uint8_t autopilot);
    MOXOnboardLogEntry *entry(int index) const { return _controller->model()->value<MOXOnboardLogEntry *>(index); }
    MOXOnboardLogEntry *entryById(uint id) const;
    bool commLostEnabled() const { return _linked.vehicle->vehicleLinkManager()->communicationLostEnabled(); }
    static QByteArray sha256(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }
    static QByteArray fileSha256(const QString &path);
    static QString expectedName(uint id, uint32_t timeUtc);
    bool refreshAndWait(int expectedCount);
    /// A started vehicle that serves MAVLink FTP (listings with file times or without).
    ScriptedVehicleFtp *startFtpVehicle(uint8_t autopilot, bool listsWithTime);
    /// The vehicle announces MAVLink FTP.
    void announceFtp() { _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_FTP | MAV_PROTOCOL_CAPABILITY_MAVLINK2); }
    /// An ArduPilot vehicle streaming slowly; the third log's download is under way.
    void startSlowDownloadOfLastLog();

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleLogs *_logs = nullptr;
    std::unique_ptr<OnboardLogController> _controller;
    std::unique_ptr<QTemporaryDir> _folder;
};

void tst_OnboardLogController::initTestCase()
{
    VehicleTestSupport::initApplication("tst_OnboardLogController");
}

void tst_OnboardLogController::init()
{
    _folder = std::make_unique<QTemporaryDir>();
    QVERIFY(_folder->isValid());
}

void tst_OnboardLogController::startVehicle(uint8_t autopilot)
{
    ScriptedVehicle::Options options;
    options.systemId = 21;
    options.autopilot = autopilot;
    options.heartbeatIntervalMs = 300;
    QVERIFY(_linked.start(options, QStringLiteral("Onboard log test link")));
    _logs = ScriptedVehicleLogs::install(*_linked.scripted);
    _logs->addStandardLogs();
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), _linked.vehicle.data(), 10000);
    _linked.vehicle->ftpManager()->setAckTimeout(300);
    _controller = std::make_unique<OnboardLogController>();
    _controller->setListTimeouts(1000, 200);
}

void tst_OnboardLogController::cleanup()
{
    _controller.reset();
    _logs = nullptr;
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = VehicleTestSupport::LinkedVehicle();
    _folder.reset();
}

MOXOnboardLogEntry *tst_OnboardLogController::entryById(uint id) const
{
    for (int i = 0; i < _controller->model()->count(); ++i) {
        if (entry(i)->id() == id) {
            return entry(i);
        }
    }
    return nullptr;
}

QByteArray tst_OnboardLogController::fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return sha256(file.readAll());
}

QString tst_OnboardLogController::expectedName(uint id, uint32_t timeUtc)
{
    const QString date = (timeUtc == 0) ? QStringLiteral("UnknownDate")
                                        : QDateTime::fromSecsSinceEpoch(timeUtc).toLocalTime().toString(QStringLiteral("yyyy-M-d-hh-mm-ss"));
    return QStringLiteral("log_%1_%2.bin").arg(id).arg(date);
}

bool tst_OnboardLogController::refreshAndWait(int expectedCount)
{
    _controller->refresh();
    if (!QTest::qWaitFor([this]() { return !_controller->requestingList(); }, 30000)) {
        return false;
    }
    return _controller->model()->count() == expectedCount;
}

ScriptedVehicleFtp *tst_OnboardLogController::startFtpVehicle(uint8_t autopilot, bool listsWithTime)
{
    startVehicle(autopilot);
    ScriptedVehicleFtp *ftp = ScriptedVehicleFtp::install(*_linked.scripted);
    ftp->listsWithTime = listsWithTime;
    return ftp;
}

void tst_OnboardLogController::startSlowDownloadOfLastLog()
{
    startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA);
    _logs->packetsPerTick = 2;
    _logs->tickMs = 10;
    QVERIFY(refreshAndWait(3));
    entryById(2)->setSelected(true);
    _controller->download(_folder->path());
    QTRY_VERIFY_WITH_TIMEOUT(_logs->packetsSent > 50, 10000);
}

void tst_OnboardLogController::downloadMatchesSource_data()
{
    QTest::addColumn<double>("dropRatio");
    QTest::addColumn<int>("reorderWindow");
    QTest::addColumn<double>("nextBinRatio");
    QTest::addColumn<bool>("pastEnd");
    QTest::addColumn<bool>("reasksLost");   // the loss hits the re-asks for holes as well
    QTest::newRow("clean link") << 0.0 << 1 << 0.0 << false << false;
    QTest::newRow("10 % lost, reordered, next bin now and then") << 0.1 << 8 << 0.02 << false << false;
    QTest::newRow("10 % lost on every request") << 0.1 << 1 << 0.0 << false << true;
    // A packet at offset == size before every answer: nothing is written past the log's end.
    QTest::newRow("packets past the end of the log") << 0.0 << 1 << 0.0 << true << false;
}

void tst_OnboardLogController::downloadMatchesSource()
{
    QFETCH(double, dropRatio);
    QFETCH(int, reorderWindow);
    QFETCH(double, nextBinRatio);
    QFETCH(bool, pastEnd);
    QFETCH(bool, reasksLost);
    // Not ArduPilot: an ArduPilot vehicle's entries of size 0 are never listed (see listingBadInput).
    startVehicle(MAV_AUTOPILOT_GENERIC);
    _logs->dropRatio = dropRatio;
    _logs->reorderWindow = reorderWindow;
    _logs->nextBinRatio = nextBinRatio;
    _logs->sendPastEnd = pastEnd;
    if (reasksLost) {
        _logs->dropMinimumChunks = 0;
    }
    // A fast vehicle: the 1.2 MB of the three logs come in a few seconds even on a busy machine.
    _logs->packetsPerTick = 100;

    QSignalSpy commLostSpy(_linked.vehicle->vehicleLinkManager(), &VehicleLinkManager::communicationLostEnabledChanged);
    QVERIFY(refreshAndWait(3));
    QCOMPARE(_controller->transport(), QStringLiteral("messages"));
    QVERIFY(commLostEnabled());
    QCOMPARE(commLostSpy.count(), 2);  // off for the listing, on again after it
    for (uint id = 0; id < 3; ++id) {
        QVERIFY(entryById(id));
        QCOMPARE(entryById(id)->status(), QStringLiteral("Available"));
        QCOMPARE(entryById(id)->size(), uint(_logs->logs.at(int(id)).data.size()));
    }

    // A file of the second log's name is there already: the download takes the next free name
    // and leaves the old file alone.
    const QString taken = _folder->filePath(expectedName(1, _logs->logs.at(1).timeUtc));
    {
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }

    _controller->selectAll(true);
    QCOMPARE(_controller->selectedCount(), 3);
    QVERIFY(_controller->allLogsSelected());
    // On a clean link each next bin's request leaves as the bin's last packet is read off the
    // link, before the packet goes through the message path.
    EarlyAnswerCount order(_linked.config->link(), _linked.vehicle, {MAVLINK_MSG_ID_LOG_REQUEST_DATA});
    _controller->download(_folder->path());
    QVERIFY(_controller->downloadingLogs());
    QVERIFY(!commLostEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->downloadingLogs(), 120000);
    QVERIFY(commLostEnabled());
    QCOMPARE(_controller->selectedCount(), 0);

    QStringList expected = {expectedName(0, _logs->logs.at(0).timeUtc), expectedName(1, _logs->logs.at(1).timeUtc).replace(QStringLiteral(".bin"), QStringLiteral("_1.bin")),
                            expectedName(2, 0)};
    QCOMPARE(expected.at(2), QStringLiteral("log_2_UnknownDate.bin"));
    for (uint id = 0; id < 3; ++id) {
        QCOMPARE(entryById(id)->status(), QStringLiteral("Downloaded"));
        const QString path = _folder->filePath(expected.at(int(id)));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(fileSha256(path), sha256(_logs->logs.at(int(id)).data));
    }
    QFile kept(taken);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    QCOMPARE(QDir(_folder->path()).entryList(QDir::Files).count(), 4);  // no partial file left
    QCOMPARE(_logs->requestEndCount, 0);
    if ((dropRatio == 0.0) && !pastEnd) {
        QVERIFY2(order.mostAnsweredFirst(), qPrintable(order.text()));
    }
    // Next bins and re-asks for holes leave on the link's reading thread.
    QVERIFY(_controller->requestsSentAsRead() > 0);
}

void tst_OnboardLogController::dataAnsweredAsRead_data()
{
    // Log 7 of vehicle 21, 2048 chunks and 10 more (two bins); the first bin's chunks all received
    // but the last, the range asked for ending with it, unless the row says otherwise.
    QTest::addColumn<QString>("change");
    QTest::addColumn<uint32_t>("offset");  // of the request; with count 0: not answered
    QTest::addColumn<uint32_t>("count");
    constexpr uint32_t chunk = OnboardLogDownloadData::chunkSize;
    QTest::newRow("the bin's last chunk") << QString() << OnboardLogDownloadData::binSize << 10 * chunk;
    QTest::newRow("the range's end, holes left") << QStringLiteral("holes") << 5 * chunk << 5 * chunk;
    QTest::newRow("the range's end, holes far apart") << QStringLiteral("far holes") << 5 * chunk << chunk;
    QTest::newRow("inside the range asked") << QStringLiteral("inside") << 0u << 0u;
    QTest::newRow("the log's last chunk") << QStringLiteral("last bin") << 0u << 0u;
    QTest::newRow("another log") << QStringLiteral("log") << 0u << 0u;
    QTest::newRow("a misaligned offset") << QStringLiteral("misaligned") << 0u << 0u;
    QTest::newRow("another bin") << QStringLiteral("bin") << 0u << 0u;
    QTest::newRow("past the log's end") << QStringLiteral("past end") << 0u << 0u;
    QTest::newRow("another vehicle") << QStringLiteral("vehicle") << 0u << 0u;
    QTest::newRow("not armed") << QStringLiteral("disarmed") << 0u << 0u;
}

// The rule the link's worker runs while a log downloads: a LOG_DATA that completes a bin asks for
// the next, one that ends the range asked for asks for the bin's holes, joined when they lie
// close; the request noted for that LOG_DATA once.
void tst_OnboardLogController::dataAnsweredAsRead()
{
    QFETCH(QString, change);
    QFETCH(uint32_t, offset);
    QFETCH(uint32_t, count);
    const bool nextBin = change.isEmpty();
    constexpr uint32_t chunk = OnboardLogDownloadData::chunkSize;
    OnboardLogDataAnswer rule;
    OnboardLogDataAnswer::Ids ids{21, MAV_COMP_ID_AUTOPILOT1, 255, MAV_COMP_ID_MISSIONPLANNER, 0};
    OnboardLogDataAnswer::Log log;
    log.vehicleLogId = 7;
    log.size = OnboardLogDownloadData::binSize + 10 * chunk;
    log.chunks = QBitArray(OnboardLogDownloadData::chunksPerBin, true);
    log.requestedEnd = OnboardLogDownloadData::binSize;
    log.mergeGapChunks = (change == QLatin1String("far holes")) ? 2 : 3;
    uint32_t ofs = (OnboardLogDownloadData::chunksPerBin - 1) * chunk;
    log.chunks.clearBit(OnboardLogDownloadData::chunksPerBin - 1);
    if (change.endsWith(QLatin1String("holes"))) {
        log.chunks.clearBit(5);
        log.chunks.clearBit(9);
    } else if (change == QLatin1String("inside")) {
        log.chunks.clearBit(100);
        log.chunks.clearBit(101);
        ofs = 100 * chunk;
    } else if (change == QLatin1String("last bin")) {
        log.bin = 1;
        log.chunks = QBitArray(10, true);
        log.chunks.clearBit(9);
        log.requestedEnd = log.size;
        ofs = OnboardLogDownloadData::binSize + 9 * chunk;
    } else if (change == QLatin1String("misaligned")) {
        ofs += 1;
    } else if (change == QLatin1String("bin")) {
        ofs += OnboardLogDownloadData::binSize;
    } else if (change == QLatin1String("past end")) {
        log.size = ofs;
    }
    if (change != QLatin1String("disarmed")) {
        rule.arm(ids, log);
    }

    const uint8_t data[MAVLINK_MSG_LOG_DATA_FIELD_DATA_LEN] = {};
    mavlink_message_t message{};
    (void) mavlink_msg_log_data_pack_chan((change == QLatin1String("vehicle")) ? 22 : 21, MAV_COMP_ID_AUTOPILOT1, 0, &message,
                                          (change == QLatin1String("log")) ? 8 : 7, ofs, chunk, data);
    const QByteArray sent = rule.answer(message);
    QCOMPARE(!sent.isEmpty(), count != 0);
    if (count == 0) {
        QVERIFY(!rule.takeSent(7, ofs));
        QCOMPARE(rule.sentCount(), 0);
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
    QCOMPARE(request.msgid, uint32_t(MAVLINK_MSG_ID_LOG_REQUEST_DATA));
    QCOMPARE(request.sysid, 255u);
    mavlink_log_request_data_t asked;
    mavlink_msg_log_request_data_decode(&request, &asked);
    QCOMPARE(asked.target_system, uint8_t(21));
    QCOMPARE(asked.target_component, uint8_t(MAV_COMP_ID_AUTOPILOT1));
    QCOMPARE(asked.id, uint16_t(7));
    QCOMPARE(asked.ofs, offset);
    QCOMPARE(asked.count, count);

    if (nextBin) {
        // The same LOG_DATA again belongs to the bin before the one now asked for.
        QVERIFY(rule.answer(message).isEmpty());
    }
    const std::optional<OnboardLogDataAnswer::Sent> noted = rule.takeSent(7, ofs);
    QVERIFY(noted);
    QCOMPARE(noted->offset, offset);
    QCOMPARE(noted->count, count);
    QCOMPARE(noted->nextBin, nextBin);
    QVERIFY(!rule.takeSent(7, ofs));
    QCOMPARE(rule.sentCount(), 1);

    // The link could not send the request: its note is forgotten, and the controller asks itself.
    OnboardLogDataAnswer unsent;
    unsent.arm(ids, log);
    QVERIFY(!unsent.answer(message).isEmpty());
    unsent.unsent();
    QCOMPARE(unsent.sentCount(), 0);
    QVERIFY(!unsent.takeSent(7, ofs));
}

void tst_OnboardLogController::armingCancelsDownload()
{
    startSlowDownloadOfLastLog();
    if (QTest::currentTestFailed()) {
        return;
    }
    MOXOnboardLogEntry *big = entryById(2);
    QCOMPARE(QDir(_folder->path()).entryList(QDir::Files), QStringList{QStringLiteral("log_2_UnknownDate.bin.part")});
    // ArduPilot numbers its logs from 1, the list from 0: entry 2 is the vehicle's log 3.
    bool asked = false;
    for (const mavlink_message_t &message : _linked.scripted->received()) {
        if (message.msgid == MAVLINK_MSG_ID_LOG_REQUEST_DATA) {
            QCOMPARE(mavlink_msg_log_request_data_get_id(&message), uint16_t(3));
            asked = true;
        }
    }
    QVERIFY(asked);
    QVERIFY(!commLostEnabled());

    _linked.scripted->setArmed(true);
    _linked.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->downloadingLogs(), 10000);
    QCOMPARE(big->status(), QStringLiteral("Canceled"));
    QVERIFY(QDir(_folder->path()).entryList(QDir::Files).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(_logs->requestEndCount, 1, 5000);
    QVERIFY(commLostEnabled());

    // Armed: nothing starts.
    big->setSelected(true);
    _controller->download(_folder->path());
    QVERIFY(!_controller->downloadingLogs());
    _controller->refresh();
    QVERIFY(!_controller->requestingList());
}

void tst_OnboardLogController::stalledDownloadEndsWithError()
{
    startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA);
    QVERIFY(refreshAndWait(3));
    _logs->silentData = true;
    _controller->setDownloadStallTimeout(1500);
    entryById(1)->setSelected(true);
    entryById(2)->setSelected(true);
    _controller->download(_folder->path());
    QVERIFY(!commLostEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->downloadingLogs(), 15000);
    QCOMPARE(entryById(1)->status(), QStringLiteral("Error"));
    QCOMPARE(_controller->selectedCount(), 0);
    QVERIFY(QDir(_folder->path()).entryList(QDir::Files).isEmpty());
    QVERIFY(commLostEnabled());
    QVERIFY(_logs->requestDataCount > 1);  // it asked again while waiting
}

void tst_OnboardLogController::downloadRateReadsTheLink_data()
{
    QTest::addColumn<int>("packetsPerTick");
    QTest::addColumn<int>("tickMs");
    // At most 90,000 bytes a second: the 200,000-byte log takes two seconds or more.
    QTest::newRow("slow link") << 10 << 10;
    // Over 400,000 bytes a second: the log is done within its first half second, before a
    // window's rate is measured.
    QTest::newRow("fast link") << 100 << 2;
}

void tst_OnboardLogController::downloadRateReadsTheLink()
{
    // The rate beside a log being downloaded is the link's from the first figure on: it once
    // started from nothing and showed a twentieth of the real rate for the first seconds, and on
    // a fast link "0B/s" until the log's first half second was over.
    QFETCH(int, packetsPerTick);
    QFETCH(int, tickMs);
    startVehicle(MAV_AUTOPILOT_GENERIC);
    _logs->packetsPerTick = packetsPerTick;
    _logs->tickMs = tickMs;
    QVERIFY(refreshAndWait(3));
    MOXOnboardLogEntry *log = entryById(1);
    QVERIFY(log);
    struct Shown {
        double bytesPerSecond;
        double averageSoFar;
    };
    QList<Shown> shown;
    QElapsedTimer sinceStart;
    const QRegularExpression status(QStringLiteral("^([\\d.,]+)(B|KB|MB) \\(([\\d.,]+)(B|KB|MB)/s\\)$"));
    const auto bytesOf = [](const QString &number, const QString &unit) {
        const double scale = (unit == QLatin1String("MB")) ? 1024.0 * 1024.0 : ((unit == QLatin1String("KB")) ? 1024.0 : 1.0);
        return QString(number).remove(QLatin1Char(',')).toDouble() * scale;
    };
    // The watch ends with this test: its locals are gone once it returns.
    QObject watch;
    (void) connect(log, &MOXOnboardLogEntry::statusChanged, &watch, [&]() {
        const QRegularExpressionMatch match = status.match(log->status());
        if (match.hasMatch() && (sinceStart.elapsed() > 0)) {
            shown.append({bytesOf(match.captured(3), match.captured(4)),
                          bytesOf(match.captured(1), match.captured(2)) / (double(sinceStart.elapsed()) / 1000.0)});
        }
    });
    log->setSelected(true);
    sinceStart.start();
    _controller->download(_folder->path());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->downloadingLogs(), 60000);
    QCOMPARE(log->status(), QStringLiteral("Downloaded"));
    QVERIFY2(!shown.isEmpty(), "no rate was shown");
    for (const Shown &figure : std::as_const(shown)) {
        QVERIFY2(figure.bytesPerSecond > 0.0, "a rate of 0 was shown while the log came in");
    }
    const Shown first = shown.first();
    QVERIFY2((first.bytesPerSecond >= 0.4 * first.averageSoFar) && (first.bytesPerSecond <= 3.0 * first.averageSoFar),
             qPrintable(QStringLiteral("shown %1 B/s, the link's %2 B/s").arg(first.bytesPerSecond).arg(first.averageSoFar)));
}

void tst_OnboardLogController::vehicleRemovalDropsPartialFile()
{
    startSlowDownloadOfLastLog();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(VehicleTestSupport::resetStation());
    QTRY_COMPARE_WITH_TIMEOUT(_controller->model()->count(), 0, 10000);
    QVERIFY(!_controller->downloadingLogs());
    QCOMPARE(_controller->transport(), QStringLiteral("messages"));
    QVERIFY(QDir(_folder->path()).entryList(QDir::Files).isEmpty());
}

void tst_OnboardLogController::quittingRemovesPartialFile()
{
    startSlowDownloadOfLastLog();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(!commLostEnabled());
    _controller.reset();  // the program ends with the download running
    QVERIFY(QDir(_folder->path()).entryList(QDir::Files).isEmpty());
    QVERIFY(commLostEnabled());
}

void tst_OnboardLogController::listingBadInput_data()
{
    QTest::addColumn<int>("trouble");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<QStringList>("expectedStatuses");
    QTest::addColumn<bool>("notAnswering");
    // On ArduPilot an entry of size 0 is not filled in: the empty first log and the third, which
    // the vehicle keeps reporting empty, end as "Error" after the bounded retries.
    QTest::newRow("entries that stay at size 0") << 0 << 3 << QStringList{QStringLiteral("Error"), QStringLiteral("Available"), QStringLiteral("Error")} << false;
    // A vehicle answering every request with its whole list: the entries sent again are no
    // progress, so the retries for the empty ones stay bounded.
    QTest::newRow("whole list answered every time") << 4 << 3 << QStringList{QStringLiteral("Error"), QStringLiteral("Available"), QStringLiteral("Error")} << false;
    QTest::newRow("huge log ids") << 1 << 3 << QStringList{QStringLiteral("Error"), QStringLiteral("Error"), QStringLiteral("Error")} << false;
    QTest::newRow("no answer at all") << 2 << 0 << QStringList() << true;
    QTest::newRow("no logs") << 3 << 0 << QStringList() << false;
}

void tst_OnboardLogController::listingBadInput()
{
    QFETCH(int, trouble);
    QFETCH(int, expectedCount);
    QFETCH(QStringList, expectedStatuses);
    QFETCH(bool, notAnswering);
    startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA);
    switch (trouble) {
    case 0:
        _logs->emptyEntryIds = {3};
        break;
    case 1:
        _logs->idShift = 60000;
        break;
    case 2:
        _logs->silentList = true;
        break;
    case 4:
        _logs->emptyEntryIds = {3};
        _logs->listIgnoresRange = true;
        break;
    default:
        _logs->logs.clear();
        break;
    }
    QVERIFY(refreshAndWait(expectedCount));
    for (int i = 0; i < expectedStatuses.count(); ++i) {
        QCOMPARE(entryById(uint(i))->status(), expectedStatuses.at(i));
    }
    QCOMPARE(_controller->vehicleNotAnswering(), notAnswering);
    QVERIFY(commLostEnabled());
    if (trouble == 3) {
        QCOMPARE(_logs->requestListCount, 1);  // an empty store answers at once
    } else if (trouble == 2 || trouble == 4) {
        QCOMPARE(_logs->requestListCount, 1 + OnboardLogController::maxListRetries);
    }
}

void tst_OnboardLogController::eraseAllEmptiesTheList()
{
    startVehicle(MAV_AUTOPILOT_GENERIC);
    QVERIFY(refreshAndWait(3));
    _controller->eraseAll();
    QTRY_COMPARE_WITH_TIMEOUT(_logs->eraseCount, 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->requestingList(), 10000);
    QCOMPARE(_controller->model()->count(), 0);
    QCOMPARE(_logs->requestListCount, 2);  // listed again at once
    QVERIFY(!_controller->vehicleNotAnswering());
}

void tst_OnboardLogController::sortOrder()
{
    const QDateTime older = QDateTime::fromSecsSinceEpoch(1700000000);
    const QDateTime newer = QDateTime::fromSecsSinceEpoch(1710000000);
    MOXOnboardLogEntry datedOld(0, older, 1, true);
    MOXOnboardLogEntry datedNew(1, newer, 1, true);
    MOXOnboardLogEntry undatedLow(2, QDateTime::fromSecsSinceEpoch(0), 1, true);
    MOXOnboardLogEntry undatedHigh(3, QDateTime(), 1, false);
    // Newest first, dated ahead of undated, undated by falling id.
    QVERIFY(OnboardLogController::sortsBefore(&datedNew, &datedOld, false));
    QVERIFY(OnboardLogController::sortsBefore(&datedOld, &undatedHigh, false));
    QVERIFY(OnboardLogController::sortsBefore(&undatedHigh, &undatedLow, false));
    // Ascending flips both parts, dated entries stay ahead.
    QVERIFY(OnboardLogController::sortsBefore(&datedOld, &datedNew, true));
    QVERIFY(OnboardLogController::sortsBefore(&datedNew, &undatedLow, true));
    QVERIFY(OnboardLogController::sortsBefore(&undatedLow, &undatedHigh, true));
}

void tst_OnboardLogController::remoteNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("10_20_30.ulg") << true;
    QTest::newRow("backslashes") << QStringLiteral("..\\..\\x.ulg") << false;
    QTest::newRow("colon") << QStringLiteral("C:x.ulg") << false;
    QTest::newRow("control character") << QStringLiteral("a\nb.ulg") << false;
    QTest::newRow("slash") << QStringLiteral("a/b.ulg") << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_OnboardLogController::remoteNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(OnboardLogFileNames::isSafeRemoteName(name), safe);
}

void tst_OnboardLogController::ftpListDownloadErase()
{
    ScriptedVehicleFtp *ftp = startFtpVehicle(MAV_AUTOPILOT_PX4, true);
    const QByteArray a(3000, 'a');
    const QByteArray b(5000, 'b');
    const QByteArray c(700, 'c');
    ftp->files.insert(QStringLiteral("@MAV_LOG/2024-05-02/log001.ulg"), a);
    ftp->files.insert(QStringLiteral("@MAV_LOG/2024-05-01/10_20_30.ulg"), b);
    ftp->files.insert(QStringLiteral("@MAV_LOG/flat.BIN"), c);
    ftp->fileTimes.insert(QStringLiteral("@MAV_LOG/flat.BIN"), 1714000000);
    ftp->files.insert(QStringLiteral("@MAV_LOG/notes.txt"), "x");
    ftp->files.insert(QStringLiteral("@MAV_LOG/2024-05-01/a:b.ulg"), "x");
    ftp->files.insert(QStringLiteral("@MAV_LOG/2024-05-01/..\\..\\evil.ulg"), "x");
    announceFtp();

    QVERIFY(refreshAndWait(3));
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    QVERIFY(commLostEnabled());
    // Root first, then the folders in sorted order.
    QCOMPARE(entryById(0)->ftpPath(), QStringLiteral("@MAV_LOG/flat.BIN"));
    QCOMPARE(entryById(0)->time(), QDateTime::fromSecsSinceEpoch(1714000000, Qt::UTC));
    QCOMPARE(entryById(1)->ftpPath(), QStringLiteral("@MAV_LOG/2024-05-01/10_20_30.ulg"));
    QCOMPARE(entryById(1)->time(), QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC));
    QCOMPARE(entryById(2)->time(), QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::UTC));
    QCOMPARE(_logs->requestListCount, 0);

    // An existing 10_20_30.ulg makes the copy 10_20_30_1.ulg.
    {
        QFile existing(_folder->filePath(QStringLiteral("10_20_30.ulg")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
    }
    _controller->selectAll(true);
    _controller->download(_folder->path());
    QVERIFY(!commLostEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->downloadingLogs(), 60000);
    QVERIFY(commLostEnabled());
    for (uint id = 0; id < 3; ++id) {
        QCOMPARE(entryById(id)->status(), QStringLiteral("Downloaded"));
    }
    QCOMPARE(fileSha256(_folder->filePath(QStringLiteral("10_20_30_1.ulg"))), sha256(b));
    QCOMPARE(fileSha256(_folder->filePath(QStringLiteral("log001.ulg"))), sha256(a));
    QCOMPARE(fileSha256(_folder->filePath(QStringLiteral("flat.BIN"))), sha256(c));

    // Erase the selected logs: deleted on the vehicle, listed again.
    entryById(0)->setSelected(true);
    entryById(2)->setSelected(true);
    _controller->eraseSelected();
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->downloadingLogs() && !_controller->requestingList(), 30000);
    QVERIFY(!ftp->files.contains(QStringLiteral("@MAV_LOG/flat.BIN")));
    QVERIFY(!ftp->files.contains(QStringLiteral("@MAV_LOG/2024-05-02/log001.ulg")));
    QVERIFY(ftp->files.contains(QStringLiteral("@MAV_LOG/2024-05-01/10_20_30.ulg")));
    QCOMPARE(_controller->model()->count(), 1);
    QCOMPARE(entry(0)->ftpPath(), QStringLiteral("@MAV_LOG/2024-05-01/10_20_30.ulg"));
    QVERIFY(commLostEnabled());
}

void tst_OnboardLogController::ftpRefusedTimedListingFallsBack()
{
    ScriptedVehicleFtp *ftp = startFtpVehicle(MAV_AUTOPILOT_GENERIC, false);
    ftp->files.insert(QStringLiteral("@MAV_LOG/00000001.BIN"), QByteArray(100, 'x'));
    announceFtp();
    // The plain listing's log is kept (without a date); the log messages are not asked.
    QVERIFY(refreshAndWait(1));
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    QCOMPARE(entry(0)->ftpPath(), QStringLiteral("@MAV_LOG/00000001.BIN"));
    QCOMPARE(entry(0)->size(), 100u);
    QCOMPARE(_logs->requestListCount, 0);
    QCOMPARE(_linked.vehicle->ftpManager()->listWithTimeState(), FTPManager::ListSupport::Unsupported);
    QVERIFY(commLostEnabled());
}

void tst_OnboardLogController::ftpMissingLogFolderKeepsTimedListing_data()
{
    QTest::addColumn<int>("missingFolderError");
    QTest::newRow("file not found") << int(MavlinkFTP::kErrFileNotFound);
    QTest::newRow("plain fail") << int(MavlinkFTP::kErrFail);
}

void tst_OnboardLogController::ftpMissingLogFolderKeepsTimedListing()
{
    // A vehicle that lists with times but has no log folder: the refusal is the folder's, so the
    // timed listing stays in use for later listings; the logs come over the log messages.
    QFETCH(int, missingFolderError);
    ScriptedVehicleFtp *ftp = startFtpVehicle(MAV_AUTOPILOT_GENERIC, true);
    ftp->missingFolderError = uint8_t(missingFolderError);
    ftp->files.insert(QStringLiteral("/etc/other.txt"), QByteArray(10, 'x'));
    announceFtp();
    QVERIFY(refreshAndWait(3));
    QCOMPARE(_controller->transport(), QStringLiteral("messages"));
    QVERIFY(_linked.vehicle->ftpManager()->listWithTimeState() != FTPManager::ListSupport::Unsupported);
}

void tst_OnboardLogController::ftpPx4LogFolderFallback()
{
    // "@MAV_LOG" is refused; a PX4 vehicle is listed once more at its own log folder.
    ScriptedVehicleFtp *ftp = startFtpVehicle(MAV_AUTOPILOT_PX4, true);
    ftp->files.insert(QStringLiteral("/fs/microsd/log/2024-05-01/10_20_30.ulg"), QByteArray(400, 'u'));
    announceFtp();
    QVERIFY(refreshAndWait(1));
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    QCOMPARE(entry(0)->ftpPath(), QStringLiteral("/fs/microsd/log/2024-05-01/10_20_30.ulg"));
    QCOMPARE(_logs->requestListCount, 0);
}

void tst_OnboardLogController::ftpFailedCopyNextRefreshUsesMessages()
{
    ScriptedVehicleFtp *ftp = startFtpVehicle(MAV_AUTOPILOT_PX4, true);
    ftp->files.insert(QStringLiteral("@MAV_LOG/a.ulg"), QByteArray(1000, 'a'));
    ftp->files.insert(QStringLiteral("@MAV_LOG/b.ulg"), QByteArray(1000, 'b'));
    ftp->files.insert(QStringLiteral("@MAV_LOG/c.ulg"), QByteArray(1000, 'c'));
    ftp->failOpenPaths.insert(QStringLiteral("@MAV_LOG/b.ulg"));
    announceFtp();
    QVERIFY(refreshAndWait(3));
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    _controller->selectAll(true);
    _controller->download(_folder->path());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->downloadingLogs(), 60000);
    QCOMPARE(entryById(0)->status(), QStringLiteral("Downloaded"));
    QCOMPARE(entryById(1)->status(), QStringLiteral("Error"));
    QCOMPARE(entryById(2)->status(), QStringLiteral("Downloaded"));
    QVERIFY(!QFile::exists(_folder->filePath(QStringLiteral("b.ulg"))));

    QVERIFY(refreshAndWait(3));
    QCOMPARE(_controller->transport(), QStringLiteral("messages"));
    QCOMPARE(_logs->requestListCount, 1);
}

void tst_OnboardLogController::ftpSilentVehicleListsOverMessages()
{
    // A PX4 vehicle that announces FTP but serves none, as the scripted vehicle started with
    // --logs and without --ftp does.
    startVehicle(MAV_AUTOPILOT_PX4);
    announceFtp();
    FTPManager *ftp = _linked.vehicle->ftpManager();
    QSignalSpy listings(ftp, &FTPManager::listDirectoryComplete);

    // The unanswered "@MAV_LOG" listing is not followed by another one at the firmware's folder:
    // the logs come over the log messages.
    QVERIFY(refreshAndWait(3));
    QVERIFY(listings.count() <= 1);
    QCOMPARE(_controller->transport(), QStringLiteral("messages"));
    QCOMPARE(_logs->requestListCount, 1);
    QVERIFY(ftp->vehicleSilent());
    QVERIFY(commLostEnabled());

    // As in the running station, where the parameter download over FTP went unanswered before the
    // page opened: a new controller lists over the log messages at once.
    _controller.reset();
    _controller = std::make_unique<OnboardLogController>();
    _controller->setListTimeouts(1000, 200);
    const int listingsBefore = static_cast<int>(listings.count());
    _controller->refresh();
    QCOMPARE(_controller->transport(), QStringLiteral("messages"));
    QVERIFY(_controller->requestingList());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->requestingList(), 30000);
    QCOMPARE(_controller->model()->count(), 3);
    QCOMPARE(listings.count(), listingsBefore);
    QCOMPARE(_logs->requestListCount, 2);
}

QTEST_GUILESS_MAIN(tst_OnboardLogController)

#include "tst_OnboardLogController.moc"
