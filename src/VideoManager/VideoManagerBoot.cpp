// How video joins the program: the backend starts initialising in the background early in
// start-up (the boot test waits for it and runs its self-test), the manager is bound to the
// main window once it exists, and at shutdown the receivers go before the window.

#include "MOXApplication.h"
#include "MOXBootSteps.h"
#include "MOXSubsystemObjects.h"
#include "VideoBackend.h"
#include "VideoManager.h"

#include <QtCore/QFuture>

// The QML global object hands the manager out, and the core plug-in makes its receivers through
// the back end, without knowing the video classes.
MOX_SUBSYSTEM_OBJECT(VideoManager, [] { return static_cast<QObject *>(VideoManager::instance()); })

namespace {
[[maybe_unused]] const bool videoReceiverFactoryRegistered = MOXSubsystemObjects::registerVideoReceiverFactory(
    [](QObject *parent) -> VideoReceiver * { return VideoBackend::instance()->createReceiver(parent); });
}

MOX_BOOT_STEP(VideoBackendStart, [](MOXApplication &) {
    VideoManager *manager = VideoManager::instance();
    if (!manager) {
        return false;
    }
    manager->startVideoBackendInit();
    return true;
})

MOX_BOOT_STEP(VideoBackendCheck, [](MOXApplication &) {
    VideoManager *manager = VideoManager::instance();
    if (!manager) {
        return false;
    }
    if (manager->backendInitState() == VideoManager::BackendInitState::NotStarted) {
        manager->startVideoBackendInit();
    }
    if (manager->backendInitState() == VideoManager::BackendInitState::Initializing) {
        QFuture<bool> future = manager->backendInitFuture();
        future.waitForFinished();
        const bool ok = !future.isCanceled() && (future.resultCount() > 0) && future.result();
        manager->_onBackendInitComplete(ok);
    }
    if (manager->backendInitState() != VideoManager::BackendInitState::Ready) {
        return false;
    }
    return manager->backend() && manager->backend()->selfTest();
})

MOX_BOOT_STEP(VideoManager, [](MOXApplication &app) {
    VideoManager *manager = VideoManager::instance();
    if (!manager) {
        return false;
    }
    manager->init(app.mainRootWindow());
    return true;
})

MOX_BOOT_STEP(VideoShutdown, [](MOXApplication &) {
    if (VideoManager *manager = VideoManager::instance()) {
        manager->cleanup();
    }
    return true;
})
