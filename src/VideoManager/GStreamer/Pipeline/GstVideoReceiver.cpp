#include "GstVideoReceiver.h"

#include "GStreamer.h"
#include "GStreamerHelpers.h"
#include "GStreamerRuntime.h"
#include "GstHwBuffers.h"
#include "GstMoxVideoSinkBin.h"
#include "MOXNetworkHelper.h"
#include "MOXQVideoSinkController.h"

#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>

#include <gst/gst.h>
#include <gst/video/video.h>

MOX_LOGGING_CATEGORY(GstVideoReceiverLog, "Video.GStreamer.GstVideoReceiver")

namespace GstVideoReceiverDetail {

constexpr int busPollIntervalMs = 50;
constexpr int tickIntervalMs = 1000;
// An RTSP session takes its time to set up before the first buffer.
constexpr qint64 rtspStartGraceMs = 5000;

GstElement *make(const char *factory, QString &missing)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element && missing.isEmpty()) {
        missing = QString::fromLatin1(factory);
    }
    return element;
}

} // namespace GstVideoReceiverDetail

struct GstVideoReceiverCallbacks
{
    // The pad-added handlers run on streaming threads: they are given the element they link to
    // (a reference the connection holds) and touch nothing of the receiver.
    static void rtspPadAdded(GstElement *source, GstPad *pad, gpointer userData)
    {
        Q_UNUSED(source);
        GstPad *sinkPad = gst_element_get_static_pad(static_cast<GstElement *>(userData), "sink");
        if (!gst_pad_is_linked(sinkPad)) {
            GstCaps *caps = gst_pad_get_current_caps(pad);
            const GstStructure *structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
            const gchar *media = structure ? gst_structure_get_string(structure, "media") : nullptr;
            const gchar *encoding = structure ? gst_structure_get_string(structure, "encoding-name") : nullptr;
            if ((g_strcmp0(media, "video") == 0) && (g_strcmp0(encoding, "H264") == 0)) {
                if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK) {
                    qCWarning(GstVideoReceiverLog) << "RTSP stream pad could not be linked";
                }
            } else {
                qCDebug(GstVideoReceiverLog) << "RTSP stream not played:" << (media ? media : "?") << (encoding ? encoding : "?");
            }
            if (caps) {
                gst_caps_unref(caps);
            }
        }
        gst_object_unref(sinkPad);
    }

    static void decoderPadAdded(GstElement *decoder, GstPad *pad, gpointer userData)
    {
        Q_UNUSED(decoder);
        GstPad *sinkPad = gst_element_get_static_pad(static_cast<GstElement *>(userData), "sink");
        if (sinkPad && !gst_pad_is_linked(sinkPad)) {
            if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK) {
                qCWarning(GstVideoReceiverLog) << "decoded video could not be linked to the display sink";
            }
        }
        if (sinkPad) {
            gst_object_unref(sinkPad);
        }
    }

    static void releaseElement(gpointer element, GClosure *)
    {
        gst_object_unref(element);
    }

    static GstPadProbeReturn countBytes(GstPad *, GstPadProbeInfo *info, gpointer userData)
    {
        if (GstBuffer *buffer = gst_pad_probe_info_get_buffer(info)) {
            static_cast<GstVideoReceiver *>(userData)->_bytes.fetch_add(gst_buffer_get_size(buffer), std::memory_order_relaxed);
        }
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn countFrames(GstPad *pad, GstPadProbeInfo *info, gpointer userData)
    {
        Q_UNUSED(info);
        auto *self = static_cast<GstVideoReceiver *>(userData);
        self->_frames.fetch_add(1, std::memory_order_relaxed);
        if (!self->_firstFrameSeen.exchange(true)) {
            QSize size;
            if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
                GstVideoInfo videoInfo;
                if (gst_video_info_from_caps(&videoInfo, caps)) {
                    size = QSize(GST_VIDEO_INFO_WIDTH(&videoInfo), GST_VIDEO_INFO_HEIGHT(&videoInfo));
                }
                gst_caps_unref(caps);
            }
            (void) QMetaObject::invokeMethod(self, [self, size]() { self->_firstFrame(size); }, Qt::QueuedConnection);
        }
        return GST_PAD_PROBE_OK;
    }
};

GstVideoReceiver::GstVideoReceiver(QObject *parent)
    : VideoReceiver(parent)
    , _supervisor(this)
    , _statsTracker(&_supervisor)
{
    _busTimer.setInterval(GstVideoReceiverDetail::busPollIntervalMs);
    (void) connect(&_busTimer, &QTimer::timeout, this, &GstVideoReceiver::_pollBus);
    _tickTimer.setInterval(GstVideoReceiverDetail::tickIntervalMs);
    (void) connect(&_tickTimer, &QTimer::timeout, this, &GstVideoReceiver::_tick);
    (void) connect(&_supervisor, &StreamSupervisor::stateChanged, this, [this](VideoReceiver::State state) { _setState(state); });
    (void) connect(&_supervisor, &StreamSupervisor::reconnectDue, this, &GstVideoReceiver::_start);
}

GstVideoReceiver::~GstVideoReceiver()
{
    _stopPipeline();
}

void GstVideoReceiver::onSourceChanged()
{
    _supervisor.reset();
    _setLastError(QString());
    if (active()) {
        _start();
    }
}

void GstVideoReceiver::onActiveChanged()
{
    if (active()) {
        _start();
    } else {
        _stopPipeline();
        // A reconnect still waiting would start the stream again after it was switched off.
        _supervisor.reset();
        _supervisor._setState(StreamSupervisor::Phase::Stopped);
        _setLastError(QString());
    }
}

void GstVideoReceiver::onRestart()
{
    _start();
}

void GstVideoReceiver::onVideoOutputChanged()
{
    _bindSink();
}

void GstVideoReceiver::onStartRecording(const QString &path, VideoReceiver::FileFormat format)
{
    Q_UNUSED(format);
    qCWarning(GstVideoReceiverLog) << "Not recording" << name() << "to" << path << "- recording is not in this build";
    emit errorOccurred(tr("Unable to record video: recording is not available in this version."));
}

void GstVideoReceiver::onStopRecording()
{
}

void GstVideoReceiver::_bindSink()
{
    if (!_controller) {
        return;
    }
    _controller->setVideoSink(QPointer<QVideoSink>(videoSink()));
    _controller->setOutputItem(videoOutput());
}

void GstVideoReceiver::_start()
{
    _stopPipeline();
    if (!active()) {
        return;
    }
    const QString redacted = MOXNetworkHelper::redactedUrl(source().uri);
    const VideoSourceAddress address = VideoSourceAddress::fromUri(source().uri);
    if (!address.isValid()) {
        // Refused before anything reaches GStreamer: nothing starts, the address stays redacted.
        qCWarning(GstVideoReceiverLog) << name() << address.error;
        _supervisor._setState(StreamSupervisor::Phase::Stopped);
        _setLastError(address.error);
        emit errorOccurred(tr("The video address of %1 is not valid: %2").arg(name(), address.error));
        return;
    }
    if ((address.kind != VideoSourceAddress::Kind::UdpH264) && (address.kind != VideoSourceAddress::Kind::Rtsp)) {
        qCWarning(GstVideoReceiverLog) << name() << "stream type not played by this build:" << redacted;
        _supervisor._setState(StreamSupervisor::Phase::Stopped);
        _setLastError(tr("This kind of video stream (%1) is not supported yet.").arg(redacted));
        emit errorOccurred(lastError());
        return;
    }
    if (GStreamer::Runtime::state() != GStreamer::Runtime::State::Initialized) {
        qCWarning(GstVideoReceiverLog) << name() << "GStreamer is not initialised";
        _supervisor._setState(StreamSupervisor::Phase::Stopped);
        _setLastError(tr("The video backend is not ready."));
        return;
    }
    _supervisor._setState(StreamSupervisor::Phase::Connecting);
    if (!_buildPipeline(address)) {
        return;
    }
    qCDebug(GstVideoReceiverLog) << name() << "started" << redacted;
}

bool GstVideoReceiver::_buildPipeline(const VideoSourceAddress &address)
{
    using namespace GstVideoReceiverDetail;
    QString missing;
    _rtsp = address.kind == VideoSourceAddress::Kind::Rtsp;
    GstElement *pipeline = gst_pipeline_new(name().toUtf8().constData());
    GstElement *input = make(_rtsp ? "rtspsrc" : "udpsrc", missing);
    GstElement *jitter = _rtsp ? nullptr : make("rtpjitterbuffer", missing);
    GstElement *depay = make("rtph264depay", missing);
    GstElement *parser = make("h264parse", missing);
    GstElement *decoder = make("decodebin3", missing);
    GStreamer::VideoSinkConfig sinkConfig;
    sinkConfig.conversionElement = sinkOptions().conversionElement;
    sinkConfig.disablePar = sinkOptions().disablePar;
    sinkConfig.gpuZeroCopy = sinkOptions().gpuZeroCopy;
    GstElement *sinkBin = missing.isEmpty() ? GStreamer::createVideoSink(sinkConfig) : nullptr;
    if (!missing.isEmpty() || !sinkBin) {
        for (GstElement *element : {input, jitter, depay, parser, decoder}) {
            if (element) {
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        gst_object_unref(pipeline);
        _failed(missing.isEmpty() ? tr("The video display could not be created.") : tr("GStreamer element missing: %1").arg(missing), true);
        return false;
    }
    // createVideoSink gave an owned reference; the bin takes its own.
    gst_bin_add_many(GST_BIN(pipeline), input, depay, parser, decoder, sinkBin, nullptr);
    gst_object_unref(sinkBin);
    bool linked = gst_element_link_many(depay, parser, decoder, nullptr);

    const SourceConfig &config = source();
    if (_rtsp) {
        QUrl url = address.url;
        const QString user = url.userName(QUrl::FullyDecoded);
        const QString password = url.password(QUrl::FullyDecoded);
        url.setUserInfo(QString());
        // Credentials go to their own properties, never into the location.
        g_object_set(input, "location", url.toString(QUrl::FullyEncoded).toUtf8().constData(), "latency",
                     static_cast<guint>(config.lowLatency ? 0 : qMax(0, config.jitterLatencyMs)), nullptr);
        if (!user.isEmpty()) {
            g_object_set(input, "user-id", user.toUtf8().constData(), "user-pw", password.toUtf8().constData(), nullptr);
        }
        (void) g_signal_connect_data(input, "pad-added", G_CALLBACK(&GstVideoReceiverCallbacks::rtspPadAdded), gst_object_ref(depay),
                                     &GstVideoReceiverCallbacks::releaseElement, GConnectFlags(0));
        _countsBytes = false;
    } else {
        GstCaps *rtpCaps = gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "video", "clock-rate", G_TYPE_INT, 90000, "encoding-name",
                                               G_TYPE_STRING, "H264", nullptr);
        g_object_set(input, "address", address.host.toUtf8().constData(), "port", static_cast<int>(address.port), "caps", rtpCaps, nullptr);
        gst_caps_unref(rtpCaps);
        g_object_set(jitter, "latency", static_cast<guint>(config.lowLatency ? 0 : qMax(0, config.jitterLatencyMs)), nullptr);
        gst_bin_add(GST_BIN(pipeline), jitter);
        linked = linked && gst_element_link_many(input, jitter, depay, nullptr);
        GstPad *udpPad = gst_element_get_static_pad(input, "src");
        (void) gst_pad_add_probe(udpPad, GST_PAD_PROBE_TYPE_BUFFER, &GstVideoReceiverCallbacks::countBytes, this, nullptr);
        gst_object_unref(udpPad);
        _countsBytes = true;
    }
    (void) g_signal_connect_data(decoder, "pad-added", G_CALLBACK(&GstVideoReceiverCallbacks::decoderPadAdded), gst_object_ref(sinkBin),
                                 &GstVideoReceiverCallbacks::releaseElement, GConnectFlags(0));
    // The sink bin makes its own "sink" pad only when it goes to READY: frames are counted where
    // they end, at the inner video sink.
    GstElement *frameSink = gst_mox_video_sink_bin_get_qvideosink(sinkBin);
    GstPad *sinkPad = gst_element_get_static_pad(frameSink ? frameSink : sinkBin, "sink");
    if (sinkPad) {
        (void) gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, &GstVideoReceiverCallbacks::countFrames, this, nullptr);
        gst_object_unref(sinkPad);
    } else {
        qCWarning(GstVideoReceiverLog) << "No pad to count frames on: decoding is never reported";
    }
    if (frameSink) {
        gst_object_unref(frameSink);
    }

    _pipeline = pipeline;
    _sinkBin = sinkBin;
    _jitterBuffer = jitter;
    if (GstElement *inner = gst_mox_video_sink_bin_get_qvideosink(sinkBin)) {
        _controller = new MOXQVideoSinkController(inner, this);
        gst_object_unref(inner);
    }
    _bindSink();

    if (!linked) {
        _failed(tr("The video pipeline could not be linked."), true);
        return false;
    }
    _bytes = 0;
    _frames = 0;
    _framesAtLastTick = 0;
    _firstFrameSeen = false;
    _statsTracker.reset();
    _attemptClock.start();
    _sinceLastFrame.invalidate();
    if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        _failed(tr("The video pipeline did not start (is the port in use?)"), false);
        return false;
    }
    _busTimer.start();
    _tickTimer.start();
    return true;
}

void GstVideoReceiver::_stopPipeline()
{
    _busTimer.stop();
    _tickTimer.stop();
    if (_controller) {
        _controller->prepareForRelease();
        delete _controller;
        _controller = nullptr;
    }
    if (_pipeline) {
        // Ends the streaming threads before anything they use goes away.
        (void) gst_element_set_state(_pipeline, GST_STATE_NULL);
        gst_object_unref(_pipeline);
        _pipeline = nullptr;
        qCDebug(GstVideoReceiverLog) << name() << "stopped";
    }
    _sinkBin = nullptr;
    _jitterBuffer = nullptr;
    _setDecoding(false);
    if (_statsTracker.reset()) {
        _setStats(_statsTracker.stats());
    }
}

void GstVideoReceiver::_failed(const QString &error, bool fatal)
{
    qCDebug(GstVideoReceiverLog) << name() << "failed:" << error;
    _stopPipeline();
    const StreamSupervisor::FailureAction action = _supervisor.reportFailure(error, fatal, source().autoReconnect);
    _setLastError(error);
    if (action.stopped) {
        emit errorOccurred(tr("Video stream %1 stopped: %2").arg(name(), error));
    }
}

void GstVideoReceiver::_pollBus()
{
    if (!_pipeline) {
        return;
    }
    GstBus *bus = gst_element_get_bus(_pipeline);
    GstMessage *message = gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    gst_object_unref(bus);
    if (!message) {
        return;
    }
    QString text = tr("The video stream ended.");
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        GstHwBuffers::noteGstError(error, debug);
        text = QString::fromUtf8(error ? error->message : "unknown error");
        qCDebug(GstVideoReceiverLog) << name() << "pipeline error:" << text << (debug ? debug : "");
        if (error) {
            g_error_free(error);
        }
        g_free(debug);
    }
    gst_message_unref(message);
    _failed(text, false);
}

void GstVideoReceiver::_firstFrame(QSize size)
{
    if (!_pipeline) {
        return;
    }
    _sinceLastFrame.start();
    _supervisor.markStreaming();
    _setLastError(QString());
    _setDecoding(true);
    if (size.isValid()) {
        _setVideoSize(size);
    }
}

void GstVideoReceiver::_tick()
{
    if (!_pipeline) {
        return;
    }
    const quint64 frames = _frames.load(std::memory_order_relaxed);
    if (frames != _framesAtLastTick) {
        _framesAtLastTick = frames;
        _sinceLastFrame.start();
    }
    const qint64 timeoutMs = qMax<qint64>(1000, source().timeoutS * 1000);
    const bool started = _firstFrameSeen.load();
    if (!started) {
        const qint64 allowed = timeoutMs + (_rtsp ? GstVideoReceiverDetail::rtspStartGraceMs : 0);
        if (_attemptClock.elapsed() > allowed) {
            _failed(tr("No video received within %1 s.").arg(allowed / 1000), false);
        }
        return;
    }
    if (_sinceLastFrame.isValid() && (_sinceLastFrame.elapsed() > timeoutMs)) {
        _failed(tr("The video stream stalled."), false);
        return;
    }

    FrameRateMeter::Sample sample;
    guint64 delivered = 0;
    guint64 dropped = 0;
    if (GstElement *inner = _sinkBin ? gst_mox_video_sink_bin_get_qvideosink(_sinkBin) : nullptr) {
        g_object_get(inner, "frames-delivered", &delivered, "frames-dropped", &dropped, nullptr);
        gst_object_unref(inner);
    }
    sample.frames = delivered;
    sample.dropped = dropped;
    if (_countsBytes) {
        sample.bytes = _bytes.load(std::memory_order_relaxed);
    }
    if (_jitterBuffer) {
        GstStructure *stats = nullptr;
        g_object_get(_jitterBuffer, "stats", &stats, nullptr);
        if (stats) {
            guint64 pushed = 0;
            guint64 lost = 0;
            (void) gst_structure_get_uint64(stats, "num-pushed", &pushed);
            (void) gst_structure_get_uint64(stats, "num-lost", &lost);
            sample.packets = std::make_pair(static_cast<quint64>(pushed), static_cast<quint64>(lost));
            gst_structure_free(stats);
        }
    }
    VideoStreamStats stats;
    stats.codec = QStringLiteral("H.264");
    stats.gpuPath = QString::fromLatin1(hwVideoBufferPathName(static_cast<int>(HwVideoBufferPath::Cpu)));
    if (_statsTracker.fill(sample, stats, nullptr)) {
        _setStats(_statsTracker.stats());
    }
}
