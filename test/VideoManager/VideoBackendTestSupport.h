#pragma once

// What the video tests share to start the video back-end as the station does at start-up.

#include "VideoBackend.h"

namespace VideoBackendTestSupport {

/// Prepares GStreamer's environment and initialises the video back-end; false when it did not start.
inline bool startBackend()
{
    VideoBackend *backend = VideoBackend::instance();
    VideoBackend::InitRequest request;
    request.environment = backend->prepareEnvironment();
    return backend->initialize(request);
}

} // namespace VideoBackendTestSupport
