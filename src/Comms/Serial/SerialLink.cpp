/*
 * Holds the settings of a serial link and runs the link itself, split over two threads. The link
 * copies its configuration into a plain settings struct once, at construction, and gives it to a
 * worker that owns the QSerialPort on a thread of its own. Requests to connect, disconnect and
 * write travel to the worker as queued calls, and results come back as queued signals. Received
 * bytes take another path: the worker puts them into a queue shared with the link and signals that
 * there is something to fetch. Closing the port is what ends a connection, since the port's
 * aboutToClose signal leads to the worker's disconnected signal.
 */
#include "SerialLink.h"

#include <QtCore/QSettings>
#include <QtCore/QThread>

MOX_LOGGING_CATEGORY(SerialLinkLog, "Comms.Serial.SerialLink")

// ---------------------------------------------------------------------------------------------
// SerialConfiguration

SerialConfiguration::SerialConfiguration(const QString &name, QObject *parent)
    : LinkConfiguration(name, parent)
{
    qCDebug(SerialLinkLog) << this;
}

SerialConfiguration::SerialConfiguration(const SerialConfiguration *source, QObject *parent)
    : LinkConfiguration(source, parent)
{
    qCDebug(SerialLinkLog) << this;
    copyFrom(source);
}

SerialConfiguration::~SerialConfiguration()
{
    qCDebug(SerialLinkLog) << this;
}

// Generates a setter that signals real changes only, so loading or copying equal values stays
// silent.
#define MOX_SERIAL_SETTER(setter, member, signal, type) \
    void SerialConfiguration::setter(type value)         \
    {                                                    \
        if (member != value) {                           \
            member = value;                              \
            emit signal();                               \
        }                                                \
    }

// The values are stored unchecked and reach the port in _configurePort. A link that already exists
// keeps the settings it copied when it was built.
MOX_SERIAL_SETTER(setBaud, _baud, baudChanged, int)
MOX_SERIAL_SETTER(setDataBits, _dataBits, dataBitsChanged, int)
MOX_SERIAL_SETTER(setFlowControl, _flowControl, flowControlChanged, int)
MOX_SERIAL_SETTER(setStopBits, _stopBits, stopBitsChanged, int)
MOX_SERIAL_SETTER(setParity, _parity, parityChanged, int)
MOX_SERIAL_SETTER(setUsbDirect, _usbDirect, usbDirectChanged, bool)
MOX_SERIAL_SETTER(setDtrForceLow, _dtrForceLow, dtrForceLowChanged, bool)

#undef MOX_SERIAL_SETTER

void SerialConfiguration::setPortDisplayName(const QString &portDisplayName)
{
    if (portDisplayName != _portDisplayName) {
        _portDisplayName = portDisplayName;
        emit portDisplayNameChanged();
    }
}

void SerialConfiguration::setPortName(const QString &portName)
{
    // A blank name is ignored and the former port stays set.
    const QString name = portName.trimmed();
    if (name.isEmpty()) {
        return;
    }
    if (name != _portName) {
        _portName = name;
        emit portNameChanged();
    }

    // The lookup also runs when the name did not change, which refreshes the display name of a
    // port that has appeared since.
    SerialPortManager *manager = SerialPortManager::instance();
    if (!manager) {
        return;
    }
    // This local list must outlive found, which points into it.
    const QList<SerialPortManager::Port> ports = manager->availablePorts();
    const SerialPortManager::Port *found = nullptr;
    for (const SerialPortManager::Port &port : ports) {
        if (port.systemLocation == name) {
            found = &port;
            break;
        }
    }
    // A second pass, so that a full system location anywhere in the list beats a short name.
    // "/dev/ttyACM0" is found by the first pass, "ttyACM0" by this one.
    if (!found) {
        for (const SerialPortManager::Port &port : ports) {
            if (port.portName == name) {
                found = &port;
                break;
            }
        }
    }
    // For a port that is not listed the display name stays as it was, so an unplugged device keeps
    // its last known text.
    if (found) {
        const QString display = found->displayName.isEmpty() ? found->portName : found->displayName;
        if (!display.isEmpty()) {
            setPortDisplayName(display);
        }
    }
}

void SerialConfiguration::copyFrom(const LinkConfiguration *source)
{
    // The cast also yields null for a null source; in both cases nothing is copied, the base class
    // part included.
    const auto *serial = qobject_cast<const SerialConfiguration *>(source);
    if (!serial) {
        qCWarning(SerialLinkLog) << "Invalid source configuration type";
        return;
    }
    LinkConfiguration::copyFrom(source);
    setBaud(serial->_baud);
    setDataBits(serial->_dataBits);
    setFlowControl(serial->_flowControl);
    setStopBits(serial->_stopBits);
    setParity(serial->_parity);
    // The port name goes first because setPortName may replace the display name with the one
    // looked up; the next line then restores the source's text.
    setPortName(serial->_portName);
    setPortDisplayName(serial->_portDisplayName);
    setUsbDirect(serial->_usbDirect);
    _radio = serial->_radio;
    setDtrForceLow(serial->_dtrForceLow);
}

void SerialConfiguration::loadSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    // A missing key falls back to the present value and so changes nothing, while text that is not
    // a number becomes 0.
    setBaud(settings.value(QStringLiteral("baud"), _baud).toInt());
    setDataBits(settings.value(QStringLiteral("dataBits"), _dataBits).toInt());
    setFlowControl(settings.value(QStringLiteral("flowControl"), _flowControl).toInt());
    setStopBits(settings.value(QStringLiteral("stopBits"), _stopBits).toInt());
    setParity(settings.value(QStringLiteral("parity"), _parity).toInt());
    // The reverse order of copyFrom: the saved text is set first, and setPortName then overwrites
    // it if the port is listed now. The saved text thus serves for absent devices.
    setPortDisplayName(settings.value(QStringLiteral("portDisplayName"), _portDisplayName).toString());
    setPortName(settings.value(QStringLiteral("portName"), _portName).toString());
    setDtrForceLow(settings.value(QStringLiteral("dtrForceLow"), _dtrForceLow).toBool());
    settings.endGroup();
}

void SerialConfiguration::saveSettings(QSettings &settings, const QString &root) const
{
    // The USB-direct and radio flags are not written, so loading leaves them as they are.
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("baud"), _baud);
    settings.setValue(QStringLiteral("dataBits"), _dataBits);
    settings.setValue(QStringLiteral("flowControl"), _flowControl);
    settings.setValue(QStringLiteral("stopBits"), _stopBits);
    settings.setValue(QStringLiteral("parity"), _parity);
    settings.setValue(QStringLiteral("portName"), _portName);
    settings.setValue(QStringLiteral("portDisplayName"), _portDisplayName);
    settings.setValue(QStringLiteral("dtrForceLow"), _dtrForceLow);
    settings.endGroup();
}

// ---------------------------------------------------------------------------------------------
// SerialWorker

SerialWorker::SerialWorker(const SerialConnectionSettings &settings, SerialPortManager::ReservationPtr reservation,
                           const std::shared_ptr<LinkReceiveQueue> &received, QObject *parent)
    : QObject(parent)
    , _settings(settings)
    , _reservation(std::move(reservation))
    , _received(received)
{
    qCDebug(SerialLinkLog) << this;
}

SerialWorker::~SerialWorker()
{
    if (_port && _port->isOpen()) {
        // Closing from the destructor: nobody listens any more.
        _port->blockSignals(true);
        // Closing emits aboutToClose, which would otherwise run _onPortDisconnected and send
        // disconnected in the middle of destruction.
        _port->close();
    }
    _connected = false;
    qCDebug(SerialLinkLog) << this;
}

// Creates the port on the worker's thread, where its notifiers have to live; the constructor still
// runs on the link's thread. It is called when the thread starts and again by connectToPort, and
// the second call finds the port and returns.
void SerialWorker::setupPort()
{
    if (_port) {
        return;
    }
    _port = new QSerialPort(this);
    _portForReaders = _port;
    (void) connect(_port, &QSerialPort::aboutToClose, this, &SerialWorker::_onPortDisconnected);
    (void) connect(_port, &QSerialPort::readyRead, this, &SerialWorker::_onPortReadyRead);
    (void) connect(_port, &QSerialPort::errorOccurred, this, &SerialWorker::_onPortErrorOccurred);
}

// Lets one message through per attempt. When an open fails with DeviceNotFoundError on a link
// without auto-connect, the port's own signal reports first through _onPortErrorOccurred, and the
// "Could not open port" report from connectToPort is then dropped.
void SerialWorker::_reportError(const QString &errorString)
{
    if (!_errorReported) {
        _errorReported = true;
        emit errorOccurred(errorString);
    }
}

void SerialWorker::connectToPort()
{
    setupPort();
    if (_connected) {
        qCWarning(SerialLinkLog) << "Already connected to" << _settings.portName;
        return;
    }
    _port->setPortName(_settings.portName);

    // Decided from the settings copied at construction. The port was not opened, so disconnected
    // is sent by a direct call to end the attempt for the link.
    if (_settings.isBootloader) {
        qCWarning(SerialLinkLog) << "Not connecting to bootloader" << _settings.portName;
        emit errorOccurred(tr("Not connecting to a bootloader"));
        _onPortDisconnected();
        return;
    }

    _errorReported = false;
    qCDebug(SerialLinkLog) << "Attempting to open port" << _settings.portName;
    if (_port->open(QIODevice::ReadWrite)) {
        // Configured after opening, because the DTR and RTS lines can be set on an open port only.
        if (_configurePort()) {
            _onPortConnected();
        } else {
            // Read before close(), which resets the error text of an I/O device.
            const QString error = _port->errorString();
            emit errorOccurred(tr("Could not configure port: %1").arg(error));
            // Keeps an error raised while closing from being reported as a second one. The close
            // then reaches _onPortDisconnected through aboutToClose, so no direct call is needed
            // here.
            _errorReported = true;
            _port->close();
        }
        return;
    }

    const QSerialPort::SerialPortError error = _port->error();
    // A busy or vanished port is an expected outcome for auto-connect, so it is logged at debug
    // level and not reported to the link.
    if (_settings.autoConnect && (error == QSerialPort::PermissionError || error == QSerialPort::DeviceNotFoundError)) {
        qCDebug(SerialLinkLog) << "Auto-connect port unavailable:" << _settings.portName << _port->errorString();
    } else {
        qCWarning(SerialLinkLog) << "Opening port" << _settings.portName << "failed:" << _port->errorString();
        _reportError(tr("Could not open port: %1").arg(_port->errorString()));
    }
    // A failed open emits no aboutToClose, so the end of the attempt is signalled by hand.
    _onPortDisconnected();
}

bool SerialWorker::_configurePort()
{
    // Without the blocker a rejected setting would also arrive in _onPortErrorOccurred, which
    // could report it a second time or close the port halfway through. The blocker ends with this
    // method, so the aboutToClose of a later close() gets through.
    const QSignalBlocker blocker(_port);
    if (!_port->setBaudRate(_settings.baud) || !_port->setDataBits(static_cast<QSerialPort::DataBits>(_settings.dataBits))
        || !_port->setFlowControl(static_cast<QSerialPort::FlowControl>(_settings.flowControl))
        || !_port->setStopBits(static_cast<QSerialPort::StopBits>(_settings.stopBits))
        || !_port->setParity(static_cast<QSerialPort::Parity>(_settings.parity))) {
        return false;
    }
    if (!_port->setDataTerminalReady(!_settings.dtrForceLow)) {
        // A port without a DTR line is accepted when the line should be high, but not when a low
        // line was asked for, since that request cannot be met.
        if (_settings.dtrForceLow || _port->error() != QSerialPort::UnsupportedOperationError) {
            return false;
        }
        qCDebug(SerialLinkLog) << "DTR is unavailable on" << _settings.portName;
        // Clears the tolerated error so that it does not linger as the state of the port.
        _port->clearError();
    }
    if (!_port->setRequestToSend(true)) {
        // Under hardware flow control the driver owns RTS, and Qt answers this call with
        // UnsupportedOperationError; failing on it would rule that mode out.
        if (_port->error() != QSerialPort::UnsupportedOperationError) {
            return false;
        }
        qCDebug(SerialLinkLog) << "RTS is unavailable on" << _settings.portName;
        _port->clearError();
    }
    return true;
}

void SerialWorker::disconnectFromPort()
{
    // With no open port this does nothing and sends no disconnected signal.
    if (_port && _port->isOpen()) {
        qCDebug(SerialLinkLog) << "Attempting to close port:" << _settings.portName;
        _port->close();
    }
}

void SerialWorker::writeData(const QByteArray &data)
{
    if (data.isEmpty()) {
        emit errorOccurred(tr("Data to Send is Empty"));
        return;
    }
    if (!_connected || !_port) {
        emit errorOccurred(tr("Port is not Connected"));
        return;
    }
    if (!_port->isWritable()) {
        emit errorOccurred(tr("Port is not Writable"));
        return;
    }
    // The port may take a part of the data. If 60 of 100 bytes are taken, the next round offers
    // the 40 bytes from offset 60.
    qint64 total = 0;
    while (total < data.size()) {
        const qint64 written = _port->write(data.constData() + total, data.size() - total);
        if (written < 0) {
            emit errorOccurred(tr("Could Not Send Data - Write Failed: %1").arg(_port->errorString()));
            return;
        }
        // Taken as a failure, because a repeated 0 would keep the loop running forever.
        if (written == 0) {
            emit errorOccurred(tr("Could Not Send Data - Write Returned 0 Bytes"));
            return;
        }
        total += written;
    }
    // Sent once the port has taken the whole block into its buffer, which can be before the bytes
    // are on the wire. If a later round fails, an error goes out instead, although the earlier
    // part was taken.
    emit dataSent(data);
}

// Runs on the worker's thread after each port enumeration. If "/dev/ttyACM0" was in one list since
// the connect and is missing from the next, the port is closed and disconnected follows.
void SerialWorker::checkPortAvailability(const QStringList &availablePorts)
{
    if (!_connected || !_port) {
        return;
    }
    // Only a port that an enumeration listed while connected and no longer lists has gone:
    // ports the platform never enumerates (pseudo-terminals, some virtual ports) stay open.
    if (availablePorts.contains(_settings.portName)) {
        _listedWhileConnected = true;
    } else if (_listedWhileConnected) {
        qCDebug(SerialLinkLog) << "Port no longer listed, closing:" << _settings.portName;
        _port->close();
    }
}

void SerialWorker::_onPortConnected()
{
    qCDebug(SerialLinkLog) << "Port connected:" << _settings.portName;
    // A listing seen during an earlier connection must not count for this one, or a port that is
    // not enumerated now would be closed at the next check.
    _listedWhileConnected = false;
    _connected = true;
    _errorReported = false;
    emit connected();
}

// Reached through aboutToClose when an open port closes, and by direct call when connectToPort
// gives up before the port is open.
void SerialWorker::_onPortDisconnected()
{
    qCDebug(SerialLinkLog) << "Port disconnected:" << _settings.portName;
    _connected = false;
    _errorReported = false;
    emit disconnected();
}

void SerialWorker::_onPortReadyRead()
{
    // The signal carries no data; the link takes the bytes from the shared queue in its own
    // thread.
    if (_received->appendAvailable(_port, _readBuffer)) {
        emit dataReady();
    }
}

void SerialWorker::_onPortErrorOccurred(QSerialPort::SerialPortError portError)
{
    switch (portError) {
    case QSerialPort::NoError:
        qCDebug(SerialLinkLog) << "About to open port" << _settings.portName;
        return;
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
        // Matches the quiet handling in connectToPort, which logs these two errors itself.
        if (_settings.autoConnect) {
            return;
        }
        break;
    case QSerialPort::ResourceError:
        qCDebug(SerialLinkLog) << "Resource error (likely USB disconnect):" << _port->errorString();
        // Closing a port that is not open raises a NotOpenError, which would come straight back
        // into this handler. After a real close the link learns of the loss through disconnected,
        // without an error message.
        if (_port->isOpen()) {
            _port->close();
        }
        return;
    case QSerialPort::ReadError:
        // The device hung up (a pseudo-terminal whose other end went, a vanished adapter):
        // reading never succeeds again, and the read notifier would fire without end.
        qCDebug(SerialLinkLog) << "Read error, closing:" << _settings.portName << _port->errorString();
        if (_port->isOpen()) {
            _port->close();
        }
        return;
    default:
        break;
    }
    // The remaining errors are reported but leave the port open.
    qCWarning(SerialLinkLog) << "Port error:" << portError << _port->errorString();
    _reportError(_port->errorString());
}

// ---------------------------------------------------------------------------------------------
// SerialLink

namespace SerialLinkDetail {

// Runs on the link's thread, so the worker needs no access to the configuration object, which may
// be edited there meanwhile.
SerialConnectionSettings connectionSettings(const SerialConfiguration &config)
{
    SerialConnectionSettings settings;
    settings.portName = config.portName();
    settings.baud = config.baud();
    settings.dataBits = config.dataBits();
    settings.flowControl = config.flowControl();
    settings.stopBits = config.stopBits();
    settings.parity = config.parity();
    settings.dtrForceLow = config.dtrForceLow();
    settings.autoConnect = config.isAutoConnect();
    if (SerialPortManager *manager = SerialPortManager::instance()) {
        for (const SerialPortManager::Port &port : manager->availablePorts()) {
            // Both forms are compared because a configuration may hold the system location or the
            // short port name.
            if ((port.systemLocation == settings.portName || port.portName == settings.portName) && port.isBootloader) {
                settings.isBootloader = true;
                break;
            }
        }
    }
    return settings;
}

} // namespace SerialLinkDetail

// The configuration is cast without a check, so it must be a SerialConfiguration. Construction
// starts the thread but does not open the port; that waits for _connect.
SerialLink::SerialLink(const SharedLinkConfigurationPtr &config, SerialPortManager::ReservationPtr reservation, QObject *parent)
    : LinkInterface(config, parent)
    , _serialConfig(std::static_pointer_cast<SerialConfiguration>(config))
    , _reservation(std::move(reservation))
    , _workerThread(new QThread(this))
{
    qCDebug(SerialLinkLog) << this;
    // The worker gets no parent, since an object with a parent cannot be moved to another thread.
    // Link and worker both hold the reservation.
    _worker = new SerialWorker(SerialLinkDetail::connectionSettings(*_serialConfig), _reservation, receiveQueue());
    _workerThread->setObjectName(QStringLiteral("Serial_%1").arg(_serialConfig->name()));
    _worker->moveToThread(_workerThread);

    (void) connect(_workerThread, &QThread::started, _worker, &SerialWorker::setupPort);
    (void) connect(_workerThread, &QThread::finished, _worker, &QObject::deleteLater);

    (void) connect(_worker, &SerialWorker::connected, this, &SerialLink::_onConnected, Qt::QueuedConnection);
    (void) connect(_worker, &SerialWorker::disconnected, this, &SerialLink::_onDisconnected, Qt::QueuedConnection);
    (void) connect(_worker, &SerialWorker::dataReady, this, &SerialLink::_takeReceivedTurn, Qt::QueuedConnection);
    (void) connect(_worker, &SerialWorker::dataSent, this, &SerialLink::_onDataSent, Qt::QueuedConnection);
    (void) connect(_worker, &SerialWorker::errorOccurred, this, &SerialLink::_onErrorOccurred, Qt::QueuedConnection);
    if (SerialPortManager *manager = SerialPortManager::instance()) {
        (void) connect(manager, &SerialPortManager::portsEnumerated, _worker, &SerialWorker::checkPortAvailability, Qt::QueuedConnection);
    }

    // Started last, so that the started signal finds setupPort already connected.
    _workerThread->start(QThread::InheritPriority);
}

SerialLink::~SerialLink()
{
    if (_worker && _worker->isConnected()) {
        QMetaObject::invokeMethod(_worker, "disconnectFromPort", Qt::QueuedConnection);
        // Called directly because the worker's own disconnected signal is queued to this object
        // and is lost once it is destroyed.
        _transportDisconnected();
    }
    // The worker never blocks its thread (the port is event driven), so the thread stops on
    // request and is never terminated; the worker closes a port still open when it is deleted.
    _shutdownWorkerThread(_workerThread, SerialLinkLog(), false);
    // The worker is deleted through the thread's finished signal, so the pointer must not be used
    // after the shutdown.
    _worker = nullptr;
    // Given up after the thread has been shut down, not while the worker may still have the port
    // open.
    _reservation.reset();
    qCDebug(SerialLinkLog) << this;
}

bool SerialLink::_connect()
{
    _noteConnectRequested();
    // True means that the call was queued, not that the port is open; the outcome arrives through
    // the worker's signals. The slot is looked up by its name as text, so a renamed slot fails at
    // run time and not at compile time.
    return QMetaObject::invokeMethod(_worker, "connectToPort", Qt::QueuedConnection);
}

void SerialLink::disconnect()
{
    // Queued behind a connect still waiting in the worker, so whatever it opens is closed.
    _noteDisconnectRequested();
    (void) QMetaObject::invokeMethod(_worker, "disconnectFromPort", Qt::QueuedConnection);
}

bool SerialLink::isConnected() const
{
    return _worker && _worker->isConnected();
}

bool SerialLink::isSecureConnection() const
{
    return _serialConfig && _serialConfig->usbDirect();
}

bool SerialLink::isRadioLink() const
{
    return (_serialConfig && _serialConfig->isRadio()) || LinkInterface::isRadioLink();
}

const QSerialPort *SerialLink::serialPortObject() const
{
    // The port belongs to the worker's thread, so callers elsewhere must not read, write or close
    // through it.
    return _worker ? _worker->port() : nullptr;
}

// Returns before anything is written. Empty data or a closed port is found by the worker and comes
// back as a communication error.
void SerialLink::_writeBytes(const QByteArray &bytes)
{
    (void) QMetaObject::invokeMethod(_worker, "writeData", Qt::QueuedConnection, Q_ARG(QByteArray, bytes));
}

void SerialLink::_onConnected()
{
    _transportConnected(SerialLinkLog());
}

void SerialLink::_onDisconnected()
{
    // Can arrive without a connected before it, when an open fails.
    _transportDisconnected();
}

void SerialLink::_onDataSent(const QByteArray &data)
{
    emit bytesSent(this, data);
}

void SerialLink::_onErrorOccurred(const QString &errorString)
{
    // An error does not change the connection state here; if the port closes as well, disconnected
    // arrives separately.
    qCWarning(SerialLinkLog) << "Communication error:" << errorString;
    emit communicationError(tr("Serial Link Error"),
                            tr("Link %1: (Port: %2) %3").arg(_serialConfig->name(), _serialConfig->portName(), errorString));
}
