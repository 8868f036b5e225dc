// RTCM correction path: the frame decoder on a mixed stream (valid frames of many sizes, junk,
// broken frames), with the heap allocations it makes per MB, and the GPS_RTCM_DATA routing of
// 720-byte frames (four fragments) to 20 vehicle outputs.

#include "RTCMFrameDecoder.h"
#include "RTCMMavlink.h"

#include <benchmark/benchmark.h>

#include <QtCore/QRandomGenerator>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<quint64> g_allocations{0};

QByteArray frame(int payloadLength, QRandomGenerator &random)
{
    QByteArray bytes;
    bytes.append(char(0xD3));
    bytes.append(char((payloadLength >> 8) & 3));
    bytes.append(char(payloadLength & 0xFF));
    for (int i = 0; i < payloadLength; ++i) {
        bytes.append(char(random.bounded(256)));
    }
    const quint32 crc = rtcmCrc24q(bytes);
    bytes.append(char(crc >> 16));
    bytes.append(char(crc >> 8));
    bytes.append(char(crc));
    return bytes;
}

QByteArray mixedStream()
{
    QRandomGenerator random(921600);
    QByteArray stream;
    while (stream.size() < (4 << 20)) {
        const int kind = random.bounded(20);
        if (kind == 0) {
            stream.append(QByteArray(random.bounded(1, 64), '\x55'));
        } else if (kind == 1) {
            QByteArray broken = frame(random.bounded(2, 400), random);
            broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 1);
            stream.append(broken);
        } else {
            stream.append(frame(random.bounded(2, 1024), random));
        }
    }
    return stream;
}

} // namespace

void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

static void BM_DecodeMixedStream(benchmark::State &state)
{
    const QByteArray stream = mixedStream();
    quint64 frames = 0;
    quint64 allocations = 0;
    for (auto _ : state) {
        RTCMFrameDecoder decoder;
        const quint64 before = g_allocations.load();
        decoder.parse(stream, 0, [&frames](const RTCMDecodedFrame &frame) {
            frames += frame.valid ? 1 : 0;
            benchmark::DoNotOptimize(frame.data.constData());
            return true;
        });
        allocations += g_allocations.load() - before;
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
    const QByteArray data = frame(714, random);
    RTCMMAVLink router;
    QList<RTCMMAVLink::Output> outputs;
    quint64 written = 0;
    for (int i = 0; i < 20; ++i) {
        outputs.append([&written](const GPSRTCMPacket &packet) {
            written += quint64(packet.data.size());
            return true;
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

BENCHMARK_MAIN();
