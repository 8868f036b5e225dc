// A telemetry log replayed at top speed into the MAVLink receiver: the .tlog file is read,
// its records are split into timestamps and frames (found with the bulk parser, as a replay
// reader finds them), the frames go to MAVLinkProtocol::receiveBytes in blocks and every
// message comes out of MAVLinkProtocol::messageReceived. Counter: messages per second.

#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "LinkManager.h"
#include "MAVLinkLib.h"
#include "MAVLinkProtocol.h"
#include "SettingsManager.h"
#include "UDPLink.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <benchmark/benchmark.h>

namespace bench_TlogReplay_detail {

// Packs a synthetic log once, writes it to a temporary folder and then times complete replays of
// that file through one connected UDP link. main sets up the settings before the benchmark touches
// LinkManager. The benchmark borrows a separate MAVLink channel for packing, while the received
// bytes are attributed to the link. Each pass counts messageReceived signals and compares them
// with the number makeLog reported, so a lossy replay ends the run with an error. The link has to
// be up before the first receiveBytes call, and closing it needs events to be processed.
constexpr int replaySeconds = 2000;
constexpr qsizetype blockBytes = 64 * 1024;

/// A log of a busy vehicle: per second a heartbeat, 50 attitudes, 10 positions, 10 VFR_HUDs,
/// 5 GPS_RAW_INTs and 2 SYS_STATUSes; records 8-byte big-endian microseconds, then the frame.
QByteArray makeLog(uint8_t channel, int *messages)
{
    QByteArray log;
    quint64 timeUs = quint64(1700000000) * 1000000;
    const auto add = [&](const mavlink_message_t &message) {
        char stamp[8];
        qToBigEndian<quint64>(timeUs, stamp);
        // Stamps advance 1 ms per record, independently of the simulated time t: the whole log
        // spans 156 s of stamps while t runs to 1999 s.
        timeUs += 1000;
        log.append(stamp, 8);
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        // The arguments are evaluated before append copies, so the buffer is already filled, and
        // the returned length keeps its unused tail out of the log.
        log.append(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
        ++*messages;
    };
    mavlink_message_t m;
    // One pass adds 1 + 50 + 10 + 10 + 5 + 2 = 78 messages, so 2000 passes give 156000 records.
    // The two SYS_STATUSes, for example, come at i = 0 and i = 25.
    for (int s = 0; s < replaySeconds; ++s) {
        const uint32_t t = uint32_t(s * 1000);
        mavlink_msg_heartbeat_pack_chan(1, 1, channel, &m, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 209, 4, MAV_STATE_ACTIVE);
        add(m);
        for (int i = 0; i < 50; ++i) {
            mavlink_msg_attitude_pack_chan(1, 1, channel, &m, t + uint32_t(i * 20), 0.01f * i, -0.02f * i, 1.5f, 0.001f, 0.002f, -0.003f);
            add(m);
            if (i % 5 == 0) {
                mavlink_msg_global_position_int_pack_chan(1, 1, channel, &m, t, 473977420 + i, 85455940 - i, 488000, 12000, 150, -20, 5, 9000);
                add(m);
                mavlink_msg_vfr_hud_pack_chan(1, 1, channel, &m, 12.5f, 12.1f, 90, 55, 488.0f, 0.5f);
                add(m);
            }
            if (i % 10 == 0) {
                mavlink_msg_gps_raw_int_pack_chan(1, 1, channel, &m, uint64_t(t) * 1000, GPS_FIX_TYPE_3D_FIX, 473977420, 85455940, 488000, 80,
                                                  120, 1210, 9000, 14, 0, 0, 0, 0, 0, 0);
                add(m);
            }
            if (i % 25 == 0) {
                mavlink_msg_sys_status_pack_chan(1, 1, channel, &m, 0x3FFFFF, 0x3FFFFF, 0x3FFFFF, 400, 12400, 1500, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0);
                add(m);
            }
        }
    }
    return log;
}

void BM_TlogReplayIntoReceiver(benchmark::State &state)
{
    LinkManager *manager = LinkManager::instance();
    auto *config = new UDPConfiguration(QStringLiteral("replay bench"));
    SharedLinkConfigurationPtr shared = manager->addConfiguration(config);
    if (!manager->createConnectedLink(shared)) {
        state.SkipWithError("link did not connect");
        return;
    }
    const QDeadlineTimer bindDeadline(10000);
    // The link may come up only through the event loop, so events are pumped for up to 10 s;
    // link() is tested first because it may still be null.
    while (!(shared->link() && shared->link()->isConnected()) && !bindDeadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    LinkInterface *link = shared->link();

    const uint8_t makerChannel = manager->allocateMavlinkChannel();
    // The pack functions read this flag from the channel's status; with it cleared they write
    // MAVLink 2 frames. It must happen before makeLog runs.
    mavlink_get_channel_status(makerChannel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    int messagesInLog = 0;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("replay.tlog"));
    {
        // The inner scope closes the file, and so flushes it, before the first replay opens the
        // same path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(makeLog(makerChannel, &messagesInLog));
    }

    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    int64_t received = 0;
    // With no context object the lambda runs directly in the emitting thread. It holds a reference
    // to a local, so the connection must be cut before this function returns.
    const QMetaObject::Connection counter = QObject::connect(protocol, &MAVLinkProtocol::messageReceived,
                                                             [&received](LinkInterface *, const mavlink_message_t &) { ++received; });
    int64_t total = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        received = 0;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray log = file.readAll();
        bytes += log.size();
        // The reader's own parser finds where each record's frame ends.
        mavlink_message_t readerBuffer{};
        // Parser state is fresh and local in each pass, so nothing carries over from the previous
        // replay.
        mavlink_status_t readerStatus{};
        readerStatus.parse_state = MAVLINK_PARSE_STATE_IDLE;
        const auto *data = reinterpret_cast<const uint8_t *>(log.constData());
        const size_t length = size_t(log.size());
        QByteArray block;
        // A block is flushed once it reaches 65536 bytes, so it holds at most 65535 before an
        // append; room for one more largest frame avoids a reallocation.
        block.reserve(blockBytes + MAVLINK_MAX_PACKET_LEN);
        size_t position = 0;
        // At least one byte must follow the 8-byte stamp; a shorter tail ends the loop.
        while (position + 8 < length) {
            const size_t frameStart = position + 8;
            uint8_t framing = MAVLINK_FRAMING_INCOMPLETE;
            const size_t taken = mavlink_frame_buffer_next(&readerBuffer, &readerStatus, data + frameStart, length - frameStart, &framing, nullptr);
            block.append(reinterpret_cast<const char *>(data + frameStart), qsizetype(taken));
            // The consumed length leads to the next stamp: the first heartbeat is 21 bytes (10
            // header, 9 payload, 2 checksum), so frameStart 8 gives position 29.
            position = frameStart + taken;
            if (block.size() >= blockBytes) {
                protocol->receiveBytes(link, block);
                // resize(0) keeps the reserved capacity for the next block, unless the data is
                // shared elsewhere.
                block.resize(0);
            }
        }
        if (!block.isEmpty()) {
            protocol->receiveBytes(link, block);
        }
        // Compared right after the last receiveBytes, so a message counts only if its signal was
        // emitted by then.
        if (received != messagesInLog) {
            state.SkipWithError("messages were lost");
            break;
        }
        total += received;
    }
    state.counters["messages_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(total);
    // Bytes are whole file sizes, so the 8-byte stamps are included although the receiver never
    // gets them.
    state.SetBytesProcessed(bytes);

    QObject::disconnect(counter);
    manager->freeMavlinkChannel(makerChannel);
    manager->disconnectAllLinks();
    const QDeadlineTimer closeDeadline(10000);
    // Links leave the list while events are processed; the configuration is removed after this
    // wait, and shared keeps it alive during that call.
    while (!manager->links().isEmpty() && !closeDeadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    manager->_removeConfiguration(shared.get());
}

} // namespace bench_TlogReplay_detail

using namespace bench_TlogReplay_detail;

BENCHMARK(BM_TlogReplayIntoReceiver)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_TlogReplay"));
    // The names and the default format decide where a default QSettings stores its data, so they
    // are set before SettingsManager is first created.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    SettingsManager *settings = SettingsManager::instance();
    settings->init();
    settings->appSettings()->disableAllPersistence()->setRawValue(true);
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
