#pragma once

// The radio side of a Bluetooth link, on the link's own thread. BluetoothWorker holds what both
// flavours share: the connection state, the reconnect policy (5 s doubling to 60 s, at most ten
// attempts, a reset of the radio after three failures in a row), the service-discovery
// time-out and the write entry point. BluetoothClassicWorker carries the stream over an RFCOMM
// socket, BluetoothBleWorker over a GATT service.

#include "BluetoothConfiguration.h"

#include <QtBluetooth/QBluetoothDeviceInfo>
#include <QtBluetooth/QBluetoothUuid>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <atomic>

class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(BluetoothWorkerLog)

class BluetoothWorker : public QObject
{
    Q_OBJECT

public:
    explicit BluetoothWorker(const BluetoothConfiguration &config, QObject *parent = nullptr);
    ~BluetoothWorker() override;

    bool isConnected() const { return _connected.load(); }
    int reconnectAttempts() const { return _reconnectAttempts.load(); }
    int reconnectIntervalMs() const;

    static constexpr int initialReconnectMs = 5000;
    static constexpr int maxReconnectMs = 60000;
    static constexpr int maxReconnectAttempts = 10;
    static constexpr int serviceDiscoveryTimeoutMs = 30000;
    static constexpr int failuresBeforeReset = 3;

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &errorString);
    void dataReceived(const QByteArray &data);
    void dataSent(const QByteArray &data);
    void rssiUpdated(short rssi);

public slots:
    virtual void setupConnection() = 0;
    void connectLink();
    void disconnectLink();
    void writeData(const QByteArray &data);

protected slots:
    void _reconnectTimeout();
    void _serviceDiscoveryTimeout();

protected:
    virtual void onConnectLink() = 0;
    virtual void onDisconnectLink() = 0;
    virtual void onWriteData(const QByteArray &data) = 0;
    virtual void onServiceDiscoveryTimeout() = 0;
    virtual void onResetAfterConsecutiveFailures() = 0;

    /// For the concrete workers: the link carries data / is gone.
    void _reportConnected();
    void _reportDisconnected();
    /// Starts the reconnect timer after a loss nobody asked for.
    void _scheduleReconnect();

    QBluetoothDeviceInfo _device;
    QBluetoothUuid _serviceUuid;
    QBluetoothUuid _readUuid;
    QBluetoothUuid _writeUuid;
    QPointer<QTimer> _reconnectTimer;
    QPointer<QTimer> _serviceDiscoveryTimer;
    std::atomic<bool> _disconnectRequested{false};
    std::atomic<bool> _connected{false};
    std::atomic<int> _reconnectAttempts{0};
    int _consecutiveFailures = 0;
};
