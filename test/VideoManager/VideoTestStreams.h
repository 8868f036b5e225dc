#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <thread>

typedef struct _GstElement GstElement;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GstRTSPServer GstRTSPServer;

typedef struct _GstPluginFeature GstPluginFeature;

namespace VideoTestStreams {

// The name of a video decoder element ("nvfaketestdec", in a hardware decoder family) that fails
// on its first frame, registered at rank NONE in this process; null when registering failed.
const char *registerFailingDecoder();

// Sets the ranks of plugin features for the life of the object and puts the old ones back.
struct RankOverride
{
    QList<QPair<GstPluginFeature *, unsigned>> saved;

    RankOverride() = default;
    ~RankOverride();
    RankOverride(const RankOverride &) = delete;
    RankOverride &operator=(const RankOverride &) = delete;
    void set(GstPluginFeature *feature, unsigned rank);
};

// The H.264 encoder element this system offers ("x264enc" or "openh264enc"); empty without one.
QString h264Encoder();

// The start of a gst-launch-1.0 description: a live 320x240 I420 colour-bar picture at 30 frames a
// second, ending in " ! ".
QString liveTestPicture();
// x264enc or x265enc tuned for live streaming with a key frame every 15 pictures, ending in " ! ".
QString liveEncoder(bool h265 = false);
// liveTestPicture() and the H.264 encoder sent as RTP (parameter sets repeated each second) to
// 127.0.0.1:port.
QString rtpH264Sender(quint16 port);
// A UDP port on loopback that was free a moment ago.
quint16 freeUdpPort();

// A TCP port on loopback that was free a moment ago.
quint16 freeTcpPort();

// A gst-launch-1.0 process running `description` while it exists.
class LaunchedSender
{
public:
    LaunchedSender();
    ~LaunchedSender();
    // False when gst-launch-1.0 is missing or did not start.
    bool start(const QString &description);
    // Runs ffmpeg with `arguments` instead; false when ffmpeg is missing or did not start.
    bool startFfmpeg(const QStringList &arguments);
    // Kills the sender (a peer that vanishes without a word).
    void stop();
    // Waits until a TCP server on loopback accepts connections on `port`.
    static bool waitForTcpServer(quint16 port, int timeoutMs);

private:
    QProcess *_process = nullptr;
};

// A GStreamer pipeline made from a gst-launch-1.0 description and playing in this process while
// the object exists.
class InProcessSender
{
public:
    // With `playNow` false the pipeline waits for play(), so that probes can be added first.
    explicit InProcessSender(const QString &description, bool playNow = true);
    // Sets the pipeline playing; false (and no pipeline any more) when it can't.
    bool play();
    ~InProcessSender();
    InProcessSender(const InProcessSender &) = delete;
    InProcessSender &operator=(const InProcessSender &) = delete;

    bool running() const { return _pipeline != nullptr; }
    GstElement *pipeline() const { return _pipeline; }
    // The element of that name, with a reference the caller drops; null when there is none.
    GstElement *element(const char *name) const;

private:
    GstElement *_pipeline = nullptr;
};

// A live 320x240 test picture sent as RTP H.264 to 127.0.0.1:port while it exists.
class UdpSender : public InProcessSender
{
public:
    explicit UdpSender(quint16 port);
};

// What the fly view hands a receiver: an item whose "videoSink" property is the sink the frames go
// to, and a shown window. The display only draws while the item sits in that window: with
// `itemShown` false it joins only at showItem(), as a QML item does when its scene is put together
// after the receiver has it.
struct VideoSinkWindow
{
    QVideoSink sink;
    QQuickWindow window;
    QQuickItem item;
    explicit VideoSinkWindow(bool itemShown = true, QSize size = QSize(320, 240));
    void showItem() { item.setParentItem(window.contentItem()); }
};

// An RTSP server on loopback serving a live 320x240 H.264 test picture at url(), with its own
// GLib main loop on a thread of its own. With a user it asks for basic authentication; with
// audio the media also carries a G.711 audio stream.
class RtspServer
{
public:
    struct Options
    {
        QString user;
        QString password;
        bool withAudio = false;
        quint16 port = 0;  ///< 0: any free port
    };
    RtspServer();
    explicit RtspServer(const Options &options);
    ~RtspServer();
    bool running() const { return _port > 0; }
    // The address without credentials.
    QString url() const;
    // The address with the given credentials in its user information.
    QString urlWithCredentials(const QString &user, const QString &password) const;

private:
    GMainContext *_context = nullptr;
    GMainLoop *_loop = nullptr;
    GstRTSPServer *_server = nullptr;
    unsigned _sourceId = 0;
    int _port = 0;
    std::thread _thread;
};

} // namespace VideoTestStreams
