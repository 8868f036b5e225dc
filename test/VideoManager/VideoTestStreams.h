#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QProcess>
#include <QtCore/QString>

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
    // Kills the sender (a peer that vanishes without a word).
    void stop();
    // Waits until a TCP server on loopback accepts connections on `port`.
    static bool waitForTcpServer(quint16 port, int timeoutMs);

private:
    QProcess *_process = nullptr;
};

// A live 320x240 test picture sent as RTP H.264 to 127.0.0.1:port while it exists.
class UdpSender
{
public:
    explicit UdpSender(quint16 port);
    ~UdpSender();
    bool running() const { return _pipeline != nullptr; }

private:
    GstElement *_pipeline = nullptr;
};

// An RTSP server on loopback serving a live 320x240 H.264 test picture at url(), with its own
// GLib main loop on a thread of its own.
class RtspServer
{
public:
    RtspServer();
    ~RtspServer();
    bool running() const { return _port > 0; }
    QString url() const;

private:
    GMainContext *_context = nullptr;
    GMainLoop *_loop = nullptr;
    GstRTSPServer *_server = nullptr;
    unsigned _sourceId = 0;
    int _port = 0;
    std::thread _thread;
};

} // namespace VideoTestStreams
