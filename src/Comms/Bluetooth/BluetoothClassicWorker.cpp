#include "BluetoothClassicWorker.h"

#include <QtCore/QTimer>

MOX_LOGGING_CATEGORY(BluetoothClassicWorkerLog, "Comms.Bluetooth.BluetoothClassicWorker")

BluetoothClassicWorker::BluetoothClassicWorker(const BluetoothConfiguration &config, QObject *parent)
    : BluetoothWorker(config, parent)
{
}

BluetoothClassicWorker::~BluetoothClassicWorker()
{
    disconnectLink();
    delete _socket;
}

void BluetoothClassicWorker::setupConnection()
{
    if (_socket) {
        return;
    }
    _socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
    (void) connect(_socket, &QBluetoothSocket::connected, this, [this]() {
        qCDebug(BluetoothClassicWorkerLog) << "Connected to" << _device.name();
        _reportConnected();
    });
    (void) connect(_socket, &QBluetoothSocket::disconnected, this, [this]() {
        const bool wasConnected = _connected.load();
        _reportDisconnected();
        if (wasConnected) {
            _scheduleReconnect();
        }
    });
    (void) connect(_socket, &QBluetoothSocket::readyRead, this, [this]() {
        const QByteArray data = _socket->readAll();
        if (!data.isEmpty()) {
            emit dataReceived(data);
        }
    });
    (void) connect(_socket, &QBluetoothSocket::errorOccurred, this, &BluetoothClassicWorker::_onSocketError);
}

void BluetoothClassicWorker::onConnectLink()
{
    setupConnection();
    if (_device.address().isNull()) {
        emit errorOccurred(tr("No Bluetooth device selected"));
        _reportDisconnected();
        return;
    }
    if (_socket->state() != QBluetoothSocket::SocketState::UnconnectedState) {
        _socket->abort();
    }
    qCDebug(BluetoothClassicWorkerLog) << "Connecting to" << _device.name() << _device.address();
    _socket->connectToService(_device.address(), QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
}

void BluetoothClassicWorker::onDisconnectLink()
{
    if (_socket && _socket->state() != QBluetoothSocket::SocketState::UnconnectedState) {
        _socket->disconnectFromService();
    } else if (_connected) {
        _reportDisconnected();
    }
}

void BluetoothClassicWorker::onWriteData(const QByteArray &data)
{
    qint64 total = 0;
    while (total < data.size()) {
        const qint64 written = _socket->write(data.constData() + total, data.size() - total);
        if (written <= 0) {
            emit errorOccurred(tr("Could Not Send Data - Write Failed: %1").arg(_socket->errorString()));
            return;
        }
        total += written;
    }
    emit dataSent(data);
}

void BluetoothClassicWorker::onServiceDiscoveryTimeout()
{
    if (_socket) {
        _socket->abort();
    }
}

void BluetoothClassicWorker::onResetAfterConsecutiveFailures()
{
    // A fresh socket after repeated failures.
    if (_socket) {
        _socket->abort();
        _socket->deleteLater();
        _socket = nullptr;
    }
    setupConnection();
}

void BluetoothClassicWorker::_onSocketError(QBluetoothSocket::SocketError error)
{
    qCWarning(BluetoothClassicWorkerLog) << "Socket error:" << error << (_socket ? _socket->errorString() : QString());
    ++_consecutiveFailures;
    emit errorOccurred(_socket ? _socket->errorString() : tr("Bluetooth socket error"));
    const bool wasConnected = _connected.load();
    _reportDisconnected();
    Q_UNUSED(wasConnected)
    _scheduleReconnect();
}
