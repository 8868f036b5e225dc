#pragma once

// The signal strength of a connected low-energy peripheral, read from the Linux Bluetooth
// daemon (BlueZ) over the system bus: the "RSSI" property of the org.bluez.Device1 object whose
// "Address" is the peripheral's. The Qt Bluetooth module of this platform has no RSSI read for
// a connection. The query is asynchronous; nothing is reported when the daemon is missing or
// has no value for the device.

#include <QtBluetooth/QBluetoothAddress>
#include <QtCore/QObject>

#include "MOXLoggingCategory.h"

class QDBusPendingCallWatcher;

class BlueZRssiReader : public QObject
{
    Q_OBJECT

public:
    explicit BlueZRssiReader(QObject *parent = nullptr);

    /// Starts one query; a query still running is not doubled.
    void read(const QBluetoothAddress &address);

signals:
    void rssiRead(short rssi);

private:
    void _answered(QDBusPendingCallWatcher *watcher);

    QBluetoothAddress _address;
    bool _busy = false;
};
