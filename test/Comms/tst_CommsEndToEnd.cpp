// End to end on loopback against an independent MAVLink implementation (node-mavlink): a
// vehicle sends heartbeats and telemetry over UDP to the auto-connect port (an ephemeral
// port here) and over TCP; the station connects by itself, announces the heartbeat, answers,
// forwards to a second socket and writes a telemetry log that the peer reads back frame by
// frame.

#include "CommsTestSupport.h"
#include "MAVLinkLib.h"
#include "TCPLink.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <functional>

using namespace CommsTestSupport;

namespace {

/// One run of comms_peer.js; collects its JSON lines.
class NodePeer
{
public:
    ~NodePeer()
    {
        // The peer may still be running when a check fails and the test returns early. It is
        // killed and waited for, since a QProcess should not be destroyed while its program runs.
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool start(const QStringList &arguments)
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
        // Without node on the path or the source directory in the environment the peer can't run.
        // The result is false, so the test fails with this warning and is not skipped.
        if (node.isEmpty() || source.isEmpty()) {
            qWarning() << "node or MOX_TEST_SOURCE_DIR missing";
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Node looks here for modules that it can't find beside the script.
        environment.insert(QStringLiteral("NODE_PATH"), source + QStringLiteral("/test/npm/node_modules"));
        _process.setProcessEnvironment(environment);
        // Connected before the start so that no output is missed. Output arrives in arbitrary
        // pieces, so an unfinished line stays in the buffer until the rest of it comes.
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this]() {
            _buffer += _process.readAllStandardOutput();
            qsizetype end;
            while ((end = _buffer.indexOf('\n')) >= 0) {
                const QByteArray line = _buffer.left(end);
                _buffer.remove(0, end + 1);
                // A line that isn't a JSON object is stored as an empty object, which the
                // predicates used here do not accept.
                _lines.append(QJsonDocument::fromJson(line).object());
            }
        });
        _process.start(node, QStringList{source + QStringLiteral("/test/Comms/comms_peer.js")} + arguments);
        return _process.waitForStarted(10000);
    }

    /// Waits for the first line the predicate accepts.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &accept, int timeoutMs = 15000)
    {
        QJsonObject found;
        // qWaitFor() keeps the event loop running, which lets the reader above add lines in the
        // meantime. Each pass starts at the first line, so one that came before the call is found
        // too. On a timeout the result is an empty object.
        QTest::qWaitFor([&]() {
            for (const QJsonObject &line : std::as_const(_lines)) {
                if (accept(line)) {
                    found = line;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    // If the peer announces no port in time, the missing value converts to 0, which the callers
    // test for.
    quint16 port() { return quint16(waitFor([](const QJsonObject &l) { return l.contains(QStringLiteral("port")); }).value(QStringLiteral("port")).toInt()); }
    bool waitDone(int timeoutMs = 15000) { return !waitFor([](const QJsonObject &l) { return l.value(QStringLiteral("done")).toBool(); }, timeoutMs).isEmpty(); }
    const QList<QJsonObject> &lines() const { return _lines; }
    QString errors() { return QString::fromUtf8(_process.readAllStandardError()); }

private:
    QProcess _process;
    QByteArray _buffer;
    QList<QJsonObject> _lines;
};

bool hasLiveLink(const QString &name)
{
    const QList<SharedLinkInterfacePtr> links = LinkManager::instance()->links();
    return std::any_of(links.cbegin(), links.cend(), [&name](const SharedLinkInterfacePtr &l) { return l->linkConfiguration()->name() == name; });
}

bool isMessage(const QJsonObject &line, int msgid, int sysid)
{
    // The default of -1 matters: without it a line that has no msgid would read as 0 and pass for
    // a heartbeat.
    return line.value(QStringLiteral("msgid")).toInt(-1) == msgid && line.value(QStringLiteral("sysid")).toInt(-1) == sysid;
}

void sendStationHeartbeat(LinkInterface *link)
{
    mavlink_message_t message;
    // Packed on the link's own channel, so the sequence number and protocol version are those of
    // that channel.
    mavlink_msg_heartbeat_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::componentId, link->mavlinkChannel(), &message,
                                    6, 8, 0, 0, 4);
    // In a helper QVERIFY leaves only the helper: the failure is recorded, but the calling test
    // goes on.
    QVERIFY(link->writeMessageThreadSafe(message));
}

} // namespace

class tst_CommsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initApplication("tst_CommsEndToEnd");
        // The signal spies store the message in a QVariant, which needs the type to be registered.
        qRegisterMetaType<mavlink_message_t>();
        QVERIFY(_saveDir.isValid());
        // The temporary directory becomes the save path, and its Telemetry folder is where the
        // finished log is looked for at the end. Both vanish with the test object.
        QVERIFY(QDir(_saveDir.path()).mkpath(QStringLiteral("Telemetry")));
        appSettings()->savePath()->setRawValue(_saveDir.path());
    }
    void cleanup() { resetLinkManager(); }

    void udpAutoConnectForwardAndLog();
    void tcpVehicle();

private:
    QTemporaryDir _saveDir;
};

void tst_CommsEndToEnd::udpAutoConnectForwardAndLog()
{
    // The receiver starts first because the system picks its port, and the forwarding setting
    // needs that number.
    NodePeer sink;
    QVERIFY(sink.start({QStringLiteral("udp-sink"), QStringLiteral("8000")}));
    const quint16 sinkPort = sink.port();
    QVERIFY2(sinkPort != 0, qPrintable(sink.errors()));

    const quint16 stationPort = freeUdpPort();
    // The settings are filled in before the manager is initialised, so its first tick already
    // finds the ports to use.
    autoConnectSettings()->autoConnectUDP()->setRawValue(true);
    autoConnectSettings()->udpListenPort()->setRawValue(stationPort);
    mavlinkSettings()->forwardMavlink()->setRawValue(true);
    mavlinkSettings()->forwardMavlinkHostName()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(sinkPort));

    LinkManager *manager = LinkManager::instance();
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    QSignalSpy heartbeats(protocol, &MAVLinkProtocol::vehicleHeartbeatInfo);
    QSignalSpy messages(protocol, &MAVLinkProtocol::messageReceived);
    manager->init();  // the one-second tick opens the auto-connect and forwarding links
    // UDP does not repeat lost datagrams, so the vehicle starts only once the listening link
    // exists.
    QTRY_VERIFY_WITH_TIMEOUT(hasLiveLink(LinkManager::autoConnectUdpLinkName), 10000);

    NodePeer vehicle;
    QVERIFY(vehicle.start({QStringLiteral("udp-vehicle"), QString::number(stationPort), QStringLiteral("2500")}));
    QVERIFY(heartbeats.wait(10000));
    LinkInterface *link = heartbeats[0][0].value<LinkInterface *>();
    QCOMPARE(link->linkConfiguration()->name(), LinkManager::autoConnectUdpLinkName);
    // The link was made by the manager itself and not from a saved configuration, which is what
    // dynamic marks.
    QVERIFY(link->linkConfiguration()->isDynamic());
    QCOMPARE(heartbeats[0][1].toUInt(), 1u);
    QCOMPARE(heartbeats[0][2].toInt(), 1);
    QCOMPARE(heartbeats[0][3].toInt(), 3);   // ArduPilot
    QCOMPARE(heartbeats[0][4].toInt(), 2);   // quadrotor
    // The spy keeps growing while the macro waits, and the list is searched anew on each check
    // until telemetry message 30 turns up.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(messages.cbegin(), messages.cend(), [](const QList<QVariant> &args) {
                                 return args[1].value<mavlink_message_t>().msgid == 30;
                             }), 5000);

    // The station answers; the peer decodes a plain MAVLink 2 heartbeat from 255/190.
    sendStationHeartbeat(link);
    const QJsonObject answer = vehicle.waitFor([](const QJsonObject &l) { return isMessage(l, 0, 255); });
    QVERIFY2(!answer.isEmpty(), qPrintable(vehicle.errors()));
    QCOMPARE(answer.value(QStringLiteral("compid")).toInt(), 190);
    QVERIFY(answer.value(QStringLiteral("v2")).toBool());
    QVERIFY(!answer.value(QStringLiteral("signed")).toBool());

    // Forwarded copies of the vehicle's traffic reach the second station.
    QVERIFY(!sink.waitFor([](const QJsonObject &l) { return isMessage(l, 30, 1); }).isEmpty());
    QVERIFY(!sink.waitFor([](const QJsonObject &l) { return isMessage(l, 0, 1); }).isEmpty());

    // Both peers must have finished before the lines are searched: proving that something is
    // absent needs the complete list.
    QVERIFY(vehicle.waitDone());
    QVERIFY(sink.waitDone());
    for (const QJsonObject &line : sink.lines()) {
        // Message 256 must not be passed on to the second station; the log is checked for the same
        // id below.
        QVERIFY(line.value(QStringLiteral("msgid")).toInt(-1) != 256);
        QVERIFY(!line.value(QStringLiteral("signed")).toBool());
    }

    // The log is on disk (looked for in its folder: asking the receiver for its name could
    // give it one). The last vehicle gone: it is saved and read back by the peer frame by frame.
    QVERIFY(protocol->isLogging());
    const QFileInfoList tempLogs = QDir(MAVLinkProtocol::tempLogDirectory()).entryInfoList({QStringLiteral("*.mavlink")}, QDir::Files);
    // One session makes one temporary log, whichever links brought the traffic.
    QCOMPARE(tempLogs.count(), 1);
    // Called directly to report the change in vehicles, as no vehicle object exists here. With
    // none left the log is closed and moved: the temporary file is gone and one .tlog takes its
    // place.
    protocol->_vehicleCountChanged();
    QVERIFY(!QFileInfo::exists(tempLogs[0].absoluteFilePath()));
    const QFileInfoList saved = QDir(QDir(_saveDir.path()).filePath(QStringLiteral("Telemetry"))).entryInfoList({QStringLiteral("*.tlog")}, QDir::Files);
    QCOMPARE(saved.count(), 1);
    NodePeer reader;
    QVERIFY(reader.start({QStringLiteral("tlog"), saved[0].absoluteFilePath()}));
    const QJsonObject summary = reader.waitFor([](const QJsonObject &l) { return l.contains(QStringLiteral("records")); });
    QVERIFY2(!summary.isEmpty(), qPrintable(reader.errors()));
    const int records = summary.value(QStringLiteral("records")).toInt();
    QVERIFY(records > 10);
    // Each record must hold exactly one packet that can be decoded. Together with the zero counts
    // for checksum errors, malformed records and trailing bytes this shows that no frame was cut
    // or merged.
    QCOMPARE(summary.value(QStringLiteral("packets")).toInt(), records);
    QCOMPARE(summary.value(QStringLiteral("crcErrors")).toInt(), 0);
    QCOMPARE(summary.value(QStringLiteral("malformed")).toInt(), 0);
    QCOMPARE(summary.value(QStringLiteral("trailing")).toInt(), 0);
    QVERIFY(summary.value(QStringLiteral("ordered")).toBool());
    const QVariantList ids = summary.value(QStringLiteral("msgids")).toArray().toVariantList();
    QVERIFY(ids.contains(0) && ids.contains(30));
    QVERIFY(!ids.contains(256));

    // The settings are shared by the whole program, so they are switched off before tcpVehicle()
    // makes its own link.
    autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    mavlinkSettings()->forwardMavlink()->setRawValue(false);
}

void tst_CommsEndToEnd::tcpVehicle()
{
    NodePeer vehicle;
    QVERIFY(vehicle.start({QStringLiteral("tcp-vehicle"), QStringLiteral("6000")}));
    // The vehicle is the server here: it listens on a port of its own choice and prints it, and
    // the station connects to it.
    const quint16 port = vehicle.port();
    QVERIFY2(port != 0, qPrintable(vehicle.errors()));

    auto *config = new TCPConfiguration(QStringLiteral("Node TCP"));
    config->setHost(QStringLiteral("127.0.0.1"));
    config->setPort(port);
    SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
    // Attached before the connect so that the first heartbeat can't slip past.
    QSignalSpy heartbeats(MAVLinkProtocol::instance(), &MAVLinkProtocol::vehicleHeartbeatInfo);
    QVERIFY(LinkManager::instance()->createConnectedLink(shared.get()));
    QVERIFY(heartbeats.wait(10000));
    LinkInterface *link = heartbeats[0][0].value<LinkInterface *>();
    // The heartbeat must be credited to the link of this configuration, which shows that the bytes
    // came in by TCP and not by another link.
    QCOMPARE(link, shared->link());
    QCOMPARE(heartbeats[0][1].toUInt(), 1u);

    sendStationHeartbeat(link);
    const QJsonObject answer = vehicle.waitFor([](const QJsonObject &l) { return isMessage(l, 0, 255); });
    QVERIFY2(!answer.isEmpty(), qPrintable(vehicle.errors()));
    QCOMPARE(answer.value(QStringLiteral("compid")).toInt(), 190);
}

QTEST_GUILESS_MAIN(tst_CommsEndToEnd)
#include "tst_CommsEndToEnd.moc"
