// One pipeline session against a gst-launch-1.0 sender on loopback:
// - time from the session's start to the first decoded frame at the display sink, per stream
//   kind (RTP H.264 and H.265 over UDP, MPEG-TS over UDP and TCP);
// - how long the shutdown takes to finalise a running recording (MKV, MOV, MP4);
// - the process's CPU time per second of streaming with recording off and on.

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

#include <sys/resource.h>

#include <QtCore/QThread>

#include <memory>

#include "PipelineDotDumper.h"
#include "PipelineSession.h"
#include "VideoBackend.h"

namespace {

struct Listener : PipelineSession::Listener
{
    bool decoding = false;
    bool recordingStarted = false;
    void decodingChanged(bool value) override { decoding = decoding || value; }
    void decoderChanged(const QString &) override {}
    void decoderFailing() override {}
    void streamingStarted() override {}
    void onSessionFailed(const PipelineSession::Failure &) override {}
    void onRecordingStarted(const QString &) override { recordingStarted = true; }
    void onRecordingFinished(const QString &, const QString &) override {}
    void onRecordingFailed(const QString &, const QString &, bool) override {}
};

// A gst-launch-1.0 sender for as long as the object lives.
class Sender
{
public:
    bool start(const QString &description)
    {
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        if (launcher.isEmpty()) {
            return false;
        }
        _process.setStandardOutputFile(QProcess::nullDevice());
        _process.setStandardErrorFile(QProcess::nullDevice());
        _process.start(launcher, QStringList{QStringLiteral("-q")} + QProcess::splitCommand(description));
        return _process.waitForStarted(10000);
    }
    ~Sender()
    {
        _process.kill();
        (void) _process.waitForFinished(10000);
    }

private:
    QProcess _process;
};

quint16 freePort(bool tcp)
{
    if (tcp) {
        QTcpServer server;
        return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
    }
    QUdpSocket socket;
    return socket.bind(QHostAddress::LocalHost, 0) ? socket.localPort() : 0;
}

bool waitForTcp(quint16 port)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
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
    const QString encoder = kind.h265 ? QStringLiteral("x265enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! ")
                                      : QStringLiteral("x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! ");
    return QStringLiteral("videotestsrc is-live=true ! video/x-raw,format=I420,width=320,height=240,framerate=30/1 ! ") + encoder
           + QString::fromLatin1(kind.tail).arg(port);
}

struct Rig
{
    Listener listener;
    StreamActivity activity;
    PipelineDotDumper dumper;
    GstElement *sink = nullptr;
    std::unique_ptr<PipelineSession> session;

    bool start(const QString &uri)
    {
        activity.resetFor(30000, 0);
        listener = Listener();
        session = std::make_unique<PipelineSession>(uri, uri, false, 80, &listener, &activity, &dumper);
        if (!session->start()) {
            return false;
        }
        sink = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
        session->displayBranch()->setVideoSink(sink);
        return true;
    }
    void stop()
    {
        if (session) {
            session->shutdown();
            session.reset();
        }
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
    Sender sender;
    if (!sender.start(senderFor(kind, port)) || (kind.tcp && !waitForTcp(port))) {
        state.SkipWithError("the sender did not start");
        return;
    }
    const QString uri = QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(kind.scheme)).arg(port);
    for (auto _ : state) {
        Rig rig;
        QElapsedTimer clock;
        clock.start();
        if (!rig.start(uri) || !spin([&rig]() { return rig.listener.decoding; })) {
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
    Sender sender;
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
        if (!spin([&rig]() { return rig.listener.recordingStarted; })) {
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
    Sender sender;
    if (!sender.start(senderFor(kinds[0], port))) {
        state.SkipWithError("the sender did not start");
        return;
    }
    QTemporaryDir folder;
    Rig rig;
    if (!rig.start(QStringLiteral("udp://127.0.0.1:%1").arg(port)) || !spin([&rig]() { return rig.listener.decoding; })) {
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
