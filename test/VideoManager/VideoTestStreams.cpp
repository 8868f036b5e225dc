#include "VideoTestStreams.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QUdpSocket>

// GLib's headers name a struct member "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#pragma pop_macro("signals")

namespace {

// A video decoder that fails on its first buffer, ranked above every real one while a test
// wants it; its name puts it in a hardware decoder family.
struct FailingDecoder
{
    GstElement parent;
};

struct FailingDecoderClass
{
    GstElementClass parentClass;
};

G_DEFINE_TYPE(FailingDecoder, failing_decoder, GST_TYPE_ELEMENT)

constexpr const char *failingDecoderName = "nvfaketestdec";

GstFlowReturn failingDecoderChain(GstPad *pad, GstObject *parent, GstBuffer *buffer)
{
    Q_UNUSED(pad);
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(parent, STREAM, DECODE, ("test decoder failure"), ("the failing test decoder refuses every frame"));
    return GST_FLOW_ERROR;
}

GstStaticPadTemplate failingSinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-h264"));
GstStaticPadTemplate failingSrcTemplate = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));

void failing_decoder_class_init(FailingDecoderClass *klass)
{
    GstElementClass *element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &failingSinkTemplate);
    gst_element_class_add_static_pad_template(element, &failingSrcTemplate);
    gst_element_class_set_static_metadata(element, "Failing test decoder", "Codec/Decoder/Video/Hardware", "Fails on every frame", "tests");
}

void failing_decoder_init(FailingDecoder *self)
{
    GstPad *sink = gst_pad_new_from_static_template(&failingSinkTemplate, "sink");
    gst_pad_set_chain_function(sink, failingDecoderChain);
    gst_element_add_pad(GST_ELEMENT(self), sink);
    gst_element_add_pad(GST_ELEMENT(self), gst_pad_new_from_static_template(&failingSrcTemplate, "src"));
}



} // namespace

namespace VideoTestStreams {

const char *registerFailingDecoder()
{
    static const bool registered = gst_element_register(nullptr, failingDecoderName, GST_RANK_NONE, failing_decoder_get_type());
    return registered ? failingDecoderName : nullptr;
}

RankOverride::~RankOverride()
{
    for (const auto &entry : saved) {
        gst_plugin_feature_set_rank(entry.first, entry.second);
        gst_object_unref(entry.first);
    }
}

void RankOverride::set(GstPluginFeature *feature, guint rank)
{
    saved.append({GST_PLUGIN_FEATURE(gst_object_ref(feature)), gst_plugin_feature_get_rank(feature)});
    gst_plugin_feature_set_rank(feature, rank);
}

QString h264Encoder()
{
    for (const char *name : {"x264enc", "openh264enc"}) {
        if (GstElementFactory *factory = gst_element_factory_find(name)) {
            gst_object_unref(factory);
            return QString::fromLatin1(name);
        }
    }
    return QString();
}

static QString encoderChain()
{
    const QString encoder = h264Encoder();
    if (encoder == QLatin1String("x264enc")) {
        return QStringLiteral("x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15");
    }
    return encoder;
}

static QString testPicture()
{
    return QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=320,height=240,framerate=15/1 ! ") + encoderChain();
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return socket.localPort();
}

UdpSender::UdpSender(quint16 port)
{
    const QString description = testPicture() + QStringLiteral(" ! rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1").arg(port);
    GError *error = nullptr;
    _pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        qWarning() << "Test sender:" << error->message;
        g_error_free(error);
    }
    if (_pipeline && (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)) {
        gst_object_unref(_pipeline);
        _pipeline = nullptr;
    }
}

UdpSender::~UdpSender()
{
    if (_pipeline) {
        (void) gst_element_set_state(_pipeline, GST_STATE_NULL);
        gst_object_unref(_pipeline);
    }
}

RtspServer::RtspServer()
{
    _context = g_main_context_new();
    _loop = g_main_loop_new(_context, FALSE);
    _server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(_server, "127.0.0.1");
    gst_rtsp_server_set_service(_server, "0");
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(_server);
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    const QString launch = QStringLiteral("( ") + testPicture() + QStringLiteral(" ! rtph264pay name=pay0 pt=96 config-interval=1 )");
    gst_rtsp_media_factory_set_launch(factory, launch.toUtf8().constData());
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_mount_points_add_factory(mounts, "/test", factory);
    g_object_unref(mounts);
    _sourceId = gst_rtsp_server_attach(_server, _context);
    if (_sourceId > 0) {
        _port = gst_rtsp_server_get_bound_port(_server);
        _thread = std::thread([this]() {
            g_main_context_push_thread_default(_context);
            g_main_loop_run(_loop);
            g_main_context_pop_thread_default(_context);
        });
    }
}

RtspServer::~RtspServer()
{
    if (_thread.joinable()) {
        // Quit from inside the loop so that a quit before the loop runs is not lost.
        g_main_context_invoke(_context, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return G_SOURCE_REMOVE;
        }, _loop);
        _thread.join();
    }
    if (_sourceId > 0) {
        if (GSource *source = g_main_context_find_source_by_id(_context, _sourceId)) {
            g_source_destroy(source);
        }
    }
    g_object_unref(_server);
    g_main_loop_unref(_loop);
    g_main_context_unref(_context);
}

QString RtspServer::url() const
{
    return QStringLiteral("rtsp://127.0.0.1:%1/test").arg(_port);
}

} // namespace VideoTestStreams

namespace VideoTestStreams {

quint16 freeTcpPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

LaunchedSender::LaunchedSender()
    : _process(new QProcess)
{
}

LaunchedSender::~LaunchedSender()
{
    if (_process->state() != QProcess::NotRunning) {
        _process->kill();
        (void) _process->waitForFinished(10000);
    }
    delete _process;
}

void LaunchedSender::stop()
{
    if (_process->state() != QProcess::NotRunning) {
        _process->kill();
        (void) _process->waitForFinished(10000);
    }
}

bool LaunchedSender::start(const QString &description)
{
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (launcher.isEmpty()) {
        return false;
    }
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process->setStandardOutputFile(QProcess::nullDevice());
    _process->start(launcher, QStringList{QStringLiteral("-q")} + QProcess::splitCommand(description));
    return _process->waitForStarted(10000);
}

bool LaunchedSender::waitForTcpServer(quint16 port, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(500)) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace VideoTestStreams
