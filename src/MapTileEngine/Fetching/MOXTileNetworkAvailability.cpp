/*
 * Decides whether a tile request is worth trying. A forced answer comes first, then the offline
 * environment variable; only when neither applies do the host and the platform's network monitor
 * count. The forced state is atomic, so it can be set and read from different threads.
 */
#include "MOXTileNetworkAvailability.h"
#include "MOXNetworkAvailabilityMonitor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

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
            // Whichever thread creates the monitor, its events are then handled on the application
            // thread, where it is also deleted.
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

namespace {

// Forced answers and the offline switch, which hold for every host; empty when the platform decides.
std::optional<bool> overridden()
{
    const int forced = forcedState();
    if (forced != 0) {
        return forced == 1;
    }
    // Read once, so later changes to the variable have no effect. Unset, empty and "0" leave the
    // switch off; any other text, even "false", turns it on.
    static const bool offline = !qEnvironmentVariableIsEmpty("MOX_MAP_TILES_OFFLINE") && (qEnvironmentVariable("MOX_MAP_TILES_OFFLINE") != QLatin1String("0"));
    if (offline) {
        return false;
    }
    return std::nullopt;
}

} // namespace

bool isLocalHost(const QString &host)
{
    const QString name = host.toLower();
    if ((name == QLatin1String("localhost")) || name.endsWith(QLatin1String(".localhost"))) {
        return true;
    }
    QHostAddress address;
    // Only literal addresses get past this point. Other names are not looked up and count as
    // remote, even if they would resolve to a local address.
    if (!address.setAddress(name)) {
        return false;
    }
    if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast() || address.isSiteLocal()) {
        return true;
    }
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (!isIpv4) {
        return false;
    }
    const QHostAddress plain(ipv4);
    for (const char *subnet : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "127.0.0.0/8", "169.254.0.0/16"}) {
        if (plain.isInSubnet(QHostAddress::parseSubnet(QLatin1String(subnet)))) {
            return true;
        }
    }
    return false;
}

bool isAvailable(const QUrl &url)
{
    // Asked before the host test, so a forced or offline "no" holds for localhost too.
    if (const std::optional<bool> answer = overridden()) {
        return *answer;
    }
    return isLocalHost(url.host()) || isAvailable();
}

bool isAvailable()
{
    if (const std::optional<bool> answer = overridden()) {
        return *answer;
    }
    // The monitor is used on the application thread only; other threads, and callers without an
    // application object, get an optimistic true.
    if (!QCoreApplication::instance() || (QThread::currentThread() != QCoreApplication::instance()->thread())) {
        return true;
    }
    return monitor()->isAvailable();
}

void setForced(std::optional<bool> available)
{
    // True is stored as 1 and false as 2; an empty value stores 0, which hands the decision back.
    forcedState() = available.has_value() ? (*available ? 1 : 2) : 0;
}

} // namespace MOXTileNetworkAvailability
