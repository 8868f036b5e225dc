#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "BusWarningThrottle.h"
#include "DecodingBranch.h"
#include "FrameRateMeter.h"
#include "GstBusPump.h"
#include "RecordingBranch.h"
#include "TeeBranchHead.h"
#include "VideoStreamStats.h"

class PipelineDotDumper;

/// One run of one GStreamer pipeline for one stream address: source bin ! tee, with the display
/// branch and the recording branch behind the tee. Watches the bus on its thread, turns errors
/// and end of stream into one failure record for its listener, feeds the worker's watchdog and
/// statistics, and finalises a running recording before the pipeline stops. A reconnect is a
/// new session.
class PipelineSession : public QObject
{
    Q_OBJECT

public:
    struct Failure
    {
        QString code;     ///< short reason for logs
        QString message;  ///< for the operator
        bool fatal = false;
    };

    class Listener : public DecodingBranch::Listener, public RecordingBranch::Listener
    {
    public:
        virtual void streamingStarted() = 0;
        virtual void onSessionFailed(const PipelineSession::Failure &failure) = 0;
    };

    enum class RunState : quint8 {
        Running = 0,
        Failed = 1,
        Stopping = 2,
        Stopped = 3,
    };

    PipelineSession(const QString &uri, const QString &redactedUri, bool lowLatency, qint32 jitterLatencyMs, Listener *listener,
                    StreamActivity *activity, const PipelineDotDumper *dumper, QObject *parent = nullptr);
    ~PipelineSession() override;

    bool start();
    void shutdown();
    void setRecording(const std::optional<RecordingBranch::Request> &request);
    void collectStats(FrameRateMeter::Sample &sample, VideoStreamStats &stats);

    DecodingBranch *displayBranch() const { return _display.get(); }
    RecordingBranch *recordingBranch() const { return _recording.get(); }
    RunState runState() const { return _runState; }
    bool stopping() const { return _runState >= RunState::Stopping; }
    const Failure &failure() const { return _failure; }
    GstElement *pipeline() const { return _pipeline; }

    void _post(std::function<void()> task);

    static QString codecNameFromCaps(GstCaps *caps);

private:
    struct SourceFlowStats
    {
        std::atomic<quint64> bytes{0};
        std::array<quint64, 5> keyframeTimes{};  ///< written only by the tee's streaming thread
        quint64 keyframeCount = 0;
        std::atomic<qint64> keyframeIntervalNs{-1};
    };

    static GstPadProbeReturn _teeProbe(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static GstPadProbeReturn _sourceEosProbe(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static GstPadProbeReturn _ingressEosProbe(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static void _onSourcePadAdded(GstElement *element, GstPad *pad, gpointer self);

    GstBusSyncReply _onBusSync(GstMessage *message);
    void _onBusMessage(GstMessage *message);
    void _onBusError(GstMessage *message);
    void _logLatency();
    void _linkSourcePad(GstPad *pad);
    void _onFirstFrame();
    void _fail(const Failure &failure);
    bool _startFailed(const Failure &failure);
    QString _takeStartError();
    void _noteKeyframe(GstBuffer *buffer);

    QString _uri;
    QString _redactedUri;
    bool _lowLatency = false;
    qint32 _jitterLatencyMs = 80;
    Listener *_listener = nullptr;
    StreamActivity *_activity = nullptr;
    const PipelineDotDumper *_dumper = nullptr;
    GstElement *_pipeline = nullptr;
    GstElement *_tee = nullptr;
    GstElement *_source = nullptr;
    std::atomic<GstElement *> _displayValve{nullptr};
    std::atomic<GstElement *> _recordingValve{nullptr};
    GstBusPump _busPump;
    BusWarningThrottle _warnings;
    std::unique_ptr<DecodingBranch> _display;
    std::unique_ptr<RecordingBranch> _recording;
    ScopedPadProbe _teeSinkProbe;
    ScopedPadProbe _sourcePadProbe;
    ScopedPadProbe _ingressProbe;
    GstPad *_ingressPad = nullptr;
    ScopedSignalConnection _sourcePadAdded;
    RunState _runState = RunState::Running;
    Failure _failure;
    bool _firstFrame = false;
    SourceFlowStats _flow;
};
