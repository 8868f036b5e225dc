// What the fleet journal's endpoint watch costs on the UDP receive path, per datagram, with 100
// senders (one aircraft each, all tracked) on one link: 1000 datagrams of one message each, a
// heartbeat in every tenth, the rest attitude and position.
//
//   BM_LinkParse                the frame parse alone, each sender on its own parser state, as
//                               the link does it;
//   BM_ReceivePath/watch:0|1    the link's delivery of the datagrams through a protocol object
//                               (parse, receive policy, counters, messageReceived) without and
//                               with the watch listening: the difference is the watch's cost;
//   BM_SecondParseReference     for comparison, the work of crediting heartbeats by parsing every
//                               datagram a second time: a copy of the datagram and its sender
//                               text, an LRU cache of 64 parser states keyed by link and sender
//                               (100 senders: it misses), and an LRU cache of 512 heartbeat
//                               sightings keyed by a message fingerprint. The queued event that
//                               would carry each datagram from the link's thread is not counted.
//
// Reports the time per datagram (per_datagram) and MB/s of datagram bytes.

#include "Fleet/DroviLinkEndpointWatch.h"
#include "VehicleTestSupport.h"

#include <QtCore/QCache>
#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSenders = 100;
constexpr int kRounds = 10;

/// The link's delivery, reached from outside (it is the link's own protected step).
struct DeliverAccess : UDPLink {
    using UDPLink::_deliverReceived;
};

struct Datagram {
    UDPEndpoint sender;
    qsizetype offset = 0;
    qsizetype length = 0;
};

struct Fixture {
    SharedLinkConfigurationPtr config;
    UDPLink *link = nullptr;
    std::unique_ptr<MAVLinkProtocol> protocol;  ///< a protocol object of the bench's own
    LinkReceiveQueue::Batch batch;
    std::vector<Datagram> datagrams;
    std::unique_ptr<DroviLinkEndpointWatch> watch;
    bool ready = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QByteArray frameBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

void deliver(UDPLink *link, const LinkReceiveQueue::Batch &batch)
{
    (link->*(&DeliverAccess::_deliverReceived))(batch);
}

bool setUp()
{
    Fixture &f = fixture();
    if (f.ready) {
        return true;
    }
    VehicleTestSupport::initApplication("bench_DroviLinkEndpointWatch");
    f.config = VehicleTestSupport::connectUdp(QStringLiteral("Bench radio link"));
    if (!f.config) {
        return false;
    }
    f.link = qobject_cast<UDPLink *>(f.config->link());
    const uint8_t channel = LinkManager::instance()->allocateMavlinkChannel();
    for (int round = 0; round < kRounds; ++round) {
        for (int s = 0; s < kSenders; ++s) {
            const uint32_t systemId = uint32_t(s + 1);
            mavlink_message_t message;
            if (round == 0) {
                (void) mavlink_msg_heartbeat_pack_chan(systemId, 1, channel, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA,
                                                       MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 0, MAV_STATE_STANDBY);
            } else if (round % 2) {
                (void) mavlink_msg_attitude_pack_chan(systemId, 1, channel, &message, uint32_t(round), 0.1f, 0.2f, 0.3f, 0, 0, 0);
            } else {
                (void) mavlink_msg_global_position_int_pack_chan(systemId, 1, channel, &message, uint32_t(round), 473977420, 85455940,
                                                                 488000, 10000, 0, 0, 0, 0);
            }
            const QByteArray bytes = frameBytes(message);
            Datagram datagram;
            datagram.sender = UDPEndpoint{QHostAddress(QHostAddress::LocalHost), quint16(30000 + s)};
            datagram.offset = f.batch.data.size();
            datagram.length = bytes.size();
            f.batch.data.append(bytes);
            f.batch.runs.append(LinkReceiveQueue::Run{datagram.sender, datagram.length});
            f.datagrams.push_back(datagram);
        }
    }
    // The station's own receiver makes the 100 vehicles of the heartbeats ...
    deliver(f.link, f.batch);
    if (MultiVehicleManager::instance()->vehicles()->count() != kSenders) {
        return false;
    }
    // ... then the link's bytes go to the bench's protocol object only, which writes no log.
    (void) QObject::disconnect(f.link, &LinkInterface::bytesReceived, MAVLinkProtocol::instance(), &MAVLinkProtocol::receiveBytes);
    f.protocol = std::make_unique<MAVLinkProtocol>();
    f.protocol->setReplayLogSuspended(true);
    (void) QObject::connect(f.link, &LinkInterface::bytesReceived, f.protocol.get(), &MAVLinkProtocol::receiveBytes);
    f.watch = std::make_unique<DroviLinkEndpointWatch>();
    for (int s = 0; s < kSenders; ++s) {
        f.watch->trackVehicle(MultiVehicleManager::instance()->getVehicleById(uint(s + 1)));
    }
    f.ready = true;
    return true;
}

void report(benchmark::State &state)
{
    const Fixture &f = fixture();
    const auto count = double(f.datagrams.size());
    state.counters["per_datagram"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * f.batch.data.size());
}

void BM_LinkParse(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("set-up failed");
        return;
    }
    const Fixture &f = fixture();
    std::vector<mavlink_message_t> buffers(kSenders);
    std::vector<mavlink_status_t> states(kSenders);
    for (mavlink_status_t &status : states) {
        status = mavlink_status_t{};
        status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(f.batch.data.constData());
    for (auto _ : state) {
        int frames = 0;
        for (const Datagram &datagram : f.datagrams) {
            const size_t s = size_t(datagram.sender.port - 30000);
            (void) mavlink_parse_buffer(&buffers[s], &states[s], bytes + datagram.offset, size_t(datagram.length),
                                        [&frames](uint8_t framing, const mavlink_message_t &) {
                                            frames += (framing == MAVLINK_FRAMING_OK);
                                            return true;
                                        });
        }
        benchmark::DoNotOptimize(frames);
    }
    report(state);
}
BENCHMARK(BM_LinkParse);

void BM_ReceivePath(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("set-up failed");
        return;
    }
    Fixture &f = fixture();
    QMetaObject::Connection connection;
    if (state.range(0)) {
        connection = QObject::connect(f.protocol.get(), &MAVLinkProtocol::messageReceived, f.watch.get(), &DroviLinkEndpointWatch::observeMessage);
    }
    for (auto _ : state) {
        deliver(f.link, f.batch);
    }
    (void) QObject::disconnect(connection);
    if (state.range(0) && f.watch->endpointTimes(kSenders).isEmpty()) {
        state.SkipWithError("heartbeats were not credited");
    }
    report(state);
}
BENCHMARK(BM_ReceivePath)->ArgName("watch")->Arg(0)->Arg(1);

/// One parser state of the reference form.
struct ParserState {
    mavlink_message_t buffer{};
    mavlink_status_t status{};
};
struct Sighting {
    QString endpoint;
    qint64 seenMs = 0;
};

void BM_SecondParseReference(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("set-up failed");
        return;
    }
    const Fixture &f = fixture();
    QCache<QString, ParserState> parsers(64);
    QCache<QString, Sighting> sightings(512);
    const QString linkKey = QString::number(quintptr(f.link), 16);
    qint64 now = 0;
    for (auto _ : state) {
        for (const Datagram &datagram : f.datagrams) {
            // What the link's thread would hand over per datagram.
            const QByteArray bytes(f.batch.data.constData() + datagram.offset, datagram.length);
            const QString endpoint = QStringLiteral("%1:%2").arg(datagram.sender.address.toString()).arg(datagram.sender.port);
            const QString key = QStringLiteral("%1/%2").arg(linkKey, endpoint);
            ParserState *parser = parsers.object(key);
            if (!parser) {
                parser = new ParserState;
                parser->status.parse_state = MAVLINK_PARSE_STATE_IDLE;
                (void) parsers.insert(key, parser);
            }
            (void) mavlink_parse_buffer(&parser->buffer, &parser->status, reinterpret_cast<const uint8_t *>(bytes.constData()),
                                        size_t(bytes.size()), [&](uint8_t framing, const mavlink_message_t &message) {
                                            if ((framing == MAVLINK_FRAMING_OK) && (message.msgid == MAVLINK_MSG_ID_HEARTBEAT)) {
                                                const QString fingerprint = QStringLiteral("%1/%2/%3/%4/%5")
                                                                                .arg(linkKey)
                                                                                .arg(message.sysid)
                                                                                .arg(message.compid)
                                                                                .arg(message.seq)
                                                                                .arg(message.checksum);
                                                (void) sightings.insert(fingerprint, new Sighting{endpoint, now});
                                            }
                                            return true;
                                        });
        }
        ++now;
    }
    report(state);
}
BENCHMARK(BM_SecondParseReference);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().watch.reset();
    fixture().protocol.reset();
    fixture().config.reset();
    (void) VehicleTestSupport::resetStation();
    return 0;
}
