// Telemetry-log replay against logs written by an independent MAVLink implementation
// (node-mavlink): every frame reaches the receiver in order at top speed and at 1x, the
// station builds a vehicle from it, pause and seek work, automatic connections and logging are
// suspended only while it plays (also when the replay is stopped mid-play), and damaged logs
// end with a clear message.

#include "CommsTestSupport.h"
#include "LogReplayLink.h"
#include "LogReplayLinkController.h"
#include "MAVLinkLib.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "TelemetryLogReader.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <limits>

using namespace CommsTestSupport;

namespace {

struct Frame
{
    uint32_t msgid = 0;
    int seq = 0;
    qint64 at = -1;   ///< the record's byte offset in the log (for written frames)
    quint64 ts = 0;   ///< its timestamp (for written frames)
    bool operator==(const Frame &other) const { return msgid == other.msgid && seq == other.seq; }
};

char *toString(const Frame &frame)
{
    return qstrdup(QStringLiteral("(%1,%2)").arg(frame.msgid).arg(frame.seq).toUtf8().constData());
}

} // namespace

class tst_LogReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void timeTexts_data();
    void timeTexts();
    void controllerWithoutLink();
    void topSpeedDeliversEveryFrameInOrder();
    void pacedAtRecordedSpeed_data();
    void pacedAtRecordedSpeed();
    void pauseSeekAndResume();
    void stopMidPlayUndoesSuspension();
    void refusedWhileVehicleConnectedLeavesNoLink();
    void damagedLogs_data();
    void damagedLogs();
    void recordsFoundWhateverTheirTimestamps_data();
    void recordsFoundWhateverTheirTimestamps();
    void frameAfterNoTimeIsNoRecord();

private:
    /// Writes a log with node-mavlink; the frames it holds, in order.
    /// startUs 0: the log starts an hour ago.
    QList<Frame> _writeLog(const QString &file, int records, int intervalUs, const QString &endian = QStringLiteral("big"),
                           bool truncate = false, quint64 startUs = 0);
    LogReplayLink *_startReplay(const QString &file);
    QList<Frame> _received(const QSignalSpy &spy, const LinkInterface *link) const;

    QTemporaryDir _dir;
    QString _node;
    QString _sourceDir;
};

void tst_LogReplay::initTestCase()
{
    initApplication("tst_LogReplay");
    qRegisterMetaType<mavlink_message_t>();
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
    _sourceDir = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    QVERIFY(!_sourceDir.isEmpty());
    _node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!_node.isEmpty(), "node is not installed (tools/install-deps.sh installs it)");
    QVERIFY2(QFileInfo::exists(_sourceDir + QStringLiteral("/test/npm/node_modules/node-mavlink/package.json")),
             "node-mavlink is missing: run tools/install-deps.sh");
}

void tst_LogReplay::cleanup()
{
    LinkManager::instance()->disconnectAllLinks();
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->links().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->vehicles()->count(), 0, 15000);
    // A removed vehicle stops being the active one a moment after it leaves the list; a replay
    // refuses to start while there is an active vehicle.
    QTRY_VERIFY_WITH_TIMEOUT(!MultiVehicleManager::instance()->activeVehicle(), 15000);
    resetLinkManager();
    QVERIFY(!LinkManager::instance()->connectionsBlocked());
    QVERIFY(!MAVLinkProtocol::instance()->replayLogSuspended());
}

QList<Frame> tst_LogReplay::_writeLog(const QString &file, int records, int intervalUs, const QString &endian, bool truncate,
                                      quint64 startUs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), _sourceDir + QStringLiteral("/test/npm/node_modules"));
    process.setProcessEnvironment(environment);
    QStringList arguments = {_sourceDir + QStringLiteral("/test/Comms/tlog_peer.js"), QStringLiteral("write"), file, QString::number(records),
                             QString::number(intervalUs), endian};
    if (truncate) {
        arguments << QStringLiteral("truncate");
    }
    if (startUs != 0) {
        arguments << QStringLiteral("start=%1").arg(startUs);
    }
    process.start(_node, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "node failed:" << process.readAllStandardError();
        return {};
    }
    QList<Frame> frames;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        frames.append(Frame{uint32_t(object.value("msgid").toInt()), object.value("seq").toInt(),
                            qint64(object.value("at").toDouble(-1)), object.value("ts").toString().toULongLong()});
    }
    return frames;
}

LogReplayLink *tst_LogReplay::_startReplay(const QString &file)
{
    return LinkManager::instance()->startLogReplay(file);
}

QList<Frame> tst_LogReplay::_received(const QSignalSpy &spy, const LinkInterface *link) const
{
    QList<Frame> frames;
    for (const QList<QVariant> &arguments : spy) {
        if (arguments[0].value<LinkInterface *>() != link) {
            continue;
        }
        const auto message = arguments[1].value<mavlink_message_t>();
        frames.append(Frame{message.msgid, message.seq});
    }
    return frames;
}

void tst_LogReplay::timeTexts_data()
{
    QTest::addColumn<uint>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0u << "00m:00s";
    QTest::newRow("minutes") << 75u << "01m:15s";
    QTest::newRow("hours") << 3725u << "01h:02m:05s";
    QTest::newRow("many hours") << 360000u << "100h:00m:00s";
}

void tst_LogReplay::timeTexts()
{
    QFETCH(uint, seconds);
    QFETCH(QString, text);
    QCOMPARE(LogReplayLinkController::secondsToTime(seconds), text);
}

void tst_LogReplay::controllerWithoutLink()
{
    LogReplayLinkController controller;
    QSignalSpy playing(&controller, &LogReplayLinkController::isPlayingChanged);
    QSignalSpy percent(&controller, &LogReplayLinkController::percentCompleteChanged);
    controller.setIsPlaying(true);
    controller.setPercentComplete(40);
    QCOMPARE(playing.count(), 0);
    QCOMPARE(percent.count(), 0);
    QVERIFY(!controller.isPlaying());
}

void tst_LogReplay::topSpeedDeliversEveryFrameInOrder()
{
    const QString file = _dir.filePath(QStringLiteral("top.tlog"));
    const QList<Frame> expected = _writeLog(file, 3000, 20000);
    QCOMPARE(expected.size(), 3000);

    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    LogReplayLink *link = _startReplay(file);
    QVERIFY(link);
    QCOMPARE(link->linkConfiguration()->name(), QStringLiteral("top.tlog"));
    LogReplayLinkController controller;
    controller.setLink(link);
    controller.setPlaybackSpeed(std::numeric_limits<double>::infinity());
    QTRY_COMPARE_WITH_TIMEOUT(controller.totalTime(), QStringLiteral("00m:59s"), 10000);

    QTRY_COMPARE_WITH_TIMEOUT(_received(messages, link).size(), expected.size(), 30000);
    QCOMPARE(_received(messages, link), expected);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isPlaying(), 10000);
    QCOMPARE(controller.percentComplete(), 100.0);

    // The station made a vehicle of the replayed heartbeats; the replay is over, so the
    // station's automatic connections and logging run again.
    QVERIFY(MultiVehicleManager::instance()->getVehicleById(1));
    QVERIFY(!LinkManager::instance()->connectionsBlocked());
    QVERIFY(!MAVLinkProtocol::instance()->replayLogSuspended());

    // Writing to a replay sends nothing and raises no error.
    QSignalSpy sent(link, &LinkInterface::bytesSent);
    QSignalSpy errors(link, &LinkInterface::communicationError);
    link->writeBytesThreadSafe(QByteArray("ping"));
    QTest::qWait(50);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(errors.count(), 0);
}

void tst_LogReplay::pacedAtRecordedSpeed_data()
{
    QTest::addColumn<QString>("endian");
    QTest::newRow("big-endian timestamps") << "big";
    QTest::newRow("little-endian timestamps") << "little";
}

void tst_LogReplay::pacedAtRecordedSpeed()
{
    QFETCH(QString, endian);
    const QString file = _dir.filePath(QStringLiteral("paced-%1.tlog").arg(endian));
    // 31 records 40 ms apart: 1.2 s of flight.
    const QList<Frame> expected = _writeLog(file, 31, 40000, endian);
    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    QElapsedTimer elapsed;
    elapsed.start();
    LogReplayLink *link = _startReplay(file);
    QVERIFY(link);
    QSignalSpy paused(link, &LogReplayLink::playbackPaused);
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->connectionsBlocked(), 10000);
    QVERIFY(MAVLinkProtocol::instance()->replayLogSuspended());
    QTRY_COMPARE_WITH_TIMEOUT(paused.count(), 1, 30000);
    // Paced by the log: never faster than recorded (a slow machine only makes it later).
    QVERIFY2(elapsed.elapsed() >= 1000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(_received(messages, link), expected);
}

void tst_LogReplay::pauseSeekAndResume()
{
    const QString file = _dir.filePath(QStringLiteral("seek.tlog"));
    // 600 records 10 ms apart: 6 s.
    const QList<Frame> expected = _writeLog(file, 600, 10000);
    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    LogReplayLink *link = _startReplay(file);
    QVERIFY(link);
    LogReplayLinkController controller;
    controller.setLink(link);
    QTRY_VERIFY_WITH_TIMEOUT(controller.isPlaying(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_received(messages, link).isEmpty(), 10000);

    controller.setIsPlaying(false);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isPlaying(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!LinkManager::instance()->connectionsBlocked(), 10000);
    QVERIFY(!MAVLinkProtocol::instance()->replayLogSuspended());
    const int beforeSeek = _received(messages, link).size();
    QTest::qWait(200);
    QCOMPARE(_received(messages, link).size(), beforeSeek);

    // Seek to the middle: the position follows the link's report; playback stays paused.
    controller.setPercentComplete(50);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(controller.percentComplete() - 50.0) < 1.0, 10000);
    // 50 % of 5.99 s is 2.995 s: the first record from then on is the one at 3.00 s.
    QCOMPARE(controller.playheadTime(), QStringLiteral("00m:03s"));
    QVERIFY(!controller.isPlaying());

    messages.clear();
    controller.setPlaybackSpeed(std::numeric_limits<double>::infinity());
    controller.setIsPlaying(true);
    QTRY_VERIFY_WITH_TIMEOUT(!_received(messages, link).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isPlaying(), 30000);
    const QList<Frame> tail = _received(messages, link);
    // Exactly the second half of the log, in order.
    QCOMPARE(tail.size(), 300);
    QCOMPARE(tail, expected.mid(300));

    // Playing after the end starts over from the first record.
    messages.clear();
    controller.setIsPlaying(true);
    QTRY_COMPARE_WITH_TIMEOUT(_received(messages, link).size(), expected.size(), 30000);
    QCOMPARE(_received(messages, link), expected);

    // Seeks beyond the ends are limited to them.
    controller.setPercentComplete(150);
    QTRY_COMPARE_WITH_TIMEOUT(controller.percentComplete(), 100.0, 10000);
    controller.setPercentComplete(-5);
    QTRY_COMPARE_WITH_TIMEOUT(controller.percentComplete(), 0.0, 10000);
}

void tst_LogReplay::stopMidPlayUndoesSuspension()
{
    const QString file = _dir.filePath(QStringLiteral("long.tlog"));
    QVERIFY(!_writeLog(file, 300, 100000).isEmpty());  // 30 s
    QPointer<LogReplayLink> link = _startReplay(file);
    QVERIFY(link);
    // Another owner's block (a firmware upgrade, say) outlives the replay's.
    int flasher = 0;
    LinkManager::instance()->blockConnections(&flasher);
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->connectionsBlockedBy(link.data()), 10000);
    QVERIFY(MAVLinkProtocol::instance()->replayLogSuspended());

    LinkManager::instance()->disconnectLink(link);
    QTRY_VERIFY_WITH_TIMEOUT(!link, 10000);
    QVERIFY(!MAVLinkProtocol::instance()->replayLogSuspended());
    QVERIFY(LinkManager::instance()->connectionsBlocked());
    LinkManager::instance()->unblockConnections(&flasher);
    QVERIFY(!LinkManager::instance()->connectionsBlocked());
}

// A replay asked for while a vehicle is connected is refused, and neither the link list nor the
// saved link settings keep a configuration for it.
void tst_LogReplay::refusedWhileVehicleConnectedLeavesNoLink()
{
    const QString file = _dir.filePath(QStringLiteral("vehicle.tlog"));
    QVERIFY(!_writeLog(file, 300, 100000).isEmpty()); // 30 s at 1x: the vehicle stays meanwhile
    LogReplayLink *link = _startReplay(file);
    QVERIFY(link);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), 15000);
    LinkManager *manager = LinkManager::instance();
    const qsizetype configurations = manager->configurations().size();

    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!_startReplay(file));
        QCOMPARE(manager->configurations().size(), configurations);
        QCOMPARE(manager->links().size(), 1);
    }
    const QList<SharedLinkConfigurationPtr> listed = manager->configurations();
    const auto saved = std::count_if(listed.cbegin(), listed.cend(),
                                     [](const SharedLinkConfigurationPtr &config) { return !config->isDynamic(); });
    QCOMPARE(saved, 1); // the replay that plays
    manager->saveLinkConfigurationList();
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/count")).toInt(), 1);
}

void tst_LogReplay::damagedLogs_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("truncatedNodeLog");
    QTest::addColumn<int>("framesPlayed");
    QTest::addColumn<QString>("error");
    QTest::newRow("cut-off last record") << QByteArray() << true << 9 << "ends with an incomplete record";
    QTest::newRow("garbage only") << QByteArray(4000, '\xfd') << false << 0 << "is corrupt or empty";
    QTest::newRow("empty file") << QByteArray() << false << 0 << "is corrupt or empty";
    QTest::newRow("missing file") << QByteArray("-") << false << 0 << "Unable to open log file";
}

void tst_LogReplay::damagedLogs()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, truncatedNodeLog);
    QFETCH(int, framesPlayed);
    QFETCH(QString, error);

    const QString file = _dir.filePath(QStringLiteral("damaged-%1.tlog").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QList<Frame> expected;
    if (truncatedNodeLog) {
        expected = _writeLog(file, 10, 1000, QStringLiteral("big"), true);
        QCOMPARE(expected.size(), framesPlayed);
    } else if (contents != "-") {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }

    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    QPointer<LogReplayLink> link = _startReplay(file);
    QVERIFY(link);
    QSignalSpy errors(link.data(), &LinkInterface::communicationError);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(errors[0][0].toString(), QStringLiteral("Log Replay Link Error"));
    QVERIFY2(errors[0][1].toString().contains(error), qPrintable(errors[0][1].toString()));
    QCOMPARE(_received(messages, link).size(), framesPlayed);
    QCOMPARE(_received(messages, link), expected);
    if (framesPlayed == 0) {
        // A log that cannot be played does not linger as a live link.
        QTRY_VERIFY_WITH_TIMEOUT(!link, 10000);
    }
}

void tst_LogReplay::recordsFoundWhateverTheirTimestamps_data()
{
    QTest::addColumn<QString>("endian");
    QTest::addColumn<quint64>("start");
    const quint64 anHourAgo = quint64(QDateTime::currentMSecsSinceEpoch() - 3600 * 1000) * 1000;
    // An hour ago with the byte `byte` (counted from the first one stored) set to `value`.
    const auto withByte = [anHourAgo](const QString &endian, int byte, int value) {
        const int shift = 8 * (endian == QStringLiteral("big") ? 7 - byte : byte);
        quint64 start = (anHourAgo & ~(quint64(0xFF) << shift)) | (quint64(value) << shift);
        return start > anHourAgo ? start - (quint64(1) << (shift + 8)) : start;
    };
    for (const int marker : {MAVLINK_STX, MAVLINK_STX_MAVLINK1}) {
        for (const int byte : {3, 4, 5}) {
            QTest::addRow("big-endian, 0x%X at byte %d", marker, byte) << "big" << withByte(QStringLiteral("big"), byte, marker);
        }
        QTest::addRow("little-endian, 0x%X at byte 3", marker) << "little" << withByte(QStringLiteral("little"), 3, marker);
    }
    // The first time's lowest bytes are 0x00 0x03: read in the other order it is a time of 1996.
    const quint64 ambiguous = (anHourAgo & ~quint64(0xFFFF)) | 0x0300;
    QTest::newRow("little-endian, first time also an early big-endian one") << "little" << ambiguous;
    QTest::newRow("big-endian, first time also an early little-endian one") << "big" << ambiguous;
}

void tst_LogReplay::recordsFoundWhateverTheirTimestamps()
{
    // A start marker among a timestamp's bytes (the hours of a day in which one byte of every
    // record's time is 0xFD or 0xFE) opens no frame that hides the packets after it, and a time
    // that reads as one in either order is read in the log's: reading, seeking and the log's
    // end find every record at its time.
    QFETCH(QString, endian);
    QFETCH(quint64, start);
    const QString file = _dir.filePath(QStringLiteral("times-%1-%2.tlog").arg(endian).arg(start));
    const QList<Frame> written = _writeLog(file, 300, 10000, endian, false, start);
    QCOMPARE(written.size(), 300);

    TelemetryLogReader reader;
    QString error;
    QVERIFY2(reader.open(file, error), qPrintable(error));
    qint64 position = 0;
    for (const Frame &frame : written) {
        quint64 timestamp = 0;
        qint64 packetStart = 0;
        int packetLength = 0;
        QVERIFY2(reader.readRecord(position, timestamp, packetStart, packetLength), qPrintable(QString::number(frame.at)));
        QCOMPARE(packetStart, frame.at + TelemetryLogReader::timestampBytes);
        QCOMPARE(timestamp, frame.ts);
    }
    QCOMPARE(position, reader.size());
    bool trailing = true;
    QCOMPARE(reader.lastTimestamp(trailing), written.constLast().ts);
    QVERIFY(!trailing);

    // From any byte, the next record whose packet starts there or later.
    for (qsizetype i = 0; i < written.size(); ++i) {
        const qint64 next = i + 1 < written.size() ? written.at(i + 1).at : -1;
        QCOMPARE(reader.recordAtOrAfter(written.at(i).at), written.at(i).at);
        for (qint64 byte = written.at(i).at + TelemetryLogReader::timestampBytes + 1;
             byte < (next < 0 ? reader.size() : next + TelemetryLogReader::timestampBytes); ++byte) {
            QCOMPARE(reader.recordAtOrAfter(byte), next);
        }
    }
}

void tst_LogReplay::frameAfterNoTimeIsNoRecord()
{
    // Damaged bytes between two records end with a whole frame whose 8 bytes before it are no
    // time in either order: it is no record (its time would stall the replay), and reading
    // and seeking go on to the next record.
    const auto heartbeat = []() {
        mavlink_message_t message;
        (void) mavlink_msg_heartbeat_pack_chan(1, 1, 0, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 1, 0, MAV_STATE_STANDBY);
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
    };
    const quint64 first = quint64(QDateTime::currentMSecsSinceEpoch() - 3600 * 1000) * 1000;
    const auto stamp = [](quint64 time) {
        QByteArray bytes(8, Qt::Uninitialized);
        qToBigEndian(time, bytes.data());
        return bytes;
    };
    const QByteArray firstRecord = stamp(first) + heartbeat();
    const QByteArray damaged = QByteArray(5, char(0x55)) + QByteArray(8, char(0xFF)) + heartbeat();
    const QByteArray lastRecord = stamp(first + 20000) + heartbeat();
    const QString file = _dir.filePath(QStringLiteral("untimed.tlog"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(out.write(firstRecord + damaged + lastRecord) > 0);
    out.close();

    TelemetryLogReader reader;
    QString error;
    QVERIFY2(reader.open(file, error), qPrintable(error));
    qint64 position = 0;
    quint64 timestamp = 0;
    qint64 packetStart = 0;
    int packetLength = 0;
    QVERIFY(reader.readRecord(position, timestamp, packetStart, packetLength));
    QCOMPARE(timestamp, first);
    QVERIFY(reader.readRecord(position, timestamp, packetStart, packetLength));
    QCOMPARE(timestamp, first + 20000);
    QCOMPARE(packetStart, firstRecord.size() + damaged.size() + 8);
    QVERIFY(!reader.readRecord(position, timestamp, packetStart, packetLength));
    QCOMPARE(reader.recordAtOrAfter(firstRecord.size()), firstRecord.size() + damaged.size());
    bool trailing = true;
    QCOMPARE(reader.lastTimestamp(trailing), first + 20000);
    QVERIFY(!trailing);
}

QTEST_GUILESS_MAIN(tst_LogReplay)
#include "tst_LogReplay.moc"
