// MAVLink log streaming: the ULog writer's sequence, dropout and message-boundary rules, and a
// PX4-like scripted vehicle streaming a ULog with loss, repeats and reordering into a file that
// the project's ULog reader reads back.

#include "HttpTestServer.h"
#include "MAVLinkLogFiles.h"
#include "MAVLinkLogManager.h"
#include "MAVLinkLogProcessor.h"
#include "MoxTestMain.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleLogStreaming.h"
#include "ULogReader.h"
#include "VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace LogStreamingTestDetail {

/// One ULog message: 16-bit size, type, payload.
QByteArray ulogMessage(char type, const QByteArray &payload)
{
    QByteArray message;
    message.append(static_cast<char>(payload.size() & 0xFF));
    message.append(static_cast<char>(payload.size() >> 8));
    message.append(type);
    message.append(payload);
    return message;
}

QByteArray dropout(int milliseconds)
{
    return ulogMessage('O', QByteArray(1, char(milliseconds & 0xFF)) + QByteArray(1, char(milliseconds >> 8)));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ReadBack : public ULogDataHandler {
    int dataMessages = 0;
    int dropouts = 0;
    int dropoutMs = 0;
    int errors = 0;
    bool sawHeaderEnd = false;
    void headerComplete() override { sawHeaderEnd = true; }
    void data(const ULogData &) override { ++dataMessages; }
    void dropout(uint16_t durationMs) override
    {
        ++dropouts;
        dropoutMs += durationMs;
    }
    void error(const QString &, bool) override { ++errors; }
};

} // namespace LogStreamingTestDetail

using namespace LogStreamingTestDetail;

class MAVLinkLogStreamingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sequenceRules_data();
    void sequenceRules();
    void headerTooShortFails();
    void splitMessages();
    void fileNameUsesPathTypes();
    void streamFromScriptedVehicle_data();
    void streamFromScriptedVehicle();
    void nonPx4VehicleNeverLogs();
    void uploadSelectedLogs();

private:
    QTemporaryDir _dir;
};

void MAVLinkLogStreamingTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MAVLinkLogStreaming");
    QVERIFY(_dir.isValid());
    // Each vehicle's log manager keeps its logs in the "Logs" folder of the save path.
    CommsTestSupport::appSettings()->savePath()->setRawValue(_dir.path());
}

void MAVLinkLogStreamingTest::cleanup()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

void MAVLinkLogStreamingTest::sequenceRules_data()
{
    QTest::addColumn<QList<int>>("sequences");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QList<int>>("written"); // indices into the sequence list whose message is in the file
    QTest::addColumn<QList<int>>("dropoutsBefore"); // dropout duration (ms) before each written message, 0 none

    QTest::newRow("duplicate and gap") << QList<int>{ 5, 6, 6, 9 } << 2 << QList<int>{ 0, 1, 3 } << QList<int>{ 0, 0, 20 };
    QTest::newRow("wrap") << QList<int>{ 65535, 1 } << 1 << QList<int>{ 0, 1 } << QList<int>{ 0, 10 };
    QTest::newRow("old packet") << QList<int>{ 20, 10, 21 } << 0 << QList<int>{ 0, 2 } << QList<int>{ 0, 0 };
    QTest::newRow("long gap") << QList<int>{ 1, 42 } << 40 << QList<int>{ 0, 1 } << QList<int>{ 0, 250 };
}

void MAVLinkLogStreamingTest::sequenceRules()
{
    QFETCH(QList<int>, sequences);
    QFETCH(int, lost);
    QFETCH(QList<int>, written);
    QFETCH(QList<int>, dropoutsBefore);

    MAVLinkLogProcessor processor;
    QVERIFY(processor.create(_dir.path(), 1));
    const QByteArray header = QByteArray("ULog") + QByteArray(12, '\x01');
    QByteArray expected = header;
    for (int i = 0; i < sequences.size(); ++i) {
        const QByteArray message = ulogMessage('D', QByteArray(4, char('a' + i)));
        const QByteArray packet = (i == 0) ? header + message : message;
        QVERIFY(processor.processStreamData(static_cast<uint16_t>(sequences[i]), 0, packet));
        const int position = written.indexOf(i);
        if (position >= 0) {
            if (dropoutsBefore[position] > 0) {
                expected += dropout(dropoutsBefore[position]);
            }
            expected += message;
        }
    }
    processor.close();
    QCOMPARE(processor.lostPackets(), lost);
    QCOMPARE(readFile(processor.fileName()), expected);
}

void MAVLinkLogStreamingTest::headerTooShortFails()
{
    MAVLinkLogProcessor processor;
    QVERIFY(processor.create(_dir.path(), 2));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Corrupt log header. Canceling log download.")));
    QVERIFY(!processor.processStreamData(0, 0, QByteArray(10, 'x')));
}

void MAVLinkLogStreamingTest::splitMessages()
{
    const QByteArray header = QByteArray("ULog") + QByteArray(12, '\x02');
    const QByteArray first = ulogMessage('D', QByteArray(10, 'A'));
    const QByteArray second = ulogMessage('D', QByteArray(10, 'B'));

    // A message split over two packets is written whole once its end arrives.
    {
        MAVLinkLogProcessor processor;
        QVERIFY(processor.create(_dir.path(), 4));
        QVERIFY(processor.processStreamData(0, 0, header + first + second.left(5)));
        QVERIFY(processor.processStreamData(1, 8, second.mid(5) + ulogMessage('D', "C")));
        // A packet in which no message starts, after a complete message, writes nothing.
        QVERIFY(processor.processStreamData(2, MAVLinkLogProcessor::noMessageStart, QByteArray()));
        processor.close();
        QCOMPARE(readFile(processor.fileName()), header + first + second + ulogMessage('D', "C"));
    }
    // The second half lost: the split message is left out, a dropout marks the gap.
    {
        MAVLinkLogProcessor processor;
        QVERIFY(processor.create(_dir.path(), 5));
        QVERIFY(processor.processStreamData(0, 0, header + first + second.left(5)));
        QVERIFY(processor.processStreamData(2, 3, QByteArray("xyz") + ulogMessage('D', "C")));
        processor.close();
        QCOMPARE(readFile(processor.fileName()), header + first + dropout(10) + ulogMessage('D', "C"));
    }
    // An offset beyond the packet's data is clamped: nothing is read past the packet.
    {
        MAVLinkLogProcessor processor;
        QVERIFY(processor.create(_dir.path(), 6));
        QVERIFY(processor.processStreamData(0, 0, header));
        QVERIFY(processor.processStreamData(1, 200, QByteArray(20, 'z')));
        processor.close();
        QCOMPARE(readFile(processor.fileName()), header);
    }
}

void MAVLinkLogStreamingTest::fileNameUsesPathTypes()
{
    // Save folders outside Latin-1 work.
    const QString directory = QDir(_dir.path()).filePath(QStringLiteral("Журналы 日志"));
    QVERIFY(QDir().mkpath(directory));
    const QDateTime created(QDate(2025, 3, 1), QTime(14, 5, 9, 42));
    QCOMPARE(MAVLinkLogProcessor::logFilePath(directory, 1, created), directory + QStringLiteral("/001-2025-03-01-14-05-09-042.ulg"));
    MAVLinkLogProcessor processor;
    QVERIFY(processor.create(directory, 7));
    QVERIFY(QFile::exists(processor.fileName()));
    QVERIFY(processor.fileName().startsWith(directory));
}

void MAVLinkLogStreamingTest::streamFromScriptedVehicle_data()
{
    QTest::addColumn<QList<int>>("dropped");
    QTest::addColumn<QList<int>>("repeated");
    QTest::addColumn<QList<int>>("swapped");
    QTest::addColumn<int>("firstSequence");
    QTest::addColumn<bool>("acked");

    QTest::newRow("clean") << QList<int>{} << QList<int>{} << QList<int>{} << 0 << false;
    QTest::newRow("loss, repeats, reordering") << QList<int>{ 3, 4, 9 } << QList<int>{ 6 } << QList<int>{ 12 } << 0 << false;
    QTest::newRow("acknowledged, across the sequence wrap") << QList<int>{ 2 } << QList<int>{} << QList<int>{} << 65530 << true;
}

void MAVLinkLogStreamingTest::streamFromScriptedVehicle()
{
    QFETCH(QList<int>, dropped);
    QFETCH(QList<int>, repeated);
    QFETCH(QList<int>, swapped);
    QFETCH(int, firstSequence);
    QFETCH(bool, acked);

    constexpr int samples = 150;
    ScriptedVehicleLogStreaming::StreamPlan plan;
    plan.ulog = ScriptedVehicleLogStreaming::makeSampleULog(samples);
    plan.droppedPackets = QSet<int>(dropped.cbegin(), dropped.cend());
    plan.repeatedPackets = QSet<int>(repeated.cbegin(), repeated.cend());
    plan.swappedPairs = swapped;
    plan.firstSequence = static_cast<uint16_t>(firstSequence);
    plan.acked = acked;
    const int packetCount = ScriptedVehicleLogStreaming::packetize(plan.ulog, plan.packetDataSize, 0).size();

    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicle::Options options;
    options.systemId = static_cast<uint32_t>(21 + QTest::currentDataTag()[0] % 7);
    options.autopilot = MAV_AUTOPILOT_PX4;
    QVERIFY(linked.start(options));
    ScriptedVehicleLogStreaming::install(*linked.scripted, plan);

    int loggingPackets = 0;
    QObject counterContext; // ends the connection with this function
    (void) connect(linked.vehicle, &Vehicle::mavlinkMessageReceived, &counterContext, [&loggingPackets](const mavlink_message_t &message) {
        if ((message.msgid == MAVLINK_MSG_ID_LOGGING_DATA) || (message.msgid == MAVLINK_MSG_ID_LOGGING_DATA_ACKED)) {
            ++loggingPackets;
        }
    });
    MAVLinkLogManager &manager = *linked.vehicle->mavlinkLogManager();
    QCOMPARE(manager.logDirectory(), QDir(_dir.path()).filePath(QStringLiteral("Logs")));
    manager.setEnableAutoUpload(false);
    QVERIFY(manager.canStartLog());
    manager.startLogging();
    QVERIFY(manager.logRunning());
    const QString path = manager.currentLogFile();
    MAVLinkLogFiles *entry = nullptr;
    for (int index = 0; index < manager.logFiles()->count(); ++index) {
        auto *candidate = qobject_cast<MAVLinkLogFiles *>(manager.logFiles()->get(index));
        if (candidate->writing()) {
            entry = candidate;
        }
    }
    QVERIFY(entry);
    QVERIFY(entry->writing());

    // Wait until every packet the vehicle sent has reached the vehicle (and with it the writer).
    const int sentPackets = packetCount - int(dropped.size()) + int(repeated.size());
    QTRY_COMPARE_WITH_TIMEOUT(loggingPackets, sentPackets, 15000);
    if (acked) {
        QTRY_COMPARE_WITH_TIMEOUT(linked.scripted->receivedCount(MAVLINK_MSG_ID_LOGGING_ACK), sentPackets, 10000);
    }
    manager.stopLogging();
    QVERIFY(!manager.logRunning());
    QVERIFY(!entry->writing());

    const QByteArray written = readFile(path);
    if (dropped.isEmpty() && swapped.isEmpty()) {
        qsizetype firstDifference = 0;
        while (firstDifference < qMin(written.size(), plan.ulog.size()) && written.at(firstDifference) == plan.ulog.at(firstDifference)) {
            ++firstDifference;
        }
        QVERIFY2(written == plan.ulog, qPrintable(QStringLiteral("sizes %1/%2, first difference at %3")
                                                      .arg(written.size()).arg(plan.ulog.size()).arg(firstDifference)));
    }
    auto handler = std::make_shared<ReadBack>();
    ULogReader reader(handler);
    reader.readAll(written.constData(), written.size());
    QCOMPARE(handler->errors, 0);
    QVERIFY(handler->sawHeaderEnd);
    if (dropped.isEmpty() && swapped.isEmpty()) {
        QCOMPARE(handler->dataMessages, samples);
        QCOMPARE(handler->dropouts, 0);
    } else {
        QVERIFY(handler->dropouts >= 1);
        QVERIFY(handler->dataMessages > samples / 2);
        QVERIFY(handler->dataMessages < samples);
    }

    QVERIFY(VehicleTestSupport::resetStation());
}

void MAVLinkLogStreamingTest::nonPx4VehicleNeverLogs()
{
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicle::Options options;
    options.systemId = 22;
    QVERIFY(linked.start(options));
    MAVLinkLogManager *manager = linked.vehicle->mavlinkLogManager();
    QVERIFY(!manager->canStartLog());
    const int files = manager->logFiles()->count();
    manager->startLogging();
    QVERIFY(!manager->logRunning());
    QCOMPARE(manager->logFiles()->count(), files);
    QVERIFY(VehicleTestSupport::resetStation());
}

void MAVLinkLogStreamingTest::uploadSelectedLogs()
{
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    const QByteArray firstLog = ScriptedVehicleLogStreaming::makeSampleULog(5);
    for (const char *name : { "001-a.ulg", "001-b.ulg" }) {
        QFile file(QDir(logs.path()).filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(firstLog);
    }

    HttpTestServer server;
    QVERIFY(server.listen());
    server.setRoute(QStringLiteral("/upload"), HttpTestServer::Response::ok("{\"url\": \"done\"}", "application/json"));

    MAVLinkLogManager manager(nullptr, logs.path());
    QCOMPARE(manager.logFiles()->count(), 2);
    auto *first = qobject_cast<MAVLinkLogFiles *>(manager.logFiles()->get(0));
    auto *second = qobject_cast<MAVLinkLogFiles *>(manager.logFiles()->get(1));
    QCOMPARE(first->name(), QStringLiteral("001-a"));
    QCOMPARE(first->size(), quint32(firstLog.size()));

    // Without an email address nothing is uploaded and the selection is cleared.
    manager.setEmailAddress(QString());
    first->setSelected(true);
    manager.uploadLog();
    QVERIFY(!first->selected());
    QVERIFY(!manager.uploading());
    QCOMPARE(server.requestCount(QStringLiteral("/upload")), 0);

    // Setting an empty upload address restores the default one.
    manager.setUploadURL(QString());
    QCOMPARE(manager.uploadURL(), MAVLinkLogManager::defaultUploadURL());

    manager.setEmailAddress(QStringLiteral("pilot@example.org"));
    manager.setUploadURL(server.url(QStringLiteral("/upload")).toString());
    manager.setDeleteAfterUpload(false);
    QSignalSpy succeeded(&manager, &MAVLinkLogManager::succeed);
    first->setSelected(true);
    second->setSelected(true);
    manager.uploadLog();
    QVERIFY(manager.uploading());
    QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!manager.uploading(), 5000);
    QVERIFY(first->uploaded() && second->uploaded());
    QVERIFY(QFile::exists(QDir(logs.path()).filePath(QStringLiteral("001-a.uploaded"))));

    const HttpTestServer::Request request = server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data"));
    for (const char *field : { "email", "description", "source", "version", "type", "windSpeed", "rating", "public", "feedback", "videoUrl" }) {
        QVERIFY2(request.body.contains(QByteArray(QByteArray("name=\"") + field + "\"")), field);
    }
    QVERIFY(request.body.contains("filename=\"001-b.ulg\""));
    QVERIFY(request.body.contains(firstLog));
    QVERIFY(request.body.contains("None Given"));

    // With delete-after-upload the file, its marker and its entry go.
    manager.setDeleteAfterUpload(true);
    second->setSelected(true);
    QFile::remove(QDir(logs.path()).filePath(QStringLiteral("001-b.uploaded")));
    second->setUploaded(false);
    manager.uploadLog();
    QTRY_COMPARE_WITH_TIMEOUT(manager.logFiles()->count(), 1, 15000);
    QVERIFY(!QFile::exists(QDir(logs.path()).filePath(QStringLiteral("001-b.ulg"))));

    // A failing server is reported.
    server.setRoute(QStringLiteral("/upload"), HttpTestServer::Response::withStatus(500));
    QSignalSpy failed(&manager, &MAVLinkLogManager::failed);
    first->setUploaded(false);
    first->setSelected(true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Log Upload Error")));
    manager.uploadLog();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
}

QTEST_GUILESS_MAIN(MAVLinkLogStreamingTest)
#include "tst_MAVLinkLogStreaming.moc"
