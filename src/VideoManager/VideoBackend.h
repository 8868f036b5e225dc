#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <optional>

#include "GStreamerEnvironment.h"
#include "VideoDecoderOptions.h"

class QObject;
class QQuickWindow;
class VideoReceiver;

/// The media framework that plays network streams, as the video manager, the video settings and
/// the core plugin see it: which video options apply, the receivers it makes, its one-time
/// preparation and initialisation, and the run-time adjustments (decoder choice, log level, the
/// main window). The one implementation is GStreamerVideoBackend.
class VideoBackend
{
public:
    struct Capabilities
    {
        bool streamTuning = false;     ///< low latency, auto reconnect and timeout apply
        bool pipelineControl = false;  ///< backend and decoder choice, jitter latency, converter, pixel aspect
        bool gpuVideoPath = false;     ///< the CPU frame path can be forced
        bool backgroundInit = false;   ///< initialize() runs in the background at start-up
    };

    struct InitRequest
    {
        QStringList arguments;
        GStreamer::Environment::ValidationResult environment;
        std::optional<int> debugLevel;
    };

    /// The process-wide backend (GStreamer), created on first use.
    static VideoBackend *instance();

    virtual ~VideoBackend();

    virtual Capabilities capabilities() const = 0;
    virtual VideoReceiver *createReceiver(QObject *parent) = 0;
    /// Called once during platform start-up with the command-line request for software
    /// rendering.
    virtual void preferSoftwareRendering(bool software);
    /// GUI thread, before initialize().
    virtual GStreamer::Environment::ValidationResult prepareEnvironment() = 0;
    /// Once, on a thread of the global pool; a second call answers with the first outcome.
    virtual bool initialize(const InitRequest &request) = 0;
    virtual bool selfTest() = 0;
    /// A VideoDecoder::Options value.
    virtual void setCodecPriorities(int option) = 0;
    virtual QList<VideoDecoder::Options> availableDecoderFamilies() const = 0;
    virtual void setDebugLevel(int level) = 0;
    virtual void onMainWindowReady(QQuickWindow *window) = 0;
};
