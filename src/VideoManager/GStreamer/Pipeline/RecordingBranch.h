#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <atomic>
#include <optional>

#include "TeeBranchHead.h"
#include "VideoReceiver.h"

/// The recording half of a pipeline session: behind the tee a "recording" queue and valve and,
/// while a file is written, a sink bin that muxes the still encoded stream into MKV, MOV or MP4
/// without re-encoding. A file starts at a key frame with its timestamps shifted to zero, ends
/// with an end of stream so that its container is finalised (at most 3 s), and ends early when
/// the storage can't keep up. Lives on the receiver worker's thread.
class RecordingBranch
{
    Q_DECLARE_TR_FUNCTIONS(RecordingBranch)

public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onRecordingStarted(const QString &path) = 0;
        virtual void onRecordingFinished(const QString &path, const QString &error) = 0;
        virtual void onRecordingFailed(const QString &path, const QString &error, bool fileStarted) = 0;
    };

    struct Request
    {
        QString path;
        VideoReceiver::FileFormat format = VideoReceiver::Mkv;

        friend bool operator==(const Request &, const Request &) = default;
    };

    enum State : qint32 {
        Idle = 0,
        Recording = 1,
        Finalizing = 2,
    };

    enum class SinkOutcome : qint32 {
        Pending = 0,
        EndOfStream = 1,
        Failed = 2,
    };

    static constexpr int finalizeTimeoutMs = 3000;
    static constexpr guint recordingQueueBytes = 64u * 1024u * 1024u;

    RecordingBranch(const BranchContext &context, Listener *listener);
    ~RecordingBranch();
    RecordingBranch(const RecordingBranch &) = delete;
    RecordingBranch &operator=(const RecordingBranch &) = delete;

    /// The "recording" queue (64 MiB) and valve, closed but passing sticky events.
    bool build();

    /// The muxing sink bin for a file, or null. `caps` (may be null) choose the parser.
    static GstElement *makeFileSink(const QString &path, VideoReceiver::FileFormat format, GstCaps *caps);

    void setRequest(const std::optional<Request> &request) { _request = request; }
    const std::optional<Request> &request() const { return _request; }
    void setStreaming() { _streaming = true; }
    bool streaming() const { return _streaming; }
    State state() const { return _state; }
    void setState(State state) { _state = state; }
    SinkOutcome sinkOutcome() const { return _sinkOutcome; }
    bool opened() const { return _opened.load(); }
    QString currentPath() const { return _currentPath; }
    const TeeBranchHead &head() const { return _head; }

    void _reconcile();
    void _end(const QString &reason);
    void _finish(const QString &reason);
    void onBusError(GstMessage *message, const QString &text, const QString &debug);
    void onBusElement(GstMessage *message);
    void warnNotFinalized() const;
    void teardown();

    static QString notFinalizedText() { return tr("The recording was not finalized in time and may be incomplete."); }

private:
    struct ProbeContext
    {
        RecordingBranch *branch = nullptr;
        quint64 generation = 0;
    };

    static GstPadProbeReturn _keyframeProbe(GstPad *pad, GstPadProbeInfo *info, gpointer context);
    static void _onQueueOverrun(GstElement *queue, gpointer self);

    void _start(const Request &request);
    void _reportOpened();
    void _onOverrun(quint64 generation);
    void _onFinalizeTimeout();
    void _releaseSinkBin(bool flush);
    bool _insideActiveSink(GstObject *object) const;

    BranchContext _context;
    Listener *_listener = nullptr;
    QTimer _finalizeTimer;
    TeeBranchHead _head;
    State _state = Idle;
    bool _streaming = false;
    std::optional<Request> _request;
    QString _currentPath;
    VideoReceiver::FileFormat _currentFormat = VideoReceiver::Mkv;
    std::atomic<quint64> _generation{0};
    GstElement *_sinkBin = nullptr;
    GstElement *_activeSink = nullptr;
    SinkOutcome _sinkOutcome = SinkOutcome::Pending;
    ScopedPadProbe _keyframeProbeOwner;
    std::atomic_bool _opened{false};
    bool _reported = false;
    QString _error;
};
