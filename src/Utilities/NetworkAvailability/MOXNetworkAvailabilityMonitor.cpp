/*
 * Turns the platform's reachability property and a probe of the kernel's routing tables into one
 * flag, and emits a signal only when that flag flips. The constructor sets the flag silently and
 * then attaches to the information object; later property changes and the object's destruction go
 * through _update(), which also starts or stops the recheck timer. While the platform reports
 * disconnected, the timer keeps calling _recheckRoute() and the probe alone decides the flag.
 * Without a probe the platform's answer is taken as it is.
 */
#include "MOXNetworkAvailabilityMonitor.h"
#include "MOXNetworkHelper.h"

#include <QtCore/QFile>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtNetwork/QNetworkInformation>

MOX_LOGGING_CATEGORY(MOXNetworkAvailabilityMonitorLog, "Utilities.MOXNetworkAvailabilityMonitor")

MOXNetworkAvailabilityMonitor::MOXNetworkAvailabilityMonitor(QObject *parent)
    : MOXNetworkAvailabilityMonitor([]() -> QObject * { return MOXNetworkHelper::initializeNetworkInformation(); }, parent,
                                    []() { return hasDefaultRoute(); })
{
}

MOXNetworkAvailabilityMonitor::MOXNetworkAvailabilityMonitor(InformationProvider provider, QObject *parent, RouteProbe routeProbe,
                                                             int recheckMs)
    : QObject(parent)
    , _provider(std::move(provider))
    , _routeProbe(std::move(routeProbe))
{
    _routeRecheck.setInterval(recheckMs);
    (void) connect(&_routeRecheck, &QTimer::timeout, this, &MOXNetworkAvailabilityMonitor::_recheckRoute);
    QObject *information = _provider ? _provider() : nullptr;
    // Without an information object the flag keeps its initial true, and neither a signal
    // connection nor the timer is there to change it later.
    if (!information) {
        return;
    }
    // No signal during construction.
    const bool platformAvailable = _availableFrom(information);
    _available = platformAvailable || (_routeProbe && _routeProbe());
    if (!platformAvailable && _routeProbe) {
        _routeRecheck.start();
    }
    _attach(information);
}

namespace {

// A line of /proc/net/route: "Iface Destination Gateway Flags ... Mask ..." in hex; the
// default route has destination and mask 0 and the "up" flag (1).
bool ipv4DefaultRoute(const QByteArray &table)
{
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        // Keeps the index 7 below in range; the empty piece after the last newline is skipped here
        // too.
        if (fields.size() < 8) {
            continue;
        }
        bool ok = false;
        const uint flags = fields.at(3).toUInt(&ok, 16);
        // toUInt() gives 0 for text it cannot read, so the two length tests keep a malformed field
        // from passing as destination or mask 0. Flags 0003 with 00000000 in both fields pass;
        // flags 0002 lack the up bit and do not.
        if (ok && (flags & 0x1u) && (fields.at(0) != "lo") && (fields.at(1).toUInt(nullptr, 16) == 0u) && (fields.at(7).toUInt(nullptr, 16) == 0u)
            && (fields.at(1).size() == 8) && (fields.at(7).size() == 8)) {
            return true;
        }
    }
    return false;
}

// A line of /proc/net/ipv6_route: destination (32 hex), its prefix length, source, its prefix
// length, next hop, metric, reference count, use, flags, interface. The default route has
// destination ::/0 and the "up" flag; the kernel's unreachable ::/0 on lo (flag 0x200) is not one.
bool ipv6DefaultRoute(const QByteArray &table)
{
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10) {
            continue;
        }
        bool ok = false;
        const uint flags = fields.at(8).toUInt(&ok, 16);
        const bool anyDestination = (fields.at(0) == QByteArray(32, '0')) && (fields.at(1) == "00");
        if (ok && anyDestination && (flags & 0x1u) && !(flags & 0x200u) && (fields.at(9) != "lo")) {
            return true;
        }
    }
    return false;
}

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, in which both parsers find no default
    // route.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool MOXNetworkAvailabilityMonitor::hasDefaultRoute(const QByteArray &ipv4Routes, const QByteArray &ipv6Routes)
{
    return ipv4DefaultRoute(ipv4Routes) || ipv6DefaultRoute(ipv6Routes);
}

bool MOXNetworkAvailabilityMonitor::hasDefaultRoute()
{
    return hasDefaultRoute(readProcFile(QStringLiteral("/proc/net/route")), readProcFile(QStringLiteral("/proc/net/ipv6_route")));
}

void MOXNetworkAvailabilityMonitor::_update(bool platformAvailable)
{
    if (platformAvailable || !_routeProbe) {
        _routeRecheck.stop();
        _setAvailable(platformAvailable);
        return;
    }
    // Calling start() on a running QTimer begins its interval anew, so repeated disconnected
    // reports could keep putting the recheck off.
    if (!_routeRecheck.isActive()) {
        _routeRecheck.start();
    }
    _setAvailable(_routeProbe());
}

void MOXNetworkAvailabilityMonitor::_recheckRoute()
{
    const bool routed = _routeProbe && _routeProbe();
    if (routed && !_available) {
        qCInfo(MOXNetworkAvailabilityMonitorLog) << "A default route has appeared: network available again";
    }
    _setAvailable(routed);
}

bool MOXNetworkAvailabilityMonitor::_availableFrom(QObject *information)
{
    if (!information) {
        return true;
    }
    const QVariant reachability = information->property("reachability");
    if (!reachability.isValid()) {
        return true;
    }
    // Unknown, Local and Site count as available, just as Online does.
    return reachability.toInt() != static_cast<int>(QNetworkInformation::Reachability::Disconnected);
}

void MOXNetworkAvailabilityMonitor::_attach(QObject *information)
{
    _information = information;
    connect(information, &QObject::destroyed, this, &MOXNetworkAvailabilityMonitor::_onInformationDestroyed);

    const QMetaObject *meta = information->metaObject();
    const int propertyIndex = meta->indexOfProperty("reachability");
    if (propertyIndex < 0) {
        return;
    }
    const QMetaMethod notify = meta->property(propertyIndex).notifySignal();
    // The notify signal is known only at run time, so the connection goes through meta-methods.
    // _onReachabilityChanged() has to stay a declared slot with this signature: otherwise the
    // lookup fails and no connection is made.
    const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("_onReachabilityChanged()"));
    if (notify.isValid() && slot.isValid()) {
        connect(information, notify, this, slot);
    }
}

void MOXNetworkAvailabilityMonitor::_onReachabilityChanged()
{
    QObject *information = _provider ? _provider() : nullptr;
    // Only a different object is attached: attaching the same one twice would run the slot twice
    // for each change.
    if (information && information != _information) {
        _attach(information);
    }
    _update(_availableFrom(information));
}

void MOXNetworkAvailabilityMonitor::_onInformationDestroyed()
{
    // With the source gone nothing reports a disconnection any more, so the flag goes to true and
    // the route recheck stops.
    _update(true);
}

void MOXNetworkAvailabilityMonitor::_setAvailable(bool available)
{
    if (_available == available) {
        return;
    }
    _available = available;
    qCDebug(MOXNetworkAvailabilityMonitorLog) << "Network available:" << (available ? 1 : 0);
    emit availableChanged(available);
}
