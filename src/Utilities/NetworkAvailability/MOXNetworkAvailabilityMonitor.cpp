#include "MOXNetworkAvailabilityMonitor.h"
#include "MOXNetworkHelper.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtNetwork/QNetworkInformation>

MOX_LOGGING_CATEGORY(MOXNetworkAvailabilityMonitorLog, "Utilities.MOXNetworkAvailabilityMonitor")

MOXNetworkAvailabilityMonitor::MOXNetworkAvailabilityMonitor(QObject *parent)
    : MOXNetworkAvailabilityMonitor([]() -> QObject * { return MOXNetworkHelper::initializeNetworkInformation(); }, parent)
{
}

MOXNetworkAvailabilityMonitor::MOXNetworkAvailabilityMonitor(InformationProvider provider, QObject *parent)
    : QObject(parent)
    , _provider(std::move(provider))
{
    QObject *information = _provider ? _provider() : nullptr;
    if (!information) {
        return;
    }
    // No signal during construction.
    _available = _availableFrom(information);
    _attach(information);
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
    const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("_onReachabilityChanged()"));
    if (notify.isValid() && slot.isValid()) {
        connect(information, notify, this, slot);
    }
}

void MOXNetworkAvailabilityMonitor::_onReachabilityChanged()
{
    QObject *information = _provider ? _provider() : nullptr;
    if (information && information != _information) {
        _attach(information);
    }
    _setAvailable(_availableFrom(information));
}

void MOXNetworkAvailabilityMonitor::_onInformationDestroyed()
{
    _setAvailable(true);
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
