#pragma once

// Keeps one flag, network available or not, in step with the platform's reachability
// information. It errs on the side of available: only a reported "disconnected" makes it
// false, and without reachability information it stays true. While the platform says
// disconnected, the monitor looks for a default route itself every few seconds: the platform's
// route-based back end does not always notice a route added after it started, and a route that
// is there counts as available.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXNetworkAvailabilityMonitorLog)

class MOXNetworkAvailabilityMonitor : public QObject
{
    Q_OBJECT

public:
    // Returns the current network-information object (a QNetworkInformation, or any object with
    // a "reachability" property of type QNetworkInformation::Reachability and its notify
    // signal), or null when there is none.
    using InformationProvider = std::function<QObject *()>;
    // Whether the machine has a default route now; empty: never asked.
    using RouteProbe = std::function<bool()>;

    static constexpr int kRouteRecheckMs = 3000;

    // Uses the platform's network information (MOXNetworkHelper::initializeNetworkInformation)
    // and the kernel's routing tables (hasDefaultRoute).
    explicit MOXNetworkAvailabilityMonitor(QObject *parent = nullptr);
    // Uses the given source of network information and, while it says disconnected, the given
    // route probe every `recheckMs`.
    explicit MOXNetworkAvailabilityMonitor(InformationProvider provider, QObject *parent = nullptr,
                                           RouteProbe routeProbe = {}, int recheckMs = kRouteRecheckMs);

    bool isAvailable() const { return _available; }

    // Whether /proc/net/route or /proc/net/ipv6_route holds a default route that is up (Linux);
    // false where there are no such files.
    static bool hasDefaultRoute();
    // The same test on the text of those files (for tests).
    static bool hasDefaultRoute(const QByteArray &ipv4Routes, const QByteArray &ipv6Routes);

signals:
    void availableChanged(bool available);

private slots:
    void _onReachabilityChanged();
    void _onInformationDestroyed();
    void _recheckRoute();

private:
    void _attach(QObject *information);
    void _setAvailable(bool available);
    // The platform's answer, then the route probe while the platform says disconnected.
    void _update(bool platformAvailable);
    static bool _availableFrom(QObject *information);

    InformationProvider _provider;
    RouteProbe _routeProbe;
    QPointer<QObject> _information;
    QTimer _routeRecheck;
    bool _available = true;
};
