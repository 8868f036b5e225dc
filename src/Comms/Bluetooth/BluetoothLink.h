#pragma once

// MAVLink over Bluetooth: classic RFCOMM or low energy GATT, by the configuration's mode. The
// radio work runs in a worker on the link's own thread ("Bluetooth_%1" or "BLE_%1"). The
// Bluetooth permission is checked when the link connects: a denied permission is a failed
// connect with an error, never a live link that stays silent.

#include "BluetoothConfiguration.h"
#include "BluetoothWorker.h"
#include "LinkInterface.h"

#include <QtCore/QPointer>

#include <atomic>


class QThread;

MOX_DECLARE_LOGGING_CATEGORY(BluetoothLinkLog)

class BluetoothLink : public LinkInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit BluetoothLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~BluetoothLink() override;

    void disconnect() override;
    bool isConnected() const override { return _connected.load(); }

    QThread *workerThread() const { return _workerThread; }
    BluetoothWorker *worker() const { return _worker; }

protected:
    bool _connect() override;

protected slots:
    void _writeBytes(const QByteArray &bytes) override;

private slots:
    void _onConnected();
    void _onDisconnected();
    void _onErrorOccurred(const QString &errorString);
    void _onDataReceived(const QByteArray &data);
    void _onDataSent(const QByteArray &data);
    void _onRssiUpdated(short rssi);

private:
    /// Starts the worker thread when the permission is granted; false (with an error) otherwise.
    bool _startWorker();

    BluetoothConfiguration *_bluetoothConfig = nullptr;
    QPointer<BluetoothWorker> _worker;
    QPointer<QThread> _workerThread;
    std::atomic<bool> _connected{false};
};
