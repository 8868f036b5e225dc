// Telemetry log: records (big-endian microsecond timestamp, frame), the start on a heartbeat,
// the log on disk under its name from the start and written without being asked, the keep
// rules, the saved names, owner-only files in a private folder, a failed save that keeps the
// flight, recovery of logs an earlier run left, and SETUP_SIGNING never logged. The temporary
// log is always looked for in its folder, never through the receiver, which could give it a
// name that it would not otherwise have.

#include "CommsTestSupport.h"
#include "MAVLinkLib.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

using namespace CommsTestSupport;

namespace {

QByteArray frameBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

const uint8_t signingKey[32] = {0xA5, 0x5A, 0xC3, 0x3C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                                0xDD, 0xEE, 0xF0, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3};

QFileInfoList telemetryFiles(const QString &folder)
{
    return QDir(folder).entryInfoList({QStringLiteral("*.tlog")}, QDir::Files, QDir::Name);
}

QFileInfoList tempLogs()
{
    return QDir(MAVLinkProtocol::tempLogDirectory()).entryInfoList({QStringLiteral("*.mavlink")}, QDir::Files);
}

/// The one temporary log in its folder, empty when there is none (or more than one).
QString tempLogOnDisk()
{
    const QFileInfoList logs = tempLogs();
    return logs.size() == 1 ? logs.first().absoluteFilePath() : QString();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_TelemetryLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initApplication("tst_TelemetryLog");
        _channel = LinkManager::instance()->allocateMavlinkChannel();
        mavlink_get_channel_status(_channel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    }
    void init()
    {
        QVERIFY(_saveDir.isValid());
        QDir(_saveDir.path()).mkpath(QStringLiteral("Telemetry"));
        appSettings()->savePath()->setRawValue(_saveDir.path());
        mavlinkSettings()->telemetrySave()->setRawValue(true);
        mavlinkSettings()->telemetrySaveNotArmed()->setRawValue(false);
        _config = connectUdp(QStringLiteral("log"));
        QVERIFY(_config);
        _link = _config->link();
    }
    void cleanup()
    {
        MAVLinkProtocol::instance()->_vehicleCountChanged();
        MAVLinkProtocol::instance()->deleteTempLogFiles();
        for (const QFileInfo &file : telemetryFiles(_telemetryFolder())) {
            QFile::remove(file.absoluteFilePath());
        }
        _link = nullptr;
        _config.reset();
        resetLinkManager();
    }

    void armedFlightIsSavedOwnerOnly();
    void unarmedFlightIsDiscarded();
    void failedSaveKeepsTheFlight();
    void logsOfEarlierRunAreSaved();
    void secondLogInSameSecondGetsSuffix();
    void signingSetupNeverLogged();
    void noLogWithoutPersistence();
    void forwardedCopiesNotLogged();

private:
    QString _telemetryFolder() const { return QDir(_saveDir.path()).filePath(QStringLiteral("Telemetry")); }
    QByteArray _heartbeat(bool armed)
    {
        mavlink_message_t message;
        mavlink_msg_heartbeat_pack_chan(1, 1, _channel, &message, 2, 3, armed ? 0x81 : 0x01, 0, 4);
        return frameBytes(message);
    }
    QByteArray _attitude()
    {
        mavlink_message_t message;
        mavlink_msg_attitude_pack_chan(1, 1, _channel, &message, 5, 0.5f, 0, 0, 0, 0, 0);
        return frameBytes(message);
    }
    QByteArray _setupSigning()
    {
        mavlink_message_t message;
        mavlink_msg_setup_signing_pack_chan(255, 190, _channel, &message, 1, 1, signingKey, 1234);
        return frameBytes(message);
    }

    QTemporaryDir _saveDir;
    uint8_t _channel = 255;
    SharedLinkConfigurationPtr _config;
    LinkInterface *_link = nullptr;
};

void tst_TelemetryLog::armedFlightIsSavedOwnerOnly()
{
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The heartbeat that starts the log opens it; the log begins with the next message. The
    // file is on disk under its name at once.
    protocol->receiveBytes(_link, _heartbeat(false));
    QVERIFY(protocol->isLogging());
    const QFileInfo temp(tempLogOnDisk());
    QVERIFY(temp.exists());
    QCOMPARE(protocol->tempLogFileName(), temp.absoluteFilePath());
    QCOMPARE(temp.absolutePath(), QFileInfo(MAVLinkProtocol::tempLogDirectory()).absoluteFilePath());
    // Not directly in the shared temporary folder, where another user could guess or plant it.
    QVERIFY(temp.absolutePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
    QCOMPARE(temp.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(QFileInfo(MAVLinkProtocol::tempLogDirectory()).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    const QByteArray heartbeat = _heartbeat(true);
    protocol->receiveBytes(_link, heartbeat + _attitude());
    const QByteArray sent = _attitude();
    protocol->logSentBytes(_link, sent);
    // Written to the file within a second, with nothing asking for it.
    QTRY_VERIFY_WITH_TIMEOUT(contentOf(temp.absoluteFilePath()).endsWith(sent), 10000);
    QVERIFY(contentOf(temp.absoluteFilePath()).contains(heartbeat));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    protocol->_vehicleCountChanged();
    QVERIFY(!protocol->isLogging());
    QVERIFY(!QFileInfo::exists(temp.absoluteFilePath()));

    const QFileInfoList saved = telemetryFiles(_telemetryFolder());
    QCOMPARE(saved.count(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.tlog$")).match(saved[0].fileName()).hasMatch());
    QCOMPARE(saved[0].permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    QFile file(saved[0].absoluteFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    const quint64 firstTimestamp = qFromBigEndian<quint64>(content.constData());
    QVERIFY(firstTimestamp >= quint64(before) * 1000 && firstTimestamp <= quint64(after) * 1000);
    QCOMPARE(content.mid(8, heartbeat.size()), heartbeat);
    // Two received records and one sent record.
    QCOMPARE(content.size(), 3 * 8 + heartbeat.size() + sent.size() * 2);
    QVERIFY(content.endsWith(sent));
}

void tst_TelemetryLog::unarmedFlightIsDiscarded()
{
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    protocol->receiveBytes(_link, _heartbeat(false) + _attitude());
    const QString temp = tempLogOnDisk();
    QVERIFY(!temp.isEmpty());
    protocol->_vehicleCountChanged();
    QVERIFY(telemetryFiles(_telemetryFolder()).isEmpty());
    QVERIFY(!QFileInfo::exists(temp));

    // With "telemetrySaveNotArmed" the same flight is kept.
    mavlinkSettings()->telemetrySaveNotArmed()->setRawValue(true);
    protocol->receiveBytes(_link, _heartbeat(false) + _heartbeat(false));
    protocol->_vehicleCountChanged();
    QCOMPARE(telemetryFiles(_telemetryFolder()).count(), 1);
}

void tst_TelemetryLog::failedSaveKeepsTheFlight()
{
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    appSettings()->savePath()->setRawValue(QString());
    protocol->receiveBytes(_link, _heartbeat(true) + _heartbeat(true) + _attitude());
    const QString temp = tempLogOnDisk();
    QVERIFY(!temp.isEmpty());
    protocol->_vehicleCountChanged();
    // The save could not happen: the temporary log is the only copy and stays.
    QVERIFY(QFileInfo::exists(temp));
    const qint64 size = QFileInfo(temp).size();
    QVERIFY(size > 0);

    appSettings()->savePath()->setRawValue(_saveDir.path());
    protocol->checkForLostLogFiles();
    QVERIFY(!QFileInfo::exists(temp));
    const QFileInfoList saved = telemetryFiles(_telemetryFolder());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved[0].size(), size);
}

void tst_TelemetryLog::logsOfEarlierRunAreSaved()
{
    mavlinkSettings()->telemetrySave()->setRawValue(false);
    const QString folder = MAVLinkProtocol::tempLogDirectory();
    QByteArray big(300 * 1024, 0);
    for (int i = 0; i < big.size(); ++i) {
        big[i] = char(i * 7);
    }
    QFile orphan(QDir(folder).filePath(QStringLiteral("FlightDataABC123.mavlink")));
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    orphan.write(big);
    orphan.close();
    QFile empty(QDir(folder).filePath(QStringLiteral("FlightDataEMPTY1.mavlink")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    MAVLinkProtocol::instance()->checkForLostLogFiles();
    QVERIFY(tempLogs().isEmpty());
    const QFileInfoList saved = telemetryFiles(_telemetryFolder());
    QCOMPARE(saved.count(), 1);
    QFile file(saved[0].absoluteFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), big);
}

void tst_TelemetryLog::secondLogInSameSecondGetsSuffix()
{
    // Occupy the names of this second and the next so that the save needs a suffix.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QDateTime &time : {now, now.addSecs(1)}) {
        QFile placeholder(QDir(_telemetryFolder()).filePath(time.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QStringLiteral(".tlog")));
        QVERIFY(placeholder.open(QIODevice::WriteOnly));
    }
    MAVLinkProtocol::instance()->receiveBytes(_link, _heartbeat(true) + _heartbeat(true));
    MAVLinkProtocol::instance()->_vehicleCountChanged();
    const QFileInfoList saved = telemetryFiles(_telemetryFolder());
    QCOMPARE(saved.count(), 3);
    QVERIFY(std::any_of(saved.cbegin(), saved.cend(), [](const QFileInfo &info) { return info.fileName().endsWith(QStringLiteral(".1.tlog")); }));
}

void tst_TelemetryLog::signingSetupNeverLogged()
{
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    protocol->receiveBytes(_link, _heartbeat(true) + _heartbeat(true) + _setupSigning());
    const QByteArray before = _heartbeat(true);
    const QByteArray after = _attitude();
    protocol->logSentBytes(_link, before + _setupSigning() + after);
    protocol->logSentBytes(_link, _setupSigning());
    protocol->_vehicleCountChanged();

    const QFileInfoList saved = telemetryFiles(_telemetryFolder());
    QCOMPARE(saved.count(), 1);
    QFile file(saved[0].absoluteFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains(QByteArray(reinterpret_cast<const char *>(signingKey), 16)));
    QVERIFY(content.contains(QByteArray(before + after)));  // the rest of the sent block is kept
}

void tst_TelemetryLog::noLogWithoutPersistence()
{
    appSettings()->disableAllPersistence()->setRawValue(true);
    MAVLinkProtocol::instance()->receiveBytes(_link, _heartbeat(true));
    appSettings()->disableAllPersistence()->setRawValue(false);
    QVERIFY(!MAVLinkProtocol::instance()->isLogging());
}

void tst_TelemetryLog::forwardedCopiesNotLogged()
{
    // With MAVLink forwarding on, every received message is also sent to the forwarding link:
    // that copy is not a message of the flight and must not be logged a second time.
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress::LocalHost, 0));
    mavlinkSettings()->forwardMavlink()->setRawValue(true);
    mavlinkSettings()->forwardMavlinkHostName()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(sink.localPort()));
    LinkManager::instance()->_autoConnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->_mavlinkForwardingLink() && LinkManager::instance()->_mavlinkForwardingLink()->isConnected(), 10000);
    const SharedLinkInterfacePtr forwarding = LinkManager::instance()->_mavlinkForwardingLink();
    QSignalSpy forwardedBlocks(forwarding.get(), &LinkInterface::bytesSent);

    // The log is kept although no logged heartbeat says armed.
    mavlinkSettings()->telemetrySaveNotArmed()->setRawValue(true);
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    // The heartbeat that starts the log is not in it (the log begins with the next message).
    protocol->receiveBytes(_link, _heartbeat(true));
    QVERIFY(protocol->isLogging());
    constexpr int messages = 20;
    QByteArray block;
    for (int i = 0; i < messages; ++i) {
        block += _attitude();
    }
    protocol->receiveBytes(_link, block);
    const QByteArray sent = _heartbeat(true);
    protocol->logSentBytes(_link, sent);
    // Every copy has gone out on the forwarding link and been reported as sent.
    QTRY_COMPARE_WITH_TIMEOUT(forwardedBlocks.count(), messages + 1, 10000);
    protocol->_vehicleCountChanged();
    mavlinkSettings()->forwardMavlink()->setRawValue(false);

    const QFileInfoList saved = telemetryFiles(_telemetryFolder());
    QCOMPARE(saved.count(), 1);
    const QByteArray content = contentOf(saved[0].absoluteFilePath());
    // The received attitudes and the block sent to the vehicle, once each.
    QList<QByteArray> frames;
    qsizetype offset = 0;
    while (offset + 8 < content.size()) {
        const qsizetype length = 12 + uint8_t(content[offset + 9]);
        frames.append(content.mid(offset + 8, length));
        offset += 8 + length;
    }
    QCOMPARE(offset, content.size());
    QCOMPARE(frames.count(), messages + 1);
    QCOMPARE(QSet<QByteArray>(frames.cbegin(), frames.cend()).count(), frames.count());
    QVERIFY(std::all_of(frames.cbegin(), frames.cbegin() + messages, [](const QByteArray &frame) { return uint8_t(frame[7]) == 30; }));
    QCOMPARE(frames.last(), sent);
}

QTEST_GUILESS_MAIN(tst_TelemetryLog)
#include "tst_TelemetryLog.moc"
