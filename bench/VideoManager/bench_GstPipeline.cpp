// One pipeline session against a gst-launch-1.0 sender on loopback:
// - time from the session's start to the first decoded frame at the display sink, per stream
//   kind (RTP H.264 and H.265 over UDP, MPEG-TS over UDP and TCP);
// - how long the shutdown takes to finalise a running recording (MKV, MOV, MP4);
// - the process's CPU time per second of streaming with recording off and on;
// - the latency from the sender to the receiver's QVideoSink, low-latency mode on and off, with
//   jitter buffer latencies of 0, 80 and 500 ms, and over MPEG-TS with the pictures a second shown;
// - a soak with the sender restarted every 20 s while recording: memory, threads, descriptors.

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <gst/gst.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "GstVideoReceiver.h"
#include "PipelineDotDumper.h"
#include "PipelineSession.h"
#include "VideoBackend.h"
#include "VideoSessionRig.h"
#include "VideoTestStreams.h"

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

quint16 freePort(bool tcp)
{
    return tcp ? VideoTestStreams::freeTcpPort() : VideoTestStreams::freeUdpPort();
}

// Runs the event loop until `done` or `timeoutMs` passed; false on time-out.
template <typename Done>
bool spin(Done done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

struct Kind
{
    const char *scheme;
    const char *tail;  ///< after the encoder
    bool h265;
    bool tcp;
};

const Kind kinds[] = {
    {"udp", "rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1", false, false},
    {"udp265", "rtph265pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1", true, false},
    {"mpegts", "h264parse ! mpegtsmux alignment=7 ! udpsink host=127.0.0.1 port=%1", false, false},
    {"tcp", "h264parse ! mpegtsmux ! tcpserversink host=127.0.0.1 port=%1", false, true},
};

QString senderFor(const Kind &kind, quint16 port)
{
    return VideoTestStreams::liveTestPicture() + VideoTestStreams::liveEncoder(kind.h265) + QString::fromLatin1(kind.tail).arg(port);
}

// A session with a fake display sink.
struct Rig : VideoTestStreams::SessionRig
{
    GstElement *sink = nullptr;

    bool start(const QString &uri)
    {
        activity.resetFor(30000, 0);
        if (!SessionRig::start(uri)) {
            return false;
        }
        sink = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
        session->displayBranch()->setVideoSink(sink);
        return true;
    }
    void stop()
    {
        shutdown();
        if (sink) {
            gst_object_unref(sink);
            sink = nullptr;
        }
    }
    ~Rig() { stop(); }
};

void BM_TimeToFirstFrame(benchmark::State &state)
{
    const Kind &kind = kinds[state.range(0)];
    const quint16 port = freePort(kind.tcp);
    VideoTestStreams::LaunchedSender sender;
    if (!sender.start(senderFor(kind, port)) || (kind.tcp && !VideoTestStreams::LaunchedSender::waitForTcpServer(port, 20000))) {
        state.SkipWithError("the sender did not start");
        return;
    }
    const QString uri = QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(kind.scheme)).arg(port);
    for (auto _ : state) {
        Rig rig;
        QElapsedTimer clock;
        clock.start();
        if (!rig.start(uri) || !spin([&rig]() { return rig.listener.decoded(); })) {
            state.SkipWithError("no decoded frame");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(kind.scheme);
}
BENCHMARK(BM_TimeToFirstFrame)->DenseRange(0, 3)->ArgName("kind")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FinaliseAtStop(benchmark::State &state)
{
    const auto format = VideoReceiver::FileFormat(state.range(0));
    const quint16 port = freePort(false);
    VideoTestStreams::LaunchedSender sender;
    if (!sender.start(senderFor(kinds[0], port))) {
        state.SkipWithError("the sender did not start");
        return;
    }
    QTemporaryDir folder;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    int file = 0;
    for (auto _ : state) {
        Rig rig;
        const QString path = folder.filePath(QStringLiteral("clip%1.%2").arg(++file).arg(VideoReceiver::fileFormatExtension(format)));
        if (!rig.start(uri)) {
            state.SkipWithError("the session did not start");
            return;
        }
        rig.session->setRecording(RecordingBranch::Request{path, format});
        if (!spin([&rig]() { return !rig.listener.started.isEmpty(); })) {
            state.SkipWithError("the recording did not start");
            return;
        }
        (void) spin([]() { return false; }, 1000);
        QElapsedTimer clock;
        clock.start();
        rig.session->shutdown();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(VideoReceiver::fileFormatExtension(format).toStdString());
}
BENCHMARK(BM_FinaliseAtStop)->DenseRange(0, 2)->ArgName("format")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double cpuSeconds()
{
    struct rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_StreamingCpu(benchmark::State &state)
{
    const bool recording = state.range(0) != 0;
    const quint16 port = freePort(false);
    VideoTestStreams::LaunchedSender sender;
    if (!sender.start(senderFor(kinds[0], port))) {
        state.SkipWithError("the sender did not start");
        return;
    }
    QTemporaryDir folder;
    Rig rig;
    if (!rig.start(QStringLiteral("udp://127.0.0.1:%1").arg(port)) || !spin([&rig]() { return rig.listener.decoded(); })) {
        state.SkipWithError("no decoded frame");
        return;
    }
    if (recording) {
        rig.session->setRecording(RecordingBranch::Request{folder.filePath(QStringLiteral("cpu.mkv")), VideoReceiver::Mkv});
    }
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        (void) spin([]() { return false; }, 3000);
        cpu += cpuSeconds() - before;
        wall += double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    // Includes the event loop this benchmark spins; the difference between the rows is what counts.
    state.counters["cpu_percent"] = benchmark::Counter(wall > 0 ? cpu * 100.0 / wall : 0);
    state.SetLabel(recording ? "recording" : "display only");
}
BENCHMARK(BM_StreamingCpu)->Arg(0)->Arg(1)->ArgName("recording")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);


// --- Latency from sender to the QVideoSink -------------------------------------------------------
//
// The sender runs in this process, so that both ends read one steady clock: before the encoder a
// pad probe draws the frame's number into the picture (a row of 16x16 blocks along the top, white
// for a one bit, with a check nibble) and notes the time; the receiver's QVideoSink reads the number
// back from each frame it gets and looks the time up. The span thus covers encoding, payloading,
// loopback UDP, the receiver's jitter buffer, depayloading, decoding, the display sink's wait for
// the frame's clock time (not in low-latency mode) and the hand-over to the QVideoSink.

constexpr int counterBlock = 16;
constexpr int counterBits = 16;
constexpr int checkBits = 4;
constexpr int pictureWidth = 320;
constexpr int pictureHeight = 240;
constexpr int sentSlots = 1024;

quint32 codeOf(quint32 number)
{
    const quint32 value = number & 0xFFFFu;
    return value | ((~value & 0xFu) << counterBits);
}

class CountingSender : public VideoTestStreams::InProcessSender
{
public:
    // `transport` follows the encoder and sends to %1, the port.
    CountingSender(quint16 port, const QString &transport)
        : InProcessSender(QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=%1,height=%2,framerate=30/1 ! "
                                         "identity name=stamp ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=30 ! ")
                              .arg(pictureWidth)
                              .arg(pictureHeight)
                              + transport.arg(port),
                          false)
    {
        GstElement *stamp = element("stamp");
        if (!stamp) {
            return;
        }
        GstPad *pad = gst_element_get_static_pad(stamp, "src");
        (void) gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &CountingSender::_stamp, this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(stamp);
        (void) play();
    }

    /// When frame `number` went to the encoder (steady clock, ns); -1 when no longer known.
    qint64 sentAt(quint32 number) const
    {
        const Slot &slot = _sent[number % sentSlots];
        const qint64 time = slot.timeNs.load(std::memory_order_acquire);
        return (slot.number.load(std::memory_order_acquire) == number) ? time : -1;
    }

private:
    struct Slot
    {
        std::atomic<quint32> number{~0u};
        std::atomic<qint64> timeNs{0};
    };

    static GstPadProbeReturn _stamp(GstPad *, GstPadProbeInfo *info, gpointer self)
    {
        auto *sender = static_cast<CountingSender *>(self);
        GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        const quint32 number = sender->_next++;
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
            // I420 at this size: the luma plane first, one byte a pixel, rows of the picture's width.
            const quint32 code = codeOf(number);
            for (int bit = 0; bit < counterBits + checkBits; ++bit) {
                const guint8 luma = (code & (1u << bit)) ? 235 : 16;
                for (int y = 0; y < counterBlock; ++y) {
                    memset(map.data + size_t(y) * pictureWidth + size_t(bit) * counterBlock, luma, counterBlock);
                }
            }
            gst_buffer_unmap(buffer, &map);
        }
        Slot &slot = sender->_sent[number % sentSlots];
        slot.number.store(~0u, std::memory_order_release);
        slot.timeNs.store(steadyNs(), std::memory_order_release);
        slot.number.store(number, std::memory_order_release);
        return GST_PAD_PROBE_OK;
    }

    quint32 _next = 0;
    std::array<Slot, sentSlots> _sent;
};

/// The frame number drawn into `frame`, or -1 when it can't be read (or fails its check).
qint64 frameNumberOf(const QVideoFrame &source)
{
    QVideoFrame frame(source);
    if (!frame.isValid() || (frame.width() < (counterBits + checkBits) * counterBlock)) {
        return -1;
    }
    std::function<int(int, int)> luma;
    QImage image;
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const bool planarLuma = (format == QVideoFrameFormat::Format_YUV420P) || (format == QVideoFrameFormat::Format_YV12)
                            || (format == QVideoFrameFormat::Format_NV12) || (format == QVideoFrameFormat::Format_NV21);
    if (planarLuma) {
        if (!frame.map(QVideoFrame::ReadOnly)) {
            return -1;
        }
        const uchar *bits = frame.bits(0);
        const int stride = frame.bytesPerLine(0);
        luma = [bits, stride](int x, int y) { return int(bits[y * stride + x]); };
    } else {
        image = frame.toImage();
        if (image.isNull()) {
            return -1;
        }
        luma = [&image](int x, int y) { return qGray(image.pixel(x, y)); };
    }
    quint32 code = 0;
    for (int bit = 0; bit < counterBits + checkBits; ++bit) {
        // The block's middle, away from edges the encoder smears.
        if (luma(bit * counterBlock + counterBlock / 2, counterBlock / 2) > 128) {
            code |= 1u << bit;
        }
    }
    if (planarLuma) {
        frame.unmap();
    }
    const quint32 number = code & 0xFFFFu;
    return (codeOf(number) == code) ? qint64(number) : -1;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5))];
}

constexpr const char *rtpTransport = "rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1";
constexpr const char *mpegTsTransport = "h264parse ! mpegtsmux alignment=7 ! udpsink host=127.0.0.1 port=%1";

// The latency of each picture from the sender's encoder to the QVideoSink, and the pictures a
// second that reach it.
void measureLatencyToVideoSink(benchmark::State &state, const char *scheme, const char *transport, bool lowLatency, qint32 jitterMs)
{
    const quint16 port = freePort(false);
    CountingSender sender(port, QString::fromLatin1(transport));
    if (!sender.running()) {
        state.SkipWithError("the sender did not start");
        return;
    }
    VideoTestStreams::VideoSinkWindow output(true, QSize(pictureWidth, pictureHeight));
    GstVideoReceiver receiver;
    std::mutex lock;
    std::vector<double> pending;  // latencies (ms) not yet taken by the benchmark loop
    quint64 unreadable = 0;
    qint64 lastNumber = -1;
    (void) QObject::connect(&output.sink, &QVideoSink::videoFrameChanged, &output.sink, [&](const QVideoFrame &frame) {
        const qint64 arrived = steadyNs();
        const qint64 number = frameNumberOf(frame);
        const std::lock_guard<std::mutex> guard(lock);
        if (number < 0) {
            ++unreadable;
            return;
        }
        if (number == lastNumber) {
            return;
        }
        lastNumber = number;
        const qint64 sent = sender.sentAt(quint32(number));
        if (sent > 0) {
            pending.push_back(double(arrived - sent) / 1e6);
        }
    }, Qt::DirectConnection);
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port);
    source.lowLatency = lowLatency;
    source.jitterLatencyMs = jitterMs;
    receiver.setVideoOutput(&output.item);
    receiver.setSource(source);
    receiver.setActive(true);
    // A second of frames first: the decoder's start and the first key frame are not the steady state.
    const auto taken = [&]() {
        const std::lock_guard<std::mutex> guard(lock);
        return pending.size();
    };
    if (!spin([&]() { return taken() >= 30; }, 30000)) {
        state.SkipWithError("no readable frames reached the QVideoSink");
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        pending.clear();
        unreadable = 0;
    }
    std::vector<double> latencies;
    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        if (!spin([&]() { return taken() > 0; }, 10000)) {
            state.SkipWithError("frames stopped");
            return;
        }
        const std::lock_guard<std::mutex> guard(lock);
        const double ms = pending.front();
        pending.erase(pending.begin());
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    receiver.setActive(false);
    (void) spin([&receiver]() { return receiver.state() == VideoReceiver::Stopped; }, 10000);
    double sum = 0;
    for (const double ms : latencies) {
        sum += ms;
    }
    state.counters["mean_ms"] = latencies.empty() ? 0 : sum / double(latencies.size());
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["max_ms"] = percentile(latencies, 1.0);
    state.counters["min_ms"] = percentile(latencies, 0.0);
    state.counters["unreadable_frames"] = double(unreadable);
    state.counters["frames_per_s"] = seconds > 0 ? double(latencies.size()) / seconds : 0;
    state.SetLabel(std::string(scheme) + ", " + (lowLatency ? "low latency" : "normal") + ", jitter buffer " + std::to_string(jitterMs) + " ms");
}

void BM_LatencyToVideoSink(benchmark::State &state)
{
    measureLatencyToVideoSink(state, "udp", rtpTransport, state.range(0) != 0, qint32(state.range(1)));
}
BENCHMARK(BM_LatencyToVideoSink)
    ->ArgsProduct({{0, 1}, {0, 80, 500}})
    ->ArgNames({"lowLatency", "jitterMs"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(150);

// The same over MPEG-TS from GStreamer's muxer: the demuxer stamps pictures through the stream's
// clock reference, and the display waits out only the latency the settings give.
void BM_MpegTsLatencyToVideoSink(benchmark::State &state)
{
    measureLatencyToVideoSink(state, "mpegts", mpegTsTransport, state.range(0) != 0, 80);
}
BENCHMARK(BM_MpegTsLatencyToVideoSink)->Arg(0)->Arg(1)->ArgName("lowLatency")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

// --- Soak ----------------------------------------------------------------------------------------
//
// A receiver showing and recording a UDP stream whose sender is killed every 20 s and started again
// 2 s later (beyond the 1 s timeout, so each restart is a reconnect and a new part file). Resident
// memory, threads and open descriptors of this process once the stream first plays and at the end
// (before stopping); MOX_BENCH_SOAK_S sets the length in seconds (default 120; 600 for the long run).

struct ProcessFigures
{
    double rssMiB = 0;
    int threads = 0;
    int descriptors = 0;
};

ProcessFigures processFigures()
{
    ProcessFigures figures;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2) {
                continue;
            }
            if (fields.at(0) == "VmRSS:") {
                figures.rssMiB = fields.at(1).toDouble() / 1024.0;
            } else if (fields.at(0) == "Threads:") {
                figures.threads = fields.at(1).toInt();
            }
        }
    }
    figures.descriptors = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    return figures;
}

void BM_SoakWithRestarts(benchmark::State &state)
{
    const int totalS = qMax(40, qEnvironmentVariableIntValue("MOX_BENCH_SOAK_S") > 0 ? qEnvironmentVariableIntValue("MOX_BENCH_SOAK_S") : 120);
    constexpr int restartEveryS = 20;
    constexpr int gapS = 2;
    const quint16 port = freePort(false);
    QTemporaryDir folder;
    for (auto _ : state) {
        auto sender = std::make_unique<VideoTestStreams::LaunchedSender>();
        if (!sender->start(senderFor(kinds[0], port))) {
            state.SkipWithError("the sender did not start");
            return;
        }
        VideoTestStreams::VideoSinkWindow output(true, QSize(pictureWidth, pictureHeight));
        GstVideoReceiver receiver;
        quint64 frames = 0;
        int parts = 0;
        (void) QObject::connect(&output.sink, &QVideoSink::videoFrameChanged, &output.sink, [&frames]() { ++frames; });
        (void) QObject::connect(&receiver, &VideoReceiver::recordingStarted, &receiver, [&parts]() { ++parts; });
        VideoReceiver::SourceConfig source;
        source.uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
        source.timeoutS = 1;
        receiver.setVideoOutput(&output.item);
        receiver.setSource(source);
        receiver.setActive(true);
        if (!spin([&receiver]() { return receiver.decoding(); }, 30000)) {
            state.SkipWithError("the stream did not play");
            return;
        }
        receiver.startRecording(folder.filePath(QStringLiteral("soak.mkv")), VideoReceiver::Mkv);
        (void) spin([&parts]() { return parts > 0; }, 10000);
        const ProcessFigures start = processFigures();
        QElapsedTimer clock;
        clock.start();
        int restarts = 0;
        while (clock.elapsed() < qint64(totalS) * 1000) {
            const qint64 nextRestart = qint64(restarts + 1) * restartEveryS * 1000;
            (void) spin([&clock, nextRestart, totalS]() { return clock.elapsed() >= qMin(nextRestart, qint64(totalS) * 1000); }, 1000000);
            if (clock.elapsed() >= qint64(totalS) * 1000) {
                break;
            }
            sender.reset();
            (void) spin([]() { return false; }, gapS * 1000);
            sender = std::make_unique<VideoTestStreams::LaunchedSender>();
            if (!sender->start(senderFor(kinds[0], port))) {
                state.SkipWithError("the sender did not start again");
                return;
            }
            ++restarts;
        }
        const bool playing = spin([&receiver]() { return receiver.decoding(); }, 30000);
        const ProcessFigures end = processFigures();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        receiver.stopRecording();
        receiver.setActive(false);
        (void) spin([&receiver]() { return receiver.state() == VideoReceiver::Stopped && !receiver.recording(); }, 20000);
        state.counters["rss_start_MiB"] = start.rssMiB;
        state.counters["rss_end_MiB"] = end.rssMiB;
        state.counters["threads_start"] = start.threads;
        state.counters["threads_end"] = end.threads;
        state.counters["fds_start"] = start.descriptors;
        state.counters["fds_end"] = end.descriptors;
        state.counters["restarts"] = restarts;
        state.counters["parts"] = parts;
        state.counters["frames"] = double(frames);
        state.counters["playing_at_end"] = playing ? 1 : 0;
        state.SetLabel(std::to_string(totalS) + " s");
    }
}
BENCHMARK(BM_SoakWithRestarts)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_GstPipeline"));
    VideoBackend *backend = VideoBackend::instance();
    VideoBackend::InitRequest request;
    request.environment = backend->prepareEnvironment();
    if (!backend->initialize(request)) {
        qCritical("GStreamer did not start");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
