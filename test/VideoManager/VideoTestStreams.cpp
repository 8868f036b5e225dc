/*
 * Builds the streams the tests receive: GStreamer pipelines inside this process, gst-launch-1.0 or
 * ffmpeg as child processes, and an RTSP server on a thread of its own, plus a decoder that
 * refuses its input. Descriptions are put together as text from a picture, an encoder and a
 * payloader, then parsed by GStreamer here or passed to the launcher. Each sender object owns what
 * it started and ends it in its destructor. GStreamer must be initialised before the parts that
 * use it in this process.
 */
#include "VideoTestStreams.h"
#include "TestPorts.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QUdpSocket>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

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

// Generates failing_decoder_get_type() and ties in failing_decoder_class_init() and
// failing_decoder_init() by name, so these must keep that prefix.
G_DEFINE_TYPE(FailingDecoder, failing_decoder, GST_TYPE_ELEMENT)

constexpr const char *failingDecoderName = "nvfaketestdec";

// A chain function owns the buffer it is given, so it is dropped before failing. GST_ELEMENT_ERROR
// posts the error on the bus for the application, and the returned flow error stops the elements
// upstream from pushing more.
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
    // The static makes registration happen once per process, and later calls give the first
    // result. At rank NONE automatic plugging passes the element over until a test raises it, for
    // example with RankOverride.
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
    // The reference keeps the feature alive until the destructor has put its rank back. The old
    // rank has to be read before the new one is set.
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
    // At the 15 frames a second of testPicture(), key-int-max=15 gives a key frame at least once a
    // second, so a receiver that joins late soon has a picture to start from. openh264enc runs
    // with its defaults.
    if (encoder == QLatin1String("x264enc")) {
        return QStringLiteral("x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15");
    }
    return encoder;
}

static QString testPicture()
{
    return QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=320,height=240,framerate=15/1 ! ") + encoderChain();
}

QString liveTestPicture()
{
    return QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=320,height=240,framerate=30/1 ! ");
}

QString liveEncoder(bool h265)
{
    return h265 ? QStringLiteral("x265enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! ")
                : QStringLiteral("x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! ");
}

QString rtpH264Sender(quint16 port)
{
    return liveTestPicture() + liveEncoder() + QStringLiteral("rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1").arg(port);
}

quint16 freeUdpPort()
{
    return TestPorts::unusedUdpPort();
}

InProcessSender::InProcessSender(const QString &description, bool playNow)
{
    GError *error = nullptr;
    // The parser can report an error and still return a pipeline, so the error is only logged here
    // and play() decides whether what was built can run.
    _pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        qWarning() << "Test sender:" << error->message;
        g_error_free(error);
    }
    if (playNow) {
        (void) play();
    }
}

bool InProcessSender::play()
{
    // Only an outright failure counts, since an answer such as ASYNC means the start is still
    // under way. After a failure the pipeline is gone, so running() turns false and later calls
    // return false.
    if (_pipeline && (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)) {
        gst_object_unref(_pipeline);
        _pipeline = nullptr;
    }
    return _pipeline != nullptr;
}

InProcessSender::~InProcessSender()
{
    // An element must be in state NULL before its last reference goes; the change also stops the
    // streaming threads.
    if (_pipeline) {
        (void) gst_element_set_state(_pipeline, GST_STATE_NULL);
        gst_object_unref(_pipeline);
    }
}

GstElement *InProcessSender::element(const char *name) const
{
    return _pipeline ? gst_bin_get_by_name(GST_BIN(_pipeline), name) : nullptr;
}

UdpSender::UdpSender(quint16 port)
    : InProcessSender(testPicture() + QStringLiteral(" ! rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1").arg(port))
{
}

VideoSinkWindow::VideoSinkWindow(bool itemShown, QSize size)
{
    item.setProperty("videoSink", QVariant::fromValue(&sink));
    window.resize(size);
    window.show();
    if (itemShown) {
        showItem();
    }
}

RtspServer::RtspServer()
    : RtspServer(Options{})
{
}

RtspServer::RtspServer(const Options &options)
{
    _context = g_main_context_new();
    _loop = g_main_loop_new(_context, FALSE);
    _server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(_server, "127.0.0.1");
    gst_rtsp_server_set_service(_server, QByteArray::number(options.port).constData());
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(_server);
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    // The media factory finds its streams by the payloader names pay0, pay1 and so on, counted
    // from 0 without gaps.
    QString launch = QStringLiteral("( ") + testPicture() + QStringLiteral(" ! rtph264pay name=pay0 pt=96 config-interval=1");
    if (options.withAudio) {
        launch += QStringLiteral(" audiotestsrc is-live=true wave=sine ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! rtppcmupay name=pay1 pt=0");
    }
    launch += QStringLiteral(" )");
    gst_rtsp_media_factory_set_launch(factory, launch.toUtf8().constData());
    // Clients share one media, so a second client joins the running picture instead of starting
    // another encoder.
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    if (!options.user.isEmpty()) {
        GstRTSPAuth *auth = gst_rtsp_auth_new();
        gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_BASIC);
        // The role "viewer" links the two halves: a correct login yields a token with this role,
        // and the permissions below let that role see and build the media. The strings must match,
        // or a correct login is turned away.
        GstRTSPToken *token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "viewer", nullptr);
        gchar *basic = gst_rtsp_auth_make_basic(options.user.toUtf8().constData(), options.password.toUtf8().constData());
        gst_rtsp_auth_add_basic(auth, basic, token);
        g_free(basic);
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(_server, auth);
        g_object_unref(auth);
        GstRTSPPermissions *permissions = gst_rtsp_permissions_new();
        gst_rtsp_permissions_add_role(permissions, "viewer", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                      GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
        gst_rtsp_media_factory_set_permissions(factory, permissions);
        gst_rtsp_permissions_unref(permissions);
    }
    // The mount points take over the factory's reference, so only `mounts` is released here.
    gst_rtsp_mount_points_add_factory(mounts, "/test", factory);
    g_object_unref(mounts);
    _sourceId = gst_rtsp_server_attach(_server, _context);
    // Attaching gives 0 on failure; then no thread starts and the port stays 0, which running()
    // reports. With options.port 0 the system picks the port, so it can be read only after
    // attaching.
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
        // Gone for its clients too: their connections and sessions end with the server, as
        // when a sender's process stops.
        struct Closing
        {
            GstRTSPServer *server;
            GMainLoop *loop;
        } closing{_server, _loop};
        // The clients are served on the loop's thread, so closing them is handed to its context.
        // `closing` lives in this stack frame and stays valid because join() below waits for the
        // loop to end.
        g_main_context_invoke(_context, [](gpointer data) -> gboolean {
            auto *const closing = static_cast<Closing *>(data);
            GList *closed = gst_rtsp_server_client_filter(closing->server, [](GstRTSPServer *, GstRTSPClient *, gpointer) {
                return GST_RTSP_FILTER_REMOVE;
            }, nullptr);
            g_list_free_full(closed, g_object_unref);
            return G_SOURCE_REMOVE;
        }, &closing);
        // Quit from inside the loop so that a quit before the loop runs is not lost.
        g_main_context_invoke(_context, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return G_SOURCE_REMOVE;
        }, _loop);
        _thread.join();
    }
    if (_sourceId > 0) {
        // The id belongs to the server's own context; g_source_remove() would search the default
        // one.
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

QString RtspServer::urlWithCredentials(const QString &user, const QString &password) const
{
    return QStringLiteral("rtsp://%1:%2@127.0.0.1:%3/test").arg(user, password).arg(_port);
}

} // namespace VideoTestStreams

namespace VideoTestStreams {

quint16 freeTcpPort()
{
    return TestPorts::unusedTcpPort();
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
    // The sender goes with this process: a test program that dies (a crash, a sanitizer's exit)
    // must not leave a sender running that streams on and holds the test runner's output open.
    const pid_t parent = getpid();
    // Runs in the child between fork and exec. Linux ties the signal to the thread that started
    // the child, so that thread must live as long as the sender. If the parent died before prctl()
    // took effect, no signal would come; the changed parent id shows this and the child exits.
    _process->setChildProcessModifier([parent]() {
        (void) prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(1);
        }
    });
    // splitCommand() splits at spaces outside double quotes, so each "!" becomes an argument of
    // its own, as from a shell.
    _process->start(launcher, QStringList{QStringLiteral("-q")} + QProcess::splitCommand(description));
    return _process->waitForStarted(10000);
}

bool LaunchedSender::startFfmpeg(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty()) {
        return false;
    }
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process->setStandardOutputFile(QProcess::nullDevice());
    _process->setStandardInputFile(QProcess::nullDevice());
    _process->start(program, QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-nostdin")} + arguments);
    return _process->waitForStarted(10000);
}

bool LaunchedSender::waitForTcpServer(quint16 port, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The limit is checked between tries, and one try can take 500 ms of connecting and 100 ms of
    // pause, so a timeoutMs of 1000 may last about 1600 ms. With 0 no try is made. A successful
    // probe reaches the server as a client that leaves at once.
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
