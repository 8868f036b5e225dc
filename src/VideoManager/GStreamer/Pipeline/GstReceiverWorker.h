#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <memory>
#include <optional>

#include "ExponentialBackoff.h"
#include "PipelineDotDumper.h"
#include "PipelineSession.h"
#include "RecordingParts.h"
#include "ServerReturnProbe.h"
#include "StreamSupervisor.h"
#include "VideoReceiver.h"
#include "VideoStatsTracker.h"

/// A shared owning reference to a GStreamer element (released when the last holder lets go).
using SharedGstElement = std::shared_ptr<GstElement>;
SharedGstElement makeSharedGstElement(GstElement *element);

/// What a GStreamer receiver wants of its worker, posted whole on every change.
struct GstReceiverRequest
{
    struct RecordingRequest
    {
        QString path;
        VideoReceiver::FileFormat format = VideoReceiver::Mkv;
        quint64 requestId = 0;
    };

    bool active = false;
    QString name;
    QString uri;
    qint64 timeoutS = 3;
    bool lowLatency = false;
    qint32 jitterLatencyMs = 80;
    bool autoReconnect = true;
    SharedGstElement videoSink;
    quint64 restartGeneration = 0;
    std::optional<RecordingRequest> recording;
};

/// What the worker publishes to the GUI side, as one record.
struct GstReceiverStatus
{
    VideoReceiver::State state = VideoReceiver::Stopped;
    bool decoding = false;
    QString decoderName;
    bool recording = false;
    VideoStreamStats stats;
    QString lastError;  ///< the last failure of the current source; empty once frames decode
};
Q_DECLARE_METATYPE(GstReceiverStatus)

/// The reconnect pacing and the watchdog period of a receiver worker (tests shorten both).
struct GstReceiverTiming
{
    ExponentialBackoff backoff = StreamSupervisor::defaultBackoff();
    int watchdogIntervalMs = 1000;
    /// How often a server that went away is asked whether it answers again.
    int serverProbeIntervalMs = 500;
    /// Seam for tests: run on the worker thread at every watchdog tick, before its work.
    std::function<void()> onTick;
};

/// The half of a GStreamer receiver that lives in the receiver's worker thread: it applies the
/// receiver's requests, runs at most one pipeline session, watches it once a tick, reconnects
/// with its supervisor's backoff, continues a recording across reconnects and changes of the
/// stream's format in numbered part files and publishes its status. Never touches a Qt Quick object.
class GstReceiverWorker : public QObject, public PipelineSession::Listener
{
    Q_OBJECT

public:
    using Timing = GstReceiverTiming;

    explicit GstReceiverWorker(const Timing &timing = Timing());
    ~GstReceiverWorker() override;

    void applyRequest(const GstReceiverRequest &request);
    void dumpPipelineGraph(const QString &tag);
    /// Inactive, session torn down, supervisor stopped, the thread's event loop told to quit.
    void stop();

    const GstReceiverStatus &status() const { return _status; }
    PipelineSession *session() const { return _session; }
    const StreamSupervisor *supervisor() const { return _supervisor; }

    // PipelineSession::Listener
    void decodingChanged(bool decoding) override;
    void decoderChanged(const QString &factoryName) override;
    void decoderFailing() override;
    void streamingStarted() override;
    void onSessionFailed(const PipelineSession::Failure &failure) override;
    void onRecordingStarted(const QString &path) override;
    void onRecordingFinished(const QString &path, const QString &error) override;
    void onRecordingFailed(const QString &path, const QString &error, bool fileStarted) override;
    void onRecordingSplit(const QString &path) override;

signals:
    void statusChanged(const GstReceiverStatus &status);
    void recordingStarted(const QString &file);
    void recordingFinished(const QString &file, const QString &error);
    void errorOccurred(const QString &message);

private:
    void _ensureSession();
    void _restart();
    void _startSession();
    void _teardownSession();
    void _recover(const PipelineSession::Failure &failure);
    void _watchServer();
    void _onHalted(const QString &message);
    void _onReconnectDue();
    void _onWatchdogTick();
    void _startRecording(const GstReceiverRequest::RecordingRequest &recording);
    void _clearRecording();
    void _setStats(const VideoStreamStats &stats);
    void _setRecordingStatus(bool recording);
    void _stopSupervisor();
    void _setLastError(const QString &error);
    QString _redactedUri() const;

    Timing _timing;
    QTimer *_watchdog = nullptr;
    StreamSupervisor *_supervisor = nullptr;
    /// While a reconnect waits: notices an RTSP server that answers again.
    ServerReturnProbe *_returnProbe = nullptr;
    PipelineDotDumper _dumper;
    StreamActivity _activity;
    GstReceiverRequest _request;
    GstReceiverStatus _status;
    std::optional<RecordingProgress> _recording;
    PipelineSession *_session = nullptr;
    qint32 _tickCount = 0;
    std::unique_ptr<VideoStatsTracker> _statsTracker;
};
