#include "GstVideoReceiver.h"

#include "GStreamer.h"
#include "GStreamerHelpers.h"
#include "GStreamerRuntime.h"
#include "GstHwBuffers.h"
#include "GstSourceFactory.h"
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
    // The source bin's ghost pad goes to the decoder; its caps name the codec.
    static void sourcePadAdded(GstElement *sourceBin, GstPad *pad, gpointer userData)
    {
        auto *self = static_cast<GstVideoReceiver *>(userData);
        GstElement *bin = GST_ELEMENT(gst_element_get_parent(sourceBin));
        GstElement *decoder = nullptr;
        if (bin) {
            GstIterator *it = gst_bin_iterate_elements(GST_BIN(bin));
            GValue item = G_VALUE_INIT;
            while (!decoder && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                auto *element = GST_ELEMENT(g_value_get_object(&item));
                GstElementFactory *factory = gst_element_get_factory(element);
                if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "decodebin3") == 0) {
                    decoder = GST_ELEMENT(gst_object_ref(element));
                }
                g_value_reset(&item);
            }
            g_value_unset(&item);
            gst_iterator_free(it);
            gst_object_unref(bin);
        }
        if (!decoder) {
            return;
        }
        GstPad *sinkPad = gst_element_get_static_pad(decoder, "sink");
        if (sinkPad && !gst_pad_is_linked(sinkPad) && (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK)) {
            qCWarning(GstVideoReceiverLog) << "The stream's video could not be linked to the decoder";
        }
        if (sinkPad) {
            gst_object_unref(sinkPad);
        }
        gst_object_unref(decoder);
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps) {
            caps = gst_pad_query_caps(pad, nullptr);
        }
        QString codec;
        if (caps && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps)) {
            const gchar *media = gst_structure_get_name(gst_caps_get_structure(caps, 0));
            codec = g_strcmp0(media, "video/x-h264") == 0   ? QStringLiteral("H.264")
                    : g_strcmp0(media, "video/x-h265") == 0 ? QStringLiteral("H.265")
                                                             : QString::fromUtf8(media);
        }
        if (caps) {
            gst_caps_unref(caps);
        }
        (void) QMetaObject::invokeMethod(self, [self, codec]() { self->_codec = codec; }, Qt::QueuedConnection);
    }

    static GstElement *findJitterBuffer(GstElement *sourceBin)
    {
        GstElement *found = nullptr;
        GstIterator *it = gst_bin_iterate_elements(GST_BIN(sourceBin));
        GValue item = G_VALUE_INIT;
        while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory *factory = gst_element_get_factory(element);
            if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtpjitterbuffer") == 0) {
                found = element;
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        return found;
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
    const SourceConfig &config = source();
    GStreamer::SourceFactory::Config sourceConfig;
    sourceConfig.jitterBuffer = config.lowLatency ? 0 : 1;
    sourceConfig.latencyMs = config.jitterLatencyMs;
    sourceConfig.retransmission = !config.lowLatency && (config.jitterLatencyMs >= 40);
    GStreamer::GstObjectPtr<GstPad> ingressPad;
    GstElement *sourceBin = GStreamer::SourceFactory::create(config.uri, sourceConfig, &ingressPad);
    if (!sourceBin) {
        _failed(tr("The video source could not be created for %1.").arg(MOXNetworkHelper::redactedUrl(config.uri)), true);
        return false;
    }
    GstElement *pipeline = gst_pipeline_new(name().toUtf8().constData());
    GstElement *decoder = make("decodebin3", missing);
    GStreamer::VideoSinkConfig sinkConfig;
    sinkConfig.conversionElement = sinkOptions().conversionElement;
    sinkConfig.disablePar = sinkOptions().disablePar;
    sinkConfig.gpuZeroCopy = sinkOptions().gpuZeroCopy;
    GstElement *sinkBin = missing.isEmpty() ? GStreamer::createVideoSink(sinkConfig) : nullptr;
    if (!missing.isEmpty() || !sinkBin) {
        for (GstElement *element : {sourceBin, decoder}) {
            if (element) {
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        gst_object_unref(pipeline);
        _failed(missing.isEmpty() ? tr("The video display could not be created.") : tr("GStreamer element missing: %1").arg(missing), true);
        return false;
    }
    // createVideoSink gave an owned reference; the bin takes its own.
    gst_bin_add_many(GST_BIN(pipeline), sourceBin, decoder, sinkBin, nullptr);
    gst_object_unref(sinkBin);
    bool linked = true;
    _codec.clear();
    // The source bin shows its parsed video on a ghost pad, at once or once the stream is known.
    if (GstPad *early = gst_element_get_static_pad(sourceBin, "src")) {
        GstVideoReceiverCallbacks::sourcePadAdded(sourceBin, early, this);
        gst_object_unref(early);
    }
    (void) g_signal_connect(sourceBin, "pad-added", G_CALLBACK(&GstVideoReceiverCallbacks::sourcePadAdded), this);

    _countsBytes = false;
    if (!_rtsp) {
        GstElement *input = gst_bin_get_by_name(GST_BIN(sourceBin), "source");
        if (GstPad *inputPad = input ? gst_element_get_static_pad(input, "src") : nullptr) {
            (void) gst_pad_add_probe(inputPad, GST_PAD_PROBE_TYPE_BUFFER, &GstVideoReceiverCallbacks::countBytes, this, nullptr);
            gst_object_unref(inputPad);
            _countsBytes = true;
        }
        if (input) {
            gst_object_unref(input);
        }
    }
    GstElement *jitter = GstVideoReceiverCallbacks::findJitterBuffer(sourceBin);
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
    stats.codec = _codec;
    stats.gpuPath = QString::fromLatin1(hwVideoBufferPathName(static_cast<int>(HwVideoBufferPath::Cpu)));
    if (_statsTracker.fill(sample, stats, nullptr)) {
        _setStats(_statsTracker.stats());
    }
}
