/*
 * Leads from a scan to a chosen device, and runs adapter changes one after another. startScan()
 * creates the discovery agent on first use, settles the permission and starts the agent, whose
 * signals fill _deviceList; _updateDeviceList() turns that list into the model for QML.
 * setDevice() or setDeviceByAddress() then picks an entry and, for low energy, derives the UUIDs
 * from its advertised services. powerOnAdapter(), powerOffAdapter() and setAdapterDiscoverable()
 * go through _requestHostMode(), and the answer in _onHostModeStateChanged() lets a waiting
 * request proceed. The adapter list is fetched on a pool thread and cached in _availableAdapters.
 */
#include "BluetoothConfiguration.h"
#include "BluetoothPermission.h"

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtConcurrent/QtConcurrentRun>

MOX_LOGGING_CATEGORY(BluetoothConfigurationLog, "Comms.Bluetooth.BluetoothConfiguration")
MOX_LOGGING_CATEGORY(BluetoothConfigurationVerboseLog, "Comms.Bluetooth.BluetoothConfiguration.Verbose")

const QBluetoothUuid BluetoothConfiguration::NordicUartServiceUuid(QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e"));
// TX and RX are named from the device's side: it sends on TX, so this end reads there, and it
// receives on RX, so this end writes there.
const QBluetoothUuid BluetoothConfiguration::NordicUartTxUuid(QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e"));
const QBluetoothUuid BluetoothConfiguration::NordicUartRxUuid(QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e"));
// ffe0 and ffe1 are 16-bit numbers set into the Bluetooth base UUID,
// 0000xxxx-0000-1000-8000-00805f9b34fb.
const QBluetoothUuid BluetoothConfiguration::Ffe0ServiceUuid(QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb"));
// One characteristic serves both directions, so _applySelectedDevice() uses it for reading and for
// writing.
const QBluetoothUuid BluetoothConfiguration::Ffe1CharacteristicUuid(QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb"));

namespace BluetoothConfigurationDetail {

// Blank and malformed text both give the null UUID, so a caller that must tell them apart looks at
// the text itself, as _setUuid() does.
QBluetoothUuid parseUuid(const QString &text)
{
    // 8-4-4-4-12 hexadecimal digits, braces optional; anything else is the null UUID.
    static const QRegularExpression pattern(QStringLiteral("^\\{?[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\}?$"));
    // The pattern is anchored at both ends, so blanks around a pasted value have to go first.
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) {
        return QBluetoothUuid();
    }
    return QBluetoothUuid(trimmed);
}

QString modeWord(BluetoothConfiguration::BluetoothMode mode)
{
    return mode == BluetoothConfiguration::ModeLowEnergy ? QStringLiteral("BLE") : QStringLiteral("Classic");
}

} // namespace BluetoothConfigurationDetail

BluetoothConfiguration::BluetoothConfiguration(const QString &name, QObject *parent)
    : LinkConfiguration(name, parent)
{
}

// Takes over the link settings and the last RSSI, but not the scan results, the discovery agent or
// the adapter, which the new object obtains for itself on demand. A null copy leaves this class's
// defaults in place.
BluetoothConfiguration::BluetoothConfiguration(const BluetoothConfiguration *copy, QObject *parent)
    : LinkConfiguration(copy, parent)
{
    if (copy) {
        _mode = copy->_mode;
        _device = copy->_device;
        _connectedRssi = copy->_connectedRssi;
        _serviceUuid = copy->_serviceUuid;
        _readUuid = copy->_readUuid;
        _writeUuid = copy->_writeUuid;
    }
}

BluetoothConfiguration::~BluetoothConfiguration()
{
    stopScan();
    if (_adapterWatcher) {
        // A plain function started with QtConcurrent::run() cannot be interrupted: cancel() only
        // marks the future, and waitForFinished() holds up destruction until a running adapter
        // query returns.
        _adapterWatcher->cancel();
        _adapterWatcher->waitForFinished();
    }
}

void BluetoothConfiguration::setMode(BluetoothMode mode)
{
    if (mode == _mode) {
        return;
    }
    // A running scan uses the discovery method of the old mode, so it is stopped before the mode
    // changes.
    stopScan();
    _mode = mode;
    emit modeChanged();
    // The entries were filtered for the old mode and may not fit the new one. The chosen device
    // and the UUIDs are kept.
    _deviceList.clear();
    _updateDeviceList();
}

// Returns true only when target really changed, so the three setters emit their signal just then.
// Blank text clears the UUID. Text such as "ffe0" is not the full form, so it raises errorOccurred
// and leaves target as it was.
bool BluetoothConfiguration::_setUuid(QBluetoothUuid &target, const QString &text, const QString &errorText)
{
    const QBluetoothUuid uuid = BluetoothConfigurationDetail::parseUuid(text);
    if (!text.trimmed().isEmpty() && uuid.isNull()) {
        emit errorOccurred(errorText.arg(text));
        return false;
    }
    // The values are compared, not the texts, so the same UUID in other letter case or without
    // braces ends here without a signal.
    if (uuid == target) {
        return false;
    }
    target = uuid;
    return true;
}

void BluetoothConfiguration::setServiceUuid(const QString &uuid)
{
    if (_setUuid(_serviceUuid, uuid, tr("Invalid service UUID format: %1"))) {
        emit serviceUuidChanged();
    }
}

void BluetoothConfiguration::setReadUuid(const QString &uuid)
{
    if (_setUuid(_readUuid, uuid, tr("Invalid read characteristic UUID format: %1"))) {
        emit readUuidChanged();
    }
}

void BluetoothConfiguration::setWriteUuid(const QString &uuid)
{
    if (_setUuid(_writeUuid, uuid, tr("Invalid write characteristic UUID format: %1"))) {
        emit writeUuidChanged();
    }
}

void BluetoothConfiguration::setConnectedRssi(short rssi)
{
    if (rssi != _connectedRssi) {
        _connectedRssi = rssi;
        emit connectedRssiChanged();
        emit selectedRssiChanged();
    }
}

// Looks the chosen device up in the scan results, because _deviceUpdated() refreshes the list and
// not _device. 0 stands for no reading: no device is chosen, it is not in the list, or its RSSI is
// unknown.
short BluetoothConfiguration::selectedRssi() const
{
    const QBluetoothAddress address = _device.address();
    if (address.isNull()) {
        return 0;
    }
    for (const QBluetoothDeviceInfo &info : _deviceList) {
        if (info.address() == address) {
            return info.rssi();
        }
    }
    return 0;
}

bool BluetoothConfiguration::scanning() const
{
    // The agent exists only after the first startScan(); until then the answer is false.
    return _deviceDiscoveryAgent && _deviceDiscoveryAgent->isActive();
}

void BluetoothConfiguration::copyFrom(const LinkConfiguration *source)
{
    // The cast gives null for a null source and for another link type. Leaving before the base
    // class copies its part means that such a call changes nothing.
    const auto *bluetooth = qobject_cast<const BluetoothConfiguration *>(source);
    if (!bluetooth) {
        qCWarning(BluetoothConfigurationLog) << "Invalid source configuration type";
        return;
    }
    LinkConfiguration::copyFrom(source);
    // Each field is compared before it is copied, so listeners hear only of real differences. Scan
    // results and adapter state are not touched.
    if (bluetooth->_mode != _mode) {
        _mode = bluetooth->_mode;
        emit modeChanged();
    }
    if (bluetooth->_device.address() != _device.address()) {
        _device = bluetooth->_device;
        emit deviceChanged();
    }
    if (bluetooth->_serviceUuid != _serviceUuid) {
        _serviceUuid = bluetooth->_serviceUuid;
        emit serviceUuidChanged();
    }
    if (bluetooth->_readUuid != _readUuid) {
        _readUuid = bluetooth->_readUuid;
        emit readUuidChanged();
    }
    if (bluetooth->_writeUuid != _writeUuid) {
        _writeUuid = bluetooth->_writeUuid;
        emit writeUuidChanged();
    }
    if (bluetooth->_connectedRssi != _connectedRssi) {
        _connectedRssi = bluetooth->_connectedRssi;
        emit connectedRssiChanged();
    }
}

void BluetoothConfiguration::loadSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    _mode = static_cast<BluetoothMode>(settings.value(QStringLiteral("mode"), 0).toInt());
    const QString name = settings.value(QStringLiteral("deviceName")).toString();
    const QBluetoothAddress address(settings.value(QStringLiteral("address")).toString());
    // Only a complete pair replaces the device; a missing name or an unreadable address leaves the
    // current one in place.
    if (!name.isEmpty() && !address.isNull()) {
        // The restored device carries just these two values, since RSSI and advertised services
        // are not stored.
        _device = QBluetoothDeviceInfo(address, name, 0);
    }
    // A missing key falls back to the current UUID, which is the Nordic default in a fresh object,
    // while stored text that parseUuid() rejects gives the null UUID.
    const auto uuid = [&settings](const char *key, const QBluetoothUuid &current) {
        return BluetoothConfigurationDetail::parseUuid(settings.value(QLatin1String(key), current.toString()).toString());
    };
    _serviceUuid = uuid("serviceUuid", _serviceUuid);
    _readUuid = uuid("readCharUuid", _readUuid);
    _writeUuid = uuid("writeCharUuid", _writeUuid);
    settings.endGroup();
}

// Group and keys must match loadSettings(). toString() writes a UUID in braces, a form that
// parseUuid() accepts.
void BluetoothConfiguration::saveSettings(QSettings &settings, const QString &root) const
{
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("mode"), static_cast<int>(_mode));
    settings.setValue(QStringLiteral("deviceName"), _device.name());
    settings.setValue(QStringLiteral("address"), _device.address().toString());
    settings.setValue(QStringLiteral("serviceUuid"), _serviceUuid.toString());
    settings.setValue(QStringLiteral("readCharUuid"), _readUuid.toString());
    settings.setValue(QStringLiteral("writeCharUuid"), _writeUuid.toString());
    settings.endGroup();
}

QString BluetoothConfiguration::settingsTitle() const
{
    // Asks the system on each call instead of testing _localDevice, which may still be null
    // although the machine has an adapter.
    if (QBluetoothLocalDevice::allDevices().isEmpty()) {
        return tr("Bluetooth Not Available");
    }
    return _mode == ModeLowEnergy ? tr("Bluetooth Low Energy Link Settings") : tr("Bluetooth Link Settings");
}

// ---------------------------------------------------------------------------------------------
// Discovery

void BluetoothConfiguration::_prepareDiscovery()
{
    // The agent is created once and reused by later scans; connecting inside this block keeps a
    // signal from being connected twice.
    if (!_deviceDiscoveryAgent) {
        _deviceDiscoveryAgent = new QBluetoothDeviceDiscoveryAgent(this);
        _deviceDiscoveryAgent->setLowEnergyDiscoveryTimeout(lowEnergyDiscoveryTimeoutMs);
        (void) connect(_deviceDiscoveryAgent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &BluetoothConfiguration::_deviceDiscovered);
        (void) connect(_deviceDiscoveryAgent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this, &BluetoothConfiguration::_deviceUpdated);
        (void) connect(_deviceDiscoveryAgent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BluetoothConfiguration::_onDiscoveryFinished);
        (void) connect(_deviceDiscoveryAgent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                       &BluetoothConfiguration::_onDiscoveryErrorOccurred);
        (void) connect(_deviceDiscoveryAgent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BluetoothConfiguration::scanningChanged);
    }
    // With no adapter chosen, the first cached one is taken. If the cache is empty too, a query
    // starts and the current scan goes on without _localDevice; the query only fills the cache, so
    // a later startScan() is what picks the adapter.
    if (!_localDevice) {
        if (!_availableAdapters.isEmpty()) {
            const QBluetoothAddress address(_availableAdapters.first().toMap().value(QStringLiteral("address")).toString());
            if (!address.isNull()) {
                (void) _createLocalDevice(address);
            }
        } else {
            _refreshAvailableAdaptersAsync();
        }
    }
}

void BluetoothConfiguration::startScan()
{
    _prepareDiscovery();
    if (!_deviceDiscoveryAgent) {
        return;
    }
    switch (BluetoothPermission::status()) {
    case BluetoothPermission::Status::Undetermined:
        // The answer may come after this object is gone, hence the guard. Once permission is
        // granted, startScan() runs again from the top and leaves the switch through the Granted
        // case.
        BluetoothPermission::request([guard = QPointer<BluetoothConfiguration>(this)](BluetoothPermission::Status status) {
            if (!guard) {
                return;
            }
            if (status == BluetoothPermission::Status::Granted) {
                guard->startScan();
            } else {
                emit guard->errorOccurred(tr("Bluetooth Permission Denied"));
            }
        });
        return;
    case BluetoothPermission::Status::Denied:
        emit errorOccurred(tr("Bluetooth Permission Denied"));
        return;
    case BluetoothPermission::Status::Granted:
        break;
    }
    if (_localDevice && _localDevice->isValid() && _localDevice->hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
        _localDevice->powerOn();
    }
    // Starting from an empty list keeps devices that have gone away from lingering. _device stays
    // chosen, but selectedRssi() returns 0 until the scan finds it again.
    _deviceList.clear();
    _updateDeviceList();
    _deviceDiscoveryAgent->start(_mode == ModeLowEnergy ? QBluetoothDeviceDiscoveryAgent::LowEnergyMethod
                                                        : QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    // The agent signals the end of a scan but not its start, so the start is announced here.
    emit scanningChanged();
}

void BluetoothConfiguration::stopScan()
{
    // Does nothing while idle. For a running scan, scanningChanged follows from the agent's
    // canceled signal and is not emitted here.
    if (_deviceDiscoveryAgent && _deviceDiscoveryAgent->isActive()) {
        _deviceDiscoveryAgent->stop();
    }
}

bool BluetoothConfiguration::_isDeviceCompatibleWithMode(const QBluetoothDeviceInfo &info) const
{
    const QBluetoothDeviceInfo::CoreConfigurations core = info.coreConfigurations();
    // A device that reports no core configuration cannot be judged, so it is let through in both
    // modes.
    if (core == QBluetoothDeviceInfo::UnknownCoreConfiguration) {
        return true;
    }
    // This tests a flag, not equality, so a dual-mode device, which has both flags set, is listed
    // in either mode.
    if (_mode == ModeLowEnergy) {
        return core.testFlag(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }
    return core.testFlag(QBluetoothDeviceInfo::BaseRateCoreConfiguration);
}

// Files a report by address first, then for low energy by name, and otherwise as a new row. The
// address goes first so that a known device keeps its own row even when another row has the same
// name.
void BluetoothConfiguration::_deviceDiscovered(const QBluetoothDeviceInfo &info)
{
    if (!info.isValid()) {
        qCDebug(BluetoothConfigurationVerboseLog) << "Ignoring discovered device: invalid device info" << info.name() << info.address();
        return;
    }
    if (!_isDeviceCompatibleWithMode(info)) {
        qCDebug(BluetoothConfigurationVerboseLog) << "Ignoring discovered device: incompatible with mode"
                                                  << BluetoothConfigurationDetail::modeWord(_mode) << info.name() << info.address()
                                                  << "CoreCfg:" << info.coreConfigurations();
        return;
    }
    // Overwriting in place keeps the row's position while taking over the newer RSSI and name.
    for (QBluetoothDeviceInfo &entry : _deviceList) {
        if (entry.address() == info.address()) {
            entry = info;
            _updateDeviceList();
            return;
        }
    }
    // A low energy device may change its address for privacy. One seen first at address A and
    // later under the same name at address B keeps a single row, which now holds B.
    if (_mode == ModeLowEnergy) {
        for (QBluetoothDeviceInfo &entry : _deviceList) {
            if (entry.name() == info.name()) {
                entry = info;
                // When that row is the chosen device, the choice has to follow to the new address,
                // or device() would go on handing out the old one. The UUIDs stay as they are,
                // since _applySelectedDevice() is not involved.
                if (_device.name() == info.name() && _device.address() != info.address()) {
                    _device = info;
                    emit deviceChanged();
                    emit selectedRssiChanged();
                }
                _updateDeviceList();
                return;
            }
        }
    }
    _deviceList.append(info);
    _updateDeviceList();
    qCDebug(BluetoothConfigurationLog) << BluetoothConfigurationDetail::modeWord(_mode) << "device discovered:" << info.name()
                                       << "Address:" << info.address() << "RSSI:" << info.rssi();
}

void BluetoothConfiguration::_deviceUpdated(const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields updatedFields)
{
    qCDebug(BluetoothConfigurationLog) << "Device Updated:" << info.name() << "Fields:" << updatedFields;
    if (!info.isValid() || updatedFields == QBluetoothDeviceInfo::Field::None) {
        qCDebug(BluetoothConfigurationVerboseLog) << "Ignoring device update: invalid or no updated fields" << info.name() << info.address()
                                                  << updatedFields;
        return;
    }
    // A listed row is overwritten without another mode check, as that check was made when the row
    // was added.
    for (QBluetoothDeviceInfo &entry : _deviceList) {
        if (entry.address() == info.address()) {
            entry = info;
            _updateDeviceList();
            // selectedRssi() reads the list, so the signal goes out only after the row holds the
            // new value.
            if (info.address() == _device.address()) {
                emit selectedRssiChanged();
            }
            return;
        }
    }
    // An update for an address that is not listed adds a row, so it has to pass the same mode
    // check as a discovered device.
    if (_isDeviceCompatibleWithMode(info)) {
        _deviceList.append(info);
        _updateDeviceList();
        if (info.address() == _device.address()) {
            emit selectedRssiChanged();
        }
    }
}

void BluetoothConfiguration::_onDiscoveryFinished()
{
    emit scanningChanged();
    _updateDeviceList();
}

void BluetoothConfiguration::_onDiscoveryErrorOccurred(QBluetoothDeviceDiscoveryAgent::Error error)
{
    // The agent's own text is preferred; the bare error number is used only when the agent no
    // longer exists.
    const QString message = _deviceDiscoveryAgent ? _deviceDiscoveryAgent->errorString() : tr("Discovery error: %1").arg(int(error));
    qCWarning(BluetoothConfigurationLog) << "Bluetooth discovery error:" << error << message;
    emit errorOccurred(message);
}

// Rebuilds the whole model but publishes it only if it differs from the last one. A report that
// repeats the same name, address and RSSI, say -60 twice, gives an equal model, so no signal is
// sent and views need not reload.
void BluetoothConfiguration::_updateDeviceList()
{
    QVariantList model;
    for (const QBluetoothDeviceInfo &info : std::as_const(_deviceList)) {
        QVariantMap entry;
        entry.insert(QStringLiteral("name"), info.name());
        entry.insert(QStringLiteral("address"), info.address().toString());
        // An RSSI of 0 means that none is known, so the key is left out and a view can tell a
        // missing reading from a real one.
        if (info.rssi() != 0) {
            entry.insert(QStringLiteral("rssi"), int(info.rssi()));
        }
        model.append(entry);
    }
    if (model != _devicesModel) {
        _devicesModel = model;
        qCDebug(BluetoothConfigurationVerboseLog) << "Bluetooth devices model updated. Count:" << model.size();
        emit devicesModelChanged();
    }
}

// Matches the exact name among the scan results. The first match wins and an unknown name changes
// nothing; where names can repeat, setDeviceByAddress() is the unambiguous choice.
void BluetoothConfiguration::setDevice(const QString &name)
{
    for (const QBluetoothDeviceInfo &info : std::as_const(_deviceList)) {
        if (info.name() == name) {
            stopScan();
            _applySelectedDevice(info);
            return;
        }
    }
}

void BluetoothConfiguration::setDeviceByAddress(const QString &address)
{
    const QBluetoothAddress wanted(address);
    // Text that does not parse as an address gives the null address and is ignored without an
    // error signal.
    if (address.isEmpty() || wanted.isNull()) {
        return;
    }
    for (const QBluetoothDeviceInfo &info : std::as_const(_deviceList)) {
        if (info.address() == wanted) {
            stopScan();
            _applySelectedDevice(info);
            return;
        }
    }
}

void BluetoothConfiguration::_applySelectedDevice(const QBluetoothDeviceInfo &info)
{
    _device = info;
    const QList<QBluetoothUuid> services = info.serviceUuids();
    // Only advertised services reset the UUIDs. In classic mode, or when a low energy device
    // advertises none, values that were loaded or typed in remain.
    if (_mode == ModeLowEnergy && !services.isEmpty()) {
        // The first known service in the advertised order decides: a device that lists ffe0 before
        // the Nordic service is set up for ffe0.
        const auto known = std::find_if(services.cbegin(), services.cend(),
                                        [](const QBluetoothUuid &uuid) { return uuid == NordicUartServiceUuid || uuid == Ffe0ServiceUuid; });
        if (known != services.cend() && *known == NordicUartServiceUuid) {
            _serviceUuid = NordicUartServiceUuid;
            _readUuid = NordicUartTxUuid;
            _writeUuid = NordicUartRxUuid;
        } else if (known != services.cend()) {
            _serviceUuid = Ffe0ServiceUuid;
            _readUuid = Ffe1CharacteristicUuid;
            _writeUuid = Ffe1CharacteristicUuid;
        } else {
            // The advertisement names services but not their characteristics, so for an unknown
            // service both are set to null. This also clears the pair left by a device chosen
            // earlier.
            _serviceUuid = services.first();
            _readUuid = QBluetoothUuid();
            _writeUuid = QBluetoothUuid();
        }
        emit serviceUuidChanged();
        emit readUuidChanged();
        emit writeUuidChanged();
    }
    // Emitted last, so a listener that reads the UUIDs on deviceChanged already finds those that
    // belong to the new device.
    emit deviceChanged();
}

// ---------------------------------------------------------------------------------------------
// Adapter

void BluetoothConfiguration::_refreshAvailableAdaptersAsync()
{
    // One query at a time: giving the watcher a new future during a run would lose the result of
    // the running one.
    if (_adapterRefreshPending) {
        return;
    }
    _adapterRefreshPending = true;
    if (!_adapterWatcher) {
        _adapterWatcher = new QFutureWatcher<QList<QBluetoothHostInfo>>(this);
        (void) connect(_adapterWatcher, &QFutureWatcherBase::finished, this, [this]() {
            // Lowered before the cancel check, because a canceled query would otherwise block
            // later refreshes for good.
            _adapterRefreshPending = false;
            if (_adapterWatcher->isCanceled()) {
                return;
            }
            // The finished signal is delivered through the event loop of the watcher's thread, so
            // the members are changed there and not on the pool thread.
            const QList<QBluetoothHostInfo> hosts = _adapterWatcher->result();
            QVariantList adapters;
            for (const QBluetoothHostInfo &host : hosts) {
                QVariantMap entry;
                entry.insert(QStringLiteral("name"), host.name());
                entry.insert(QStringLiteral("address"), host.address().toString());
                entry.insert(QStringLiteral("selected"), _localDevice && _localDevice->address() == host.address());
                adapters.append(entry);
            }
            _availableAdapters = adapters;
            if (!adapters.isEmpty()) {
                emit adapterStateChanged();
            }
        });
    }
    // The lambda captures nothing, so the pool thread never touches this object. Running it there
    // spares the caller the wait for the system's answer.
    _adapterWatcher->setFuture(QtConcurrent::run([]() { return QBluetoothLocalDevice::allDevices(); }));
}

QVariantList BluetoothConfiguration::getAllAvailableAdapters()
{
    // With an empty cache the call starts a query and returns the empty list at once;
    // adapterStateChanged tells when it is worth asking again.
    if (_availableAdapters.isEmpty()) {
        _refreshAvailableAdaptersAsync();
    }
    return _availableAdapters;
}

// Replaces the current adapter. The former one is given up first, so after a failure there is none
// at all and isAdapterAvailable() returns false.
bool BluetoothConfiguration::_createLocalDevice(const QBluetoothAddress &address)
{
    if (_localDevice) {
        // deleteLater() keeps the old object alive until control is back in the event loop, in
        // case one of its own signals led here.
        _localDevice->deleteLater();
    }
    _localDevice = new QBluetoothLocalDevice(address, this);
    if (!_localDevice->isValid()) {
        _localDevice->deleteLater();
        // The deletion has not happened yet, so the QPointer still points to the invalid object
        // and must be reset by hand.
        _localDevice = nullptr;
        return false;
    }
    (void) connect(_localDevice, &QBluetoothLocalDevice::hostModeStateChanged, this, &BluetoothConfiguration::_onHostModeStateChanged);
    (void) connect(_localDevice, &QBluetoothLocalDevice::pairingFinished, this, &BluetoothConfiguration::pairingStatusChanged);
    (void) connect(_localDevice, &QBluetoothLocalDevice::errorOccurred, this,
                   [this](QBluetoothLocalDevice::Error) { emit errorOccurred(tr("Bluetooth adapter error")); });
    emit adapterStateChanged();
    return true;
}

void BluetoothConfiguration::selectAdapter(const QString &address)
{
    const QBluetoothAddress wanted(address);
    if (wanted.isNull()) {
        emit errorOccurred(tr("Invalid adapter address"));
        return;
    }
    // Only a filled cache can rule an address out; with an empty one the address is tried
    // directly.
    if (!_availableAdapters.isEmpty()) {
        const bool known = std::any_of(_availableAdapters.cbegin(), _availableAdapters.cend(), [&wanted](const QVariant &entry) {
            return QBluetoothAddress(entry.toMap().value(QStringLiteral("address")).toString()) == wanted;
        });
        if (!known) {
            emit errorOccurred(tr("Adapter not found"));
            // The cached list may be out of date, so it is fetched again for the next attempt.
            _refreshAvailableAdaptersAsync();
            return;
        }
    }
    stopScan();
    if (!_createLocalDevice(wanted)) {
        emit errorOccurred(tr("Failed to initialize adapter"));
        _refreshAvailableAdaptersAsync();
        return;
    }
    // The chosen adapter becomes the only cached entry until a refresh replaces the list.
    if (_availableAdapters.isEmpty()) {
        QVariantMap entry;
        entry.insert(QStringLiteral("name"), _localDevice->name());
        entry.insert(QStringLiteral("address"), wanted.toString());
        entry.insert(QStringLiteral("selected"), true);
        _availableAdapters.append(entry);
    }
}

bool BluetoothConfiguration::isAdapterAvailable() const
{
    return _localDevice && _localDevice->isValid();
}

bool BluetoothConfiguration::isAdapterPoweredOn() const
{
    // Connectable and both discoverable modes count as on; only the powered off mode does not.
    return isAdapterAvailable() && _localDevice->hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

bool BluetoothConfiguration::isDiscoverable() const
{
    return isAdapterAvailable()
           && (_localDevice->hostMode() == QBluetoothLocalDevice::HostDiscoverable
               || _localDevice->hostMode() == QBluetoothLocalDevice::HostDiscoverableLimitedInquiry);
}

QString BluetoothConfiguration::getAdapterName() const
{
    return isAdapterAvailable() ? _localDevice->name() : QString();
}

QString BluetoothConfiguration::getAdapterAddress() const
{
    return isAdapterAvailable() ? _localDevice->address().toString() : QString();
}

// Gives translated text for display. Code that has to decide something uses isAdapterPoweredOn()
// or isDiscoverable() instead.
QString BluetoothConfiguration::getHostMode() const
{
    if (!isAdapterAvailable()) {
        return tr("Unavailable");
    }
    switch (_localDevice->hostMode()) {
    case QBluetoothLocalDevice::HostPoweredOff:
        return tr("Powered Off");
    case QBluetoothLocalDevice::HostConnectable:
        return tr("Connectable");
    case QBluetoothLocalDevice::HostDiscoverable:
        return tr("Discoverable");
    case QBluetoothLocalDevice::HostDiscoverableLimitedInquiry:
        return tr("Discoverable (Limited)");
    }
    return tr("Unknown");
}

// Starts a host mode change, or parks it while another is under way. There is a single waiting
// place: if discoverable and then connectable are requested during a power-off, only connectable
// is kept. _onHostModeStateChanged() takes the waiting request up.
void BluetoothConfiguration::_requestHostMode(QBluetoothLocalDevice::HostMode mode)
{
    if (!isAdapterAvailable()) {
        emit errorOccurred(tr("Bluetooth adapter unavailable"));
        return;
    }
    if (_hostModeChangePending) {
        // One change at a time; the latest request waits for the adapter's answer.
        _hasQueuedHostMode = true;
        _queuedHostMode = mode;
        return;
    }
    // Raised before the adapter is called, because an answer that arrives during the call lowers
    // the flag and must not be overtaken by raising it afterwards.
    _hostModeChangePending = true;
    _pendingHostMode = mode;
    if (mode == QBluetoothLocalDevice::HostPoweredOff) {
        _localDevice->setHostMode(mode);
    } else if (_localDevice->hostMode() == QBluetoothLocalDevice::HostPoweredOff && mode == QBluetoothLocalDevice::HostConnectable) {
        // Only the step from off to connectable uses powerOn(); going from off to discoverable
        // sets the mode directly in the last branch.
        _localDevice->powerOn();
        if (!_powerOnFallbackScheduled) {
            // Some adapters ignore powerOn(): ask for the host mode itself when nothing came back.
            _powerOnFallbackScheduled = true;
            // Passing this as context drops the timer with the object. The mode is read again when
            // it fires, since the adapter may have come on within the 1500 ms.
            QTimer::singleShot(powerOnFallbackMs, this, [this]() {
                _powerOnFallbackScheduled = false;
                if (_localDevice && _localDevice->hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
                    _localDevice->setHostMode(QBluetoothLocalDevice::HostConnectable);
                }
            });
        }
    } else {
        _localDevice->setHostMode(mode);
    }
}

void BluetoothConfiguration::_onHostModeStateChanged(QBluetoothLocalDevice::HostMode mode)
{
    // Without power no more devices can be found, so a scan that is still active is ended.
    if (mode == QBluetoothLocalDevice::HostPoweredOff) {
        stopScan();
    }
    // Must come before the queued request is sent: with the flag still raised, _requestHostMode()
    // would only put that request back into the queue.
    _hostModeChangePending = false;
    emit adapterStateChanged();
    if (_hasQueuedHostMode) {
        _hasQueuedHostMode = false;
        // A waiting request for the mode just reached is dropped. With connectable waiting and
        // connectable reported, nothing more is sent.
        if (_queuedHostMode != mode) {
            _requestHostMode(_queuedHostMode);
        }
    }
}

void BluetoothConfiguration::powerOnAdapter()
{
    // Without an adapter this test is false as well, so the call goes on to _requestHostMode(),
    // which reports the missing adapter.
    if (isAdapterPoweredOn()) {
        return;
    }
    _requestHostMode(QBluetoothLocalDevice::HostConnectable);
}

void BluetoothConfiguration::powerOffAdapter()
{
    stopScan();
    // Unlike powerOnAdapter(), a missing adapter is passed over in silence here, and so is one
    // that is already off.
    if (isAdapterAvailable() && _localDevice->hostMode() != QBluetoothLocalDevice::HostPoweredOff) {
        _requestHostMode(QBluetoothLocalDevice::HostPoweredOff);
    }
}

void BluetoothConfiguration::setAdapterDiscoverable(bool discoverable)
{
    // Passing false for an adapter that is off ends here, since it is not discoverable anyway;
    // without this test the request for connectable would switch it on.
    if (discoverable == isDiscoverable()) {
        return;
    }
    _requestHostMode(discoverable ? QBluetoothLocalDevice::HostDiscoverable : QBluetoothLocalDevice::HostConnectable);
}

void BluetoothConfiguration::requestPairing(const QString &address)
{
    const QBluetoothAddress target(address);
    // Pairing is offered for classic links only. The outcome arrives later through the adapter's
    // pairingFinished signal, which is passed on as pairingStatusChanged.
    if (!isAdapterAvailable() || target.isNull() || _mode == ModeLowEnergy) {
        emit errorOccurred(tr("Pairing is not possible for this device"));
        return;
    }
    _localDevice->requestPairing(target, QBluetoothLocalDevice::Paired);
}

void BluetoothConfiguration::removePairing(const QString &address)
{
    const QBluetoothAddress target(address);
    // Bad input is ignored without an error signal, and unlike requestPairing() the call works in
    // either mode.
    if (!isAdapterAvailable() || target.isNull()) {
        return;
    }
    _localDevice->requestPairing(target, QBluetoothLocalDevice::Unpaired);
}

QString BluetoothConfiguration::getPairingStatus(const QString &address) const
{
    if (!isAdapterAvailable()) {
        return tr("Adapter unavailable");
    }
    // The mode is tested before the address, so in low energy mode even an unreadable address
    // gives the answer for the mode.
    if (_mode == ModeLowEnergy) {
        return tr("N/A (BLE mode)");
    }
    const QBluetoothAddress target(address);
    if (target.isNull()) {
        return tr("Invalid address");
    }
    switch (_localDevice->pairingStatus(target)) {
    case QBluetoothLocalDevice::Unpaired:
        return tr("Unpaired");
    case QBluetoothLocalDevice::Paired:
        return tr("Paired");
    case QBluetoothLocalDevice::AuthorizedPaired:
        return tr("Authorized Paired");
    }
    return tr("Unknown");
}

bool BluetoothConfiguration::isPaired(const QString &address) const
{
    const QBluetoothAddress target(address);
    if (!isAdapterAvailable() || _mode != ModeClassic || target.isNull()) {
        return false;
    }
    const QBluetoothLocalDevice::Pairing pairing = _localDevice->pairingStatus(target);
    // Authorized pairing is a stronger form of pairing, so both states count as paired.
    return pairing == QBluetoothLocalDevice::Paired || pairing == QBluetoothLocalDevice::AuthorizedPaired;
}

QVariantList BluetoothConfiguration::getAllPairedDevices() const
{
    QVariantList paired;
    // Goes through the current scan results only, so the list is empty before a scan. It is empty
    // in low energy mode too, where isPaired() returns false.
    for (const QBluetoothDeviceInfo &info : _deviceList) {
        if (isPaired(info.address().toString())) {
            QVariantMap entry;
            entry.insert(QStringLiteral("name"), info.name());
            entry.insert(QStringLiteral("address"), info.address().toString());
            paired.append(entry);
        }
    }
    return paired;
}
