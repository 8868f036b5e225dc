#include "MOXTileNetworkAvailability.h"
#include "MOXNetworkAvailabilityMonitor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>

namespace MOXTileNetworkAvailabilityDetail {

// 0: the platform decides; 1: forced available; 2: forced unavailable.
std::atomic<int> &forcedState()
{
    static std::atomic<int> state{0};
    return state;
}

MOXNetworkAvailabilityMonitor *monitor()
{
    // Created on the application thread the first time a tile misses the cache there.
    static MOXNetworkAvailabilityMonitor *instance = [] {
        auto *created = new MOXNetworkAvailabilityMonitor();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            created->moveToThread(app->thread());
            (void) QObject::connect(app, &QObject::destroyed, created, [created] { delete created; });
        }
        return created;
    }();
    return instance;
}

} // namespace MOXTileNetworkAvailabilityDetail

using namespace MOXTileNetworkAvailabilityDetail;

namespace MOXTileNetworkAvailability {

bool isAvailable()
{
    const int forced = forcedState();
    if (forced != 0) {
        return forced == 1;
    }
    static const bool offline = !qEnvironmentVariableIsEmpty("MOX_MAP_TILES_OFFLINE") && (qEnvironmentVariable("MOX_MAP_TILES_OFFLINE") != QLatin1String("0"));
    if (offline) {
        return false;
    }
    if (!QCoreApplication::instance() || (QThread::currentThread() != QCoreApplication::instance()->thread())) {
        return true;
    }
    return monitor()->isAvailable();
}

void setForced(std::optional<bool> available)
{
    forcedState() = available.has_value() ? (*available ? 1 : 2) : 0;
}

} // namespace MOXTileNetworkAvailability
