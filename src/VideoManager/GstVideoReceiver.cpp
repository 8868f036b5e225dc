/*
 * Turns an H.264 network stream into RGBx images and hands the newest one to the GUI thread.
 * start() tears down the previous pipeline, then creates, links and plays a new one; stop() is the
 * shared way back, used by the destructor, by failed starts and when the bus reports an error or
 * the end of the stream. GStreamer's threads enter through static callbacks and leave their
 * results in a mutex-guarded frame and in atomics. Two timers on the object's own thread poll the
 * bus and turn the counters into rates.
 */
#include "GstVideoReceiver.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <mutex>

MOX_LOGGING_CATEGORY(GstVideoReceiverLog, "Video.GStreamer.GstVideoReceiver")

namespace GstVideoReceiverDetail {

// The pipeline has no other error path to the GUI, so a failure can go unnoticed for about this
// long.
constexpr int busPollIntervalMs = 100;
constexpr int statsIntervalMs = 1000;

// Keeps only the first missing factory name, so a caller can create a whole set of elements and
// check `missing` once at the end. The result may be null until that check.
GstElement *makeElement(const char *factory, QString &missing)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element && missing.isEmpty()) {
        missing = QString::fromLatin1(factory);
    }
    return element;
}

// The first H.264 decoder this system has.
GstElement *makeH264Decoder()
{
    for (const char *factory : {"avdec_h264", "openh264dec"}) {
        if (GstElement *decoder = gst_element_factory_make(factory, nullptr)) {
            return decoder;
        }
    }
    return nullptr;
}

} // namespace GstVideoReceiverDetail

// Plain static functions, because GStreamer takes C function pointers. Each receives the
// GstVideoReceiver as `userData`, so the receiver must outlive the pipeline's threads.
struct GstVideoReceiverCallbacks
{
    static GstFlowReturn newSample(GstAppSink *appSink, gpointer userData);
    static void padAdded(GstElement *source, GstPad *pad, gpointer userData);
    static GstPadProbeReturn countBytes(GstPad *pad, GstPadProbeInfo *probeInfo, gpointer userData);
};

GstVideoReceiver::GstVideoReceiver(QObject *parent)
    : QObject(parent)
{
    _busTimer.setInterval(GstVideoReceiverDetail::busPollIntervalMs);
    (void) connect(&_busTimer, &QTimer::timeout, this, &GstVideoReceiver::_pollBus);
    _statsTimer.setInterval(GstVideoReceiverDetail::statsIntervalMs);
    (void) connect(&_statsTimer, &QTimer::timeout, this, &GstVideoReceiver::_publishStats);
}

// Stopping in the destructor body matters: the mutex, frame and atomics used by the callbacks are
// members and are destroyed only after it.
GstVideoReceiver::~GstVideoReceiver()
{
    stop();
}

// The outcome is cached with the flag, so a failed initialisation is not tried again and later
// callers get the same false.
bool GstVideoReceiver::initGStreamer()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, []() {
        GError *error = nullptr;
        ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok) {
            qCWarning(GstVideoReceiverLog) << "GStreamer did not initialise:" << (error ? error->message : "unknown reason");
        }
        if (error) {
            g_error_free(error);
        }
    });
    return ok;
}

// Returns false so that start() can end with `return _fail(...)`. stop() leaves _lastError alone,
// so the text survives the clean-up and also covers a half-built pipeline.
bool GstVideoReceiver::_fail(const QString &error)
{
    // Retried every few seconds and shown over the video, so not a warning each time.
    _lastError = error;
    qCDebug(GstVideoReceiverLog) << error;
    stop();
    return false;
}

// The error is cleared only once the old pipeline is gone. Each early return after that goes
// through _fail(), which releases whatever has been built so far.
bool GstVideoReceiver::start(const VideoSourceAddress &source, int jitterLatencyMs)
{
    using namespace GstVideoReceiverDetail;
    stop();
    _lastError.clear();
    if (!source.isValid()) {
        return _fail(source.error.isEmpty() ? QStringLiteral("No video source") : source.error);
    }
    if (!initGStreamer()) {
        return _fail(QStringLiteral("GStreamer is not available"));
    }

    QString missing;
    _pipeline = gst_pipeline_new("droviVideo");
    GstElement *input = nullptr;
    if (source.kind == VideoSourceAddress::Kind::UdpH264) {
        input = makeElement("udpsrc", missing);
        _jitterBuffer = makeElement("rtpjitterbuffer", missing);
    } else {
        input = makeElement("rtspsrc", missing);
    }
    _depayloader = makeElement("rtph264depay", missing);
    GstElement *parser = makeElement("h264parse", missing);
    GstElement *decoder = makeH264Decoder();
    if (!decoder && missing.isEmpty()) {
        missing = QStringLiteral("an H.264 decoder (avdec_h264 or openh264dec)");
    }
    GstElement *converter = makeElement("videoconvert", missing);
    GstElement *filter = makeElement("capsfilter", missing);
    GstElement *sink = makeElement("appsink", missing);
    // The elements have not been added to the pipeline yet, so nothing else would release them.
    // The two member pointers are cleared before _fail() so that no dangling pointer remains. For
    // RTSP, _jitterBuffer is still null from stop() and the loop skips it.
    if (!missing.isEmpty()) {
        for (GstElement *element : {input, _jitterBuffer, _depayloader, parser, decoder, converter, filter, sink}) {
            if (element) {
                gst_object_unref(element);
            }
        }
        _jitterBuffer = nullptr;
        _depayloader = nullptr;
        return _fail(QStringLiteral("GStreamer element missing: %1").arg(missing));
    }

    // RGBx has four bytes per pixel and must stay in step with the QImage format and the `width *
    // 4` checks in copyFrame().
    GstCaps *rawCaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBx", nullptr);
    g_object_set(filter, "caps", rawCaps, nullptr);
    gst_caps_unref(rawCaps);
    // Frames are delivered as soon as they are decoded instead of waiting for the clock. With one
    // buffer and dropping on, a slow consumer loses old frames and does not hold up the decoder.
    g_object_set(sink, "sync", FALSE, "max-buffers", 1, "drop", TRUE, "emit-signals", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &GstVideoReceiverCallbacks::newSample;
    // The sink copies the callback table, so the local struct may go out of scope; `this` is kept
    // as a bare pointer.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);

    // From here the bin owns the elements. _depayloader and _jitterBuffer are borrowed pointers,
    // valid only as long as _pipeline.
    gst_bin_add_many(GST_BIN(_pipeline), input, _depayloader, parser, decoder, converter, filter, sink, nullptr);
    bool linked = gst_element_link_many(_depayloader, parser, decoder, converter, filter, sink, nullptr);

    if (source.kind == VideoSourceAddress::Kind::UdpH264) {
        // Bare UDP packets carry no format information, so the caps must tell the jitter buffer
        // and depayloader the clock rate and encoding.
        GstCaps *rtpCaps = gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "video", "clock-rate", G_TYPE_INT, 90000,
                                               "encoding-name", G_TYPE_STRING, "H264", nullptr);
        g_object_set(input, "address", source.host.toUtf8().constData(), "port", static_cast<int>(source.port), "caps", rtpCaps, nullptr);
        gst_caps_unref(rtpCaps);
        // A negative latency is raised to 0 first; cast directly to unsigned, -1 would become
        // 4294967295.
        g_object_set(_jitterBuffer, "latency", static_cast<guint>(qMax(0, jitterLatencyMs)), nullptr);
        gst_bin_add(GST_BIN(_pipeline), _jitterBuffer);
        linked = linked && gst_element_link_many(input, _jitterBuffer, _depayloader, nullptr);
        // Counting at the source's output measures whole RTP packets, headers included, before the
        // jitter buffer drops or reorders them.
        GstPad *udpPad = gst_element_get_static_pad(input, "src");
        (void) gst_pad_add_probe(udpPad, GST_PAD_PROBE_TYPE_BUFFER,
                                 &GstVideoReceiverCallbacks::countBytes, this, nullptr);
        gst_object_unref(udpPad);
        _countsBitrate = true;
    } else {
        // rtspsrc creates its pads only after talking to the server, so nothing can be linked to
        // it here; padAdded() completes the chain later.
        g_object_set(input, "location", source.url.toString(QUrl::FullyEncoded).toUtf8().constData(),
                     "latency", static_cast<guint>(qMax(0, jitterLatencyMs)), nullptr);
        (void) g_signal_connect(input, "pad-added", G_CALLBACK(&GstVideoReceiverCallbacks::padAdded), this);
        _countsBitrate = false;
    }
    if (!linked) {
        return _fail(QStringLiteral("The video pipeline could not be linked"));
    }

    // Only an immediate failure shows here. A live pipeline may still be changing state when this
    // returns, and later errors arrive through _pollBus().
    if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return _fail(QStringLiteral("The video pipeline did not start (is the port in use?)"));
    }
    _frameCount = 0;
    _byteCount = 0;
    _lastFrameCount = 0;
    _lastByteCount = 0;
    _statsClock.start();
    _busTimer.start();
    _statsTimer.start();
    qCDebug(GstVideoReceiverLog) << "Video started";
    return true;
}

// May be called repeatedly and without a pipeline. It emits nothing and keeps the last frame and
// error text readable. The element pointers are cleared last because padAdded() may read
// _depayloader until the threads have ended.
void GstVideoReceiver::stop()
{
    _busTimer.stop();
    _statsTimer.stop();
    if (_pipeline) {
        // Ends the streaming threads before anything they use goes away.
        (void) gst_element_set_state(_pipeline, GST_STATE_NULL);
        gst_object_unref(_pipeline);
        _pipeline = nullptr;
        qCDebug(GstVideoReceiverLog) << "Video stopped";
    }
    _jitterBuffer = nullptr;
    _depayloader = nullptr;
}

QImage GstVideoReceiver::latestFrame() const
{
    QMutexLocker locker(&_frameMutex);
    return _frame;
}

// Runs on a streaming thread. A sample that cannot be read is skipped with GST_FLOW_OK, since an
// error result would stop the whole stream over one frame. The caps are read from each sample, so
// a size change in mid-stream is followed.
GstFlowReturn GstVideoReceiverCallbacks::newSample(GstAppSink *appSink, gpointer userData)
{
    auto *self = static_cast<GstVideoReceiver *>(userData);
    GstSample *sample = gst_app_sink_pull_sample(appSink);
    if (!sample) {
        return GST_FLOW_OK;
    }
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    GstMapInfo map;
    if (buffer && caps && gst_video_info_from_caps(&info, caps) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The copy must be finished before the unmap below, because map.data is invalid
        // afterwards.
        const QImage frame = GstVideoReceiver::copyFrame(map.data, static_cast<qsizetype>(map.size), GST_VIDEO_INFO_WIDTH(&info),
                                                         GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
        if (!frame.isNull()) {
            self->_frameArrived(frame);
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

QImage GstVideoReceiver::copyFrame(const uchar *data, qsizetype size, int width, int height, int stride)
{
    if (!data || (width <= 0) || (height <= 0) || (stride < width * 4)) {
        return QImage();
    }
    // The last row needs no padding after its pixels. For 640x480 with a stride of 2624 this gives
    // 2624 * 479 + 640 * 4 = 1259456 bytes, 64 fewer than 2624 * 480. The 64-bit arithmetic keeps
    // large pictures from overflowing.
    const qint64 needed = static_cast<qint64>(stride) * (height - 1) + static_cast<qint64>(width) * 4;
    if (needed > size) {
        return QImage();
    }
    return QImage(data, width, height, stride, QImage::Format_RGBX8888).copy();
}

// Called on a streaming thread, so it only stores the frame and posts the rest; _videoSize and the
// signals are handled on the receiver's thread.
void GstVideoReceiver::_frameArrived(const QImage &frame)
{
    {
        QMutexLocker locker(&_frameMutex);
        _frame = frame;
    }
    ++_frameCount;
    // Only the caller that flips the flag from false to true posts a call. If three frames arrive
    // while the GUI is busy, one call is queued and it reads the third.
    if (!_framePending.exchange(true)) {
        (void) QMetaObject::invokeMethod(this, [this]() {
            // Cleared before the frame is read, so a frame arriving from now on queues its own
            // call. Cleared afterwards, that frame could go unannounced.
            _framePending = false;
            const QSize size = latestFrame().size();
            if (size != _videoSize) {
                _videoSize = size;
                emit videoSizeChanged(size);
            }
            emit frameReady();
        }, Qt::QueuedConnection);
    }
}

// Links the first H.264 stream the server offers to the waiting depayloader.
void GstVideoReceiverCallbacks::padAdded(GstElement *source, GstPad *pad, gpointer userData)
{
    Q_UNUSED(source);
    auto *self = static_cast<GstVideoReceiver *>(userData);
    if (!self->_depayloader) {
        return;
    }
    GstPad *sinkPad = gst_element_get_static_pad(self->_depayloader, "sink");
    // A session can offer several streams; once one is linked, further pads are ignored without a
    // warning.
    if (!gst_pad_is_linked(sinkPad)) {
        GstCaps *caps = gst_pad_get_current_caps(pad);
        const GstStructure *structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        const gchar *encoding = structure ? gst_structure_get_string(structure, "encoding-name") : nullptr;
        if (encoding && (g_strcmp0(encoding, "H264") == 0)) {
            if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK) {
                qCWarning(GstVideoReceiverLog) << "RTSP stream pad could not be linked";
            }
        } else {
            qCWarning(GstVideoReceiverLog) << "RTSP stream is not H.264 video:" << (encoding ? encoding : "unknown");
        }
        if (caps) {
            gst_caps_unref(caps);
        }
    }
    gst_object_unref(sinkPad);
}

// Runs for each buffer leaving udpsrc, hence the atomic counter. GST_PAD_PROBE_OK lets the buffer
// continue unchanged.
GstPadProbeReturn GstVideoReceiverCallbacks::countBytes(GstPad *pad, GstPadProbeInfo *probeInfo, gpointer userData)
{
    Q_UNUSED(pad);
    auto *self = static_cast<GstVideoReceiver *>(userData);
    GstBuffer *buffer = gst_pad_probe_info_get_buffer(probeInfo);
    if (buffer) {
        self->_byteCount += gst_buffer_get_size(buffer);
    }
    return GST_PAD_PROBE_OK;
}

void GstVideoReceiver::_pollBus()
{
    if (!_pipeline) {
        return;
    }
    GstBus *bus = gst_element_get_bus(_pipeline);
    // Popping with a filter also discards the other message types, so they do not pile up on the
    // bus. The first match ends the function, because its pipeline is then gone.
    while (GstMessage *message = gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
        const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        QString text;
        if (isError) {
            GError *error = nullptr;
            gchar *debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            text = QString::fromUtf8(error ? error->message : "unknown error");
            qCDebug(GstVideoReceiverLog) << "Pipeline error:" << text << (debug ? debug : "");
            if (error) {
                g_error_free(error);
            }
            g_free(debug);
        }
        gst_message_unref(message);
        gst_object_unref(bus);
        bus = nullptr;
        _lastError = text;
        // Stopped before the signals are emitted, so a slot sees running() as false and may call
        // start() itself. At the end of a stream `text` is empty, and so is lastError().
        stop();
        if (isError) {
            emit errorOccurred(text);
        } else {
            emit streamEnded();
        }
        return;
    }
    gst_object_unref(bus);
}

// Rates come from the difference to the previous call. With 30 frames and 250000 bytes in 1000 ms,
// that is 30 fps and 250000 * 8 / 1000 = 2000 kbit/s.
void GstVideoReceiver::_publishStats()
{
    // Uses the measured time, as timers may fire late; at least 1 ms avoids a division by zero.
    const double seconds = qMax<qint64>(1, _statsClock.restart()) / 1000.0;
    const quint64 frames = _frameCount;
    const quint64 bytes = _byteCount;
    const double fps = static_cast<double>(frames - _lastFrameCount) / seconds;
    // -1 marks an unknown bitrate, as the byte probe exists only for UDP.
    const double kbps = _countsBitrate ? static_cast<double>(bytes - _lastByteCount) * 8.0 / 1000.0 / seconds : -1.0;
    _lastFrameCount = frames;
    _lastByteCount = bytes;

    double lossPercent = 0;
    if (_jitterBuffer) {
        GstStructure *stats = nullptr;
        g_object_get(_jitterBuffer, "stats", &stats, nullptr);
        if (stats) {
            guint64 lost = 0;
            guint64 pushed = 0;
            (void) gst_structure_get_uint64(stats, "num-lost", &lost);
            (void) gst_structure_get_uint64(stats, "num-pushed", &pushed);
            // The counts run from the start of the pipeline, so this is an average over the
            // stream, not the last second: 5 lost and 95 pushed give 5 %. Before any packet it
            // stays 0.
            if ((lost + pushed) > 0) {
                lossPercent = 100.0 * static_cast<double>(lost) / static_cast<double>(lost + pushed);
            }
            gst_structure_free(stats);
        }
    }
    emit statsUpdated(fps, 0.0, lossPercent, kbps);
}
