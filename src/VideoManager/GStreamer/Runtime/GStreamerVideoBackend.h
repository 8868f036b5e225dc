#pragma once

#include <atomic>

#include "GStreamerRuntime.h"
#include "VideoBackend.h"

/// The video backend on GStreamer: every capability set, receivers on GStreamer pipelines, the
/// run time prepared, initialised and checked.
class GStreamerVideoBackend : public VideoBackend
{
public:
    ~GStreamerVideoBackend() override;

    Capabilities capabilities() const override;
    VideoReceiver *createReceiver(QObject *parent) override;
    GStreamer::Environment::ValidationResult prepareEnvironment() override;
    bool initialize(const InitRequest &request) override;
    bool selfTest() override;
    void setCodecPriorities(int option) override;
    QList<VideoDecoder::Options> availableDecoderFamilies() const override;
    void setDebugLevel(int level) override;
    void onMainWindowReady(QQuickWindow *window) override;
};
