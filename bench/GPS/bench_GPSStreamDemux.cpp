// Receiver stream demultiplexer on a recorded-style mixed stream: a u-blox receiver at 5 Hz (UBX
// navigation messages), NMEA sentences, RTCM 3 observation frames, SBF blocks and command
// replies. Throughput in bytes per second, the heap allocations per MB (none expected: frames are
// views into the framers' buffers), and the share of one core that a 921,600 baud link would take.

#include "BenchAllocationCounter.h"
#include "BenchRtcmFrames.h"
#include "GPSStreamDemux.h"

#include <benchmark/benchmark.h>

#include <QtCore/QRandomGenerator>

namespace {

QByteArray ubx(quint8 cls, quint8 id, const QByteArray &payload)
{
    QByteArray frame("\xB5\x62", 2);
    frame.append(char(cls));
    frame.append(char(id));
    frame.append(char(payload.size() & 0xFF));
    frame.append(char(payload.size() >> 8));
    frame.append(payload);
    quint8 a = 0;
    quint8 b = 0;
    for (qsizetype i = 2; i < frame.size(); ++i) {
        a = quint8(a + quint8(frame[i]));
        b = quint8(b + a);
    }
    frame.append(char(a));
    frame.append(char(b));
    return frame;
}

QByteArray randomPayload(int length, QRandomGenerator &random)
{
    QByteArray bytes(length, '\0');
    for (char &c : bytes) {
        c = char(random.bounded(256));
    }
    return bytes;
}

QByteArray mixedStream()
{
    QRandomGenerator random(921600);
    const QByteArray gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const QByteArray gsv = "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n";
    QByteArray stream;
    while (stream.size() < (4 << 20)) {
        stream += ubx(0x01, 0x07, randomPayload(92, random));  // position, velocity, time
        stream += ubx(0x01, 0x14, randomPayload(36, random));  // high-precision position
        stream += ubx(0x01, 0x04, randomPayload(18, random));  // dilution of precision
        stream += ubx(0x01, 0x3B, randomPayload(40, random));  // survey-in
        stream += ubx(0x01, 0x35, randomPayload(8 + 12 * 30, random)); // satellites
        stream += gga + gsv;
        for (const int number : {1077, 1087, 1097, 1127}) {
            stream += BenchRtcm::frame(random.bounded(150, 600), random, number);
        }
        stream += BenchRtcm::frame(8, random, 1230);
        QByteArray block("$@\0\0", 4);
        block += randomPayload(2, random);
        block.append(char(200));
        block.append(char(0));
        block += randomPayload(192, random);
        stream += block;
        stream += "#ACK,ok\r\n";
    }
    return stream;
}

class CountingHandler : public GPSStreamDemux::Handler
{
public:
    void onFrame(const GPSFrame &frame) override
    {
        ++frames;
        benchmark::DoNotOptimize(frame.bytes.data());
    }
    quint64 frames = 0;
};

void runDemux(benchmark::State &state, const GPSStreamDemux::Config &config)
{
    const QByteArray stream = mixedStream();
    GPSStreamDemux demux(config);
    demux.setRtcmEnabled(true);
    CountingHandler handler;
    quint64 allocations = 0;
    for (auto _ : state) {
        const quint64 before = BenchAllocations::count();
        demux.push(QByteArrayView(stream), handler);
        allocations += BenchAllocations::count() - before;
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    const double megabytes = double(stream.size()) * state.iterations() / (1 << 20);
    state.counters["allocs_per_MB"] = double(allocations) / megabytes;
    state.counters["frames_per_MB"] = double(handler.frames) / megabytes;
    // 921,600 baud with 10 bits per byte: 92,160 bytes a second.
    // The inverted rate: seconds per 92,160 bytes, the share of one core the link would take.
    state.counters["core_share_at_921600_baud"] = benchmark::Counter(
        double(stream.size()) * state.iterations() / 92160.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

static void BM_DemuxDetectorFramers(benchmark::State &state)
{
    runDemux(state, GPSStreamDemux::detectorConfig());
}
BENCHMARK(BM_DemuxDetectorFramers)->Unit(benchmark::kMillisecond);

static void BM_DemuxUbloxFramers(benchmark::State &state)
{
    runDemux(state, GPSStreamDemux::familyConfig(GPSType::ublox));
}
BENCHMARK(BM_DemuxUbloxFramers)->Unit(benchmark::kMillisecond);

static void BM_DemuxNmeaFramers(benchmark::State &state)
{
    runDemux(state, GPSStreamDemux::familyConfig(GPSType::femto));
}
BENCHMARK(BM_DemuxNmeaFramers)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
