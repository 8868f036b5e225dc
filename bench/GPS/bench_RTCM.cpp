// RTCM correction path: the frame decoder on a mixed stream (valid frames of many sizes, junk,
// broken frames), with the heap allocations it makes per MB, the GPS_RTCM_DATA routing of
// 720-byte frames (four fragments) to 20 vehicle outputs, and how late the UDP input's event loop
// answers a timer while 40 loopback senders flood it.

#include "BenchAllocationCounter.h"
#include "BenchRtcmFrames.h"
#include "RTCMFrameDecoder.h"
#include "RTCMMavlink.h"
#include "RTCMUdpInput.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QUdpSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QByteArray mixedStream()
{
    QRandomGenerator random(921600);
    QByteArray stream;
    while (stream.size() < (4 << 20)) {
        const int kind = random.bounded(20);
        if (kind == 0) {
            stream.append(QByteArray(random.bounded(1, 64), '\x55'));
        } else if (kind == 1) {
            QByteArray broken = BenchRtcm::frame(random.bounded(2, 400), random);
            broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 1);
            stream.append(broken);
        } else {
            stream.append(BenchRtcm::frame(random.bounded(2, 1024), random));
        }
    }
    return stream;
}

} // namespace

static void BM_DecodeMixedStream(benchmark::State &state)
{
    const QByteArray stream = mixedStream();
    quint64 frames = 0;
    quint64 allocations = 0;
    for (auto _ : state) {
        RTCMFrameDecoder decoder;
        const quint64 before = BenchAllocations::count();
        decoder.parse(stream, 0, [&frames](const RTCMDecodedFrame &frame) {
            frames += frame.valid ? 1 : 0;
            benchmark::DoNotOptimize(frame.data.constData());
            return true;
        });
        allocations += BenchAllocations::count() - before;
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    const double megabytes = double(stream.size()) * state.iterations() / (1 << 20);
    state.counters["allocs_per_MB"] = double(allocations) / megabytes;
    state.counters["frames_per_MB"] = double(frames) / megabytes;
}
BENCHMARK(BM_DecodeMixedStream)->Unit(benchmark::kMillisecond);

// 20 vehicles, 5 frames of 720 bytes per second (four fragments each): the cost of one frame.
static void BM_RouteFrameToTwentyVehicles(benchmark::State &state)
{
    QRandomGenerator random(20);
    const QByteArray data = BenchRtcm::frame(714, random);
    RTCMMAVLink router;
    QList<RTCMMAVLink::Output> outputs;
    quint64 written = 0;
    for (int i = 0; i < 20; ++i) {
        outputs.append([&written](std::span<const GPSRTCMPacket> packets) {
            for (const GPSRTCMPacket &packet : packets) {
                written += quint64(packet.data.size());
            }
            return qsizetype(packets.size());
        });
    }
    router.setOutputsProvider([&outputs]() { return outputs; });
    for (auto _ : state) {
        benchmark::DoNotOptimize(router.send(data));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_frame"] = double(written) / double(state.iterations());
}
BENCHMARK(BM_RouteFrameToTwentyVehicles);

// 40 senders on loopback, each sending junk and valid frames as fast as the socket takes them, while
// the input's thread runs a 5 ms timer: the counters are the timer's lateness (median, 99th percentile,
// worst) and the frames the input passed on.
static void BM_UdpInputLatencyUnderFlood(benchmark::State &state)
{
    RTCMUdpInput input;
    if (!input.start(0)) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    const quint16 port = input.localPort();
    quint64 frames = 0;
    QObject::connect(&input, &RTCMUdpInput::frameReceived, [&frames](const QString &, const QByteArray &, qint64) {
        ++frames;
    });

    std::atomic<bool> flooding{true};
    QThread *flood = QThread::create([port, &flooding]() {
        QRandomGenerator random(40);
        std::vector<std::unique_ptr<QUdpSocket>> senders;
        for (int i = 0; i < 40; ++i) {
            senders.push_back(std::make_unique<QUdpSocket>());
            senders.back()->bind(QHostAddress::LocalHost, 0);
        }
        const QByteArray valid = BenchRtcm::frame(300, random);
        const QByteArray junk(512, '\x5A');
        quint64 n = 0;
        while (flooding.load(std::memory_order_relaxed)) {
            QUdpSocket &sender = *senders[n % senders.size()];
            sender.writeDatagram((n % 4) ? junk : valid, QHostAddress::LocalHost, port);
            ++n;
        }
    });
    flood->start();

    std::vector<double> lateness;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 expected = 5;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&]() {
            const qint64 now = clock.elapsed();
            lateness.push_back(double(std::max<qint64>(0, now - expected)));
            expected = now + 5;
            if (now >= 500) {
                loop.quit();
            }
        });
        tick.start();
        loop.exec();
    }
    flooding = false;
    flood->wait();
    delete flood;

    std::sort(lateness.begin(), lateness.end());
    if (!lateness.empty()) {
        state.counters["late_median_ms"] = lateness[lateness.size() / 2];
        state.counters["late_p99_ms"] = lateness[std::min(lateness.size() - 1, lateness.size() * 99 / 100)];
        state.counters["late_max_ms"] = lateness.back();
    }
    state.counters["frames_passed"] = double(frames);
    state.counters["datagrams_refused"] = double(input.datagramsRefused());
}
BENCHMARK(BM_UdpInputLatencyUnderFlood)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
