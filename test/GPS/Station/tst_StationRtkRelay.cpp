// The RTK relay of the running station, judged only from the outside. The real program runs with
// NTRIP on (rtklib's str2str as caster of a mixed RTCM stream, whitelist 1005,1077), a UDP link to
// the scripted vehicle of this process, UDP correction output to a socket of the test and UDP
// correction input fed by socat. What the station does is read from what its peers see: frames
// reassembled by the vehicle, datagrams at the output, GGA at the caster (relayed back to the
// caster's feeder by str2str) and the station's own NTRIP log lines.

#include "../NTRIP/NTRIPFixtureStream.h"
#include "../NTRIP/NTRIPTestCasters.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleRtcm.h"
#include "StationProcess.h"
#include "TestPorts.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtNetwork/QUdpSocket>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QtTest>

using namespace NTRIPTestCasters;

namespace {

const QGeoCoordinate kVehiclePosition(46.5191234, 6.5667891);
/// The station's log categories the test reads: NTRIP states and the HTTP exchange.
const QString kNtripLogging = QStringLiteral("GPS.NTRIPManager,GPS.NTRIP");

/// The station's settings: NTRIP to the caster, the vehicle link, UDP correction input and output.
struct RelaySettings
{
    quint16 casterPort = 0;
    QString mountpoint = QStringLiteral("MNT");
    QString password = QStringLiteral("pw");
    quint16 linkPort = 0;
    quint16 udpInputPort = 0;
    quint16 udpOutputPort = 0;

    QByteArray ini() const
    {
        QString text = QStringLiteral("[General]\nSettingsVersion=9\n\n[AutoConnect]\nautoConnectUDP=false\n\n"
                                      "[NTRIP]\nntripServerConnectEnabled=true\nntripServerHostAddress=127.0.0.1\n"
                                      "ntripServerPort=%1\nntripMountpoint=%2\nntripUsername=user\nntripPassword=%3\n"
                                      "ntripWhitelist=\"1005,1077\"\nntripGgaPositionSource=1\nntripGgaIntervalSec=1\n")
                           .arg(casterPort)
                           .arg(mountpoint, password);
        if (udpInputPort != 0) {
            text += QStringLiteral("rtcmUdpInputEnabled=true\nrtcmUdpInputPort=%1\n").arg(udpInputPort);
        }
        if (udpOutputPort != 0) {
            text += QStringLiteral("rtcmUdpOutputEnabled=true\nrtcmUdpOutputAddress=127.0.0.1\nrtcmUdpOutputPort=%1\n").arg(udpOutputPort);
        }
        if (linkPort != 0) {
            text += QStringLiteral("\n[LinkConfigurations]\ncount=1\nLink0\\name=RTK relay vehicle\nLink0\\type=1\nLink0\\auto=true\n"
                                   "Link0\\port=%1\nLink0\\hostCount=0\n")
                        .arg(linkPort);
        }
        return text.toUtf8();
    }
};

/// Every datagram that reaches a loopback port, one entry each.
class DatagramRecorder
{
public:
    bool bind()
    {
        QObject::connect(&_socket, &QUdpSocket::readyRead, &_socket, [this]() {
            while (_socket.hasPendingDatagrams()) {
                QByteArray datagram(qsizetype(_socket.pendingDatagramSize()), '\0');
                _socket.readDatagram(datagram.data(), datagram.size());
                datagrams.append(datagram);
            }
        });
        return _socket.bind(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return _socket.localPort(); }

    QList<QByteArray> datagrams;

private:
    QUdpSocket _socket;
};

/// socat sending what the test writes to its input to one UDP port, from one source port.
class SocatUdpSender
{
public:
    ~SocatUdpSender()
    {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool start(quint16 port)
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty()) {
            return false;
        }
        _process.start(socat, {QStringLiteral("-u"), QStringLiteral("STDIN"), QStringLiteral("UDP:127.0.0.1:%1").arg(port)});
        return _process.waitForStarted(10000);
    }

    void send(const QByteArray &bytes)
    {
        _process.write(bytes);
        _process.waitForBytesWritten(5000);
    }

private:
    QProcess _process;
};

/// Writes one frame of a list every `intervalMs`, as a live source paces them, and remembers
/// when each one went out.
class PacedFrames
{
public:
    PacedFrames(const QList<QByteArray> &frames, int intervalMs, std::function<void(const QByteArray &)> write)
        : _frames(frames), _write(std::move(write))
    {
        _timer.setInterval(intervalMs);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this]() { _next(); });
    }

    void start(const QElapsedTimer &clock)
    {
        _clock = &clock;
        _next();
        _timer.start();
    }
    void stop() { _timer.stop(); }

    /// The send time (ms of the test's clock) of each frame sent so far.
    const QList<qint64> &sentAtMs() const { return _sentAtMs; }
    qsizetype sentCount() const { return _sentAtMs.size(); }

private:
    void _next()
    {
        if (_sentAtMs.size() >= _frames.size()) {
            _timer.stop();
            return;
        }
        _sentAtMs.append(_clock->elapsed());
        _write(_frames.at(_sentAtMs.size() - 1));
    }

    QList<QByteArray> _frames;
    std::function<void(const QByteArray &)> _write;
    QTimer _timer;
    const QElapsedTimer *_clock = nullptr;
    QList<qint64> _sentAtMs;
};

/// The GGA sentences in bytes sent up to a caster.
QList<QByteArray> ggaSentences(const QByteArray &upstream)
{
    QList<QByteArray> sentences;
    for (const QByteArray &line : upstream.split('\n')) {
        const QByteArray sentence = line.trimmed();
        if (sentence.startsWith('$') && (sentence.mid(3, 4) == "GGA,")) {
            sentences.append(sentence);
        }
    }
    return sentences;
}

/// The UTC time of a GGA sentence (its first field, hhmmss.ss) in milliseconds of the day.
qint64 ggaTimeMs(const QByteArray &sentence)
{
    const QByteArray field = sentence.split(',').value(1);
    const QTime time = QTime::fromString(QString::fromLatin1(field.left(6)), QStringLiteral("hhmmss"));
    return time.isValid() ? time.msecsSinceStartOfDay() + qRound64(field.mid(6).toDouble() * 1000) : -1;
}

/// The middle one of the gaps between the times of consecutive GGA sentences.
qint64 medianGgaGapMs(const QList<QByteArray> &sentences)
{
    QList<qint64> gaps;
    for (qsizetype i = 1; i < sentences.size(); ++i) {
        qint64 gap = ggaTimeMs(sentences[i]) - ggaTimeMs(sentences[i - 1]);
        if (gap < 0) {
            gap += 24 * 3600 * 1000;  // past midnight
        }
        gaps.append(gap);
    }
    if (gaps.isEmpty()) {
        return -1;
    }
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

/// What nmea-simple (an NMEA parser independent of the station) reads from each sentence.
QList<QJsonObject> readByIndependentParser(const QList<QByteArray> &sentences)
{
    const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), source + QStringLiteral("/test/npm/node_modules"));
    peer.setProcessEnvironment(environment);
    peer.start(QStandardPaths::findExecutable(QStringLiteral("node")), {source + QStringLiteral("/test/GPS/Protocols/gga_peer.js")});
    if (!peer.waitForStarted(30000)) {
        return {};
    }
    for (const QByteArray &sentence : sentences) {
        peer.write(sentence + '\n');
    }
    peer.closeWriteChannel();
    if (!peer.waitForFinished(60000)) {
        return {};
    }
    QList<QJsonObject> values;
    for (const QByteArray &line : peer.readAllStandardOutput().trimmed().split('\n')) {
        values.append(QJsonDocument::fromJson(line).object());
    }
    return values;
}

/// The RTCM 3 frames in a byte stream, cut by their length fields: what a receiver fed with the
/// vehicle's corrections reads (a frame over 720 bytes reaches the vehicle as plain pieces).
QList<QByteArray> framesIn(const QByteArray &bytes)
{
    QList<QByteArray> frames;
    qsizetype at = 0;
    while (at + 3 <= bytes.size() && quint8(bytes[at]) == 0xD3) {
        const qsizetype length = ((qsizetype(quint8(bytes[at + 1])) & 0x03) << 8 | quint8(bytes[at + 2])) + 6;
        frames.append(bytes.mid(at, length));
        at += length;
    }
    if (at < bytes.size()) {
        frames.append(bytes.mid(at));  // whatever does not start a frame shows up in a comparison
    }
    return frames;
}

/// Where the frames of `sent` are in `seen`: the index into `sent` of each entry of `seen` that
/// is one of them, in the order seen.
QList<qsizetype> indexesIn(const QList<QByteArray> &seen, const QList<QByteArray> &sent)
{
    QList<qsizetype> indexes;
    for (const QByteArray &frame : seen) {
        const qsizetype index = sent.indexOf(frame);
        if (index >= 0) {
            indexes.append(index);
        }
    }
    return indexes;
}

/// True when the indexes run without a gap or a repeat from their first one.
bool contiguous(const QList<qsizetype> &indexes)
{
    for (qsizetype i = 1; i < indexes.size(); ++i) {
        if (indexes[i] != indexes[i - 1] + 1) {
            return false;
        }
    }
    return true;
}

} // namespace

class StationRtkRelayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void relayFollowsTheFreshestHighestSource();
    void wrongPasswordEndsWithoutRetry_data();
    void wrongPasswordEndsWithoutRetry();

private:
    FixtureStream _stream;
    QList<QByteArray> _whitelisted;  ///< the fixture's 1005 and 1077 frames, in stream order
    QList<QByteArray> _others;       ///< its other frames, used as the UDP source's stream
};

void StationRtkRelayTest::initTestCase()
{
    QVERIFY2(QFileInfo::exists(qEnvironmentVariable("DROVISTATION_BIN")), "DROVISTATION_BIN must name the program");
    QVERIFY2(_stream.make(), "python3 with crcmod (Debian python3-crcmod) is needed");
    for (const FixtureStream::Frame &frame : std::as_const(_stream.frames)) {
        ((frame.messageNumber == 1005 || frame.messageNumber == 1077) ? _whitelisted : _others).append(frame.bytes);
    }
    // Frames sent as two GPS_RTCM_DATA fragments and as more than four plain pieces are relayed.
    QVERIFY(std::any_of(_whitelisted.cbegin(), _whitelisted.cend(), [](const QByteArray &f) { return f.size() > 180 && f.size() <= 360; }));
    QVERIFY(std::any_of(_whitelisted.cbegin(), _whitelisted.cend(), [](const QByteArray &f) { return f.size() > 720; }));
    QVERIFY(_whitelisted.size() > 20 && _others.size() > 40);
}

void StationRtkRelayTest::relayFollowsTheFreshestHighestSource()
{
    QElapsedTimer clock;
    clock.start();

    Str2StrCaster caster;
    caster.setRelayBack(true);
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    DatagramRecorder output;
    QVERIFY(output.bind());

    RelaySettings settings;
    settings.casterPort = caster.port();
    settings.linkPort = TestPorts::unusedUdpPort();
    settings.udpInputPort = TestPorts::unusedUdpPort();
    settings.udpOutputPort = output.port();
    StationProcess station;
    QVERIFY(station.writeSettings(settings.ini()));
    QVERIFY2(station.start({QStringLiteral("--logging"), kNtripLogging}), station.output().constData());

    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 500;
    options.telemetryRateHz = 2;
    ScriptedVehicle vehicle(options);
    vehicle.flightState().latitude = kVehiclePosition.latitude();
    vehicle.flightState().longitude = kVehiclePosition.longitude();
    ScriptedVehicleRtcm *vehicleGnss = ScriptedVehicleRtcm::install(vehicle);
    QVERIFY(vehicle.startUdp(settings.linkPort));
    vehicle.sendHeartbeat();

    // GGA goes up once the station has both the caster and the vehicle's position.
    QTRY_VERIFY2_WITH_TIMEOUT(ggaSentences(caster.relayed()).size() >= 2, station.output().constData(), 30000);

    // Exactly the whitelisted frames reach the vehicle, in order, and the output one per datagram.
    QFile mixed(_stream.path);
    QVERIFY(mixed.open(QIODevice::ReadOnly));
    caster.feedPaced(mixed.readAll());
    const auto delivered = [vehicleGnss]() { return framesIn(vehicleGnss->injectedBytes()); };
    QTRY_COMPARE_WITH_TIMEOUT(delivered().size(), _whitelisted.size(), 20000);
    QCOMPARE(delivered(), _whitelisted);
    QCOMPARE(vehicleGnss->droppedFragments(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(output.datagrams.size(), _whitelisted.size(), 5000);
    QCOMPARE(output.datagrams, _whitelisted);

    // The position sent up is the vehicle's, read by a parser of its own.
    const QList<QByteArray> sentences = ggaSentences(caster.relayed());
    const QList<QJsonObject> read = readByIndependentParser(sentences);
    QCOMPARE(read.size(), sentences.size());
    for (const QJsonObject &values : read) {
        QVERIFY2(values.value(QStringLiteral("ok")).toBool(), QJsonDocument(values).toJson().constData());
        QVERIFY2(std::abs(values.value(QStringLiteral("lat")).toDouble() - kVehiclePosition.latitude()) < 1e-6,
                 QJsonDocument(values).toJson().constData());
        QVERIFY2(std::abs(values.value(QStringLiteral("lon")).toDouble() - kVehiclePosition.longitude()) < 1e-6,
                 QJsonDocument(values).toJson().constData());
    }

    // The caster goes away: the station retries after 1 s, then 2 s; back, it relays again.
    qsizetype mark = station.output().size();
    caster.stop();
    QVERIFY2(station.waitForOutput("Reconnecting in 1s", 15000, mark), station.output().mid(mark).constData());
    QVERIFY2(station.waitForOutput("Reconnecting in 2s", 15000, mark), station.output().mid(mark).constData());
    QVERIFY(caster.start());
    QTRY_VERIFY2_WITH_TIMEOUT(!ggaSentences(caster.relayed()).isEmpty(), station.output().mid(mark).constData(), 20000);
    QVERIFY(station.output().indexOf("-> \"Connected\"", mark) >= 0);
    vehicleGnss->clear();
    output.datagrams.clear();
    const QList<QByteArray> secondRound = _whitelisted.mid(0, 10);
    caster.feedPaced(secondRound.join());
    QTRY_COMPARE_WITH_TIMEOUT(delivered(), secondRound, 20000);
    const qint64 ntripLastSeenMs = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(output.datagrams, secondRound, 5000);

    // NTRIP falls silent; UDP corrections come in four times a second. They are refused while
    // NTRIP is fresh and taken once it has been silent for five seconds.
    vehicleGnss->clear();
    output.datagrams.clear();
    SocatUdpSender udpSender;
    QVERIFY2(udpSender.start(settings.udpInputPort), "socat is needed");
    PacedFrames udpFrames(_others, 250, [&udpSender](const QByteArray &frame) { udpSender.send(frame); });
    udpFrames.start(clock);
    QTRY_VERIFY_WITH_TIMEOUT(!delivered().isEmpty(), 15000);
    const QList<qsizetype> firstUdp = indexesIn(delivered(), _others);
    QVERIFY(!firstUdp.isEmpty());
    QVERIFY2(firstUdp.first() > 0, "a UDP frame sent while NTRIP was fresh reached the vehicle");
    QVERIFY(contiguous(firstUdp));
    // Taken with the first frame after five silent seconds: the frame before it still reached the
    // station within them (it was sent before the vehicle had seen NTRIP's last frame + 5 s).
    const qint64 takenAfterMs = udpFrames.sentAtMs().at(firstUdp.first()) - ntripLastSeenMs;
    const qint64 lastRefusedAfterMs = udpFrames.sentAtMs().at(firstUdp.first() - 1) - ntripLastSeenMs;
    QVERIFY2(takenAfterMs >= 4000 && lastRefusedAfterMs < 5000,
             qPrintable(QStringLiteral("UDP refused %1 ms and taken %2 ms after NTRIP's last frame").arg(lastRefusedAfterMs).arg(takenAfterMs)));

    // NTRIP speaks again, also four times a second: UDP keeps the vehicle through the 2000 ms
    // hold, then NTRIP has it alone.
    const QList<QByteArray> thirdRound = _whitelisted.mid(10);
    PacedFrames ntripFrames(thirdRound, 250, [&caster](const QByteArray &frame) { caster.feed(frame); });
    ntripFrames.start(clock);
    QTRY_VERIFY_WITH_TIMEOUT(indexesIn(delivered(), thirdRound).size() >= 4, 15000);
    ntripFrames.stop();
    udpFrames.stop();

    const QList<QByteArray> seen = delivered();
    const qsizetype handover = std::find_if(seen.cbegin(), seen.cend(), [&thirdRound](const QByteArray &f) { return thirdRound.contains(f); }) - seen.cbegin();
    const QList<qsizetype> udpSeen = indexesIn(seen.mid(0, handover), _others);
    const QList<qsizetype> ntripSeen = indexesIn(seen.mid(handover), thirdRound);
    QCOMPARE(udpSeen.size() + ntripSeen.size(), seen.size());  // nothing else, no UDP after the handover
    QVERIFY(contiguous(udpSeen));
    QVERIFY(contiguous(ntripSeen));
    QVERIFY2(ntripSeen.first() > 0, "NTRIP took over without the hold");
    const qint64 heldMs = ntripFrames.sentAtMs().at(ntripSeen.first()) - ntripFrames.sentAtMs().first();
    QVERIFY2(heldMs >= 1500, qPrintable(QStringLiteral("NTRIP took over after %1 ms").arg(heldMs)));
    QVERIFY2(udpFrames.sentAtMs().at(udpSeen.last()) > ntripFrames.sentAtMs().first(), "UDP did not keep the vehicle during the hold");
    // The output follows the selected stream too (frames still on their way may come after).
    QTRY_VERIFY_WITH_TIMEOUT(output.datagrams.size() >= seen.size(), 5000);
    QCOMPARE(output.datagrams.mid(0, seen.size()), seen);

    // All along, GGA went up at the set interval of one second, by the times it carries.
    const QList<QByteArray> reported = ggaSentences(caster.relayed());
    QVERIFY(reported.size() >= 5);
    const qint64 gapMs = medianGgaGapMs(reported);
    QVERIFY2(gapMs >= 900 && gapMs <= 1100, qPrintable(QStringLiteral("GGA every %1 ms").arg(gapMs)));
}

void StationRtkRelayTest::wrongPasswordEndsWithoutRetry_data()
{
    QTest::addColumn<bool>("bareAnswer");
    QTest::newRow("Node caster: 401 with headers and a page") << false;
    QTest::newRow("str2str: a bare 401 status line, then close") << true;
}

void StationRtkRelayTest::wrongPasswordEndsWithoutRetry()
{
    QFETCH(bool, bareAnswer);
    NodeCaster nodeCaster;
    Str2StrCaster str2strCaster;
    RelaySettings settings;
    settings.password = QStringLiteral("not-the-password");
    if (bareAnswer) {
        QVERIFY2(str2strCaster.start(), "rtklib's str2str is needed");
        settings.casterPort = str2strCaster.port();
    } else {
        QVERIFY2(nodeCaster.start({}), "node is needed");
        settings.casterPort = nodeCaster.port();
        settings.mountpoint = QStringLiteral("AUTH");
    }
    StationProcess station;
    QVERIFY(station.writeSettings(settings.ini()));
    QVERIFY2(station.start({QStringLiteral("--logging"), kNtripLogging}), station.output().constData());

    QVERIFY2(station.waitForOutput("-> \"Error\"", 20000), station.output().constData());
    QVERIFY2(station.output().contains("Authentication failed (401)"), station.output().constData());
    // A retry would come one second after the error; two seconds without a second request and
    // without a reconnect state show there is none.
    QTest::qWait(2000);
    QCOMPARE(station.output().count("HTTP request sent"), 1);
    QVERIFY2(!station.output().contains("-> \"Reconnecting\""), station.output().constData());
    if (!bareAnswer) {
        QCOMPARE(nodeCaster.output().count("REQUEST "), 1);
    }
}

QTEST_GUILESS_MAIN(StationRtkRelayTest)
#include "tst_StationRtkRelay.moc"
