#pragma once

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <functional>

#include "GstReceiverWorker.h"
#include "VideoReceiver.h"

class MOXQVideoSinkController;
class QVideoFrame;
typedef struct _GstElement GstElement;

/// Plays one network stream through GStreamer into the station's own video sink. This object
/// lives on the GUI thread: it turns every change of its settings, activity, output item and
/// recording wish into one request for its worker, which runs the pipelines in a thread of its
/// own, and it builds the display sink ("moxvideosinkbin" and its controller) for the output
/// item's QVideoSink. What the worker reports becomes the receiver's properties.
class GstVideoReceiver : public VideoReceiver
{
    Q_OBJECT
    Q_PROPERTY(QString decoderName READ decoderName NOTIFY decoderNameChanged)

public:
    explicit GstVideoReceiver(QObject *parent = nullptr);
    /// With the worker's reconnect pacing and watchdog period given (tests).
    GstVideoReceiver(const GstReceiverWorker::Timing &timing, QObject *parent = nullptr);
    ~GstVideoReceiver() override;

    QString decoderName() const { return _decoderName; }
    Q_INVOKABLE void dumpPipelineGraph(const QString &tag);
    Q_INVOKABLE void dumpPipelineGraph() { dumpPipelineGraph(QStringLiteral("manual")); }

    /// How long the destructor waits for the worker thread.
    static constexpr int workerStopTimeoutMs = 5000;

    /// Runs `function` with the worker on the worker thread (queued, in posting order).
    void _invoke(std::function<void(GstReceiverWorker *)> function);
    const GstReceiverRequest &request() const { return _request; }
    QThread *workerThread() const { return _thread; }

signals:
    void decoderNameChanged();

protected:
    void onSourceChanged() override;
    void onActiveChanged() override;
    void onRestart() override;
    void onVideoOutputChanged() override;
    void onStartRecording(const QString &path, VideoReceiver::FileFormat format) override;
    void onStopRecording() override;

private:
    void _postRequest();
    bool _attachVideoSink(QVideoSink *sink);
    bool _buildDisplaySink(QVideoSink *sink);
    void _releaseDisplaySink();
    void _onVideoFrameChanged(const QVideoFrame &frame);
    void _onWorkerStatus(const GstReceiverStatus &status);

    QThread *_thread = nullptr;
    GstReceiverWorker *_worker = nullptr;
    GstReceiverRequest _request;
    GstElement *_sinkBin = nullptr;
    MOXQVideoSinkController *_controller = nullptr;
    QMetaObject::Connection _frameConnection;
    QString _decoderName;
};
