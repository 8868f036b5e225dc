/*
 * Fills in the hooks that BluetoothWorker leaves to each kind of link, using one QBluetoothSocket
 * for connecting, writing and recovery.
 */
#pragma once

// Bluetooth classic: the MAVLink stream over an RFCOMM serial-port socket to the chosen device.

#include "BluetoothWorker.h"

#include <QtBluetooth/QBluetoothSocket>

MOX_DECLARE_LOGGING_CATEGORY(BluetoothClassicWorkerLog)

class BluetoothClassicWorker : public BluetoothWorker
{
    Q_OBJECT

public:
    explicit BluetoothClassicWorker(const BluetoothConfiguration &config, QObject *parent = nullptr);
    ~BluetoothClassicWorker() override;

public slots:
    void setupConnection() override;

protected:
    void onConnectLink() override;
    void onDisconnectLink() override;
    void onWriteData(const QByteArray &data) override;
    void onServiceDiscoveryTimeout() override;
    void onResetAfterConsecutiveFailures() override;

private:
    void _onSocketError(QBluetoothSocket::SocketError error);

    // Turns null by itself when the socket object is destroyed, so test it before use.
    QPointer<QBluetoothSocket> _socket;
};
