#pragma once

// Bluetooth low energy: the MAVLink stream over a GATT service used as a byte pipe (the Nordic
// UART service, the FFE0 service, or the service and characteristics configured). Outgoing
// buffers are cut into chunks that fit the connection's MTU and written in order, one chunk per
// acknowledgement (or paced by 1 ms without response); the last accepted buffer is reported as
// sent when the queue drains. A failed write or any other service error is reported, empties
// the queue, reports the link disconnected and starts the reconnect timer. While connected the
// signal strength is read every 10 s; a first connection attempt that fails with a device,
// network or connection error is retried once with the peripheral's address taken as random.

#include "BluetoothWorker.h"

#include <QtBluetooth/QLowEnergyCharacteristic>
#include <QtBluetooth/QLowEnergyController>
#include <QtBluetooth/QLowEnergyDescriptor>
#include <QtBluetooth/QLowEnergyService>
#include <QtCore/QList>

MOX_DECLARE_LOGGING_CATEGORY(BluetoothBleWorkerLog)
MOX_DECLARE_LOGGING_CATEGORY(BluetoothBleWorkerVerboseLog)

class BlueZRssiReader;
class QTimer;

class BluetoothBleWorker : public BluetoothWorker
{
    Q_OBJECT

public:
    explicit BluetoothBleWorker(const BluetoothConfiguration &config, QObject *parent = nullptr);
    ~BluetoothBleWorker() override;

    /// Bytes per chunk for an MTU: MTU - 3, between 20 and 512 (20 for an MTU of 3 or less).
    static int chunkSizeForMtu(int mtu);
    /// The service to use among the advertised ones: the configured one when present, else
    /// Nordic UART, else FFE0, else the first; null when there is none.
    static QBluetoothUuid chooseService(const QList<QBluetoothUuid> &services, const QBluetoothUuid &configured);

    static constexpr int maxQueuedChunks = 100;
    static constexpr int rssiIntervalMs = 10000;
    static constexpr int defaultMtu = 23;

    int mtu() const { return _mtu; }
    short rssi() const { return _rssi; }
    int queuedChunkCount() const { return int(_writeQueue.size()); }
    bool writeInProgress() const { return _writeInProgress; }
    bool usesRandomAddress() const { return _useRandomAddress; }
    bool rssiPolling() const;
    bool reconnectPending() const;

public slots:
    void setupConnection() override;

protected:
    void onConnectLink() override;
    void onDisconnectLink() override;
    void onWriteData(const QByteArray &data) override;
    void onServiceDiscoveryTimeout() override;
    void onResetAfterConsecutiveFailures() override;

    // The radio calls, kept apart so that the queue and the loss handling can be exercised
    // without an adapter.
    /// True when a service is open and it has a usable write characteristic.
    virtual bool hasWritePath() const;
    /// True when the write characteristic takes writes without response.
    virtual bool writesWithoutResponse() const;
    /// Hands one chunk to the service.
    virtual void writeChunk(const QByteArray &chunk, bool withResponse);
    /// Asks the controller to connect to the peripheral.
    virtual void connectController();
    /// Asks for the connection's signal strength; the answer comes through _onRssiRead.
    virtual void requestRssi();

private slots:
    void _onControllerConnected();
    void _onControllerDisconnected();
    void _onControllerErrorOccurred(QLowEnergyController::Error error);
    void _onServiceDiscovered(const QBluetoothUuid &uuid);
    void _onServiceDiscoveryFinished();
    void _onServiceStateChanged(QLowEnergyService::ServiceState state);
    void _onCharacteristicChanged(const QLowEnergyCharacteristic &characteristic, const QByteArray &value);
    void _onCharacteristicRead(const QLowEnergyCharacteristic &characteristic, const QByteArray &value);
    void _onCharacteristicWritten(const QLowEnergyCharacteristic &characteristic, const QByteArray &value);
    void _onDescriptorRead(const QLowEnergyDescriptor &descriptor, const QByteArray &value);
    void _onDescriptorWritten(const QLowEnergyDescriptor &descriptor, const QByteArray &value);
    void _onServiceError(QLowEnergyService::ServiceError error);
    void _readRssi();
    void _onRssiRead(short rssi);
    void _onMtuChanged(int mtu);

private:
    void _setupBleController();
    void _recreateBleController();
    void _setupBleService();
    void _discoverServiceDetails();
    void _findCharacteristics();
    void _enableNotifications();
    void _writeBleData(const QByteArray &data);
    void _processWriteQueue();
    void _clearWriteQueue();
    void _dropService();
    void _resetCharacteristics();
    void _stopRssi();

    QPointer<QLowEnergyController> _controller;
    QPointer<QLowEnergyService> _service;
    QLowEnergyCharacteristic _readCharacteristic;
    QLowEnergyCharacteristic _writeCharacteristic;
    int _mtu = defaultMtu;
    short _rssi = 0;
    QTimer *_rssiTimer = nullptr;
    BlueZRssiReader *_rssiReader = nullptr;
    QList<QByteArray> _writeQueue;
    QByteArray _pendingWriteData;
    bool _writeInProgress = false;
    bool _useRandomAddress = false;
};
