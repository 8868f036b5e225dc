#include "BluetoothBleWorker.h"

#include <QtBluetooth/QLowEnergyDescriptor>
#include <QtCore/QTimer>

#include <algorithm>

MOX_LOGGING_CATEGORY(BluetoothBleWorkerLog, "Comms.Bluetooth.BluetoothBleWorker")

BluetoothBleWorker::BluetoothBleWorker(const BluetoothConfiguration &config, QObject *parent)
    : BluetoothWorker(config, parent)
{
}

BluetoothBleWorker::~BluetoothBleWorker()
{
    disconnectLink();
    _dropController();
}

int BluetoothBleWorker::chunkSizeForMtu(int mtu)
{
    return std::clamp(mtu - 3, 20, 512);
}

QBluetoothUuid BluetoothBleWorker::chooseService(const QList<QBluetoothUuid> &services, const QBluetoothUuid &configured)
{
    if (!configured.isNull() && services.contains(configured)) {
        return configured;
    }
    if (services.contains(BluetoothConfiguration::NordicUartServiceUuid)) {
        return BluetoothConfiguration::NordicUartServiceUuid;
    }
    if (services.contains(BluetoothConfiguration::Ffe0ServiceUuid)) {
        return BluetoothConfiguration::Ffe0ServiceUuid;
    }
    return services.isEmpty() ? QBluetoothUuid() : services.first();
}

void BluetoothBleWorker::setupConnection()
{
    if (_writeTimer) {
        return;
    }
    _writeTimer = new QTimer(this);
    _writeTimer->setSingleShot(true);
    _writeTimer->setInterval(1);
    (void) connect(_writeTimer, &QTimer::timeout, this, &BluetoothBleWorker::_writeNextChunk);
}

void BluetoothBleWorker::_dropController()
{
    if (_service) {
        _service->deleteLater();
        _service = nullptr;
    }
    if (_controller) {
        _controller->disconnectFromDevice();
        _controller->deleteLater();
        _controller = nullptr;
    }
    _chunks.clear();
    _pendingBlocks.clear();
    _writeInFlight = false;
}

void BluetoothBleWorker::onConnectLink()
{
    setupConnection();
    if (!_device.isValid()) {
        emit errorOccurred(tr("No Bluetooth device selected"));
        _reportDisconnected();
        return;
    }
    _dropController();
    _controller = QLowEnergyController::createCentral(_device, this);
    (void) connect(_controller, &QLowEnergyController::connected, this, [this]() {
        _serviceDiscoveryTimer->start();
        _controller->discoverServices();
    });
    (void) connect(_controller, &QLowEnergyController::discoveryFinished, this, &BluetoothBleWorker::_onServicesDiscovered);
    (void) connect(_controller, &QLowEnergyController::disconnected, this, [this]() {
        const bool wasConnected = _connected.load();
        _reportDisconnected();
        if (wasConnected) {
            _scheduleReconnect();
        }
    });
    (void) connect(_controller, &QLowEnergyController::errorOccurred, this, [this](QLowEnergyController::Error error) {
        qCWarning(BluetoothBleWorkerLog) << "Controller error:" << error;
        ++_consecutiveFailures;
        emit errorOccurred(_controller ? _controller->errorString() : tr("Bluetooth Low Energy error"));
        _reportDisconnected();
        _scheduleReconnect();
    });
    _controller->connectToDevice();
}

void BluetoothBleWorker::_onServicesDiscovered()
{
    _serviceDiscoveryTimer->stop();
    const QBluetoothUuid chosen = chooseService(_controller->services(), _serviceUuid);
    if (chosen.isNull()) {
        ++_consecutiveFailures;
        emit errorOccurred(tr("No services found on BLE device"));
        _controller->disconnectFromDevice();
        return;
    }
    _service = _controller->createServiceObject(chosen, this);
    if (!_service) {
        emit errorOccurred(tr("Could not open the Bluetooth service"));
        _controller->disconnectFromDevice();
        return;
    }
    (void) connect(_service, &QLowEnergyService::stateChanged, this, [this](QLowEnergyService::ServiceState state) {
        if (state == QLowEnergyService::RemoteServiceDiscovered) {
            _onServiceDetailsDiscovered();
        }
    });
    (void) connect(_service, &QLowEnergyService::characteristicChanged, this,
                   [this](const QLowEnergyCharacteristic &characteristic, const QByteArray &value) {
                       if (characteristic.uuid() == _readCharacteristic.uuid() && !value.isEmpty()) {
                           emit dataReceived(value);
                       }
                   });
    (void) connect(_service, &QLowEnergyService::characteristicWritten, this, [this](const QLowEnergyCharacteristic &, const QByteArray &) {
        _finishChunk();
    });
    _service->discoverDetails();
}

void BluetoothBleWorker::_onServiceDetailsDiscovered()
{
    const QList<QLowEnergyCharacteristic> characteristics = _service->characteristics();
    const auto find = [&characteristics](const QBluetoothUuid &uuid, QLowEnergyCharacteristic::PropertyTypes wanted) {
        for (const QLowEnergyCharacteristic &characteristic : characteristics) {
            if ((uuid.isNull() || characteristic.uuid() == uuid) && (characteristic.properties() & wanted)) {
                return characteristic;
            }
        }
        return QLowEnergyCharacteristic();
    };
    _readCharacteristic = find(_readUuid, QLowEnergyCharacteristic::Notify | QLowEnergyCharacteristic::Indicate);
    _writeCharacteristic = find(_writeUuid, QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse);
    if (!_readCharacteristic.isValid() || !_writeCharacteristic.isValid()) {
        ++_consecutiveFailures;
        emit errorOccurred(tr("The Bluetooth service has no usable read and write characteristics"));
        _controller->disconnectFromDevice();
        return;
    }
    const QLowEnergyDescriptor notification = _readCharacteristic.clientCharacteristicConfiguration();
    if (notification.isValid()) {
        _service->writeDescriptor(notification, _readCharacteristic.properties() & QLowEnergyCharacteristic::Notify
                                                    ? QLowEnergyCharacteristic::CCCDEnableNotification
                                                    : QLowEnergyCharacteristic::CCCDEnableIndication);
    }
    _reportConnected();
}

void BluetoothBleWorker::onDisconnectLink()
{
    if (_controller) {
        _controller->disconnectFromDevice();
    } else if (_connected) {
        _reportDisconnected();
    }
}

void BluetoothBleWorker::onWriteData(const QByteArray &data)
{
    const int chunkSize = chunkSizeForMtu(_controller ? _controller->mtu() : 23);
    const int chunks = int((data.size() + chunkSize - 1) / chunkSize);
    if (_chunks.size() + chunks > maxQueuedChunks) {
        emit errorOccurred(tr("Write queue full"));
        return;
    }
    for (qsizetype offset = 0; offset < data.size(); offset += chunkSize) {
        _chunks.enqueue(data.mid(offset, chunkSize));
    }
    _pendingBlocks.enqueue(PendingBlock{data, chunks});
    if (!_writeInFlight && !_writeTimer->isActive()) {
        _writeTimer->start();
    }
}

void BluetoothBleWorker::_writeNextChunk()
{
    if (_chunks.isEmpty() || !_service || _writeInFlight) {
        return;
    }
    const QByteArray chunk = _chunks.dequeue();
    const bool withResponse = !(_writeCharacteristic.properties() & QLowEnergyCharacteristic::WriteNoResponse);
    _writeInFlight = withResponse;
    _service->writeCharacteristic(_writeCharacteristic, chunk,
                                  withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse);
    if (!withResponse) {
        _finishChunk();
    }
}

void BluetoothBleWorker::_finishChunk()
{
    _writeInFlight = false;
    if (!_pendingBlocks.isEmpty() && --_pendingBlocks.head().chunksLeft <= 0) {
        emit dataSent(_pendingBlocks.dequeue().data);
    }
    if (!_chunks.isEmpty()) {
        _writeTimer->start();
    }
}

void BluetoothBleWorker::onServiceDiscoveryTimeout()
{
    if (_controller) {
        _controller->disconnectFromDevice();
    }
}

void BluetoothBleWorker::onResetAfterConsecutiveFailures()
{
    _dropController();
}
