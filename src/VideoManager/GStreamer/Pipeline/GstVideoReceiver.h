#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <atomic>

#include "MOXLoggingCategory.h"
#include "StreamSupervisor.h"
#include "VideoReceiver.h"
#include "VideoSourceAddress.h"
#include "VideoStatsTracker.h"

MOX_DECLARE_LOGGING_CATEGORY(GstVideoReceiverLog)

class MOXQVideoSinkController;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

/// Plays one network stream through GStreamer into the station's own video sink: the stream's
/// source bin (RTSP, RTP H.264 or H.265 over UDP, MPEG-TS over UDP or TCP) ! decodebin3 !
/// "moxvideosinkbin", which hands the frames to the QVideoSink
/// of the registered output item. The pipeline is assembled element by element and the address
/// is set as a property, never spliced into a pipeline description. The pipeline runs on
/// GStreamer's own threads; the receiver follows its bus from the GUI thread, reconnects after a
/// failure or a stall with the supervisor's backoff and publishes its statistics once a second.
class GstVideoReceiver : public VideoReceiver
{
    Q_OBJECT

public:
    explicit GstVideoReceiver(QObject *parent = nullptr);
    ~GstVideoReceiver() override;

    bool running() const { return _pipeline != nullptr; }
    StreamSupervisor *supervisor() { return &_supervisor; }

protected:
    void onSourceChanged() override;
    void onActiveChanged() override;
    void onRestart() override;
    void onVideoOutputChanged() override;
    void onStartRecording(const QString &path, VideoReceiver::FileFormat format) override;
    void onStopRecording() override;

private:
    friend struct GstVideoReceiverCallbacks;

    void _start();
    void _stopPipeline();
    bool _buildPipeline(const VideoSourceAddress &address);
    void _failed(const QString &error, bool fatal);
    void _pollBus();
    void _tick();
    void _firstFrame(QSize size);
    void _bindSink();

    StreamSupervisor _supervisor;
    VideoStatsTracker _statsTracker;
    GstElement *_pipeline = nullptr;
    GstElement *_sinkBin = nullptr;
    GstElement *_jitterBuffer = nullptr;
    MOXQVideoSinkController *_controller = nullptr;
    QTimer _busTimer;
    QTimer _tickTimer;
    QElapsedTimer _attemptClock;
    QString _codec;
    bool _rtsp = false;
    bool _countsBytes = false;
    std::atomic<quint64> _bytes{0};
    std::atomic<quint64> _frames{0};
    std::atomic_bool _firstFrameSeen{false};
    quint64 _framesAtLastTick = 0;
    QElapsedTimer _sinceLastFrame;
};
