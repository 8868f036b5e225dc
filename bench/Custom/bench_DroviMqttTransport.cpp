// MQTT publish throughput through the client and its policed transport to a loopback sink that
// acts as a broker (CONNACK, SUBACK, then it only counts bytes): a burst of 65,536-byte messages,
// the bridge's largest, and many small ones, as MAVLink frames travel one by one. Reports MB/s
// (bytes_per_second) and the process CPU time per payload megabyte.

#include "Mqtt/DroviMqttTransport.h"
#include "Mqtt/MqttClient.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

// CPU time of the whole process, all threads together, so it covers the client, its transport and
// the sink. Only the difference of two calls is of use.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// Accepts one client, answers its CONNECT and SUBSCRIBE, then only counts received bytes.
class SinkBroker : public QObject
{
public:
    SinkBroker()
    {
        // Port 0 lets the system pick a free port, which port() reads back once the listen has
        // succeeded.
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this]() {
            _peer = _server.nextPendingConnection();
            _peer->setReadBufferSize(0);
            QObject::connect(_peer, &QIODevice::readyRead, this, [this]() { _onBytes(_peer->readAll()); });
        });
    }

    quint16 port() const { return _server.serverPort(); }
    qint64 received() const { return _received; }

private:
    // Counts every byte, handshake included, then steps _handshake: 0 awaits CONNECT, 1 awaits
    // SUBSCRIBE, 2 only counts. Bytes are gathered in _pending until step 2, so message payloads
    // are not copied there.
    void _onBytes(const QByteArray &bytes)
    {
        _received += bytes.size();
        if (_handshake < 2) {
            _pending += bytes;
            if (_handshake == 0 && !_pending.isEmpty() && quint8(_pending.at(0)) == 0x10) {
                _peer->write(QByteArray::fromHex("20020000"));
                _handshake = 1;
                _pending.clear();
            } else if (_handshake == 1) {
                const qsizetype at = _pending.indexOf(char(0x82));
                // The packet identifier sits after the type byte and a one-byte length, at offsets
                // 2 and 3. A split read waits here until both have arrived, because the SUBACK
                // must repeat them.
                if (at >= 0 && _pending.size() >= at + 4) {
                    QByteArray suback = QByteArray::fromHex("9003");
                    suback.append(_pending.mid(at + 2, 2));
                    suback.append(char(0));
                    _peer->write(suback);
                    _handshake = 2;
                }
            }
        }
    }

    QTcpServer _server;
    QTcpSocket *_peer = nullptr;
    QByteArray _pending;
    int _handshake = 0;
    qint64 _received = 0;
};

// The broker is declared before the client, so it is built first and destroyed last.
struct Session
{
    SinkBroker broker;
    std::unique_ptr<QMQTT::Client> client;
    bool subscribed = false;

    bool open()
    {
        auto *transport = new DroviMqttTransport(false, QSslConfiguration::defaultConfiguration());
        client = std::make_unique<QMQTT::Client>(transport, QHostAddress::LocalHost, broker.port());
        client->setClientId(QStringLiteral("drovi-bench"));
        // Zero turns the MQTT keep-alive off: the sink answers no pings, and ping bytes would
        // upset the exact byte count in publish().
        client->setKeepAlive(0);
        QObject::connect(client.get(), &QMQTT::Client::connected, [this]() { client->subscribe(QStringLiteral("aircraft/up"), 0); });
        QObject::connect(client.get(), &QMQTT::Client::subscribed, [this]() { subscribed = true; });
        client->connectToHost();
        QElapsedTimer wait;
        wait.start();
        // The sink lives on this thread, so its replies need the event loop to run; the wait gives
        // up after 5 seconds.
        while (!subscribed && wait.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return subscribed;
    }

    /// Publishes count messages of size bytes each, keeping at most 512 KiB unsent, and waits
    /// until the sink has them all.
    void publish(int count, int size)
    {
        const QByteArray payload(size, '\x5A');
        const QString topic = QStringLiteral("aircraft/down");
        const quint32 remaining = quint32(2 + topic.toUtf8().size() + size);
        // Must equal the wire size exactly, since the final wait compares byte totals. For 65536
        // bytes and the 13-byte topic, remaining is 65551, its length field takes 3 bytes and the
        // message 65555. QoS 0 carries no packet identifier.
        const qint64 perMessage = 1 + QMQTT::Frame::encodeLength(remaining).size() + qint64(remaining);
        const qint64 target = broker.received() + qint64(count) * perMessage;
        qint64 sent = broker.received();
        for (int i = 0; i < count; ++i) {
            // Tested before each message is added: with 65555-byte messages, seven outstanding
            // (458885) let an eighth go, and eight (524440) hold back the ninth.
            while (sent - broker.received() > 512 * 1024) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            client->publish(QMQTT::Message(0, topic, payload));
            sent += perMessage;
        }
        while (broker.received() < target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }
};

void runPublish(benchmark::State &state, int count, int size)
{
    // A new session for each run keeps connecting and subscribing out of the timed loop.
    Session session;
    if (!session.open()) {
        state.SkipWithError("no loopback MQTT session");
        return;
    }
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        session.publish(count, size);
        cpu += processCpuSeconds() - cpuStart;
    }
    const double megabytes = double(state.iterations()) * double(count) * double(size) / 1e6;
    // Payload only, without topic and headers: 64 messages of 65536 bytes count as 4194304 bytes
    // per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * count * size);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["cpu_ms_per_MB"] = megabytes > 0 ? 1000.0 * cpu / megabytes : 0.0;
}

void BM_PublishBurst65536(benchmark::State &state)
{
    runPublish(state, 64, 65536);
}
BENCHMARK(BM_PublishBurst65536)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PublishSmall(benchmark::State &state)
{
    runPublish(state, 10000, 40);
}
// Each message is 57 bytes on the wire for 40 of payload, so per-message overhead dominates. Real
// time makes the rates follow the wall clock.
BENCHMARK(BM_PublishSmall)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, as the sockets and processEvents() depend on it.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
