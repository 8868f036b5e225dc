// Messages per second from a UDP socket through the UDP link's worker thread and the MAVLink
// receiver to MAVLinkProtocol::messageReceived, for 1, 10 and 100 simulated vehicles that each
// send at 50 Hz (one second of their traffic per iteration, sent as fast as the socket takes
// it). Counters: messages per second and the process CPU time per message (all threads).

#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "LinkManager.h"
#include "MAVLinkLib.h"
#include "MAVLinkProtocol.h"
#include "SettingsManager.h"
#include "UDPLink.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSettings>
#include <QtNetwork/QUdpSocket>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

/// One second of traffic of `vehicles` vehicles at 50 Hz: heartbeat once, then attitude,
/// global position and system status in turn; one frame per datagram, as autopilots send.
QList<QByteArray> secondOfTraffic(int vehicles, uint8_t channel)
{
    QList<QByteArray> datagrams;
    for (int tick = 0; tick < 50; ++tick) {
        for (int v = 0; v < vehicles; ++v) {
            mavlink_message_t message;
            const uint32_t sysid = uint32_t(v + 1);
            switch (tick % 4) {
            case 0:
                mavlink_msg_heartbeat_pack_chan(sysid, 1, channel, &message, 2, 3, 0x81, 0, 4);
                break;
            case 1:
                mavlink_msg_attitude_pack_chan(sysid, 1, channel, &message, uint32_t(tick), 0.1f, 0.2f, 0.3f, 0, 0, 0);
                break;
            case 2:
                mavlink_msg_global_position_int_pack_chan(sysid, 1, channel, &message, uint32_t(tick), 473977420, 85455940, 500000, 20000, 10, 20, 30, 9000);
                break;
            default:
                mavlink_msg_sys_status_pack_chan(sysid, 1, channel, &message, 1, 1, 1, 500, 12000, 10, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0);
                break;
            }
            uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
            const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
            datagrams.append(QByteArray(reinterpret_cast<const char *>(buffer), length));
        }
    }
    return datagrams;
}

void BM_UdpToMessageReceived(benchmark::State &state)
{
    const int vehicles = int(state.range(0));
    LinkManager *manager = LinkManager::instance();
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();

    auto *config = new UDPConfiguration(QStringLiteral("bench"));
    SharedLinkConfigurationPtr shared = manager->addConfiguration(config);
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probe.localPort();
    probe.close();
    config->setLocalPort(port);
    if (!manager->createConnectedLink(shared)) {
        state.SkipWithError("link did not connect");
        return;
    }
    const QDeadlineTimer bindDeadline(10000);
    while (!(shared->link() && shared->link()->isConnected()) && !bindDeadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    const uint8_t channel = manager->allocateMavlinkChannel();
    mavlink_get_channel_status(channel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    const QList<QByteArray> traffic = secondOfTraffic(vehicles, channel);

    qint64 received = 0;
    const QMetaObject::Connection counter = QObject::connect(protocol, &MAVLinkProtocol::messageReceived,
                                                             [&received](LinkInterface *, const mavlink_message_t &) { ++received; });
    QUdpSocket sender;
    sender.bind(QHostAddress::LocalHost, 0);
    sender.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 * 1024 * 1024);

    qint64 total = 0;
    double cpu = 0;
    for (auto _ : state) {
        received = 0;
        const double cpuStart = processCpuSeconds();
        qint64 expected = 0;
        // Paced in slices so the receive buffer never overflows (lost datagrams would stall the loop).
        for (qsizetype i = 0; i < traffic.size(); ++i) {
            sender.writeDatagram(traffic[i], QHostAddress::LocalHost, port);
            ++expected;
            if ((i + 1) % 200 == 0) {
                const QDeadlineTimer sliceDeadline(2000);
                while (received < expected && !sliceDeadline.hasExpired()) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
            }
        }
        const QDeadlineTimer deadline(10000);
        while (received < expected && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        cpu += processCpuSeconds() - cpuStart;
        total += received;
        if (received < expected) {
            state.SkipWithError("datagrams were lost");
            break;
        }
    }
    state.counters["messages_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_message"] = total ? cpu * 1e6 / double(total) : 0.0;
    state.SetItemsProcessed(total);

    QObject::disconnect(counter);
    manager->freeMavlinkChannel(channel);
    manager->disconnectAllLinks();
    const QDeadlineTimer closeDeadline(10000);
    while (!manager->links().isEmpty() && !closeDeadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    manager->_removeConfiguration(shared.get());
}

} // namespace

BENCHMARK(BM_UdpToMessageReceived)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_LinkReceive"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // No telemetry log on disk and no auto-connect link while measuring.
    SettingsManager *settings = SettingsManager::instance();
    settings->init();
    settings->appSettings()->disableAllPersistence()->setRawValue(true);
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
