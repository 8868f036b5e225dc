#pragma once

// Bluetooth low energy: the MAVLink stream over a GATT service used as a byte pipe (the Nordic
// UART service, the FFE0 service, or the service and characteristics configured). Outgoing
// blocks are cut into chunks that fit the connection's MTU and written in order; every block
// that was accepted is reported as sent once its last chunk went out.

#include "BluetoothWorker.h"

#include <QtBluetooth/QLowEnergyController>
#include <QtBluetooth/QLowEnergyService>
#include <QtCore/QQueue>

MOX_DECLARE_LOGGING_CATEGORY(BluetoothBleWorkerLog)

class BluetoothBleWorker : public BluetoothWorker
{
    Q_OBJECT

public:
    explicit BluetoothBleWorker(const BluetoothConfiguration &config, QObject *parent = nullptr);
    ~BluetoothBleWorker() override;

    /// Bytes per chunk for an MTU: MTU - 3, between 20 and 512.
    static int chunkSizeForMtu(int mtu);
    /// The service to use among the advertised ones: the configured one when present, else
    /// Nordic UART, else FFE0, else the first; null when there is none.
    static QBluetoothUuid chooseService(const QList<QBluetoothUuid> &services, const QBluetoothUuid &configured);

    static constexpr int maxQueuedChunks = 100;

public slots:
    void setupConnection() override;

protected:
    void onConnectLink() override;
    void onDisconnectLink() override;
    void onWriteData(const QByteArray &data) override;
    void onServiceDiscoveryTimeout() override;
    void onResetAfterConsecutiveFailures() override;

private:
    void _onServicesDiscovered();
    void _onServiceDetailsDiscovered();
    void _writeNextChunk();
    void _finishChunk();
    void _dropController();

    QPointer<QLowEnergyController> _controller;
    QPointer<QLowEnergyService> _service;
    QLowEnergyCharacteristic _readCharacteristic;
    QLowEnergyCharacteristic _writeCharacteristic;
    QQueue<QByteArray> _chunks;
    struct PendingBlock
    {
        QByteArray data;
        int chunksLeft = 0;
    };
    QQueue<PendingBlock> _pendingBlocks;  ///< accepted blocks, oldest first
    QTimer *_writeTimer = nullptr;
    bool _writeInFlight = false;
};
