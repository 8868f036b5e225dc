// How video joins the program: the manager starts playing the configured stream once the main
// window exists, and stops at shutdown before the window goes.

#include "MOXBootSteps.h"
#include "VideoManager.h"

MOX_BOOT_STEP(VideoManager, [](MOXApplication &) {
    VideoManager *manager = VideoManager::instance();
    if (!manager) {
        return false;
    }
    manager->startVideo();
    return true;
})

MOX_BOOT_STEP(VideoShutdown, [](MOXApplication &) {
    if (VideoManager *manager = VideoManager::instance()) {
        manager->stopVideo();
    }
    return true;
})
