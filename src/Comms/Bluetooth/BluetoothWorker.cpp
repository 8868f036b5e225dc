/*
 * Wraps the radio operations of the concrete workers in shared state checks and a reconnect
 * policy. The public slots test and update the flags, then call the matching on... hook; the
 * concrete worker answers through _reportConnected(), _reportDisconnected() and
 * _scheduleReconnect(). When the reconnect timer fires, the attempt goes through connectLink()
 * again, until a connection or a requested disconnect resets the count or the limit is reached.
 */
#include "BluetoothWorker.h"

#include <QtCore/QTimer>

#include <algorithm>

MOX_LOGGING_CATEGORY(BluetoothWorkerLog, "Comms.Bluetooth.BluetoothWorker")

BluetoothWorker::BluetoothWorker(const BluetoothConfiguration &config, QObject *parent)
    : QObject(parent)
    , _device(config.device())
    , _serviceUuid(config.serviceUuid())
    , _readUuid(config.readUuid())
    , _writeUuid(config.writeUuid())
    , _reconnectTimer(new QTimer(this))
    , _serviceDiscoveryTimer(new QTimer(this))
{
    // Both timers are children of the worker, so moveToThread() takes them along and they fire on
    // its thread. The base class never starts the discovery timer; the concrete worker has to.
    _reconnectTimer->setSingleShot(true);
    _reconnectTimer->setInterval(initialReconnectMs);
    _serviceDiscoveryTimer->setSingleShot(true);
    _serviceDiscoveryTimer->setInterval(serviceDiscoveryTimeoutMs);
    (void) connect(_reconnectTimer, &QTimer::timeout, this, &BluetoothWorker::_reconnectTimeout);
    (void) connect(_serviceDiscoveryTimer, &QTimer::timeout, this, &BluetoothWorker::_serviceDiscoveryTimeout);
}

BluetoothWorker::~BluetoothWorker()
{
    _disconnectRequested = true;
    // Cuts the worker's outgoing signals only. The timers' connections to the worker remain, so
    // the timers are stopped separately.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
    if (_reconnectTimer) {
        _reconnectTimer->stop();
    }
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
}

int BluetoothWorker::reconnectIntervalMs() const
{
    return _reconnectTimer ? _reconnectTimer->interval() : initialReconnectMs;
}

void BluetoothWorker::connectLink()
{
    _disconnectRequested = false;
    if (_connected) {
        qCWarning(BluetoothWorkerLog) << "Already connected to" << _device.name();
        return;
    }
    onConnectLink();
}

void BluetoothWorker::disconnectLink()
{
    // Set before the hook runs, so that a loss noticed while closing does not schedule a
    // reconnect.
    _disconnectRequested = true;
    if (_reconnectTimer) {
        _reconnectTimer->stop();
        _reconnectTimer->setInterval(initialReconnectMs);
    }
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
    _reconnectAttempts = 0;
    onDisconnectLink();
}

void BluetoothWorker::writeData(const QByteArray &data)
{
    if (data.isEmpty()) {
        qCWarning(BluetoothWorkerLog) << "Write called with empty data";
        return;
    }
    // Missing connection is reported to the link, while empty data above is only logged.
    if (!_connected) {
        emit errorOccurred(tr("Device is not connected"));
        return;
    }
    onWriteData(data);
}

void BluetoothWorker::_reportConnected()
{
    _connected = true;
    _reconnectAttempts = 0;
    _consecutiveFailures = 0;
    if (_reconnectTimer) {
        _reconnectTimer->setInterval(initialReconnectMs);
    }
    emit connected();
}

void BluetoothWorker::_reportDisconnected()
{
    _connected = false;
    emit disconnected();
}

void BluetoothWorker::_scheduleReconnect()
{
    // A timer already running is left alone, so several loss reports in a row do not push the
    // attempt back.
    if (!_disconnectRequested && _reconnectTimer && !_reconnectTimer->isActive()) {
        _reconnectTimer->start();
    }
}

void BluetoothWorker::_reconnectTimeout()
{
    if (_disconnectRequested) {
        return;
    }
    if (_reconnectAttempts.load() >= maxReconnectAttempts) {
        qCWarning(BluetoothWorkerLog) << "Max reconnection attempts (" << maxReconnectAttempts << ") reached. Giving up.";
        emit errorOccurred(tr("Max reconnection attempts reached"));
        return;
    }
    const int attempt = ++_reconnectAttempts;
    qCDebug(BluetoothWorkerLog) << "Attempting to reconnect (attempt" << attempt << "of" << maxReconnectAttempts << ")";
    if (_reconnectTimer) {
        // Sets the wait that follows this attempt, before connectLink() can fail and start the
        // timer. The waits before attempts 1 to 6 are 5, 5, 10, 20, 40 and 60 s: attempt 5
        // computes 5000 << 4 = 80000, cut to 60000.
        _reconnectTimer->setInterval(std::min(initialReconnectMs << std::min(attempt - 1, 8), maxReconnectMs));
    }
    if (_consecutiveFailures >= failuresBeforeReset) {
        onResetAfterConsecutiveFailures();
        _consecutiveFailures = 0;
    }
    connectLink();
}

void BluetoothWorker::_serviceDiscoveryTimeout()
{
    qCWarning(BluetoothWorkerLog) << "Service discovery timed out after" << serviceDiscoveryTimeoutMs << "ms";
    // Counted towards the radio reset, which happens in _reconnectTimeout() before the next
    // attempt. Retrying after the time-out is left to the hook.
    ++_consecutiveFailures;
    onServiceDiscoveryTimeout();
    emit errorOccurred(tr("Service discovery timed out"));
}
