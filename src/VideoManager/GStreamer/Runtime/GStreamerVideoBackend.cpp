/*
 * Hands the calls of the video backend interface on to the GStreamer functions and supplies the
 * one backend object of the process. Arguments and results pass through unchanged, and the class
 * adds no state of its own. While static objects are built, the file also registers two callbacks
 * with the video settings, which reach the backend through the same instance() call as other
 * users.
 */
#include "GStreamerVideoBackend.h"

#include "GStreamer.h"
#include "GStreamerLogging.h"
#include "GstVideoReceiver.h"
#include "SettingsProviders.h"

VideoBackend *VideoBackend::instance()
{
    // Built on the first call, so code that runs during static initialisation can call this too;
    // C++ makes that first construction thread-safe.
    static GStreamerVideoBackend backend;
    return &backend;
}

VideoBackend::~VideoBackend() = default;

void VideoBackend::preferSoftwareRendering(bool software)
{
    // The wish has no effect with this backend.
    Q_UNUSED(software);
}

GStreamerVideoBackend::~GStreamerVideoBackend() = default;

VideoBackend::Capabilities GStreamerVideoBackend::capabilities() const
{
    // The values are positional: a field added to Capabilities is not set here until a value is
    // added too.
    return Capabilities{true, true, true, true};
}

VideoReceiver *GStreamerVideoBackend::createReceiver(QObject *parent)
{
    return new GstVideoReceiver(parent);
}

GStreamer::Environment::ValidationResult GStreamerVideoBackend::prepareEnvironment()
{
    return GStreamer::Runtime::prepare();
}

bool GStreamerVideoBackend::initialize(const InitRequest &request)
{
    return GStreamer::Runtime::initialize(request.arguments, request.environment, request.debugLevel);
}

bool GStreamerVideoBackend::selfTest()
{
    return GStreamer::Runtime::selfTest();
}

void GStreamerVideoBackend::setCodecPriorities(int option)
{
    GStreamer::setCodecPriorities(option);
}

QList<VideoDecoder::Options> GStreamerVideoBackend::availableDecoderFamilies() const
{
    return GStreamer::availableDecoderFamilies();
}

void GStreamerVideoBackend::setDebugLevel(int level)
{
    GStreamer::setDebugLevel(level);
}

void GStreamerVideoBackend::onMainWindowReady(QQuickWindow *window)
{
    GStreamer::onMainWindowReady(window);
}

namespace GStreamerVideoBackendDetail {

// The video settings ask the backend which options apply and which decoder families exist.
const bool providersInstalled = []() {
    // Only functions are handed over; each looks up the backend when it is called, so the settings
    // get the current answer.
    SettingsProviders::setVideoBackendCapabilities([]() {
        const VideoBackend::Capabilities capabilities = VideoBackend::instance()->capabilities();
        SettingsProviders::VideoBackendCapabilities settings;
        settings.streamTuning = capabilities.streamTuning;
        settings.pipelineControl = capabilities.pipelineControl;
        settings.gpuVideoPath = capabilities.gpuVideoPath;
        settings.backgroundInit = capabilities.backgroundInit;
        return settings;
    });
    SettingsProviders::setAvailableVideoDecoderFamilies([]() {
        QList<int> families;
        for (const VideoDecoder::Options family : VideoBackend::instance()->availableDecoderFamilies()) {
            families << static_cast<int>(family);
        }
        return families;
    });
    // The value means nothing; the constant exists so that the lambda runs without anyone calling
    // it.
    return true;
}();

} // namespace GStreamerVideoBackendDetail
