#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <atomic>

#include "MOXLoggingCategory.h"
#include "VideoSourceAddress.h"

MOX_DECLARE_LOGGING_CATEGORY(GstVideoReceiverLog)

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

// Plays one network video stream through GStreamer into CPU frames: UDP RTP H.264
// (udpsrc ! rtpjitterbuffer ! rtph264depay ! h264parse ! decoder ! videoconvert ! appsink) or
// RTSP (rtspsrc ! the same chain). The pipeline is assembled element by element and the
// address is set as a property, never spliced into a pipeline description, so no address can
// add elements of its own.
//
// Frames are decoded on GStreamer's streaming thread; only the newest is kept, and the GUI
// thread learns of it through frameReady (coalesced: one queued signal per frame it reads).
// Errors and the end of the stream are picked up from the pipeline's bus on the GUI thread.
class GstVideoReceiver : public QObject
{
    Q_OBJECT

public:
    explicit GstVideoReceiver(QObject *parent = nullptr);
    ~GstVideoReceiver() override;

    // Initialises GStreamer once for the process; false (with the reason logged) when it cannot.
    static bool initGStreamer();

    // Builds and starts the pipeline for `source`; false with lastError() when it cannot.
    bool start(const VideoSourceAddress &source, int jitterLatencyMs);
    // Stops the pipeline; the streaming threads have ended when it returns.
    void stop();

    bool running() const { return _pipeline != nullptr; }
    QString lastError() const { return _lastError; }
    QSize videoSize() const { return _videoSize; }
    // The newest decoded frame (null before the first).
    QImage latestFrame() const;

    // A deep copy of one RGBx frame of `size` bytes; null when the size, stride or byte count do
    // not describe a whole picture.
    static QImage copyFrame(const uchar *data, qsizetype size, int width, int height, int stride);

signals:
    void frameReady();
    void videoSizeChanged(QSize size);
    void statsUpdated(double fps, double droppedFps, double lossPercent, double bitrateKbps);
    void errorOccurred(const QString &error);
    void streamEnded();

private:
    // The GStreamer callbacks (streaming threads).
    friend struct GstVideoReceiverCallbacks;

    bool _fail(const QString &error);
    void _pollBus();
    void _publishStats();
    void _frameArrived(const QImage &frame);

    GstElement *_pipeline = nullptr;
    GstElement *_jitterBuffer = nullptr;
    GstElement *_depayloader = nullptr;
    bool _countsBitrate = false;
    QString _lastError;
    QSize _videoSize;

    mutable QMutex _frameMutex;
    QImage _frame;
    std::atomic_bool _framePending{false};
    std::atomic<quint64> _frameCount{0};
    std::atomic<quint64> _byteCount{0};

    QTimer _busTimer;
    QTimer _statsTimer;
    QElapsedTimer _statsClock;
    quint64 _lastFrameCount = 0;
    quint64 _lastByteCount = 0;
};
