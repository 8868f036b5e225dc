// Copying one decoded frame out of the GStreamer buffer (the receiver's per-frame cost on the
// streaming thread), against a plain memcpy of the same bytes, at 720p and 1080p.

#include <benchmark/benchmark.h>

#include <QtGui/QImage>

#include <cstring>
#include <vector>

#include "GstVideoReceiver.h"

static void BM_CopyFrame(benchmark::State &state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int stride = width * 4;
    std::vector<uchar> source(static_cast<size_t>(stride) * height, 0x5a);
    for (auto _ : state) {
        QImage frame = GstVideoReceiver::copyFrame(source.data(), static_cast<qsizetype>(source.size()), width, height, stride);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CopyFrame)->Args({1280, 720})->Args({1920, 1080});

static void BM_MemcpyFrame(benchmark::State &state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<uchar> source(bytes, 0x5a);
    std::vector<uchar> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyFrame)->Args({1280, 720})->Args({1920, 1080});

BENCHMARK_MAIN();
