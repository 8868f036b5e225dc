#pragma once

// Keeps one flag, network available or not, in step with the platform's reachability
// information. It errs on the side of available: only a reported "disconnected" makes it
// false, and without reachability information it stays true.

#include <QtCore/QObject>
#include <QtCore/QPointer>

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

    // Uses the platform's network information (MOXNetworkHelper::initializeNetworkInformation).
    explicit MOXNetworkAvailabilityMonitor(QObject *parent = nullptr);
    // Uses the given source of network information.
    explicit MOXNetworkAvailabilityMonitor(InformationProvider provider, QObject *parent = nullptr);

    bool isAvailable() const { return _available; }

signals:
    void availableChanged(bool available);

private slots:
    void _onReachabilityChanged();
    void _onInformationDestroyed();

private:
    void _attach(QObject *information);
    void _setAvailable(bool available);
    static bool _availableFrom(QObject *information);

    InformationProvider _provider;
    QPointer<QObject> _information;
    bool _available = true;
};
