// The display sink's frame path: a decoded frame pushed into "moxqvideosink" until the QVideoSink
// has it (the buffer mapped, copied into a pooled QVideoFrame, handed over on the GUI thread), at
// 640x480, 1920x1080 and 3840x2160 in NV12 and I420, beside a plain copy of the same bytes.
// Counters: frames/s, new QVideoFrames per frame (0 once the pool holds the size), the copies the
// CPU path makes per frame, frames superseded before the GUI thread took them.
//
// Cold and warm start of GStreamer with a private registry: the first initialisation of a process
// against an empty registry folder (the plugins are scanned) and against the registry it left.

#include <benchmark/benchmark.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtMultimedia/QVideoSink>

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>
#include <vector>

#include "CpuFramePath.h"
#include "VideoBackend.h"

namespace {

struct FrameShape
{
    GstVideoFormat format;
    int width;
    int height;
};

FrameShape shapeOf(const benchmark::State &state)
{
    return {static_cast<GstVideoFormat>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
}

GstBuffer *filledBuffer(GstVideoInfo info)
{
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (gsize i = 0; i < map.size; ++i) {
        map.data[i] = static_cast<guint8>(i * 7);
    }
    gst_buffer_unmap(buffer, &map);
    gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_INFO_WIDTH(&info),
                                   GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_INFO_N_PLANES(&info), info.offset, info.stride);
    return buffer;
}

void BM_SinkFramePath(benchmark::State &state)
{
    const FrameShape shape = shapeOf(state);
    GstVideoInfo info;
    gst_video_info_set_format(&info, shape.format, shape.width, shape.height);
    GstCaps *caps = gst_video_info_to_caps(&info);
    gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);

    QVideoSink sink;
    quint64 shown = 0;
    (void) QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&shown](const QVideoFrame &) { ++shown; });

    GstHarness *harness = gst_harness_new("moxqvideosink");
    if (!harness) {
        state.SkipWithError("moxqvideosink is not registered");
        gst_caps_unref(caps);
        return;
    }
    g_object_set(harness->element, "qvideosink", static_cast<gpointer>(&sink), "active", TRUE, "sync", FALSE, "qos", FALSE, nullptr);
    gst_harness_set_src_caps(harness, caps);
    GstBuffer *buffer = filledBuffer(info);

    // The pool's frames for this size exist before the measured frames.
    for (int i = 0; i < 8; ++i) {
        (void) gst_harness_push(harness, gst_buffer_ref(buffer));
        QCoreApplication::processEvents();
    }
    const quint64 allocationsBefore = GstMox::cpuFramePool().allocations();
    const quint64 shownBefore = shown;
    bool failed = false;
    for (auto _ : state) {
        if (gst_harness_push(harness, gst_buffer_ref(buffer)) != GST_FLOW_OK) {
            failed = true;
            break;
        }
        QCoreApplication::processEvents();
    }
    if (failed) {
        state.SkipWithError("the sink refused a frame");
    }
    guint64 delivered = 0;
    guint64 dropped = 0;
    g_object_get(harness->element, "frames-delivered", &delivered, "frames-dropped", &dropped, nullptr);
    const double frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(GST_VIDEO_INFO_SIZE(&info)));
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = frames > 0 ? double(GstMox::cpuFramePool().allocations() - allocationsBefore) / frames : 0;
    state.counters["copies/frame"] = 1;   // the CPU path: buffer planes into the mapped QVideoFrame
    state.counters["not-shown"] = frames - double(shown - shownBefore);
    state.counters["dropped"] = double(dropped);
    gst_buffer_unref(buffer);
    gst_harness_teardown(harness);
}

// The same bytes copied once: what the CPU path's one copy costs at the least.
void BM_PlainCopy(benchmark::State &state)
{
    const FrameShape shape = shapeOf(state);
    GstVideoInfo info;
    gst_video_info_set_format(&info, shape.format, shape.width, shape.height);
    std::vector<guint8> source(GST_VIDEO_INFO_SIZE(&info), 0x5a);
    std::vector<guint8> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void frameShapes(benchmark::internal::Benchmark *bench)
{
    for (const GstVideoFormat format : {GST_VIDEO_FORMAT_NV12, GST_VIDEO_FORMAT_I420}) {
        bench->Args({format, 640, 480})->Args({format, 1920, 1080})->Args({format, 3840, 2160});
    }
    bench->ArgNames({"format", "width", "height"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SinkFramePath)->Apply(frameShapes);
BENCHMARK(BM_PlainCopy)->Apply(frameShapes);

// GStreamer started in a fresh process with a private registry file: "cold" scans the plugins
// into an empty folder, "warm" reads the registry the cold start left.
QString g_program;

void BM_GStreamerStart(benchmark::State &state)
{
    const bool warm = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString registry = dir.filePath(QStringLiteral("registry.bin"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GST_REGISTRY"), registry);
        QProcess process;
        process.setProcessEnvironment(environment);
        if (warm) {
            process.start(g_program, {QStringLiteral("--init-only")});
            (void) process.waitForFinished(-1);
        }
        state.ResumeTiming();
        process.start(g_program, {QStringLiteral("--init-only")});
        if (!process.waitForFinished(-1) || (process.exitCode() != 0)) {
            state.SkipWithError("GStreamer did not start in the child process");
            break;
        }
    }
}
BENCHMARK(BM_GStreamerStart)->Arg(0)->Arg(1)->ArgName("warm")->Unit(benchmark::kMillisecond)->Iterations(3);

bool startGStreamer()
{
    VideoBackend *backend = VideoBackend::instance();
    VideoBackend::InitRequest request;
    request.environment = backend->prepareEnvironment();
    return backend->initialize(request);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_VideoSinkFramePath"));
    if ((argc > 1) && (qstrcmp(argv[1], "--init-only") == 0)) {
        return startGStreamer() ? 0 : 1;
    }
    g_program = QCoreApplication::applicationFilePath();
    if (!startGStreamer()) {
        qCritical("GStreamer did not start");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
