/*
 * Runs a Bluetooth low-energy link as a chain of asynchronous steps, each started from the slot
 * that hears the end of the one before. A connected controller leads to service discovery, the
 * service to its details, and the details to the read and write characteristics, after which the
 * link is reported connected. Incoming data arrives as characteristic changes; outgoing data is
 * cut into chunks in _writeQueue and sent one at a time. A lost link, a service error and a
 * requested disconnect clear queue, service and characteristics together, so nothing of the old
 * connection reaches the next.
 */
#include "BluetoothBleWorker.h"
#include "BlueZRssiReader.h"

#include <QtBluetooth/QLowEnergyConnectionParameters>
#include <QtCore/QMetaEnum>
#include <QtCore/QTimer>

#include <algorithm>

// Two categories, so that the lines written for each transfer can be switched on apart from those
// on the course of the connection.
MOX_LOGGING_CATEGORY(BluetoothBleWorkerLog, "Comms.Bluetooth.BluetoothBleWorker")
MOX_LOGGING_CATEGORY(BluetoothBleWorkerVerboseLog, "Comms.Bluetooth.BluetoothBleWorker.Verbose")

namespace BluetoothBleWorkerDetail {

// Works for enums registered with Qt's meta-object system. A value without a name gives a null key
// and is shown as its number, so an unlisted 99 becomes "99".
template<typename Enum>
QString enumName(Enum value)
{
    const char *key = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return key ? QString::fromLatin1(key) : QString::number(int(value));
}

QString propertyNames(QLowEnergyCharacteristic::PropertyTypes properties)
{
    QStringList names;
    const std::pair<QLowEnergyCharacteristic::PropertyType, const char *> table[] = {
        {QLowEnergyCharacteristic::Read, "Read"},
        {QLowEnergyCharacteristic::Write, "Write"},
        {QLowEnergyCharacteristic::WriteNoResponse, "WriteNoResponse"},
        {QLowEnergyCharacteristic::Notify, "Notify"},
        {QLowEnergyCharacteristic::Indicate, "Indicate"},
        {QLowEnergyCharacteristic::WriteSigned, "WriteSigned"},
        {QLowEnergyCharacteristic::ExtendedProperty, "Extended"},
    };
    // Names are joined in table order: properties of 0x12 (Read 0x02 and Notify 0x10) give
    // "Read|Notify".
    for (const auto &[flag, name] : table) {
        if (properties & flag) {
            names.append(QString::fromLatin1(name));
        }
    }
    return names.isEmpty() ? QStringLiteral("None") : names.join(QLatin1Char('|'));
}

QString uuidOrNone(const QLowEnergyCharacteristic &characteristic)
{
    return characteristic.isValid() ? characteristic.uuid().toString() : QStringLiteral("N/A");
}

} // namespace BluetoothBleWorkerDetail

using namespace BluetoothBleWorkerDetail;

// The timer and the reader are children of the worker, so they follow it when it is moved to
// another thread and are deleted with it.
BluetoothBleWorker::BluetoothBleWorker(const BluetoothConfiguration &config, QObject *parent)
    : BluetoothWorker(config, parent)
    , _rssiTimer(new QTimer(this))
    , _rssiReader(new BlueZRssiReader(this))
{
    _rssiTimer->setInterval(rssiIntervalMs);
    (void) connect(_rssiTimer, &QTimer::timeout, this, &BluetoothBleWorker::_readRssi);
    (void) connect(_rssiReader, &BlueZRssiReader::rssiRead, this, &BluetoothBleWorker::_onRssiRead);
}

BluetoothBleWorker::~BluetoothBleWorker()
{
    // Set before the disconnect, because _onControllerDisconnected() schedules a reconnect when
    // the flag is not set.
    _disconnectRequested = true;
    disconnectLink();
    _rssiTimer->stop();
    if (_service) {
        (void) _service->disconnect(this);
        _service->deleteLater();
    }
    // Signals are cut before the device is disconnected, so that no slot of a half-destroyed
    // worker is called by the closing link.
    if (_controller) {
        (void) _controller->disconnect(this);
        if (_controller->state() != QLowEnergyController::UnconnectedState) {
            _controller->disconnectFromDevice();
        }
        _controller->deleteLater();
    }
}

int BluetoothBleWorker::chunkSizeForMtu(int mtu)
{
    // An ATT write spends 3 bytes of the MTU on its header. An MTU of 23 gives 20 and 247 gives
    // 244; 517 gives 514, cut to 512, the longest attribute value. An MTU of 3 or less falls back
    // to 20, and one of 10 gives 7, raised to 20.
    const int size = (mtu > 3) ? (mtu - 3) : 20;
    return std::clamp(size, 20, 512);
}

QBluetoothUuid BluetoothBleWorker::chooseService(const QList<QBluetoothUuid> &services, const QBluetoothUuid &configured)
{
    // The configured service wins only if the device offers it; then come Nordic UART, FFE0 and
    // the first in the list. A null UUID is returned only for an empty list, so callers can tell
    // that there is nothing to choose.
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

bool BluetoothBleWorker::rssiPolling() const
{
    return _rssiTimer->isActive();
}

bool BluetoothBleWorker::reconnectPending() const
{
    // A timer that does not exist counts as no reconnect pending.
    return _reconnectTimer && _reconnectTimer->isActive();
}

// ---- Controller ---------------------------------------------------------------------------

void BluetoothBleWorker::setupConnection()
{
    _setupBleController();
}

void BluetoothBleWorker::_setupBleController()
{
    // An existing controller is kept with its connections; whoever wants a new one goes through
    // _recreateBleController(), which sets the pointer to null first.
    if (_controller) {
        qCWarning(BluetoothBleWorkerLog) << "BLE controller already exists, skipping setup";
        return;
    }
    if (!_device.isValid()) {
        // Nothing to talk to yet: the connect attempt reports it.
        return;
    }
    _controller = QLowEnergyController::createCentral(_device, this);
    if (!_controller) {
        emit errorOccurred(tr("Failed to create BLE controller"));
        return;
    }
    // The address type has to be set before connecting. The flag outlives the controller, so one
    // built after the fallback starts with the random type at once.
    if (_useRandomAddress) {
        qCDebug(BluetoothBleWorkerLog) << "Using BLE RandomAddress fallback for" << _device.name();
        _controller->setRemoteAddressType(QLowEnergyController::RandomAddress);
    }
    (void) connect(_controller, &QLowEnergyController::connected, this, &BluetoothBleWorker::_onControllerConnected);
    (void) connect(_controller, &QLowEnergyController::disconnected, this, &BluetoothBleWorker::_onControllerDisconnected);
    (void) connect(_controller, &QLowEnergyController::errorOccurred, this, &BluetoothBleWorker::_onControllerErrorOccurred);
    (void) connect(_controller, &QLowEnergyController::serviceDiscovered, this, &BluetoothBleWorker::_onServiceDiscovered);
    (void) connect(_controller, &QLowEnergyController::discoveryFinished, this, &BluetoothBleWorker::_onServiceDiscoveryFinished);
    (void) connect(_controller, &QLowEnergyController::mtuChanged, this, &BluetoothBleWorker::_onMtuChanged);
    // Tested once while the controller is set up: switching the category on later shows these two
    // kinds of line only from the next controller on.
    if (BluetoothBleWorkerLog().isDebugEnabled()) {
        (void) connect(_controller, &QLowEnergyController::stateChanged, this, [](QLowEnergyController::ControllerState state) {
            qCDebug(BluetoothBleWorkerLog) << "BLE Controller State Changed:" << enumName(state);
        });
        (void) connect(_controller, &QLowEnergyController::connectionUpdated, this, [](const QLowEnergyConnectionParameters &parameters) {
            qCDebug(BluetoothBleWorkerLog) << "BLE connection updated: min(ms)" << parameters.minimumInterval() << "max(ms)"
                                           << parameters.maximumInterval() << "latency" << parameters.latency() << "supervision(ms)"
                                           << parameters.supervisionTimeout();
        });
    }
}

void BluetoothBleWorker::_recreateBleController()
{
    qCDebug(BluetoothBleWorkerLog) << "Recreating BLE controller";
    // The service object belongs to the old controller's connection and is dropped before it.
    _dropService();
    // With the signals cut first, closing the old controller does not run
    // _onControllerDisconnected(), which would report a loss and schedule a reconnect. Deletion is
    // deferred because this method is also reached from the controller's own error signal.
    if (_controller) {
        (void) _controller->disconnect(this);
        if (_controller->state() != QLowEnergyController::UnconnectedState) {
            _controller->disconnectFromDevice();
        }
        _controller->deleteLater();
        // Without the null pointer _setupBleController() would take the old controller for a
        // present one and return without creating another.
        _controller = nullptr;
    }
    _resetCharacteristics();
    _clearWriteQueue();
    // A new controller starts with a clean count, so failures of the old one are not held against
    // it.
    _consecutiveFailures = 0;
    _setupBleController();
}

void BluetoothBleWorker::connectController()
{
    if (_controller) {
        _controller->connectToDevice();
    }
}

void BluetoothBleWorker::onConnectLink()
{
    qCDebug(BluetoothBleWorkerLog) << "Attempting to connect to" << _device.name() << "Mode: BLE";
    // Without a device there is no controller whose signals could end the attempt, so both the
    // error and the disconnected state are reported here.
    if (!_device.isValid()) {
        emit errorOccurred(tr("No Bluetooth device selected"));
        _reportDisconnected();
        return;
    }
    if (!_controller) {
        _setupBleController();
    }
    if (!_controller) {
        emit errorOccurred(tr("BLE controller not available"));
        return;
    }
    // Only starts the attempt; the outcome arrives in _onControllerConnected() or
    // _onControllerErrorOccurred().
    connectController();
}

void BluetoothBleWorker::_onControllerConnected()
{
    qCDebug(BluetoothBleWorkerLog) << "BLE Controller connected to device:" << _device.name();
    if (!_controller) {
        return;
    }
    // Started before the discovery it watches over, and stopped when the wanted service turns up,
    // the discovery finishes or the controller reports an error.
    _serviceDiscoveryTimer->start();
    _controller->discoverServices();
    _rssiTimer->start();
}

void BluetoothBleWorker::_readRssi()
{
    if (!_controller) {
        return;
    }
    const QLowEnergyController::ControllerState state = _controller->state();
    // A tick can still come while the link is going down or is already gone; no query is sent
    // then. The states in between, such as discovering, do count as having a link.
    if ((state != QLowEnergyController::UnconnectedState) && (state != QLowEnergyController::ClosingState)) {
        requestRssi();
    }
}

void BluetoothBleWorker::requestRssi()
{
    // Returns at once. A value comes later through _onRssiRead(), and a query without a result
    // brings no call at all, so the last value stays.
    _rssiReader->read(_device.address());
}

void BluetoothBleWorker::_onRssiRead(short rssi)
{
    _rssi = rssi;
    emit rssiUpdated(rssi);
}

void BluetoothBleWorker::_onMtuChanged(int mtu)
{
    // Takes effect with the next _writeBleData(); chunks already in the queue keep the size they
    // were cut to.
    _mtu = mtu;
    qCDebug(BluetoothBleWorkerLog) << "MTU changed to:" << mtu;
}

void BluetoothBleWorker::_stopRssi()
{
    _rssiTimer->stop();
    // 0 stands for no reading and is also emitted, so that listeners do not go on showing the
    // strength of a link that has ended.
    _rssi = 0;
    emit rssiUpdated(0);
}

void BluetoothBleWorker::_onControllerDisconnected()
{
    qCDebug(BluetoothBleWorkerLog) << "BLE Controller disconnected from device:" << _device.name();
    // Everything tied to the connection is cleared before the loss is reported, so whoever reacts
    // to the report finds no write path and an empty queue.
    _stopRssi();
    _clearWriteQueue();
    _dropService();
    _resetCharacteristics();
    _reportDisconnected();
    // A disconnect that was asked for ends here; only an unexpected loss leads to a reconnect.
    if (_disconnectRequested || !_controller) {
        return;
    }
    qCDebug(BluetoothBleWorkerLog) << "Starting reconnect timer";
    _scheduleReconnect();
}

void BluetoothBleWorker::_onControllerErrorOccurred(QLowEnergyController::Error error)
{
    // A failed attempt must not be followed by a discovery timeout that would act on the
    // controller again.
    _serviceDiscoveryTimer->stop();
    const bool retryable = (error == QLowEnergyController::UnknownRemoteDeviceError) || (error == QLowEnergyController::NetworkError)
                           || (error == QLowEnergyController::ConnectionError);
    // Only errors that a wrong address type could explain lead to the fallback, and only before a
    // connection exists. Once _useRandomAddress is set, the next failure passes this test by and
    // is reported below.
    if (!_connected && !_disconnectRequested && !_useRandomAddress && retryable) {
        // Some peripherals advertise a random address that the platform takes for a public one:
        // one more attempt with the address type changed, nothing reported yet.
        qCDebug(BluetoothBleWorkerLog) << "BLE connect failed; retrying with RandomAddress fallback:" << enumName(error);
        _useRandomAddress = true;
        _recreateBleController();
        if (_controller) {
            qCDebug(BluetoothBleWorkerLog) << "Issuing BLE reconnect using RandomAddress fallback";
            connectController();
        }
        return;
    }
    const QString text = _controller ? _controller->errorString() : tr("Controller error: %1").arg(int(error));
    qCWarning(BluetoothBleWorkerLog) << "BLE Controller error:" << enumName(error) << text;
    // The controller's own text is preferred; when it is empty the number is used, so error code 5
    // reads "Controller error: 5".
    emit errorOccurred(text.isEmpty() ? tr("Controller error: %1").arg(int(error)) : text);
    // On an established link the report is left to _onControllerDisconnected(); a failed attempt
    // has no such signal to rely on.
    if (!_connected) {
        qCDebug(BluetoothBleWorkerLog) << "Connection attempt failed, emitting disconnected signal";
        _reportDisconnected();
    }
}

// ---- Service --------------------------------------------------------------------------------

void BluetoothBleWorker::_onServiceDiscovered(const QBluetoothUuid &uuid)
{
    qCDebug(BluetoothBleWorkerLog) << "Service discovered:" << uuid.toString();
    // Only a configured service is taken up before discovery ends. Without one the complete list
    // is needed, since a preferred service may be announced after others. The check of _service
    // keeps a UUID announced twice from setting up a second object.
    if (!_serviceUuid.isNull() && (uuid == _serviceUuid) && !_service) {
        _serviceDiscoveryTimer->stop();
        _setupBleService();
    }
}

void BluetoothBleWorker::_onServiceDiscoveryFinished()
{
    qCDebug(BluetoothBleWorkerLog) << "Service discovery finished";
    _serviceDiscoveryTimer->stop();
    // _service is already set when the configured service was taken up during discovery.
    if (_service || !_controller) {
        return;
    }
    // The list is complete at this point, so with no service configured _setupBleService() can
    // rank it through chooseService().
    if (!_controller->services().isEmpty()) {
        qCDebug(BluetoothBleWorkerLog) << "Using first available service";
        _setupBleService();
        return;
    }
    // The device answered but offers nothing to talk to, which counts as a failure;
    // _recreateBleController() sets the count back to 0.
    ++_consecutiveFailures;
    emit errorOccurred(tr("No services found on BLE device"));
}

void BluetoothBleWorker::_setupBleService()
{
    if (!_controller) {
        emit errorOccurred(tr("Controller not available"));
        return;
    }
    QBluetoothUuid uuid = _serviceUuid;
    // A null UUID means that the service is chosen automatically. The configured argument of
    // chooseService() is null as well, so only its preferences and the first entry come into play.
    if (uuid.isNull()) {
        const QList<QBluetoothUuid> services = _controller->services();
        if (services.isEmpty()) {
            emit errorOccurred(tr("No services available"));
            return;
        }
        uuid = chooseService(services, QBluetoothUuid());
        if (uuid == BluetoothConfiguration::NordicUartServiceUuid) {
            qCDebug(BluetoothBleWorkerLog) << "Auto-selected Nordic UART service";
        } else if (uuid == BluetoothConfiguration::Ffe0ServiceUuid) {
            qCDebug(BluetoothBleWorkerLog) << "Auto-selected TI SensorTag service";
        } else {
            qCDebug(BluetoothBleWorkerLog) << "Auto-selected first available service:" << uuid.toString();
        }
    }
    // Gives null when the controller cannot provide this service, hence the check before any
    // signal is connected.
    _service = _controller->createServiceObject(uuid, this);
    if (!_service) {
        emit errorOccurred(tr("Failed to create service object"));
        return;
    }
    (void) connect(_service, &QLowEnergyService::stateChanged, this, &BluetoothBleWorker::_onServiceStateChanged);
    (void) connect(_service, &QLowEnergyService::characteristicChanged, this, &BluetoothBleWorker::_onCharacteristicChanged);
    (void) connect(_service, &QLowEnergyService::characteristicRead, this, &BluetoothBleWorker::_onCharacteristicRead);
    (void) connect(_service, &QLowEnergyService::characteristicWritten, this, &BluetoothBleWorker::_onCharacteristicWritten);
    (void) connect(_service, &QLowEnergyService::descriptorRead, this, &BluetoothBleWorker::_onDescriptorRead);
    (void) connect(_service, &QLowEnergyService::descriptorWritten, this, &BluetoothBleWorker::_onDescriptorWritten);
    (void) connect(_service, &QLowEnergyService::errorOccurred, this, &BluetoothBleWorker::_onServiceError);
    // Comes after the connections, so that no state change is missed; _onServiceStateChanged()
    // carries on once the details are there.
    _discoverServiceDetails();
}

void BluetoothBleWorker::_discoverServiceDetails()
{
    qCDebug(BluetoothBleWorkerLog) << "Discovering service details";
    // Full discovery also reads the values of characteristics and descriptors, not just their
    // list. Characteristics can be looked up only after it has ended.
    _service->discoverDetails(QLowEnergyService::FullDiscovery);
}

void BluetoothBleWorker::_onServiceStateChanged(QLowEnergyService::ServiceState state)
{
    qCDebug(BluetoothBleWorkerLog) << "Service state changed:" << enumName(state);
    // The intermediate states are only logged; characteristics are complete in this one alone.
    if (state != QLowEnergyService::RemoteServiceDiscovered) {
        return;
    }
    _findCharacteristics();
    // A link must be able to write: without this characteristic _reportConnected() is not reached,
    // whereas a missing read characteristic is let pass.
    if (!_writeCharacteristic.isValid()) {
        emit errorOccurred(tr("Write characteristic not found"));
        return;
    }
    if (_readCharacteristic.isValid()) {
        _enableNotifications();
    }
    if (_controller && (_controller->state() == QLowEnergyController::ConnectedState)) {
        // A short interval keeps the telemetry delay low.
        QLowEnergyConnectionParameters parameters;
        // Milliseconds between connection events. With a latency of 0 the peripheral may skip none
        // of them, and a silent link is given up after 500 ms, many times the longest interval.
        // This is a request; the values in force come with connectionUpdated.
        parameters.setIntervalRange(6.0, 12.0);
        parameters.setLatency(0);
        parameters.setSupervisionTimeout(500);
        _controller->requestConnectionUpdate(parameters);
    }
    qCDebug(BluetoothBleWorkerLog) << "=== BLE Connection Established ===" << _device.name();
    qCDebug(BluetoothBleWorkerLog) << "  Service:" << (_service ? _service->serviceUuid().toString() : QStringLiteral("N/A"));
    qCDebug(BluetoothBleWorkerLog) << "  MTU:" << _mtu;
    qCDebug(BluetoothBleWorkerLog) << "  Read:" << uuidOrNone(_readCharacteristic);
    qCDebug(BluetoothBleWorkerLog) << "  Write:" << uuidOrNone(_writeCharacteristic);
    _reportConnected();
}

void BluetoothBleWorker::_findCharacteristics()
{
    if (!_service) {
        return;
    }
    const QList<QLowEnergyCharacteristic> characteristics = _service->characteristics();
    qCDebug(BluetoothBleWorkerLog) << "Service has" << characteristics.size() << "characteristics";
    for (const QLowEnergyCharacteristic &characteristic : characteristics) {
        qCDebug(BluetoothBleWorkerLog) << "  Characteristic:" << characteristic.uuid().toString() << "Properties:"
                                       << propertyNames(characteristic.properties());
        // Two separate tests and no else, because one characteristic may be configured for both
        // directions.
        if (!_readUuid.isNull() && (characteristic.uuid() == _readUuid)) {
            _readCharacteristic = characteristic;
            qCDebug(BluetoothBleWorkerLog) << "Read characteristic found by UUID:" << characteristic.uuid().toString();
        }
        if (!_writeUuid.isNull() && (characteristic.uuid() == _writeUuid)) {
            _writeCharacteristic = characteristic;
            qCDebug(BluetoothBleWorkerLog) << "Write characteristic found by UUID:" << characteristic.uuid().toString();
        }
    }
    // Fills only what the UUIDs left open, including a configured UUID that the service does not
    // have; a match by UUID is never replaced.
    if (!_readCharacteristic.isValid() || !_writeCharacteristic.isValid()) {
        for (const QLowEnergyCharacteristic &characteristic : characteristics) {
            const QLowEnergyCharacteristic::PropertyTypes properties = characteristic.properties();
            // The first fitting entry wins for each direction. If the first one has Write and
            // Notify and the second only Notify, the first is taken for both. One that offers only
            // Indicate is taken for reading by UUID alone.
            if (!_readCharacteristic.isValid() && (properties & (QLowEnergyCharacteristic::Read | QLowEnergyCharacteristic::Notify))) {
                _readCharacteristic = characteristic;
                qCDebug(BluetoothBleWorkerLog) << "Read characteristic auto-detected:" << characteristic.uuid().toString();
            }
            if (!_writeCharacteristic.isValid() && (properties & (QLowEnergyCharacteristic::WriteNoResponse | QLowEnergyCharacteristic::Write))) {
                _writeCharacteristic = characteristic;
                qCDebug(BluetoothBleWorkerLog) << "Write characteristic auto-detected:" << characteristic.uuid().toString();
            }
        }
    }
    if (_readCharacteristic.isValid()) {
        qCDebug(BluetoothBleWorkerLog) << "Using read characteristic:" << _readCharacteristic.uuid().toString() << "Properties:"
                                       << propertyNames(_readCharacteristic.properties());
    } else {
        qCDebug(BluetoothBleWorkerLog) << "No read characteristic found";
    }
    if (_writeCharacteristic.isValid()) {
        qCDebug(BluetoothBleWorkerLog) << "Using write characteristic:" << _writeCharacteristic.uuid().toString() << "Properties:"
                                       << propertyNames(_writeCharacteristic.properties());
    } else {
        qCDebug(BluetoothBleWorkerLog) << "No write characteristic found";
    }
    // Only a warning: the link goes on with the shared characteristic, since some services do use
    // one for both directions.
    if (_readCharacteristic.isValid() && _writeCharacteristic.isValid() && (_readCharacteristic.uuid() == _writeCharacteristic.uuid())) {
        qCWarning(BluetoothBleWorkerLog) << "Read and write characteristics resolved to the same UUID:" << _readCharacteristic.uuid().toString()
                                         << "- bidirectional communication may not work as intended";
    }
}

void BluetoothBleWorker::_enableNotifications()
{
    if (!_service || !_readCharacteristic.isValid()) {
        return;
    }
    // A peripheral sends nothing on its own until the client has written to this descriptor, so
    // without it no data would come in.
    const QLowEnergyDescriptor cccd = _readCharacteristic.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (!cccd.isValid()) {
        qCWarning(BluetoothBleWorkerLog) << "CCCD descriptor missing on read characteristic — notifications will not work";
        return;
    }
    const QLowEnergyCharacteristic::PropertyTypes properties = _readCharacteristic.properties();
    // Notifications are preferred where both are offered, as indications have to be acknowledged
    // one by one. With neither, nothing is written.
    if (properties & QLowEnergyCharacteristic::Notify) {
        qCDebug(BluetoothBleWorkerLog) << "Enabling notifications for read characteristic";
        _service->writeDescriptor(cccd, QLowEnergyCharacteristic::CCCDEnableNotification);
    } else if (properties & QLowEnergyCharacteristic::Indicate) {
        qCDebug(BluetoothBleWorkerLog) << "Enabling indications for read characteristic";
        _service->writeDescriptor(cccd, QLowEnergyCharacteristic::CCCDEnableIndication);
    }
}

void BluetoothBleWorker::_onCharacteristicChanged(const QLowEnergyCharacteristic &characteristic, const QByteArray &value)
{
    // Other characteristics of the service may change too; only the chosen one carries link data,
    // and empty values are not passed on.
    if ((characteristic.uuid() != _readCharacteristic.uuid()) || value.isEmpty()) {
        return;
    }
    qCDebug(BluetoothBleWorkerVerboseLog) << _device.name() << "BLE Received" << value.size() << "bytes";
    emit dataReceived(value);
}

void BluetoothBleWorker::_onCharacteristicRead(const QLowEnergyCharacteristic &characteristic, const QByteArray &value)
{
    // Values read on request are logged and go no further; link data comes in through
    // _onCharacteristicChanged().
    qCDebug(BluetoothBleWorkerVerboseLog) << "Characteristic read:" << characteristic.uuid().toString() << "Value length:" << value.size();
}

void BluetoothBleWorker::_onCharacteristicWritten(const QLowEnergyCharacteristic &characteristic, const QByteArray &value)
{
    Q_UNUSED(value)
    if (characteristic.uuid() == _writeCharacteristic.uuid()) {
        _processWriteQueue();
    }
}

void BluetoothBleWorker::_onDescriptorRead(const QLowEnergyDescriptor &descriptor, const QByteArray &value)
{
    qCDebug(BluetoothBleWorkerVerboseLog) << "Descriptor read:" << descriptor.uuid().toString() << "Value:" << value.toHex();
}

void BluetoothBleWorker::_onDescriptorWritten(const QLowEnergyDescriptor &descriptor, const QByteArray &value)
{
    qCDebug(BluetoothBleWorkerLog) << "Descriptor written:" << descriptor.uuid().toString() << "Value:" << value.toHex();
}

void BluetoothBleWorker::_onServiceError(QLowEnergyService::ServiceError error)
{
    // A failed write-with-response never gets its acknowledgement: without this the queue
    // would wait for good while the link looks connected.
    const QString text = tr("Service error: %1").arg(int(error));
    qCWarning(BluetoothBleWorkerLog) << "BLE Service error:" << enumName(error);
    emit errorOccurred(text);
    _clearWriteQueue();
    // The controller is kept; only the service object and its characteristics are given up.
    _dropService();
    _resetCharacteristics();
    // Chooses the log line only; the report that follows is made in either case.
    if (!_connected) {
        qCDebug(BluetoothBleWorkerLog) << "Connection attempt failed, emitting disconnected signal";
    }
    _reportDisconnected();
    _scheduleReconnect();
}

void BluetoothBleWorker::_dropService()
{
    if (_service) {
        (void) _service->disconnect(this);
        // Deferred because the call can come from a slot of the service's own signal; setting the
        // pointer to null at once still makes hasWritePath() false immediately.
        _service->deleteLater();
        _service = nullptr;
    }
}

void BluetoothBleWorker::_resetCharacteristics()
{
    // A default-constructed characteristic is invalid, which is what the isValid() tests rely on;
    // _findCharacteristics() would otherwise keep a stale one.
    _readCharacteristic = QLowEnergyCharacteristic();
    _writeCharacteristic = QLowEnergyCharacteristic();
}

// ---- Writing --------------------------------------------------------------------------------

bool BluetoothBleWorker::hasWritePath() const
{
    return _service && _writeCharacteristic.isValid();
}

bool BluetoothBleWorker::writesWithoutResponse() const
{
    // A characteristic that supports both kinds of write is used without response, which decides
    // how _processWriteQueue() paces the chunks.
    return _writeCharacteristic.properties() & QLowEnergyCharacteristic::WriteNoResponse;
}

void BluetoothBleWorker::writeChunk(const QByteArray &chunk, bool withResponse)
{
    if (_service) {
        _service->writeCharacteristic(_writeCharacteristic, chunk,
                                      withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse);
    }
}

void BluetoothBleWorker::onWriteData(const QByteArray &data)
{
    _writeBleData(data);
}

void BluetoothBleWorker::_writeBleData(const QByteArray &data)
{
    if (!hasWritePath()) {
        // The text names the missing half of the write path: the service when the characteristic
        // is still valid, otherwise the characteristic.
        emit errorOccurred(_writeCharacteristic.isValid() ? tr("BLE service not available") : tr("Write characteristic is not valid"));
        return;
    }
    const int chunkSize = chunkSizeForMtu(_mtu);
    // Rounds up: 50 bytes with a chunk size of 20 make (50 + 19) / 20 = 3 chunks, of 20, 20 and 10
    // bytes.
    const int chunks = int((data.size() + chunkSize - 1) / chunkSize);
    qCDebug(BluetoothBleWorkerVerboseLog) << _device.name() << "BLE Write:" << data.size() << "bytes," << chunks << "chunks (MTU:" << _mtu
                                          << ", packet:" << chunkSize << ")" << (writesWithoutResponse() ? "WriteNoResponse" : "WriteWithResponse");
    // Checked before anything is appended, so data is queued whole or refused whole and the peer
    // never gets a message cut off by a full queue.
    if ((_writeQueue.size() + chunks) > maxQueuedChunks) {
        qCWarning(BluetoothBleWorkerLog) << "BLE write queue full:" << _writeQueue.size() << "chunks queued";
        emit errorOccurred(tr("Write queue full, dropping data"));
        return;
    }
    _pendingWriteData = data;
    for (qsizetype offset = 0; offset < data.size(); offset += chunkSize) {
        _writeQueue.append(data.mid(offset, chunkSize));
    }
    // While a chunk is under way, the running chain reaches the new chunks by itself; a second
    // start would put two chunks in flight.
    if (!_writeInProgress) {
        _processWriteQueue();
    }
}

void BluetoothBleWorker::_processWriteQueue()
{
    // Ends the chain. After writes without response, dataSent means that the data was handed over;
    // after writes with response, that the last chunk was acknowledged.
    if (_writeQueue.isEmpty()) {
        _writeInProgress = false;
        if (!_pendingWriteData.isEmpty()) {
            // Copied and cleared before the signal, so a write started by a listener of dataSent
            // can set its own pending data without losing it here.
            const QByteArray sent = _pendingWriteData;
            _pendingWriteData.clear();
            emit dataSent(sent);
        }
        return;
    }
    // The service can go away between two chunks; the rest is then discarded and dataSent is not
    // emitted.
    if (!hasWritePath()) {
        _clearWriteQueue();
        return;
    }
    _writeInProgress = true;
    const QByteArray chunk = _writeQueue.takeFirst();
    if (writesWithoutResponse()) {
        writeChunk(chunk, false);
        // No acknowledgement comes in this mode, so a timer goes on to the next chunk. The short
        // pause returns to the event loop, which keeps a long queue from blocking incoming data.
        QTimer::singleShot(1, this, &BluetoothBleWorker::_processWriteQueue);
    } else {
        // The next chunk follows the acknowledgement (_onCharacteristicWritten), or the service
        // reports an error (_onServiceError) and the queue is emptied.
        writeChunk(chunk, true);
    }
}

void BluetoothBleWorker::_clearWriteQueue()
{
    // Discards what is waiting without dataSent. The progress flag has to be reset too, or the
    // next write would wait for a chain that no longer runs.
    _writeQueue.clear();
    _pendingWriteData.clear();
    _writeInProgress = false;
}

// ---- Disconnecting --------------------------------------------------------------------------

void BluetoothBleWorker::onDisconnectLink()
{
    _clearWriteQueue();
    _dropService();
    _resetCharacteristics();
    // With a controller, the report follows from its disconnected signal; without one nothing
    // would send it, so it is made here if the link counted as connected.
    if (_controller) {
        _controller->disconnectFromDevice();
    } else if (_connected) {
        _reportDisconnected();
    }
}

void BluetoothBleWorker::onServiceDiscoveryTimeout()
{
    // Closing the link leads through _onControllerDisconnected(), which cleans up and schedules a
    // new attempt unless a disconnect was requested.
    if (_controller) {
        _controller->disconnectFromDevice();
    }
}

void BluetoothBleWorker::onResetAfterConsecutiveFailures()
{
    // Logged first, because recreating the controller sets the count back to 0.
    qCDebug(BluetoothBleWorkerLog) << "Recreating BLE controller after" << _consecutiveFailures << "consecutive failures";
    _recreateBleController();
}
