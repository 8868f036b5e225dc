// Telemetry-log replay and serial throughput.
//  - BM_TlogRead: records per second the log reader finds in a mapped .tlog (frame parsing
//    only), the floor of any replay.
//  - BM_ReplayIntoProtocol: messages per second from a .tlog through the replay link at top
//    speed into MAVLinkProtocol (messageReceived), the whole path the station runs.
//  - BM_SerialIntoProtocol: MAVLink bytes per second written to one end of a socat
//    pseudo-terminal pair and received through the serial link into MAVLinkProtocol.

#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "LinkManager.h"
#include "LogReplayLink.h"
#include "MAVLinkLib.h"
#include "MAVLinkProtocol.h"
#include "SerialLink.h"
#include "SettingsManager.h"
#include "TelemetryLogReader.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtSerialPort/QSerialPort>

#include <benchmark/benchmark.h>

#include <limits>

namespace {

// Measures three stages of MAVLink input with the same synthetic frames: reading records from a
// log, replaying that log through a link, and receiving over a pseudo-terminal. The log is
// generated on first use and shared by the first two benchmarks. The two link benchmarks count
// messageReceived signals in a local variable while a polling helper runs the event loop, and both
// wait for the links to be gone before they remove configurations. Since the link manager and
// protocol are process-wide singletons, each benchmark has to leave no link behind for the next.
constexpr int logRecords = 200000;

/// Frames of a quadrotor's telemetry: heartbeat, attitude, position and status in turn.
QByteArray frame(int n, uint8_t channel)
{
    // Packing takes the sequence number and the protocol version from the channel's status, so the
    // caller must hold an allocated channel, and consecutive calls on it give consecutively
    // numbered frames.
    mavlink_message_t message;
    switch (n % 4) {
    case 0:
        mavlink_msg_heartbeat_pack_chan(1, 1, channel, &message, 2, 3, 0x81, 0, 4);
        break;
    case 1:
        mavlink_msg_attitude_pack_chan(1, 1, channel, &message, uint32_t(n), 0.1f, 0.2f, 0.3f, 0, 0, 0);
        break;
    case 2:
        mavlink_msg_global_position_int_pack_chan(1, 1, channel, &message, uint32_t(n), 473977420, 85455940, 500000, 20000, 10, 20, 30, 9000);
        break;
    default:
        mavlink_msg_sys_status_pack_chan(1, 1, channel, &message, 1, 1, 1, 500, 12000, 10, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        break;
    }
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

// The static directory lives until the process exits, so the file is written once and the returned
// reference stays valid. Each record is an 8-byte big-endian timestamp followed by one frame.
const QString &logPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("bench.tlog"));
    if (!QFile::exists(path)) {
        const uint8_t channel = LinkManager::instance()->allocateMavlinkChannel();
        // With this flag cleared, the channel packs MAVLink 2 frames.
        mavlink_get_channel_status(channel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        quint64 timestamp = 1700000000000000ULL;
        for (int n = 0; n < logRecords; ++n) {
            char stamp[8];
            qToBigEndian(timestamp, stamp);
            file.write(stamp, 8);
            file.write(frame(n, channel));
            // Timestamps in a .tlog are microseconds, so records are 5 ms apart and the 200000 of
            // them span about 1000 seconds of recorded time.
            timestamp += 5000;
        }
        LinkManager::instance()->freeMavlinkChannel(channel);
    }
    return path;
}

// Runs this thread's event loop in slices of up to 5 ms until the condition holds or time runs
// out. The condition is called repeatedly, so it may do a little work of its own. It is tested
// once more at the end, so a condition met during the last slice still counts as success.
bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return condition();
}

void BM_TlogRead(benchmark::State &state)
{
    TelemetryLogReader reader;
    QString error;
    if (!reader.open(logPath(), error)) {
        state.SkipWithError("cannot open log");
        return;
    }
    qint64 total = 0;
    for (auto _ : state) {
        // Starting again at 0 makes each iteration read the whole log; opening the file is not
        // timed.
        qint64 position = 0;
        quint64 timestamp = 0;
        qint64 start = 0;
        int length = 0;
        while (reader.readRecord(position, timestamp, start, length)) {
            ++total;
        }
        benchmark::DoNotOptimize(timestamp);
    }
    state.counters["records_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(qint64(state.iterations()) * reader.size());
}

void BM_ReplayIntoProtocol(benchmark::State &state)
{
    LinkManager *manager = LinkManager::instance();
    qint64 received = 0;
    // The slot ignores which link a message came from, so traffic on any other link would be
    // counted too.
    const QMetaObject::Connection counter = QObject::connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived,
                                                             [&received](LinkInterface *, const mavlink_message_t &) { ++received; });
    qint64 total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Reset before the replay starts, so that no message of this run is missed and none of the
        // previous run is counted.
        received = 0;
        LogReplayLink *link = manager->startLogReplay(logPath());
        if (!link) {
            state.SkipWithError("replay did not start");
            break;
        }
        // At the recorded pace one pass would take over a quarter of an hour, beyond the
        // 120-second limit below.
        link->setPlaybackSpeed(std::numeric_limits<double>::infinity());
        state.ResumeTiming();
        if (!waitFor([&received]() { return received >= logRecords; }, 120000)) {
            state.SkipWithError("replay did not deliver every message");
            break;
        }
        total += received;
        state.PauseTiming();
        manager->disconnectAllLinks();
        // Links may go away only once events are processed, so wait for an empty list before
        // removing their configurations. The next iteration then starts with no link, and this
        // teardown is not timed.
        waitFor([manager]() { return manager->links().isEmpty(); }, 10000);
        for (const SharedLinkConfigurationPtr &config : manager->configurations()) {
            manager->_removeConfiguration(config.get());
        }
        state.ResumeTiming();
    }
    // The lambda refers to the local counter, so the connection has to end before this function
    // returns; the error paths in the loop use break and also reach this line.
    QObject::disconnect(counter);
    state.counters["messages_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void BM_SerialIntoProtocol(benchmark::State &state)
{
    QTemporaryDir dir;
    QProcess socat;
    const QString stationEnd = dir.filePath(QStringLiteral("ttyA"));
    const QString peerEnd = dir.filePath(QStringLiteral("ttyB"));
    // Raw mode without echo keeps the terminal layer from altering binary bytes or sending them
    // back to the writer.
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(stationEnd), QStringLiteral("pty,raw,echo=0,link=%1").arg(peerEnd)});
    // A started process does not yet mean usable ports: socat creates the two links a little
    // later, so their paths are polled for as well.
    if (!socat.waitForStarted(5000) || !waitFor([&]() { return QFileInfo::exists(stationEnd) && QFileInfo::exists(peerEnd); }, 5000)) {
        state.SkipWithError("socat is not available");
        return;
    }
    LinkManager *manager = LinkManager::instance();
    auto *config = new SerialConfiguration(QStringLiteral("bench serial"));
    config->setPortName(stationEnd);
    config->setBaud(921600);
    SharedLinkConfigurationPtr shared = manager->addConfiguration(config);
    // A true result from createConnectedLink is not enough to start sending; the link must also
    // report itself connected, which the event loop run by waitFor lets happen.
    if (!manager->createConnectedLink(shared) || !waitFor([&]() { return shared->link() && shared->link()->isConnected(); }, 10000)) {
        state.SkipWithError("serial link did not connect");
        return;
    }
    QSerialPort peer(peerEnd);
    peer.open(QIODevice::ReadWrite);

    const uint8_t channel = manager->allocateMavlinkChannel();
    mavlink_get_channel_status(channel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    QByteArray block;
    int frames = 0;
    // Whole frames are added until the block reaches at least 262144 bytes, so it ends on a frame
    // boundary and frames is exactly the number of messages to expect from it.
    for (int n = 0; block.size() < 256 * 1024; ++n, ++frames) {
        block += frame(n, channel);
    }
    manager->freeMavlinkChannel(channel);

    qint64 received = 0;
    const QMetaObject::Connection counter = QObject::connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived,
                                                             [&received](LinkInterface *, const mavlink_message_t &) { ++received; });
    qint64 bytes = 0;
    for (auto _ : state) {
        received = 0;
        peer.write(block);
        // QSerialPort buffers what write() is given, so each poll also flushes, pushing out more
        // of the block as the pseudo-terminal takes it. The iteration ends when the last message
        // has arrived, not when the last byte is written.
        if (!waitFor([&]() {
                peer.flush();
                return received >= frames;
            }, 60000)) {
            state.SkipWithError("bytes were lost on the pseudo-terminal");
            break;
        }
        bytes += block.size();
    }
    QObject::disconnect(counter);
    state.SetBytesProcessed(bytes);
    // The link is closed while socat still holds the pair open; ending socat first would pull the
    // port from under a connected link. The peer and the process follow once the link is gone.
    manager->disconnectAllLinks();
    waitFor([manager]() { return manager->links().isEmpty(); }, 10000);
    manager->_removeConfiguration(shared.get());
    peer.close();
    socat.terminate();
    socat.waitForFinished(5000);
}

} // namespace

BENCHMARK(BM_TlogRead)->Unit(benchmark::kMillisecond);
// Iterations are fixed at three, 600000 messages in all. Wall-clock time is used because the rate
// depends on the whole path, including time this thread spends waiting.
BENCHMARK(BM_ReplayIntoProtocol)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SerialIntoProtocol)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_Replay"));
    // The names and the default format must be set before the settings manager is first used,
    // because QSettings objects take them when they are constructed.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    SettingsManager *settings = SettingsManager::instance();
    settings->init();
    settings->appSettings()->disableAllPersistence()->setRawValue(true);
    // An automatic UDP link could add messages to the counters, and it would keep the wait for an
    // empty link list from ending early.
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
