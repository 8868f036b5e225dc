// The MAVLink FTP client against the scripted vehicle's FTP server: burst downloads with lost
// packets, a lost session and out-of-range replies; failures that leave an existing local file
// alone; unsafe remote names; upload, listing and removal.

#include "EarlyAnswerCount.h"
#include "FTPBurstAnswer.h"
#include "FTPController.h"
#include "FTPGapReadAnswer.h"
#include "FTPManager.h"
#include "FTPUploadAnswer.h"
#include "MOXArchiveModel.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleSamples.h"
#include "UDPLink.h"
#include "VehicleTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>

class tst_FTPManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void download_data();
    void download();
    void failedDownloadKeepsExistingFile();
    void repliesTakenAsTheyAreRead_data();
    void repliesTakenAsTheyAreRead();
    void burstEndAnsweredAsRead_data();
    void burstEndAnsweredAsRead();
    void gapReadAnsweredAsRead_data();
    void gapReadAnsweredAsRead();
    void uploadChunkAnsweredAsRead_data();
    void uploadChunkAnsweredAsRead();
    void oneOffStepsAnsweredWhileTheGuiThreadIsBusy_data();
    void oneOffStepsAnsweredWhileTheGuiThreadIsBusy();
    void seriesAnsweredWhileTheGuiThreadIsBusy_data();
    void seriesAnsweredWhileTheGuiThreadIsBusy();
    void removalAnsweredWhileTheGuiThreadIsBusy();
    void lostSessionReopenedWhileTheGuiThreadIsBusy_data();
    void lostSessionReopenedWhileTheGuiThreadIsBusy();
    void stepTheLinkCouldNotSendIsSentByTheManager_data();
    void stepTheLinkCouldNotSendIsSentByTheManager();
    void unsafeNamesRefused_data();
    void unsafeNamesRefused();
    void uploadListRemove();
    void listingFallsBackWhenListWithTimeIgnored();
    void browserController();
    void browserArchives();
    void browserArchiveRefusals_data();
    void browserArchiveRefusals();

private:
    static QByteArray randomBytes(int size);
    static MavlinkFTP::Request decodeRequest(const QByteArray &frame, mavlink_message_t &message);

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleFtp *_ftp = nullptr;
    FTPManager *_client = nullptr;
};

QByteArray tst_FTPManager::randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(1234);
    for (char &byte : bytes) {
        byte = static_cast<char>(generator.bounded(256));
    }
    return bytes;
}

MavlinkFTP::Request tst_FTPManager::decodeRequest(const QByteArray &frame, mavlink_message_t &message)
{
    mavlink_status_t status{};
    mavlink_message_t buffer{};
    bool framed = false;
    for (const char byte : frame) {
        framed = framed || (mavlink_frame_char_buffer(&buffer, &status, uint8_t(byte), &message, &status) == MAVLINK_FRAMING_OK);
    }
    MavlinkFTP::Request request{};
    if (framed && (message.msgid == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)) {
        mavlink_file_transfer_protocol_t data;
        mavlink_msg_file_transfer_protocol_decode(&message, &data);
        std::memcpy(&request, data.payload, sizeof(request));
    } else {
        message.msgid = 0;
    }
    return request;
}

void tst_FTPManager::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FTPManager");
}

void tst_FTPManager::init()
{
    ScriptedVehicle::Options options;
    options.systemId = 12;
    options.autopilot = MAV_AUTOPILOT_GENERIC;
    options.heartbeatIntervalMs = 300;
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("FTP test link"));
    QVERIFY(_linked.config);
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    _ftp = ScriptedVehicleFtp::install(*_linked.scripted);
    QVERIFY(_linked.scripted->startUdp(static_cast<UDPConfiguration *>(_linked.config.get())->localPort()));
    _linked.scripted->sendHeartbeat();
    QVERIFY(QTest::qWaitFor([]() { return MultiVehicleManager::instance()->getVehicleById(12) != nullptr; }, 10000));
    _linked.vehicle = MultiVehicleManager::instance()->getVehicleById(12);
    _client = _linked.vehicle->ftpManager();
    _client->setAckTimeout(500);
}

void tst_FTPManager::cleanup()
{
    _ftp = nullptr;
    _client = nullptr;
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = VehicleTestSupport::LinkedVehicle();
}

void tst_FTPManager::download_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("trouble");
    QTest::newRow("empty file") << 0 << 0;
    QTest::newRow("one burst") << 3000 << 0;
    QTest::newRow("many bursts") << 40000 << 0;
    QTest::newRow("lost packets, middle and end") << 20000 << 1;
    QTest::newRow("session lost midway") << 20000 << 2;
    QTest::newRow("reply past the end of the file") << 5000 << 3;
    // The burst's last packets are lost; the reply timeout is longer than the test waits, so only
    // asking for the next burst when packets stop coming can finish the download.
    QTest::newRow("last packet of two bursts lost") << 20000 << 4;
}

void tst_FTPManager::download()
{
    QFETCH(int, size);
    QFETCH(int, trouble);
    const QByteArray content = randomBytes(size);
    _ftp->files.insert(QStringLiteral("/logs/flight.bin"), content);
    _ftp->burstPackets = 20;
    switch (trouble) {
    case 1: _ftp->dropBurstOffsets = {239, 239 * 2, 239 * 30, 239 * 83}; break;
    case 2: _ftp->loseSessionAfterBytes = 9000; break;
    case 3: _ftp->sendOutOfRangeOnce = true; break;
    case 4:
        _ftp->dropBurstOffsets = {239 * 19, 239 * 38};
        _client->setAckTimeout(120000);
        break;
    default: break;
    }
    QTemporaryDir dir;
    QSignalSpy complete(_client, &FTPManager::downloadComplete);
    QSignalSpy progress(_client, &FTPManager::commandProgress);
    QVERIFY(_client->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("mftp://logs/flight.bin"), dir.path()));
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 30000);
    QCOMPARE(complete.first().at(1).toString(), QString());
    const QString local = complete.first().at(0).toString();
    QCOMPARE(local, dir.filePath(QStringLiteral("flight.bin")));
    QFile file(local);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    if (size > 0) {
        // In steps of a hundredth at most, ending at the whole file.
        QVERIFY(!progress.isEmpty());
        QVERIFY2(progress.count() <= 101, qPrintable(QString::number(progress.count())));
        QCOMPARE(progress.last().at(0).toFloat(), 1.0f);
    }
    if (trouble == 1) {
        QVERIFY(_ftp->requestCount(MavlinkFTP::kCmdReadFile) >= 3);
    }
    if (trouble == 2) {
        QCOMPARE(_ftp->requestCount(MavlinkFTP::kCmdOpenFileRO), 2);
    }
    QVERIFY(!_client->operationInProgress());
}

void tst_FTPManager::repliesTakenAsTheyAreRead_data()
{
    QTest::addColumn<bool>("listing");
    QTest::newRow("download with gaps") << false;
    QTest::newRow("listing of many pages") << true;
}

// Over UDP each reply is taken as it is read off the link, so the next request leaves before the
// reply goes through the message path; the reply then coming the usual way is not taken twice:
// the file whole, each burst and each gap asked for once, every listed entry once.
void tst_FTPManager::repliesTakenAsTheyAreRead()
{
    QFETCH(bool, listing);
    EarlyAnswerCount order(_linked.config->link(), _linked.vehicle, {MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL});
    const uint sentBefore = _linked.vehicle->messagesSent();
    if (listing) {
        for (int i = 0; i < 200; ++i) {
            _ftp->files.insert(QStringLiteral("/fs/terrain_%1.dat").arg(i, 3, 10, QLatin1Char('0')), QByteArray(i % 7, 'y'));
        }
        QSignalSpy listed(_client, &FTPManager::listDirectoryComplete);
        QVERIFY(_client->listDirectory(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs")));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 30000);
        QCOMPARE(listed.first().at(1).toString(), QString());
        const QStringList entries = listed.first().at(0).toStringList();
        QCOMPARE(entries.count(), 200);
        QCOMPARE(QSet<QString>(entries.cbegin(), entries.cend()).count(), 200);
        QVERIFY(_ftp->requestCount(MavlinkFTP::kCmdListDirectory) > 10);
    } else {
        // 252 packets in bursts of 40; single packets lost and two lost side by side, none the
        // last of its burst.
        const QByteArray content = randomBytes(60000);
        _ftp->files.insert(QStringLiteral("/logs/flight.bin"), content);
        _ftp->burstPackets = 40;
        _ftp->dropBurstOffsets = {239 * 3, 239 * 10, 239 * 50, 239 * 51, 239 * 100, 239 * 170};
        QTemporaryDir dir;
        QSignalSpy complete(_client, &FTPManager::downloadComplete);
        QVERIFY(_client->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("mftp://logs/flight.bin"), dir.path()));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 30000);
        QCOMPARE(complete.first().at(1).toString(), QString());
        QFile file(complete.first().at(0).toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        QCOMPARE(_ftp->requestCount(MavlinkFTP::kCmdBurstReadFile), 7);
        QCOMPARE(_ftp->requestCount(MavlinkFTP::kCmdReadFile), 6);
        // The six bursts after the first are asked for on the link's worker thread as the burst
        // before ends (a stall of the GUI thread long enough to hit the burst's idle wait may
        // ask for one itself), and so are the five gap reads after the first.
        QVERIFY2(_client->burstsAskedAsRead() >= 4, qPrintable(QString::number(_client->burstsAskedAsRead())));
        QVERIFY2(_client->gapsAskedAsRead() >= 3, qPrintable(QString::number(_client->gapsAskedAsRead())));
        // The vehicle's count of messages sent holds every request, the worker's among them.
        const int sent = int(_linked.vehicle->messagesSent() - sentBefore);
        QVERIFY2(sent >= 7 + 6, qPrintable(QString::number(sent)));
    }
    QVERIFY(!_client->operationInProgress());
    QVERIFY2(order.mostAnsweredFirst(), qPrintable(order.text()));
}

void tst_FTPManager::burstEndAnsweredAsRead_data()
{
    // What differs from the last packet of the burst in flight (vehicle 12's autopilot, session 3,
    // a burst asked from 239 * 20 of a 60 000-byte file).
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("answered");
    QTest::newRow("the burst's last packet") << QString() << true;
    QTest::newRow("a packet inside the burst") << QStringLiteral("inside") << false;
    QTest::newRow("an older burst's last packet") << QStringLiteral("older") << false;
    QTest::newRow("data past the file's end") << QStringLiteral("past end") << false;
    QTest::newRow("another session") << QStringLiteral("session") << false;
    QTest::newRow("another vehicle") << QStringLiteral("vehicle") << false;
    QTest::newRow("another component") << QStringLiteral("component") << false;
    QTest::newRow("to another station") << QStringLiteral("station") << false;
    QTest::newRow("a Nak") << QStringLiteral("nak") << false;
    QTest::newRow("a ReadFile reply") << QStringLiteral("read") << false;
    QTest::newRow("not armed") << QStringLiteral("disarmed") << false;
}

// The rule the link's worker runs: only the last packet of the burst in flight is answered, with
// the burst that follows it; that packet once; the request noted for the download.
void tst_FTPManager::burstEndAnsweredAsRead()
{
    QFETCH(QString, change);
    QFETCH(bool, answered);
    const uint8_t channel = _linked.config->link()->mavlinkChannel();
    FTPBurstAnswer rule;
    FTPBurstAnswer::Download download;
    download.vehicleId = 12;
    download.ftpCompId = MAV_COMP_ID_AUTOPILOT1;
    download.stationId = 255;
    download.stationCompId = MAV_COMP_ID_MISSIONPLANNER;
    download.channel = channel;
    download.session = 3;
    download.chunkSize = 239;
    download.fileSize = 60000;
    download.burstOffset = 239 * 20;
    if (change != QLatin1String("disarmed")) {
        rule.arm(download);
    }

    MavlinkFTP::Request reply{};
    reply.hdr.seqNumber = 77;
    reply.hdr.session = (change == QLatin1String("session")) ? 4 : 3;
    reply.hdr.opcode = (change == QLatin1String("nak")) ? MavlinkFTP::kRspNak : MavlinkFTP::kRspAck;
    reply.hdr.req_opcode = (change == QLatin1String("read")) ? MavlinkFTP::kCmdReadFile : MavlinkFTP::kCmdBurstReadFile;
    reply.hdr.burstComplete = (change == QLatin1String("inside")) ? 0 : 1;
    reply.hdr.size = 239;
    reply.hdr.offset = (change == QLatin1String("older")) ? 239 * 19 : (change == QLatin1String("past end")) ? 59900 : 239 * 39;
    mavlink_message_t message{};
    (void) mavlink_msg_file_transfer_protocol_pack_chan((change == QLatin1String("vehicle")) ? 13 : 12,
                                                        (change == QLatin1String("component")) ? MAV_COMP_ID_CAMERA : MAV_COMP_ID_AUTOPILOT1,
                                                        channel, &message, 0, (change == QLatin1String("station")) ? 254 : 255,
                                                        MAV_COMP_ID_MISSIONPLANNER, reinterpret_cast<const uint8_t *>(&reply));

    const QByteArray sent = rule.answer(message);
    QCOMPARE(!sent.isEmpty(), answered);
    if (!answered) {
        QVERIFY(!rule.takeSent(77, reply.hdr.offset));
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
    QCOMPARE(request.msgid, uint32_t(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL));
    QCOMPARE(request.sysid, 255u);
    mavlink_file_transfer_protocol_t next;
    mavlink_msg_file_transfer_protocol_decode(&request, &next);
    QCOMPARE(next.target_system, uint8_t(12));
    QCOMPARE(next.target_component, uint8_t(MAV_COMP_ID_AUTOPILOT1));
    MavlinkFTP::Request asked;
    std::memcpy(&asked, next.payload, sizeof(asked));
    QCOMPARE(asked.hdr.opcode, uint8_t(MavlinkFTP::kCmdBurstReadFile));
    QCOMPARE(asked.hdr.session, uint8_t(3));
    QCOMPARE(asked.hdr.offset, uint32_t(239 * 40));
    QCOMPARE(asked.hdr.size, uint8_t(239));
    QCOMPARE(asked.hdr.seqNumber, uint16_t(78));

    // The same packet again (a duplicate) belongs to the burst before the one now in flight.
    QVERIFY(rule.answer(message).isEmpty());
    const std::optional<FTPBurstAnswer::Sent> noted = rule.takeSent(77, 239 * 39);
    QVERIFY(noted);
    QCOMPARE(noted->offset, uint32_t(239 * 40));
    QCOMPARE(noted->seqNumber, uint16_t(78));
    QVERIFY(!rule.takeSent(77, 239 * 39));
    QCOMPARE(rule.sentCount(), 1);
}

void tst_FTPManager::gapReadAnsweredAsRead_data()
{
    // What differs from the reply to the gap read in flight (vehicle 12's autopilot, session 3,
    // seqNumber 40 asked 239 bytes at 239 * 3; gaps of 239 at 239 * 3 and of 478 at 239 * 10).
    QTest::addColumn<QString>("change");
    QTest::addColumn<uint32_t>("nextOffset");  // 0: not answered
    QTest::addColumn<int>("nextSize");
    QTest::newRow("the reply to the read in flight") << QString() << uint32_t(239 * 10) << 239;
    QTest::newRow("a short reply") << QStringLiteral("short") << uint32_t(239 * 3 + 100) << 139;
    QTest::newRow("the last gap's reply") << QStringLiteral("last gap") << uint32_t(0) << 0;
    QTest::newRow("an older sequence number") << QStringLiteral("seq") << uint32_t(0) << 0;
    QTest::newRow("another offset") << QStringLiteral("offset") << uint32_t(0) << 0;
    QTest::newRow("more than asked") << QStringLiteral("long") << uint32_t(0) << 0;
    QTest::newRow("no data") << QStringLiteral("empty") << uint32_t(0) << 0;
    QTest::newRow("a Nak") << QStringLiteral("nak") << uint32_t(0) << 0;
    QTest::newRow("a burst packet") << QStringLiteral("burst") << uint32_t(0) << 0;
    QTest::newRow("another session") << QStringLiteral("session") << uint32_t(0) << 0;
    QTest::newRow("another vehicle") << QStringLiteral("vehicle") << uint32_t(0) << 0;
    QTest::newRow("another component") << QStringLiteral("component") << uint32_t(0) << 0;
    QTest::newRow("to another station") << QStringLiteral("station") << uint32_t(0) << 0;
    QTest::newRow("not armed") << QStringLiteral("disarmed") << uint32_t(0) << 0;
}

// The rule the link's worker runs while the gaps are read: a usable reply to the read in flight
// is answered with the chunk the download asks for next, that reply once, the request noted.
void tst_FTPManager::gapReadAnsweredAsRead()
{
    QFETCH(QString, change);
    QFETCH(uint32_t, nextOffset);
    QFETCH(int, nextSize);
    const uint8_t channel = _linked.config->link()->mavlinkChannel();
    FTPGapReadAnswer rule;
    FTPGapReadAnswer::Download download;
    download.vehicleId = 12;
    download.ftpCompId = MAV_COMP_ID_AUTOPILOT1;
    download.stationId = 255;
    download.stationCompId = MAV_COMP_ID_MISSIONPLANNER;
    download.channel = channel;
    download.session = 3;
    download.chunkSize = 239;
    QList<FTPReplyRules::Gap> gaps{{239 * 3, 239}};
    if (change != QLatin1String("last gap")) {
        gaps.append({239 * 10, 478});
    }
    if (change != QLatin1String("disarmed")) {
        rule.arm(download, gaps, FTPGapReadAnswer::Read{239 * 3, 239, 40});
    }

    MavlinkFTP::Request reply{};
    reply.hdr.seqNumber = (change == QLatin1String("seq")) ? 39 : 41;
    reply.hdr.session = (change == QLatin1String("session")) ? 4 : 3;
    reply.hdr.opcode = (change == QLatin1String("nak")) ? MavlinkFTP::kRspNak : MavlinkFTP::kRspAck;
    reply.hdr.req_opcode = (change == QLatin1String("burst")) ? MavlinkFTP::kCmdBurstReadFile : MavlinkFTP::kCmdReadFile;
    reply.hdr.size = (change == QLatin1String("short")) ? 100 : (change == QLatin1String("long")) ? 240 : (change == QLatin1String("empty")) ? 0 : 239;
    reply.hdr.offset = (change == QLatin1String("offset")) ? 239 * 4 : 239 * 3;
    mavlink_message_t message{};
    (void) mavlink_msg_file_transfer_protocol_pack_chan((change == QLatin1String("vehicle")) ? 13 : 12,
                                                        (change == QLatin1String("component")) ? MAV_COMP_ID_CAMERA : MAV_COMP_ID_AUTOPILOT1,
                                                        channel, &message, 0, (change == QLatin1String("station")) ? 254 : 255,
                                                        MAV_COMP_ID_MISSIONPLANNER, reinterpret_cast<const uint8_t *>(&reply));

    const QByteArray sent = rule.answer(message);
    QCOMPARE(!sent.isEmpty(), nextOffset != 0);
    if (nextOffset == 0) {
        QVERIFY(!rule.takeSent(reply.hdr.seqNumber, reply.hdr.offset));
        QCOMPARE(rule.sentCount(), 0);
        return;
    }
    mavlink_message_t request{};
    const MavlinkFTP::Request asked = decodeRequest(sent, request);
    QCOMPARE(request.msgid, uint32_t(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL));
    QCOMPARE(request.sysid, 255u);
    QCOMPARE(request.compid, uint8_t(MAV_COMP_ID_MISSIONPLANNER));
    mavlink_file_transfer_protocol_t next;
    mavlink_msg_file_transfer_protocol_decode(&request, &next);
    QCOMPARE(next.target_system, uint8_t(12));
    QCOMPARE(next.target_component, uint8_t(MAV_COMP_ID_AUTOPILOT1));
    QCOMPARE(asked.hdr.opcode, uint8_t(MavlinkFTP::kCmdReadFile));
    QCOMPARE(asked.hdr.session, uint8_t(3));
    QCOMPARE(asked.hdr.offset, nextOffset);
    QCOMPARE(int(asked.hdr.size), nextSize);
    QCOMPARE(asked.hdr.seqNumber, uint16_t(42));

    // The same reply again answers nothing: the read in flight is the one just sent.
    QVERIFY(rule.answer(message).isEmpty());
    const std::optional<FTPGapReadAnswer::Sent> noted = rule.takeSent(41, 239 * 3);
    QVERIFY(noted);
    QCOMPARE(noted->asked.offset, nextOffset);
    QCOMPARE(int(noted->asked.size), nextSize);
    QCOMPARE(noted->asked.seqNumber, uint16_t(42));
    QVERIFY(!rule.takeSent(41, 239 * 3));
    QCOMPARE(rule.sentCount(), 1);
}

void tst_FTPManager::uploadChunkAnsweredAsRead_data()
{
    // What differs from the acknowledgement of the chunk in flight (vehicle 12's autopilot,
    // session 3, seqNumber 40 wrote 239 bytes at 239 of a 1000-byte file; the bytes from 239 to
    // 900 handed ahead).
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("nextOpcode");  // 0: not answered
    QTest::addColumn<uint32_t>("nextOffset");
    QTest::addColumn<int>("nextSize");
    QTest::newRow("the chunk in flight acknowledged") << QString() << int(MavlinkFTP::kCmdWriteFile) << uint32_t(478) << 239;
    QTest::newRow("the create acknowledged: the first chunk, its session") << QStringLiteral("create") << int(MavlinkFTP::kCmdWriteFile)
                                                                            << uint32_t(0) << 239;
    QTest::newRow("the last chunk acknowledged: the reset") << QStringLiteral("last") << int(MavlinkFTP::kCmdResetSessions) << uint32_t(0) << 0;
    QTest::newRow("the next chunk past the bytes handed ahead") << QStringLiteral("window") << 0 << uint32_t(0) << 0;
    QTest::newRow("a Nak") << QStringLiteral("nak") << 0 << uint32_t(0) << 0;
    QTest::newRow("an older sequence number") << QStringLiteral("seq") << 0 << uint32_t(0) << 0;
    QTest::newRow("another session") << QStringLiteral("session") << 0 << uint32_t(0) << 0;
    QTest::newRow("another request's acknowledgement") << QStringLiteral("read") << 0 << uint32_t(0) << 0;
    QTest::newRow("another vehicle") << QStringLiteral("vehicle") << 0 << uint32_t(0) << 0;
    QTest::newRow("to another station") << QStringLiteral("station") << 0 << uint32_t(0) << 0;
    QTest::newRow("not armed") << QStringLiteral("disarmed") << 0 << uint32_t(0) << 0;
}

// The rule the link's worker runs during an upload: the acknowledgement of the request in flight
// is answered with the chunk the upload sends next (its bytes those of the file), or the reset
// after the last; that acknowledgement once; the request noted for the upload.
void tst_FTPManager::uploadChunkAnsweredAsRead()
{
    QFETCH(QString, change);
    QFETCH(int, nextOpcode);
    QFETCH(uint32_t, nextOffset);
    QFETCH(int, nextSize);
    const uint8_t channel = _linked.config->link()->mavlinkChannel();
    const QByteArray content = randomBytes(1000);
    FTPUploadAnswer rule;
    FTPUploadAnswer::Upload upload;
    upload.vehicleId = 12;
    upload.ftpCompId = MAV_COMP_ID_AUTOPILOT1;
    upload.stationId = 255;
    upload.stationCompId = MAV_COMP_ID_MISSIONPLANNER;
    upload.channel = channel;
    upload.chunkSize = 239;
    upload.fileSize = 1000;
    const bool create = change == QLatin1String("create");
    const uint32_t inFlight = (change == QLatin1String("last")) ? 956 : (change == QLatin1String("window")) ? 717 : 239;
    const uint32_t from = create ? 0 : 239;
    if (change != QLatin1String("disarmed")) {
        rule.arm(upload, FTPUploadAnswer::InFlight{create, 3, inFlight, uint8_t(create ? 0 : std::min<uint32_t>(239, 1000 - inFlight)), 40},
                 from, content.mid(int(from), 900 - int(from)));
        if (change == QLatin1String("last")) {
            // What follows the window is handed on as the upload goes.
            rule.feed(900, content.mid(900));
        }
    }

    MavlinkFTP::Request reply{};
    reply.hdr.seqNumber = (change == QLatin1String("seq")) ? 39 : 41;
    reply.hdr.session = (change == QLatin1String("session")) ? 4 : (create ? 6 : 3);
    reply.hdr.opcode = (change == QLatin1String("nak")) ? MavlinkFTP::kRspNak : MavlinkFTP::kRspAck;
    reply.hdr.req_opcode = create ? MavlinkFTP::kCmdCreateFile : (change == QLatin1String("read")) ? MavlinkFTP::kCmdReadFile : MavlinkFTP::kCmdWriteFile;
    reply.hdr.offset = inFlight;
    mavlink_message_t message{};
    (void) mavlink_msg_file_transfer_protocol_pack_chan((change == QLatin1String("vehicle")) ? 13 : 12, MAV_COMP_ID_AUTOPILOT1, channel, &message, 0,
                                                        (change == QLatin1String("station")) ? 254 : 255, MAV_COMP_ID_MISSIONPLANNER,
                                                        reinterpret_cast<const uint8_t *>(&reply));

    const QByteArray sent = rule.answer(message);
    QCOMPARE(!sent.isEmpty(), nextOpcode != 0);
    if (nextOpcode == 0) {
        QVERIFY(!rule.takeSent(reply.hdr.seqNumber, reply.hdr.offset));
        QCOMPARE(rule.sentCount(), 0);
        return;
    }
    mavlink_message_t request{};
    const MavlinkFTP::Request asked = decodeRequest(sent, request);
    QCOMPARE(request.msgid, uint32_t(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL));
    QCOMPARE(request.sysid, 255u);
    mavlink_file_transfer_protocol_t next;
    mavlink_msg_file_transfer_protocol_decode(&request, &next);
    QCOMPARE(next.target_system, uint8_t(12));
    QCOMPARE(next.target_component, uint8_t(MAV_COMP_ID_AUTOPILOT1));
    QCOMPARE(int(asked.hdr.opcode), nextOpcode);
    QCOMPARE(asked.hdr.offset, nextOffset);
    QCOMPARE(int(asked.hdr.size), nextSize);
    QCOMPARE(asked.hdr.seqNumber, uint16_t(42));
    if (nextOpcode == MavlinkFTP::kCmdWriteFile) {
        QCOMPARE(asked.hdr.session, uint8_t(create ? 6 : 3));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(asked.data), nextSize), content.mid(int(nextOffset), nextSize));
    }

    // The same acknowledgement again answers nothing: the request in flight is the one just sent.
    QVERIFY(rule.answer(message).isEmpty());
    const std::optional<MavlinkFTP::Request> noted = rule.takeSent(41, reply.hdr.offset);
    QVERIFY(noted);
    QCOMPARE(noted->hdr.offset, nextOffset);
    QCOMPARE(noted->hdr.seqNumber, uint16_t(42));
    QVERIFY(!rule.takeSent(41, reply.hdr.offset));
    QCOMPARE(rule.sentCount(), 1);
}

class FTPManagerTestAccess
{
public:
    static bool readsGaps(const FTPManager &manager) { return manager._currentStepIs(&FTPManager::_fillMissingBlocksAckOrNak); }
};

namespace {

// The vehicle's file server played by hand on a socket of its own (the scripted vehicle stays
// silent), read without the event loop: while the test waits here for a request, the station's
// GUI thread runs nothing, so whatever arrives was sent by the link's reading thread.
class HandFtpServer
{
public:
    explicit HandFtpServer(quint16 stationPort) : _stationPort(stationPort) { (void) _socket.bind(QHostAddress::LocalHost, 0); }

    /// A heartbeat as vehicle 12's autopilot, so the station's link sends it vehicle 12's requests.
    void introduce()
    {
        mavlink_message_t message{};
        (void) mavlink_msg_heartbeat_pack_chan(12, MAV_COMP_ID_AUTOPILOT1, channel, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_GENERIC, 0, 0,
                                               MAV_STATE_STANDBY);
        send(message);
    }

    /// The next FTP request of the station; with `eventLoop` false the GUI thread is held
    /// meanwhile. A request with msgid 0 when none came in time.
    MavlinkFTP::Request next(int timeoutMs, bool eventLoop)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (_socket.hasPendingDatagrams()) {
                QByteArray datagram(int(_socket.pendingDatagramSize()), Qt::Uninitialized);
                (void) _socket.readDatagram(datagram.data(), datagram.size());
                for (const char byte : datagram) {
                    mavlink_message_t message{};
                    if ((mavlink_frame_char_buffer(&_buffer, &_status, uint8_t(byte), &message, &_status) == MAVLINK_FRAMING_OK)
                        && (message.msgid == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)) {
                        mavlink_file_transfer_protocol_t data;
                        mavlink_msg_file_transfer_protocol_decode(&message, &data);
                        MavlinkFTP::Request request;
                        std::memcpy(&request, data.payload, sizeof(request));
                        _pending.append(request);
                        received.append(request);
                    }
                }
            }
            if (!_pending.isEmpty()) {
                return _pending.takeFirst();
            }
            if (eventLoop) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            (void) _socket.waitForReadyRead(eventLoop ? 1 : 20);
        }
        return MavlinkFTP::Request{};
    }

    /// Replies to `request`: `reply`'s sequence number is set (`after` more than the request's).
    void reply(const MavlinkFTP::Request &request, MavlinkFTP::Request reply, int after = 0)
    {
        reply.hdr.seqNumber = static_cast<uint16_t>(request.hdr.seqNumber + 1 + after);
        reply.hdr.req_opcode = request.hdr.opcode;
        if (reply.hdr.session == 0) {
            reply.hdr.session = request.hdr.session;
        }
        mavlink_message_t message{};
        (void) mavlink_msg_file_transfer_protocol_pack_chan(12, MAV_COMP_ID_AUTOPILOT1, channel, &message, 0, 255, MAV_COMP_ID_MISSIONPLANNER,
                                                            reinterpret_cast<const uint8_t *>(&reply));
        send(message);
    }
    static MavlinkFTP::Request ack(uint8_t session = 0, uint32_t offset = 0, const QByteArray &data = QByteArray())
    {
        MavlinkFTP::Request reply{};
        reply.hdr.opcode = MavlinkFTP::kRspAck;
        reply.hdr.session = session;
        reply.hdr.offset = offset;
        reply.hdr.size = static_cast<uint8_t>(data.size());
        std::memcpy(reply.data, data.constData(), size_t(data.size()));
        return reply;
    }
    static MavlinkFTP::Request nak(uint8_t error)
    {
        MavlinkFTP::Request reply{};
        reply.hdr.opcode = MavlinkFTP::kRspNak;
        reply.hdr.size = 1;
        reply.data[0] = error;
        return reply;
    }

    quint16 port() const { return _socket.localPort(); }

    QList<MavlinkFTP::Request> received;

private:
    static constexpr uint8_t channel = MAVLINK_COMM_NUM_BUFFERS - 1;
    void send(const mavlink_message_t &message)
    {
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
        (void) _socket.writeDatagram(reinterpret_cast<const char *>(buffer), length, QHostAddress::LocalHost, _stationPort);
    }

    QUdpSocket _socket;
    quint16 _stationPort = 0;
    QList<MavlinkFTP::Request> _pending;
    mavlink_status_t _status{};
    mavlink_message_t _buffer{};
};

} // namespace

void tst_FTPManager::oneOffStepsAnsweredWhileTheGuiThreadIsBusy_data()
{
    // A file of five packets, read in one burst that ends with the server's Nak EOF; `lost`: the
    // burst's packets not sent. What the end of the file is answered with follows.
    QTest::addColumn<QList<int>>("lost");
    QTest::addColumn<int>("afterEndOfFile");
    QTest::addColumn<uint32_t>("afterEndOffset");
    QTest::addColumn<bool>("heldFromReset");  // false: from the open's acknowledgement on
    QTest::newRow("nothing lost: the session's reset") << QList<int>() << int(MavlinkFTP::kCmdResetSessions) << uint32_t(0) << true;
    QTest::newRow("a gap: its ReadFile") << QList<int>{2} << int(MavlinkFTP::kCmdReadFile) << uint32_t(239 * 2) << true;
    QTest::newRow("two gaps: the second read follows the first") << QList<int>{1, 3} << int(MavlinkFTP::kCmdReadFile) << uint32_t(239) << true;
    QTest::newRow("the last packet lost: a burst from there") << QList<int>{4} << int(MavlinkFTP::kCmdBurstReadFile) << uint32_t(239 * 4) << true;
    QTest::newRow("a gap, held from the open on") << QList<int>{2} << int(MavlinkFTP::kCmdReadFile) << uint32_t(239 * 2) << false;
}

// The download's one-off steps leave as the reply before is read, the GUI thread held all the
// while: the open after the reset, the first burst after the open's acknowledgement, and what
// follows the end of the file (and the gap reads after the first, and the reset after the last).
// When the GUI thread runs again
// the download takes each of them in
// without sending it again, and ends with the file whole.
void tst_FTPManager::oneOffStepsAnsweredWhileTheGuiThreadIsBusy()
{
    QFETCH(QList<int>, lost);
    QFETCH(int, afterEndOfFile);
    QFETCH(uint32_t, afterEndOffset);
    QFETCH(bool, heldFromReset);
    _ftp->silent = true;
    const QByteArray content = randomBytes(239 * 5);
    HandFtpServer server(static_cast<UDPConfiguration *>(_linked.config.get())->localPort());
    server.introduce();
    QTest::qWait(200);

    QTemporaryDir dir;
    QSignalSpy complete(_client, &FTPManager::downloadComplete);
    QVERIFY(_client->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("mftp://logs/five.bin"), dir.path()));
    const MavlinkFTP::Request reset = server.next(3000, true);
    QCOMPARE(reset.hdr.opcode, uint8_t(MavlinkFTP::kCmdResetSessions));

    // From here the GUI thread is held until the end of the file is answered.
    server.reply(reset, HandFtpServer::ack());
    const MavlinkFTP::Request open = server.next(2000, !heldFromReset);
    QCOMPARE(open.hdr.opcode, uint8_t(MavlinkFTP::kCmdOpenFileRO));
    QCOMPARE(open.hdr.seqNumber, uint16_t(reset.hdr.seqNumber + 2));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(open.data), open.hdr.size), QByteArray("logs/five.bin"));

    const uint32_t length = uint32_t(content.size());
    server.reply(open, HandFtpServer::ack(7, 0, QByteArray(reinterpret_cast<const char *>(&length), sizeof(length))));
    const MavlinkFTP::Request burst = server.next(2000, false);
    QCOMPARE(burst.hdr.opcode, uint8_t(MavlinkFTP::kCmdBurstReadFile));
    QCOMPARE(burst.hdr.session, uint8_t(7));
    QCOMPARE(burst.hdr.offset, uint32_t(0));
    QCOMPARE(burst.hdr.size, uint8_t(239));
    QCOMPARE(burst.hdr.seqNumber, uint16_t(open.hdr.seqNumber + 2));

    for (int packet = 0; packet < 5; ++packet) {
        if (!lost.contains(packet)) {
            server.reply(burst, HandFtpServer::ack(7, uint32_t(239 * packet), content.mid(239 * packet, 239)), packet);
        }
    }
    server.reply(burst, HandFtpServer::nak(MavlinkFTP::kErrEOF), 5);
    const MavlinkFTP::Request afterEnd = server.next(2000, false);
    QCOMPARE(int(afterEnd.hdr.opcode), afterEndOfFile);
    QCOMPARE(afterEnd.hdr.offset, afterEndOffset);
    QCOMPARE(afterEnd.hdr.seqNumber, uint16_t(burst.hdr.seqNumber + 7));
    if (afterEndOfFile != MavlinkFTP::kCmdResetSessions) {
        QCOMPARE(afterEnd.hdr.session, uint8_t(7));
        QCOMPARE(afterEnd.hdr.size, uint8_t(239));
    }

    // Each gap's reply is answered with the next gap's read, the last with the session's reset.
    MavlinkFTP::Request request = afterEnd;
    for (qsizetype gap = 1; (afterEndOfFile == MavlinkFTP::kCmdReadFile) && (gap <= lost.count()); ++gap) {
        server.reply(request, HandFtpServer::ack(7, request.hdr.offset, content.mid(int(request.hdr.offset), request.hdr.size)));
        request = server.next(2000, false);
        if (gap < lost.count()) {
            QCOMPARE(request.hdr.opcode, uint8_t(MavlinkFTP::kCmdReadFile));
            QCOMPARE(request.hdr.offset, uint32_t(239 * lost.at(gap)));
        } else {
            QCOMPARE(request.hdr.opcode, uint8_t(MavlinkFTP::kCmdResetSessions));
        }
    }

    // The GUI thread runs again: the rest is served as it asks.
    QElapsedTimer clock;
    clock.start();
    while ((complete.count() == 0) && (clock.elapsed() < 10000)) {
        if (request.hdr.opcode == MavlinkFTP::kCmdResetSessions) {
            server.reply(request, HandFtpServer::ack());
        } else if (request.hdr.opcode == MavlinkFTP::kCmdReadFile) {
            server.reply(request, HandFtpServer::ack(7, request.hdr.offset, content.mid(int(request.hdr.offset), request.hdr.size)));
        } else if (request.hdr.opcode == MavlinkFTP::kCmdBurstReadFile) {
            int packet = 0;
            for (uint32_t offset = request.hdr.offset; offset < length; offset += 239, ++packet) {
                server.reply(request, HandFtpServer::ack(7, offset, content.mid(int(offset), 239)), packet);
            }
            server.reply(request, HandFtpServer::nak(MavlinkFTP::kErrEOF), packet);
        }
        request = server.next(200, true);
        if (request.hdr.opcode == 0) {
            QTest::qWait(10);
        }
    }
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.first().at(1).toString(), QString());
    QFile file(complete.first().at(0).toString());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QVERIFY(!_client->operationInProgress());

    // Each request once: their sequence numbers only climb.
    QStringList asked;
    for (const MavlinkFTP::Request &each : std::as_const(server.received)) {
        asked.append(QStringLiteral("%1:%2@%3").arg(each.hdr.seqNumber).arg(MavlinkFTP::opCodeToString(each.hdr.opcode)).arg(each.hdr.offset));
    }
    for (qsizetype i = 1; i < server.received.count(); ++i) {
        QVERIFY2(server.received.at(i).hdr.seqNumber > server.received.at(i - 1).hdr.seqNumber, qPrintable(asked.join(' ')));
    }
    // The reset, the open, the burst, then the ReadFiles or the burst after the end, and the reset.
    const qsizetype expected = (afterEndOfFile == MavlinkFTP::kCmdResetSessions) ? 4 : 4 + std::max<qsizetype>(1, lost.count());
    QVERIFY2(server.received.count() == expected, qPrintable(asked.join(' ')));
}

void tst_FTPManager::seriesAnsweredWhileTheGuiThreadIsBusy_data()
{
    QTest::addColumn<bool>("listing");
    QTest::addColumn<bool>("heldFromReset");  // false: from the first request's reply on
    QTest::addColumn<bool>("queuedCalls");    // the held GUI thread takes the manager's queued calls
    QTest::newRow("upload past the bytes handed ahead") << false << false << false;
    QTest::newRow("listing of three pages") << true << false << false;
    QTest::newRow("upload, held from the reset on") << false << true << false;
    QTest::newRow("listing, held from the reset on") << true << true << false;
    QTest::newRow("upload of two windows, bytes topped up") << false << false << true;
}

// An upload's chunks and a listing's pages leave as the vehicle's reply to the one before is
// read, the GUI thread held all the while: the CreateFile or the first page's request after the
// reset that starts the operation, the first chunk after the CreateFile's acknowledgement,
// each chunk after the last one's, and the reset after the last chunk (while the file's bytes
// handed to the reading thread last); each page's request after the page before. When the GUI
// thread runs again it takes each of them in without sending it again: the file arrives whole,
// the listing has every entry once, progress is reported to the end. A GUI thread that gets to
// the manager's queued calls, but not yet to the acknowledgements the reading thread answered,
// tops the bytes up as the reading thread asks: the whole file leaves while it is held so.
void tst_FTPManager::seriesAnsweredWhileTheGuiThreadIsBusy()
{
    QFETCH(bool, listing);
    QFETCH(bool, heldFromReset);
    QFETCH(bool, queuedCalls);
    _ftp->silent = true;
    HandFtpServer server(static_cast<UDPConfiguration *>(_linked.config.get())->localPort());
    server.introduce();
    QTest::qWait(200);

    QTemporaryDir dir;
    const QByteArray content = randomBytes(int(FTPManager::uploadWindowBytes) * (queuedCalls ? 2 : 1) + 239 * 2 + 50);
    const QString local = dir.filePath(QStringLiteral("big.txt"));
    QSignalSpy uploaded(_client, &FTPManager::uploadComplete);
    QSignalSpy listed(_client, &FTPManager::listDirectoryComplete);
    QSignalSpy progress(_client, &FTPManager::commandProgress);
    if (listing) {
        QVERIFY(_client->listDirectory(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs")));
    } else {
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        QVERIFY(_client->upload(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs/big.txt"), local));
    }
    const MavlinkFTP::Request reset = server.next(3000, true);
    QCOMPARE(reset.hdr.opcode, uint8_t(MavlinkFTP::kCmdResetSessions));
    server.reply(reset, HandFtpServer::ack());
    MavlinkFTP::Request request = server.next(3000, !heldFromReset);
    QCOMPARE(request.hdr.seqNumber, uint16_t(reset.hdr.seqNumber + 2));
    QByteArray written;

    if (listing) {
        QCOMPARE(request.hdr.opcode, uint8_t(MavlinkFTP::kCmdListDirectoryWithTime));
        // From here the GUI thread is held until the end of the folder.
        const auto bytes = []<size_t size>(const char (&text)[size]) { return QByteArray(text, size - 1); };
        // Entries end with a NUL, an empty one is skipped.
        const QList<QByteArray> pages{bytes("Fa\t1\0Fb\t2\0Dc"), bytes("Fd\t4\0\0Fe\t5"), bytes("Ff\t6")};
        for (qsizetype page = 0; page < pages.count(); ++page) {
            QCOMPARE(request.hdr.offset, uint32_t(QList<uint32_t>{0, 3, 5}.at(page)));
            server.reply(request, HandFtpServer::ack(0, request.hdr.offset, pages.at(page)));
            const MavlinkFTP::Request next = server.next(5000, false);
            QCOMPARE(next.hdr.opcode, uint8_t(MavlinkFTP::kCmdListDirectoryWithTime));
            QCOMPARE(next.hdr.seqNumber, uint16_t(request.hdr.seqNumber + 2));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(next.data), next.hdr.size), QByteArray("/fs"));
            request = next;
        }
        QCOMPARE(request.hdr.offset, uint32_t(6));
        server.reply(request, HandFtpServer::nak(MavlinkFTP::kErrEOF));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 10000);
        QCOMPARE(listed.first().at(1).toString(), QString());
        QCOMPARE(listed.first().at(0).toStringList(),
                 QStringList({"Fa\t1", "Fb\t2", "Dc", "Fd\t4", "Fe\t5", "Ff\t6"}));
    } else {
        QCOMPARE(request.hdr.opcode, uint8_t(MavlinkFTP::kCmdCreateFile));
        // From here the GUI thread is held for as many chunks as the bytes handed ahead hold, or
        // for the whole file while it takes the manager's queued calls between the chunks.
        server.reply(request, HandFtpServer::ack(9));
        const int heldChunks = queuedCalls ? int((content.size() + 238) / 239) : int(FTPManager::uploadWindowBytes / 239);
        for (int chunk = 0; chunk < heldChunks; ++chunk) {
            if (queuedCalls) {
                QCoreApplication::sendPostedEvents(_client, QEvent::MetaCall);
            }
            const MavlinkFTP::Request next = server.next(5000, false);
            QCOMPARE(next.hdr.opcode, uint8_t(MavlinkFTP::kCmdWriteFile));
            QCOMPARE(next.hdr.session, uint8_t(9));
            QCOMPARE(next.hdr.seqNumber, uint16_t(request.hdr.seqNumber + 2));
            QCOMPARE(next.hdr.offset, uint32_t(239 * chunk));
            QCOMPARE(next.hdr.size, uint8_t(std::min<int>(239, content.size() - 239 * chunk)));
            written.append(reinterpret_cast<const char *>(next.data), next.hdr.size);
            server.reply(next, HandFtpServer::ack(9, next.hdr.offset));
            request = next;
        }
        if (queuedCalls) {
            const MavlinkFTP::Request end = server.next(5000, false);
            QCOMPARE(end.hdr.opcode, uint8_t(MavlinkFTP::kCmdResetSessions));
            QCOMPARE(end.hdr.seqNumber, uint16_t(request.hdr.seqNumber + 2));
            server.reply(end, HandFtpServer::ack());
        }
        // The GUI thread runs again: the rest is served as it asks.
        QElapsedTimer clock;
        clock.start();
        while ((uploaded.count() == 0) && (clock.elapsed() < 20000)) {
            request = server.next(200, true);
            if (request.hdr.opcode == MavlinkFTP::kCmdWriteFile) {
                QCOMPARE(request.hdr.offset, uint32_t(written.size()));
                written.append(reinterpret_cast<const char *>(request.data), request.hdr.size);
                server.reply(request, HandFtpServer::ack(9, request.hdr.offset));
            } else if (request.hdr.opcode == MavlinkFTP::kCmdResetSessions) {
                server.reply(request, HandFtpServer::ack());
            }
        }
        QCOMPARE(uploaded.count(), 1);
        QCOMPARE(uploaded.first().at(1).toString(), QString());
        QCOMPARE(written, content);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toFloat(), 1.0f);
    }
    QVERIFY(!_client->operationInProgress());

    // Each request once: their sequence numbers only climb.
    QStringList asked;
    for (const MavlinkFTP::Request &each : std::as_const(server.received)) {
        asked.append(QStringLiteral("%1:%2@%3").arg(each.hdr.seqNumber).arg(MavlinkFTP::opCodeToString(each.hdr.opcode)).arg(each.hdr.offset));
    }
    for (qsizetype i = 1; i < server.received.count(); ++i) {
        QVERIFY2(server.received.at(i).hdr.seqNumber > server.received.at(i - 1).hdr.seqNumber, qPrintable(asked.join(' ')));
    }
    // The resets, the create and every chunk; or the reset and the four pages' requests.
    const qsizetype chunks = (content.size() + 238) / 239;
    const qsizetype expected = listing ? 5 : 3 + chunks;
    QVERIFY2(server.received.count() == expected, qPrintable(asked.join(' ')));
}

// A removal's RemoveFile leaves as the reply to the reset before it is read, the GUI thread held;
// the removal takes it in without sending it again and ends when it is acknowledged.
void tst_FTPManager::removalAnsweredWhileTheGuiThreadIsBusy()
{
    _ftp->silent = true;
    HandFtpServer server(static_cast<UDPConfiguration *>(_linked.config.get())->localPort());
    server.introduce();
    QTest::qWait(200);

    QSignalSpy deleted(_client, &FTPManager::deleteComplete);
    QVERIFY(_client->deleteFile(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs/old.txt")));
    const MavlinkFTP::Request reset = server.next(3000, true);
    QCOMPARE(reset.hdr.opcode, uint8_t(MavlinkFTP::kCmdResetSessions));
    server.reply(reset, HandFtpServer::nak(MavlinkFTP::kErrFail));
    const MavlinkFTP::Request remove = server.next(3000, false);
    QCOMPARE(remove.hdr.opcode, uint8_t(MavlinkFTP::kCmdRemoveFile));
    QCOMPARE(remove.hdr.seqNumber, uint16_t(reset.hdr.seqNumber + 2));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(remove.data), remove.hdr.size), QByteArray("/fs/old.txt"));

    server.reply(remove, HandFtpServer::ack());
    QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 1, 10000);
    QCOMPARE(deleted.first().at(1).toString(), QString());
    QVERIFY(!_client->operationInProgress());
    QCOMPARE(server.next(300, true).hdr.opcode, uint8_t(0));
    QCOMPARE(server.received.count(), 2);
}

void tst_FTPManager::lostSessionReopenedWhileTheGuiThreadIsBusy_data()
{
    // A file of five packets; the server loses the session `losses` times, answering the request
    // in flight with Nak InvalidSession. `requests`: what the download asks for in all.
    QTest::addColumn<bool>("duringGaps");  // false: the second burst's session is lost
    QTest::addColumn<bool>("guiInGaps");   // the GUI thread runs until it reads the gaps itself
    QTest::addColumn<int>("losses");
    QTest::addColumn<bool>("resized");     // the file is a byte longer when opened again
    QTest::addColumn<int>("requests");
    QTest::newRow("between bursts: reset, open, the burst from there") << false << false << 1 << false << 8;
    QTest::newRow("during the gap reads: reset, open, the gap's read") << true << false << 1 << false << 8;
    QTest::newRow("during the gap reads, the GUI thread at them") << true << true << 1 << false << 8;
    QTest::newRow("three times: the third ends the download") << false << false << 3 << false << 11;
    QTest::newRow("resized: no burst, the download fails") << false << false << 1 << true << 7;
}

// A lost session is answered as the server's Nak is read, the GUI thread held all the while:
// the session's reset, the file's open again once the reset is answered, and the burst (resuming
// the bursts) or the gap's read (resuming the gap reads) from where the data stopped once the open
// is acknowledged. As many times as
// the download re-opens a file; the loss after that is left to the download, which gives up.
// When the GUI thread runs again the download takes each request in without sending it again.
void tst_FTPManager::lostSessionReopenedWhileTheGuiThreadIsBusy()
{
    QFETCH(bool, duringGaps);
    QFETCH(bool, guiInGaps);
    QFETCH(int, losses);
    QFETCH(bool, resized);
    QFETCH(int, requests);
    const bool completes = (losses <= FTPManager::maxReopens) && !resized;
    _ftp->silent = true;
    const QByteArray content = randomBytes(239 * 5);
    const uint32_t length = uint32_t(content.size());
    const QByteArray lengthBytes(reinterpret_cast<const char *>(&length), sizeof(length));
    HandFtpServer server(static_cast<UDPConfiguration *>(_linked.config.get())->localPort());
    server.introduce();
    QTest::qWait(200);

    QTemporaryDir dir;
    QSignalSpy complete(_client, &FTPManager::downloadComplete);
    QVERIFY(_client->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("mftp://logs/five.bin"), dir.path()));
    const MavlinkFTP::Request reset = server.next(3000, true);
    QCOMPARE(reset.hdr.opcode, uint8_t(MavlinkFTP::kCmdResetSessions));

    // From here the GUI thread is held until the losses are answered.
    server.reply(reset, HandFtpServer::ack());
    const MavlinkFTP::Request open = server.next(2000, false);
    QCOMPARE(open.hdr.opcode, uint8_t(MavlinkFTP::kCmdOpenFileRO));
    server.reply(open, HandFtpServer::ack(7, 0, lengthBytes));
    const MavlinkFTP::Request burst = server.next(2000, false);
    QCOMPARE(burst.hdr.opcode, uint8_t(MavlinkFTP::kCmdBurstReadFile));
    MavlinkFTP::Request lostOn;
    if (duringGaps) {
        // The third packet is lost: its read follows the end of the file.
        for (int packet = 0; packet < 5; ++packet) {
            if (packet != 2) {
                server.reply(burst, HandFtpServer::ack(7, uint32_t(239 * packet), content.mid(239 * packet, 239)), packet);
            }
        }
        server.reply(burst, HandFtpServer::nak(MavlinkFTP::kErrEOF), 5);
        lostOn = server.next(2000, guiInGaps);
        QCOMPARE(lostOn.hdr.opcode, uint8_t(MavlinkFTP::kCmdReadFile));
        if (guiInGaps) {
            // Held again once the download is at its gap reads.
            QTRY_VERIFY_WITH_TIMEOUT(FTPManagerTestAccess::readsGaps(*_client), 10000);
        }
    } else {
        // A burst of two packets, then the next burst.
        server.reply(burst, HandFtpServer::ack(7, 0, content.mid(0, 239)), 0);
        MavlinkFTP::Request last = HandFtpServer::ack(7, 239, content.mid(239, 239));
        last.hdr.burstComplete = 1;
        server.reply(burst, last, 1);
        lostOn = server.next(2000, false);
        QCOMPARE(lostOn.hdr.opcode, uint8_t(MavlinkFTP::kCmdBurstReadFile));
    }
    QCOMPARE(lostOn.hdr.offset, uint32_t(239 * 2));

    uint8_t session = 7;
    for (int loss = 1; loss <= losses; ++loss) {
        server.reply(lostOn, HandFtpServer::nak(MavlinkFTP::kErrInvalidSession));
        if (loss > FTPManager::maxReopens) {
            break;
        }
        const MavlinkFTP::Request again = server.next(2000, false);
        QCOMPARE(again.hdr.opcode, uint8_t(MavlinkFTP::kCmdResetSessions));
        QCOMPARE(again.hdr.session, uint8_t(0));
        QCOMPARE(again.hdr.seqNumber, uint16_t(lostOn.hdr.seqNumber + 2));
        server.reply(again, HandFtpServer::ack());
        const MavlinkFTP::Request reopen = server.next(2000, false);
        QCOMPARE(reopen.hdr.opcode, uint8_t(MavlinkFTP::kCmdOpenFileRO));
        QCOMPARE(reopen.hdr.seqNumber, uint16_t(again.hdr.seqNumber + 2));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(reopen.data), reopen.hdr.size), QByteArray("logs/five.bin"));
        ++session;
        const uint32_t reopenedLength = resized ? length + 1 : length;
        server.reply(reopen, HandFtpServer::ack(session, 0, QByteArray(reinterpret_cast<const char *>(&reopenedLength), sizeof(reopenedLength))));
        if (resized) {
            // A file of another size is not read on.
            break;
        }
        // The burst, or the gap's read, from where the data stopped, in the new session.
        lostOn = server.next(2000, false);
        QCOMPARE(lostOn.hdr.opcode, uint8_t(duringGaps ? MavlinkFTP::kCmdReadFile : MavlinkFTP::kCmdBurstReadFile));
        QCOMPARE(lostOn.hdr.session, session);
        QCOMPARE(lostOn.hdr.offset, uint32_t(239 * 2));
        QCOMPARE(lostOn.hdr.size, uint8_t(239));
        QCOMPARE(lostOn.hdr.seqNumber, uint16_t(reopen.hdr.seqNumber + 2));
        if (duringGaps) {
            break;
        }
    }

    // The GUI thread runs again: the rest is served as it asks.
    MavlinkFTP::Request request = lostOn;
    QElapsedTimer clock;
    clock.start();
    while ((complete.count() == 0) && (clock.elapsed() < 10000) && completes) {
        if (request.hdr.opcode == MavlinkFTP::kCmdResetSessions) {
            server.reply(request, HandFtpServer::ack());
        } else if (request.hdr.opcode == MavlinkFTP::kCmdReadFile) {
            server.reply(request, HandFtpServer::ack(session, request.hdr.offset, content.mid(int(request.hdr.offset), request.hdr.size)));
        } else if (request.hdr.opcode == MavlinkFTP::kCmdBurstReadFile) {
            int packet = 0;
            for (uint32_t offset = request.hdr.offset; offset < length; offset += 239, ++packet) {
                server.reply(request, HandFtpServer::ack(session, offset, content.mid(int(offset), 239)), packet);
            }
            server.reply(request, HandFtpServer::nak(MavlinkFTP::kErrEOF), packet);
        }
        request = server.next(200, true);
        if (request.hdr.opcode == 0) {
            QTest::qWait(10);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 10000);
    QVERIFY(!_client->operationInProgress());
    if (completes) {
        QCOMPARE(complete.first().at(1).toString(), QString());
        QFile file(complete.first().at(0).toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    } else {
        QCOMPARE(complete.first().at(1).toString(), QStringLiteral("Download failed"));
        QVERIFY(!QFile::exists(complete.first().at(0).toString()));
    }
    while (server.next(300, true).hdr.opcode != 0) {
    }

    // Each request once: their sequence numbers only climb.
    QStringList asked;
    for (const MavlinkFTP::Request &each : std::as_const(server.received)) {
        asked.append(QStringLiteral("%1:%2@%3").arg(each.hdr.seqNumber).arg(MavlinkFTP::opCodeToString(each.hdr.opcode)).arg(each.hdr.offset));
    }
    for (qsizetype i = 1; i < server.received.count(); ++i) {
        QVERIFY2(server.received.at(i).hdr.seqNumber > server.received.at(i - 1).hdr.seqNumber, qPrintable(asked.join(' ')));
    }
    QVERIFY2(server.received.count() == requests, qPrintable(asked.join(' ')));
}

void tst_FTPManager::stepTheLinkCouldNotSendIsSentByTheManager_data()
{
    QTest::addColumn<bool>("listing");
    QTest::addColumn<bool>("lostSession");  // a download's burst answered with Nak InvalidSession
    QTest::newRow("the open after the reset") << false << false;
    QTest::newRow("the next page of a listing") << true << false;
    QTest::newRow("the reset after a lost session") << false << true;
}

// The link's reading thread answers the vehicle's reply with the next step, but the send fails
// (the vehicle's endpoint was forgotten while it was silent, so there is nobody to send to):
// the step is not taken for sent (a lost session's reset too, which the re-open's rule noted).
// The manager sends it itself as it takes the reply in (the endpoint learned again from it), not
// only once the reply to the lost step is overdue (a minute here).
void tst_FTPManager::stepTheLinkCouldNotSendIsSentByTheManager()
{
    QFETCH(bool, listing);
    QFETCH(bool, lostSession);
    // Only the hand server speaks as vehicle 12.
    _linked.scripted->stop();
    _client->setAckTimeout(60000);
    auto *link = qobject_cast<UDPLink *>(_linked.config->link());
    QVERIFY(link);
    const int maxPeers = UDPWorker::maxLearnedPeers();
    const int silenceMs = UDPWorker::learnedPeerTimeoutMs();
    const auto restoreLimits = qScopeGuard([=]() { UDPWorker::setLearnedPeerLimits(maxPeers, silenceMs); });
    HandFtpServer server(static_cast<UDPConfiguration *>(_linked.config.get())->localPort());
    server.introduce();
    const auto serverIsPeer = [link, &server]() {
        const QList<UDPClient> peers = link->learnedPeers();
        return std::any_of(peers.cbegin(), peers.cend(), [&server](const UDPClient &peer) { return peer.port == server.port(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(serverIsPeer(), 10000);

    QSignalSpy listed(_client, &FTPManager::listDirectoryComplete);
    QTemporaryDir dir;
    if (listing) {
        QVERIFY(_client->listDirectory(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs")));
    } else {
        QVERIFY(_client->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("mftp://logs/five.bin"), dir.path()));
    }
    MavlinkFTP::Request request = server.next(5000, true);
    QCOMPARE(request.hdr.opcode, uint8_t(MavlinkFTP::kCmdResetSessions));
    if (listing) {
        server.reply(request, HandFtpServer::ack());
        request = server.next(5000, true);
        QCOMPARE(request.hdr.opcode, uint8_t(MavlinkFTP::kCmdListDirectoryWithTime));
    } else if (lostSession) {
        server.reply(request, HandFtpServer::ack());
        const MavlinkFTP::Request open = server.next(5000, true);
        QCOMPARE(open.hdr.opcode, uint8_t(MavlinkFTP::kCmdOpenFileRO));
        const uint32_t length = 239 * 5;
        server.reply(open, HandFtpServer::ack(7, 0, QByteArray(reinterpret_cast<const char *>(&length), sizeof(length))));
        request = server.next(5000, true);
        QCOMPARE(request.hdr.opcode, uint8_t(MavlinkFTP::kCmdBurstReadFile));
    }

    // The station forgets the silent server; its reply is then answered into the void.
    UDPWorker::setLearnedPeerLimits(maxPeers, 1);
    QTRY_VERIFY_WITH_TIMEOUT(link->learnedPeers().isEmpty(), 10000);
    UDPWorker::setLearnedPeerLimits(maxPeers, silenceMs);
    const uint16_t repliedSeqNumber = request.hdr.seqNumber;
    if (listing) {
        const QByteArray page("Fa\t1\0Fb\t2", 9);
        server.reply(request, HandFtpServer::ack(0, 0, page));
    } else if (lostSession) {
        server.reply(request, HandFtpServer::nak(MavlinkFTP::kErrInvalidSession));
    } else {
        server.reply(request, HandFtpServer::ack());
    }
    const MavlinkFTP::Request next = server.next(20000, true);
    const int nextOpcode = listing ? MavlinkFTP::kCmdListDirectoryWithTime : (lostSession ? MavlinkFTP::kCmdResetSessions : MavlinkFTP::kCmdOpenFileRO);
    QCOMPARE(int(next.hdr.opcode), nextOpcode);
    QCOMPARE(next.hdr.seqNumber, uint16_t(repliedSeqNumber + 2));
    if (listing) {
        QCOMPARE(next.hdr.offset, uint32_t(2));
        server.reply(next, HandFtpServer::nak(MavlinkFTP::kErrEOF));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 10000);
        QCOMPARE(listed.first().at(1).toString(), QString());
        QCOMPARE(listed.first().at(0).toStringList(), QStringList({"Fa\t1", "Fb\t2"}));
    } else if (!lostSession) {
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(next.data), next.hdr.size), QByteArray("logs/five.bin"));
    }
    // Once: the request was not sent twice.
    QCOMPARE(server.next(300, true).hdr.opcode, uint8_t(0));
    QCOMPARE(server.received.count(), listing ? 3 : (lostSession ? 4 : 2));
}

void tst_FTPManager::failedDownloadKeepsExistingFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("param.pck"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous content");
    }
    // The transfer starts, then the server stops answering.
    _ftp->files.insert(QStringLiteral("/param.pck"), randomBytes(30000));
    _ftp->burstPackets = 10;
    _ftp->loseSessionAfterBytes = 4000;
    _ftp->failOpenError = MavlinkFTP::kErrFail;
    _ftp->failOpenCount = 10;       // every re-open is refused
    _ftp->opensBeforeFailing = 1;   // the first open succeeds
    QSignalSpy complete(_client, &FTPManager::downloadComplete);
    QVERIFY(_client->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/param.pck"), dir.path()));
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 30000);
    QVERIFY(!complete.first().at(1).toString().isEmpty());
    QVERIFY(_ftp->burstBytesSent() >= 4000);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("previous content"));
    // No partial or temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("param.pck")});

    // A file the vehicle does not have: the error says so.
    _ftp->failOpenError = 0;
    QVERIFY(_client->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/nothing.bin"), dir.path()));
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, 30000);
    QVERIFY(complete.at(1).at(1).toString().contains(QLatin1String("not found"), Qt::CaseInsensitive));
}

void tst_FTPManager::unsafeNamesRefused_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("localName");
    QTest::newRow("remote parent folder") << QStringLiteral("/logs/..") << QString();
    QTest::newRow("remote current folder") << QStringLiteral("/logs/.") << QString();
    QTest::newRow("remote folder only") << QStringLiteral("/logs/") << QString();
    QTest::newRow("local name climbs out") << QStringLiteral("/logs/a.bin") << QStringLiteral("..");
}

void tst_FTPManager::unsafeNamesRefused()
{
    QFETCH(QString, remote);
    QFETCH(QString, localName);
    QTemporaryDir dir;
    QVERIFY(!_client->download(MAV_COMP_ID_AUTOPILOT1, remote, dir.path(), localName));
    QVERIFY(!_client->operationInProgress());
    // A name with folders in it is reduced to its last element inside the target folder.
    QCOMPARE(FTPManager::_localFileName(QStringLiteral("/a/b.bin"), QStringLiteral("../../x.bin")), QStringLiteral("x.bin"));
    QCOMPARE(FTPManager::_localFileName(QStringLiteral("C:\\logs\\b.bin"), QString()), QStringLiteral("b.bin"));
}

void tst_FTPManager::uploadListRemove()
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("mission.txt"));
    const QByteArray content = randomBytes(1000);
    {
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QSignalSpy uploaded(_client, &FTPManager::uploadComplete);
    QVERIFY(_client->upload(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs/mission.txt"), local));
    QTRY_COMPARE_WITH_TIMEOUT(uploaded.count(), 1, 20000);
    QCOMPARE(uploaded.first().at(1).toString(), QString());
    QCOMPARE(_ftp->files.value(QStringLiteral("/fs/mission.txt")), content);

    _ftp->files.insert(QStringLiteral("/fs/logs/1.ulg"), QByteArray(10, 'x'));
    for (int i = 0; i < 30; ++i) {
        _ftp->files.insert(QStringLiteral("/fs/terrain_%1.dat").arg(i, 2, 10, QLatin1Char('0')), QByteArray(i, 'y'));
    }
    QSignalSpy listed(_client, &FTPManager::listDirectoryComplete);
    QVERIFY(_client->listDirectory(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs")));
    QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 20000);
    QCOMPARE(listed.first().at(1).toString(), QString());
    const QStringList entries = listed.first().at(0).toStringList();
    QCOMPARE(entries.count(), 32);  // the sub-folder, 30 files and the uploaded one
    QVERIFY(entries.contains(QStringLiteral("Dlogs")));
    QVERIFY(entries.contains(QStringLiteral("Fmission.txt\t1000")));

    QSignalSpy removed(_client, &FTPManager::deleteComplete);
    QVERIFY(_client->deleteFile(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs/mission.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 20000);
    QCOMPARE(removed.first().at(1).toString(), QString());
    QVERIFY(!_ftp->files.contains(QStringLiteral("/fs/mission.txt")));

    QVERIFY(_client->deleteFile(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs/mission.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 2, 20000);
    QVERIFY(!removed.at(1).at(1).toString().isEmpty());
}

// A server that leaves the listing with times unanswered is listed with the plain listing once
// the tries of the first have run out.
void tst_FTPManager::listingFallsBackWhenListWithTimeIgnored()
{
    _ftp->ignoresListWithTime = true;
    _ftp->files.insert(QStringLiteral("/fs/a.txt"), QByteArray(3, 'a'));
    _ftp->files.insert(QStringLiteral("/fs/b.txt"), QByteArray(5, 'b'));
    QSignalSpy listed(_client, &FTPManager::listDirectoryComplete);
    QVERIFY(_client->listDirectory(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs")));
    QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 30000);
    QCOMPARE(listed.first().at(1).toString(), QString());
    QStringList entries = listed.first().at(0).toStringList();
    entries.sort();
    QCOMPARE(entries, (QStringList{QStringLiteral("Fa.txt\t3"), QStringLiteral("Fb.txt\t5")}));
    QCOMPARE(_ftp->requestCount(MavlinkFTP::kCmdListDirectoryWithTime), FTPManager::maxRetries);
    QCOMPARE(_client->listWithTimeState(), FTPManager::ListSupport::Unsupported);

    // The next listing goes straight to the plain one.
    QVERIFY(_client->listDirectory(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs")));
    QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 2, 20000);
    QCOMPARE(listed.at(1).at(1).toString(), QString());
    QCOMPARE(_ftp->requestCount(MavlinkFTP::kCmdListDirectoryWithTime), FTPManager::maxRetries);
}

void tst_FTPManager::browserController()
{
    _ftp->files.insert(QStringLiteral("/fs/a.bin"), randomBytes(5000));
    _ftp->files.insert(QStringLiteral("/fs/b.bin"), randomBytes(10));
    FTPController controller(_linked.vehicle, nullptr);

    // A listing of component 0 talks to component 1; a download during it is refused.
    QSignalSpy downloads(&controller, &FTPController::downloadComplete);
    QVERIFY(controller.listDirectory(QStringLiteral("/fs"), 0));
    QVERIFY(controller.busy() && controller.listInProgress());
    QTemporaryDir dir;
    QVERIFY(!controller.downloadFile(QStringLiteral("/fs/a.bin"), dir.path()));
    QCOMPARE(downloads.count(), 1);
    QCOMPARE(downloads.first().at(0).toString(), QString());
    QCOMPARE(controller.errorString(), QStringLiteral("Another FTP operation is in progress"));
    QVERIFY(controller.listInProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 20000);
    QCOMPARE(controller.directoryEntries(), (QStringList{QStringLiteral("Fa.bin\t5000"), QStringLiteral("Fb.bin\t10")}));
    QCOMPARE(controller.errorString(), QString());

    // A download into a folder that does not exist yet.
    const QString target = dir.filePath(QStringLiteral("new/folder"));
    QVERIFY(controller.downloadFile(QStringLiteral("/fs/a.bin"), target));
    QTRY_COMPARE_WITH_TIMEOUT(downloads.count(), 2, 20000);
    QCOMPARE(controller.lastDownloadFile(), QDir(target).absoluteFilePath(QStringLiteral("a.bin")));
    QVERIFY(!controller.lastDownloadIsArchive());
    QCOMPARE(controller.progress(), 0.0f);

    // A failed download clears the last file and keeps the error.
    QVERIFY(controller.downloadFile(QStringLiteral("/fs/none.bin"), target));
    QTRY_COMPARE_WITH_TIMEOUT(downloads.count(), 3, 20000);
    QCOMPARE(controller.lastDownloadFile(), QString());
    QVERIFY(!controller.errorString().isEmpty());

    // Uploading a folder is refused with a message.
    QSignalSpy uploads(&controller, &FTPController::uploadComplete);
    QVERIFY(!controller.uploadFile(dir.path(), QStringLiteral("/fs/x")));
    QCOMPARE(uploads.count(), 1);
    QCOMPARE(controller.errorString(), QStringLiteral("File %1 does not exist").arg(dir.path()));
}

void tst_FTPManager::browserArchives()
{
    const QByteArray first = randomBytes(3000);
    const QByteArray second("second log\n");
    _ftp->files.insert(QStringLiteral("/logs/logs.tar"),
                       ScriptedVehicleSamples::tarArchive({{QStringLiteral("a/first.bin"), first}, {QStringLiteral("a/second.log"), second}}));
    FTPController controller(_linked.vehicle, nullptr);
    QSignalSpy downloads(&controller, &FTPController::downloadComplete);
    QTemporaryDir dir;

    // A downloaded archive is recognised, can be looked into and is extracted next to itself.
    QVERIFY(controller.downloadFile(QStringLiteral("/logs/logs.tar"), dir.path()));
    QTRY_COMPARE_WITH_TIMEOUT(downloads.count(), 1, 20000);
    QVERIFY(controller.lastDownloadIsArchive());
    const QString archive = controller.lastDownloadFile();
    QVERIFY(controller.browseArchive(archive));
    QTRY_COMPARE_WITH_TIMEOUT(controller.archiveModel()->fileCount(), 2, 10000);
    QVERIFY(controller.archiveModel()->contains(QStringLiteral("a/second.log")));

    QSignalSpy extracted(&controller, &FTPController::extractionComplete);
    QSignalSpy extracting(&controller, &FTPController::extractingChanged);
    QVERIFY(controller.extractArchive(archive));
    QVERIFY(controller.extracting());
    // Only one extraction at a time.
    QVERIFY(!controller.extractArchive(archive, dir.filePath(QStringLiteral("other"))));
    QCOMPARE(controller.errorString(), QStringLiteral("Extraction already in progress"));
    QTRY_COMPARE_WITH_TIMEOUT(extracted.count(), 1, 20000);
    QCOMPARE(extracted.first().at(0).toString(), QDir(dir.path()).absolutePath());
    QCOMPARE(extracted.first().at(1).toString(), QString());
    QVERIFY(!controller.extracting());
    QCOMPARE(extracting.count(), 2);
    QCOMPARE(controller.extractionProgress(), 0.0f);
    QFile extractedFile(dir.filePath(QStringLiteral("a/first.bin")));
    QVERIFY(extractedFile.open(QIODevice::ReadOnly));
    QCOMPARE(extractedFile.readAll(), first);

    // Into a folder that does not exist yet.
    const QString target = dir.filePath(QStringLiteral("out/deeper"));
    QVERIFY(controller.extractArchive(archive, target));
    QTRY_COMPARE_WITH_TIMEOUT(extracted.count(), 2, 20000);
    QCOMPARE(extracted.last().at(0).toString(), target);
    QVERIFY(QFile::exists(target + QStringLiteral("/a/second.log")));

    // A file that is not an archive: the extraction fails with the job's error.
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    QFile plainFile(plain);
    QVERIFY(plainFile.open(QIODevice::WriteOnly) && plainFile.write("just text") > 0);
    plainFile.close();
    QVERIFY(controller.extractArchive(plain, dir.filePath(QStringLiteral("plain"))));
    QTRY_COMPARE_WITH_TIMEOUT(extracted.count(), 3, 20000);
    QCOMPARE(extracted.last().at(0).toString(), QString());
    QVERIFY(!extracted.last().at(1).toString().isEmpty());
    QCOMPARE(controller.errorString(), extracted.last().at(1).toString());
}

void tst_FTPManager::browserArchiveRefusals_data()
{
    QTest::addColumn<QString>("file");   // relative to a scratch folder; "" for an empty path
    QTest::addColumn<QString>("error");  // %1: the full path

    QTest::newRow("no path") << QString() << QStringLiteral("No archive path specified");
    QTest::newRow("missing") << QStringLiteral("missing.zip") << QStringLiteral("Archive file not found: %1");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("Archive file not found: %1");
    QTest::newRow("not an archive") << QStringLiteral("plain.txt") << QStringLiteral("Not a supported archive format: %1");
}

void tst_FTPManager::browserArchiveRefusals()
{
    QFETCH(QString, file);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile plainFile(dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plainFile.open(QIODevice::WriteOnly) && plainFile.write("just text") > 0);
    plainFile.close();
    const QString path = file.isEmpty() ? QString() : dir.filePath(file);

    FTPController controller(_linked.vehicle, nullptr);
    QVERIFY(!controller.browseArchive(path));
    QCOMPARE(controller.errorString(), error.contains(QLatin1String("%1")) ? error.arg(path) : error);
    QCOMPARE(controller.archiveModel()->count(), 0);
}

QTEST_GUILESS_MAIN(tst_FTPManager)
#include "tst_FTPManager.moc"
